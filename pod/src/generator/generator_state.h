#pragma once
// The generator's own module-level state, beside the buffers and the worker
// flags it shares with the capture engine.
#include "generator/feeders.h"

#include <optional>
#include <span>

namespace quelb::generator {

struct GeneratorState {
    GenerationProgress progress;
    LoopWindow loop;
    // Set by a start call before it creates the worker, then the worker's.
    std::span<const uint8_t> pattern;
    bool loopFlag = false;
    std::optional<PatternFeeder> feeder;
};

GeneratorState &generatorState();

} // namespace quelb::generator
