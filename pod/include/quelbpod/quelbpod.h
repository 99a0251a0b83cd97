/* quelbpod: the pod library's exported calls.
 *
 * A flat C interface: plain integers, bytes and byte pointers. Results are
 * integers as documented per call; no call throws. All state is the
 * library's own (one current pod, one set of current buffers). */
#ifndef QUELBPOD_H
#define QUELBPOD_H

#include <stdint.h>

#define QUELBPOD_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sample buffers and sample access ---------------------------------- */

QUELBPOD_API uint32_t GetMaxBufferSize(void);
QUELBPOD_API uint8_t *MakeBuffer(uint32_t samples);
QUELBPOD_API uint8_t *MakeBuffer16(uint32_t samples);
QUELBPOD_API uint8_t *MakeBufferScope(uint32_t samples);
QUELBPOD_API int32_t DeleteBuffer(uint8_t *buffer);
QUELBPOD_API int32_t DeleteBuffer16(uint8_t *buffer);
QUELBPOD_API int32_t GetActualCaptureLength(void);
QUELBPOD_API int32_t LoggedData(uint32_t index);
QUELBPOD_API int32_t ScopeData(int32_t index);
QUELBPOD_API int32_t ClearScopeData(void);
QUELBPOD_API int32_t DemoData(void);
QUELBPOD_API int32_t DemoData16(void);
/* offset and gain carry 20 fraction bits; returns 0 when done, -1 to be
 * called again. */
QUELBPOD_API int32_t CalibrateScope(uint32_t offset, uint32_t gain);

/* ---- Screen scaling and analysis --------------------------------------- */

QUELBPOD_API void ScaleDataToScreen(const uint8_t *samples,
                                    uint8_t *signal0, uint8_t *signal1,
                                    uint8_t *signal2, uint8_t *signal3,
                                    uint8_t *signal4, uint8_t *signal5,
                                    uint8_t *signal6, uint8_t *signal7,
                                    int32_t start, uint32_t columns,
                                    uint32_t samplesPerColumn,
                                    uint32_t columnsPerSample);
QUELBPOD_API void ScaleDataToScreenNew(const uint8_t *samples,
                                       uint8_t *signal0, uint8_t *signal1,
                                       uint8_t *signal2, uint8_t *signal3,
                                       uint8_t *signal4, uint8_t *signal5,
                                       uint8_t *signal6, uint8_t *signal7,
                                       int32_t start, uint32_t columns,
                                       uint32_t samplesPerColumnX1024);
QUELBPOD_API void CreateVectors(const uint8_t *columnLevels, uint32_t *runs,
                                uint32_t columns);
QUELBPOD_API void ScaleScopeDataToScreenNew(const uint8_t *analog,
                                            uint32_t *minima, uint32_t *maxima,
                                            int32_t start, uint32_t columns,
                                            uint32_t samplesPerColumnX1024);
QUELBPOD_API void ScaleScopeDataToScreenVeryNew(const uint8_t *analog,
                                                uint32_t *minima,
                                                uint32_t *maxima,
                                                int32_t start,
                                                uint32_t columns,
                                                uint32_t samplesPerColumnX3500,
                                                int32_t *shift,
                                                int32_t unused);
QUELBPOD_API int32_t SearchForTrigger(const uint8_t *stepPairs, uint32_t steps,
                                      uint32_t position, uint32_t forward);
QUELBPOD_API int32_t CountEdgesInBuffer(int32_t *signal0, int32_t *signal1,
                                        int32_t *signal2, int32_t *signal3,
                                        int32_t *signal4, int32_t *signal5,
                                        int32_t *signal6, int32_t *signal7);

/* ---- Pattern generator: editing the pattern ---------------------------- */

/* Each returns 1 done, 0 for an index outside the current buffer. */
QUELBPOD_API int32_t SetData(uint32_t index, uint8_t value);
QUELBPOD_API int32_t SetBlockData(uint32_t a, uint32_t b, uint8_t signal,
                                  uint8_t level);
/* The scratch files "undo" and "copy" in the current directory. SaveUndo and
 * Copy return 1 written, 0 not; Undo and Paste the samples written back, 0
 * when the file is missing or its range does not fit the current buffer. */
QUELBPOD_API int32_t SaveUndo(int32_t first, int32_t last);
QUELBPOD_API int32_t Undo(void);
QUELBPOD_API int32_t Copy(int32_t first, int32_t last);
QUELBPOD_API int32_t Paste(int32_t position);
/* New length of the looped part of a variable-loop generation: 1 set, 0 for
 * 0 or a length beyond the pattern. */
QUELBPOD_API int32_t ChangeBufferLength(uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
