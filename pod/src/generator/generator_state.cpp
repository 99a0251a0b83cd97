#include "generator/generator_state.h"

namespace quelb::generator {

GeneratorState &generatorState()
{
    static GeneratorState generator;
    return generator;
}

} // namespace quelb::generator
