#include "generator/generator_state.h"

namespace quelb::generator {

GeneratorState &generatorState()
{
    // Never destroyed, as the library state: a generation worker that did
    // not stop reads it until the process is gone.
    static GeneratorState *const generator = new GeneratorState;
    return *generator;
}

} // namespace quelb::generator
