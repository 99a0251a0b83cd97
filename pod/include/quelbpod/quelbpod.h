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

/* ---- Pod discovery, opening and initialisation ------------------------ */

/* The Enumerate calls fill ids (room for 255) with the ids of the pods of
 * their models, in device order, and return the count. */
QUELBPOD_API int32_t EnumeratePodsMirel(uint32_t *ids); /* products 18, 19, 20 */
QUELBPOD_API int32_t EnumeratePods(uint32_t *ids);      /* product 18 */
QUELBPOD_API int32_t EnumeratePodsTavon(uint32_t *ids); /* products 18, 19 */
QUELBPOD_API int32_t EnumeratePodsZesk(uint32_t *ids);  /* product 20 */
QUELBPOD_API int32_t EnumerateQVPods(uint32_t *ids);    /* product 20 */
/* Present device interfaces of the driver's class; the argument is unused. */
QUELBPOD_API int32_t NewEnumeratePods(uint32_t *unused);
/* 1 when the pod was found and opened as the current pod, else 0. */
QUELBPOD_API int32_t OpenPodMirel(uint32_t podId); /* products 18, 19, 20 */
QUELBPOD_API int32_t OpenPod(uint32_t podId);      /* product 18 */
QUELBPOD_API int32_t OpenPodTavon(uint32_t podId); /* products 19, 20 */
QUELBPOD_API int32_t OpenPodZesk(uint32_t podId);  /* product 20, reuses the current device */
/* 1 when the pod is open and ready for streaming, else 0. */
QUELBPOD_API int32_t InitializeQVPodMirel(uint32_t podId);
QUELBPOD_API int32_t InitializeQVPod(uint32_t podId);
QUELBPOD_API int32_t InitializeQVPodZesk(uint32_t podId);
QUELBPOD_API int32_t InitializeQVPodTavon(uint32_t podId);
QUELBPOD_API int32_t InitializeQVKolder(uint32_t podId, uint32_t unused);
QUELBPOD_API int32_t InitializeWJSGPod(uint32_t podId);
/* Index of the pod's pod-table entry (made current), 255 when it cannot be
 * opened or the table (85 entries) is full. */
QUELBPOD_API int32_t InitializeWJPod(uint32_t podId);
/* Deletes the current pod; always 1. */
QUELBPOD_API int32_t ClosePod(void);

/* ---- Firmware, EEPROM, static I/O and raw pod I/O ---------------------- */

/* Holds the 8051, writes the 8192-byte image, lets it run: 1 / 0. */
QUELBPOD_API int32_t DownloadImage(uint8_t *image);
/* Writes an image file of at most 8192 bytes (relative names are taken from
 * the program's folder) without touching the reset: 1 / 0. */
QUELBPOD_API int32_t DownloadFile(char *path);
/* Hold, DownloadFile, run: 1 / 0 (FX: the older chip generation). */
QUELBPOD_API int32_t DownloadFirmware(char *path);
QUELBPOD_API int32_t DownloadFXFirmware(char *path);
/* hold 1 holds the 8051 in reset, 0 lets it run: 1 / 4. */
QUELBPOD_API int32_t Reset8051(int8_t hold);
QUELBPOD_API int32_t ResetFX8051(int8_t hold);
/* Request 0xA2 (EEPROM access while the EEPROM image runs): 1 / 4. */
QUELBPOD_API int32_t VendorControlOut(uint32_t value, uint32_t index, uint32_t length, uint8_t *data);
QUELBPOD_API int32_t VendorControlIn(uint32_t value, uint32_t index, uint32_t length, uint8_t *buffer);
/* Any vendor request (note: index before value): 1 / 0. */
QUELBPOD_API int32_t ControlOut(uint8_t request, uint32_t index, uint32_t value, uint32_t length, uint8_t *data);
QUELBPOD_API int32_t ControlIn(uint8_t request, uint32_t index, uint32_t value, uint32_t length, uint8_t *buffer);
/* Load the EEPROM image and write / read; always 0 (a failed read leaves
 * zeros in the buffer). */
QUELBPOD_API int32_t WriteEEPROM(uint32_t address, uint32_t length, uint8_t *data);
QUELBPOD_API int32_t ReadEEPROM(uint32_t address, uint32_t length, uint8_t *buffer);
/* Loads the static-I/O image the flags select: 1 when the pod said ready. */
QUELBPOD_API int32_t SetMode(int32_t flags);
/* mode: output-enable mask; states put out one after another: 1 / 0. */
QUELBPOD_API int32_t SetSignals(uint8_t mode, uint32_t length, uint8_t *data);
/* length (at most 65536) readings of the eight lines: 1 / 0. */
QUELBPOD_API int32_t GetSignals(uint8_t mode, uint32_t length, uint8_t *buffer);
/* endpointNumber 1, 2, 4, 6 or 8 (IN: 0x80 + number): 1 / 0. */
QUELBPOD_API int32_t BulkOut(uint8_t endpointNumber, uint32_t length, uint8_t *data);
QUELBPOD_API int32_t BulkIn(uint8_t endpointNumber, uint32_t length, uint8_t *buffer);
/* One status byte from the pod (0x55 ready); 0xFF when none could be read. */
QUELBPOD_API int32_t SingleCaptureStatus(void);

#ifdef __cplusplus
}
#endif

#endif
