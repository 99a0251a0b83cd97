#pragma once
// The generator images of the simulated pod, and the pod's recorded outputs
// as a source for inputs.
//
// A generator image starts on the command {0x01, 32-byte waveform table}
// (the older images on {0x01, divisor}, their variant being the start
// condition), waits for its start condition on TRG, then puts out one
// pattern byte per sample period on the eight lines, changing them on the
// chosen CLK edge. Writes on 0x02 are held until the start condition was met
// and the pod has room for them.
#include "podsim/capture.h"
#include "podsim/sim.h"

#include <memory>
#include <vector>

namespace podsim {

// As fast as the host sends (pod time only; the default, for tests), or
// paced in real time: each 64 KiB write is taken when the pod reaches it,
// and a write that is not there by then is an underrun (non-zero status), as
// is one the host cannot have sent by then at its rate
// (`CaptureModel::hostBytesPerSecond`, a scene's `host`). Programs on a
// scene (QUELBPOD_SIM) generate in real time.
// Applies to generator images started afterwards.
void setGeneratorRealTime(bool realTime);

// The pod's recorded outputs played back on its eight inputs, the first
// recorded step at `atSeconds` of input time: a capture samples its inputs
// from time 0 at its start, so it then reads what was generated.
void replayOutputs(Pod &pod, double atSeconds = 0);

// Line n of recorded outputs as an input, shifted by `delaySeconds` (the
// level before the first step is that step's level).
std::shared_ptr<EdgeSource> recordedLine(const std::vector<OutputStep> &steps, int line, double delaySeconds = 0);

} // namespace podsim
