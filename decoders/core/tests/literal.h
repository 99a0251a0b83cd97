#pragma once
// The decoders as their steps are written: one sample at a time through the
// span, every progress position checked as the scan reaches it. The fast
// cores must give the same text, progress positions and end.
#include "decodecore/decoders.h"

namespace quelb::decode::literal {

DecodeResult serial(const SampleSpan &s, const DecodeRange &range, const SerialOptions &options,
                    const DecodeCallbacks &cb, TextSink &out);
DecodeResult i2c(const SampleSpan &s, const DecodeRange &range, const I2cOptions &options, const DecodeCallbacks &cb,
                 TextSink &out);
DecodeResult spi(const SampleSpan &s, const DecodeRange &range, const SpiOptions &options, const DecodeCallbacks &cb,
                 TextSink &out);
DecodeResult ps2(const SampleSpan &s, const DecodeRange &range, const Ps2Options &options, const DecodeCallbacks &cb,
                 TextSink &out);

} // namespace quelb::decode::literal
