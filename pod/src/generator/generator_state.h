#pragma once
// The generator's own module-level state, beside the buffers and the worker
// flags it shares with the capture engine.
#include "generator/feeders.h"

namespace quelb::generator {

struct GeneratorState {
    GenerationProgress progress;
    LoopWindow loop;
};

GeneratorState &generatorState();

} // namespace quelb::generator
