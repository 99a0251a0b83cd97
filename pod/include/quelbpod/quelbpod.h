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
/* Each stops a running activity first; while a worker that would not stop
 * (within 8 s) may still write, nothing is made (null) or freed (0). */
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

/* ---- Capture files ----------------------------------------------------- */
/* Each variable is passed by pointer; the saves store them in argument order
 * and the opens read them back into the same variables. Names are
 * zero-terminated Windows-1252 text of which a file keeps at most 20 bytes;
 * the opens write the stored 20-byte field into each name buffer (at least 20
 * bytes), zero-ended only when the name is shorter. Samples come from and go
 * to the current buffers, and never past them.
 * Saves return 1 when the file was written whole, else 0 (a file that stood
 * at the path is then left as it was). Opens return the sample bytes read
 * (the analog bytes for the mixed-signal file), 0 when the file cannot be
 * opened or is too short for its header; then nothing is changed. */

QUELBPOD_API int32_t SaveFileDataAndConfig(
    const char *name0, const char *name1, const char *name2, const char *name3,
    const char *name4, const char *name5, const char *name6, const char *name7,
    const uint8_t *rateCode, const uint32_t *sampleCount, const uint8_t *byte1,
    const uint8_t *byte2, const uint8_t *byte3, const uint8_t *byte4,
    const uint8_t *byte5, const uint8_t *byte6, const uint8_t *byte7,
    const uint8_t *byte8, const uint8_t *byte9, const uint8_t *byte10,
    const uint8_t *byte11, const uint8_t *byte12, const uint8_t *byte13,
    const uint8_t *byte14, const uint8_t *byte15, const uint8_t *byte16,
    const uint8_t *byte17, const uint8_t *byte18, const uint8_t *byte19,
    const uint8_t *byte20, const uint8_t *byte21, const uint8_t *byte22,
    const uint8_t *byte23, const uint8_t *byte24, const uint8_t *byte25,
    const uint8_t *byte26, const uint8_t *byte27, const uint8_t *byte28,
    const uint8_t *byte29, const uint8_t *byte30, const uint8_t *byte31,
    const uint8_t *byte32, const uint8_t *byte33, const uint8_t *byte34,
    const uint8_t *byte35, const uint32_t *word1, const uint32_t *word2,
    const uint32_t *word3, const uint32_t *word4, const uint32_t *word5,
    const uint32_t *word6, const uint32_t *word7, const uint32_t *word8,
    const char *path);
QUELBPOD_API int32_t OpenFileDataAndConfig(
    char *name0, char *name1, char *name2, char *name3, char *name4, char *name5,
    char *name6, char *name7, uint8_t *rateCode, uint32_t *sampleCount, uint8_t *byte1,
    uint8_t *byte2, uint8_t *byte3, uint8_t *byte4, uint8_t *byte5, uint8_t *byte6,
    uint8_t *byte7, uint8_t *byte8, uint8_t *byte9, uint8_t *byte10, uint8_t *byte11,
    uint8_t *byte12, uint8_t *byte13, uint8_t *byte14, uint8_t *byte15, uint8_t *byte16,
    uint8_t *byte17, uint8_t *byte18, uint8_t *byte19, uint8_t *byte20, uint8_t *byte21,
    uint8_t *byte22, uint8_t *byte23, uint8_t *byte24, uint8_t *byte25, uint8_t *byte26,
    uint8_t *byte27, uint8_t *byte28, uint8_t *byte29, uint8_t *byte30, uint8_t *byte31,
    uint8_t *byte32, uint8_t *byte33, uint8_t *byte34, uint8_t *byte35, uint32_t *word1,
    uint32_t *word2, uint32_t *word3, uint32_t *word4, uint32_t *word5, uint32_t *word6,
    uint32_t *word7, uint32_t *word8, const char *path);
QUELBPOD_API int32_t SaveFileDataAndConfig16(
    const char *name0, const char *name1, const char *name2, const char *name3,
    const char *name4, const char *name5, const char *name6, const char *name7,
    const uint8_t *rateCode, const uint32_t *sampleCount, const uint8_t *byte1,
    const uint8_t *byte2, const uint8_t *byte3, const uint8_t *byte4,
    const uint8_t *byte5, const uint8_t *byte6, const uint8_t *byte7,
    const uint8_t *byte8, const uint8_t *byte9, const uint8_t *byte10,
    const uint8_t *byte11, const uint8_t *byte12, const uint8_t *byte13,
    const uint8_t *byte14, const uint8_t *byte15, const uint8_t *byte16,
    const uint8_t *byte17, const uint8_t *byte18, const uint8_t *byte19,
    const uint8_t *byte20, const uint8_t *byte21, const uint8_t *byte22,
    const uint8_t *byte23, const uint8_t *byte24, const uint8_t *byte25,
    const uint8_t *byte26, const uint8_t *byte27, const uint8_t *byte28,
    const uint8_t *byte29, const uint8_t *byte30, const uint8_t *byte31,
    const uint8_t *byte32, const uint8_t *byte33, const uint8_t *byte34,
    const uint8_t *byte35, const uint32_t *word1, const uint32_t *word2,
    const uint32_t *word3, const uint32_t *word4, const uint32_t *word5,
    const uint32_t *word6, const uint32_t *word7, const uint32_t *word8,
    const uint32_t *word9, const uint32_t *word10, const uint32_t *word11,
    const uint32_t *word12, const uint32_t *word13, const uint8_t *lastByte,
    const char *path);
QUELBPOD_API int32_t OpenFileDataAndConfig16(
    char *name0, char *name1, char *name2, char *name3, char *name4, char *name5,
    char *name6, char *name7, uint8_t *rateCode, uint32_t *sampleCount, uint8_t *byte1,
    uint8_t *byte2, uint8_t *byte3, uint8_t *byte4, uint8_t *byte5, uint8_t *byte6,
    uint8_t *byte7, uint8_t *byte8, uint8_t *byte9, uint8_t *byte10, uint8_t *byte11,
    uint8_t *byte12, uint8_t *byte13, uint8_t *byte14, uint8_t *byte15, uint8_t *byte16,
    uint8_t *byte17, uint8_t *byte18, uint8_t *byte19, uint8_t *byte20, uint8_t *byte21,
    uint8_t *byte22, uint8_t *byte23, uint8_t *byte24, uint8_t *byte25, uint8_t *byte26,
    uint8_t *byte27, uint8_t *byte28, uint8_t *byte29, uint8_t *byte30, uint8_t *byte31,
    uint8_t *byte32, uint8_t *byte33, uint8_t *byte34, uint8_t *byte35, uint32_t *word1,
    uint32_t *word2, uint32_t *word3, uint32_t *word4, uint32_t *word5, uint32_t *word6,
    uint32_t *word7, uint32_t *word8, uint32_t *word9, uint32_t *word10,
    uint32_t *word11, uint32_t *word12, uint32_t *word13, uint8_t *lastByte,
    const char *path);
/* Lists the samples between word6 and word7 (either order, kept inside the
 * current buffers); of the other arguments only the names, the rate code and
 * word8 (the pod id) are read. */
QUELBPOD_API int32_t SaveFileDataAndConfig16Text(
    const char *name0, const char *name1, const char *name2, const char *name3,
    const char *name4, const char *name5, const char *name6, const char *name7,
    const uint8_t *rateCode, const uint32_t *sampleCount, const uint8_t *byte1,
    const uint8_t *byte2, const uint8_t *byte3, const uint8_t *byte4,
    const uint8_t *byte5, const uint8_t *byte6, const uint8_t *byte7,
    const uint8_t *byte8, const uint8_t *byte9, const uint8_t *byte10,
    const uint8_t *byte11, const uint8_t *byte12, const uint8_t *byte13,
    const uint8_t *byte14, const uint8_t *byte15, const uint8_t *byte16,
    const uint8_t *byte17, const uint8_t *byte18, const uint8_t *byte19,
    const uint8_t *byte20, const uint8_t *byte21, const uint8_t *byte22,
    const uint8_t *byte23, const uint8_t *byte24, const uint8_t *byte25,
    const uint8_t *byte26, const uint8_t *byte27, const uint8_t *byte28,
    const uint8_t *byte29, const uint8_t *byte30, const uint8_t *byte31,
    const uint8_t *byte32, const uint8_t *byte33, const uint8_t *byte34,
    const uint8_t *byte35, const uint32_t *word1, const uint32_t *word2,
    const uint32_t *word3, const uint32_t *word4, const uint32_t *word5,
    const uint32_t *word6, const uint32_t *word7, const uint32_t *word8,
    const uint32_t *word9, const uint32_t *word10, const uint32_t *word11,
    const uint32_t *word12, const uint32_t *word13, const uint8_t *lastByte,
    const char *path);
QUELBPOD_API int32_t SaveFileData(const char *name0, const char *name1, const char *name2,
                                  const char *name3, const char *name4, const char *name5,
                                  const char *name6, const char *name7,
                                  const uint8_t *rateCode, const char *path);
/* Reads up to the current capacity and makes the bytes read the capacity. */
QUELBPOD_API int32_t OpenFileData(char *name0, char *name1, char *name2, char *name3,
                                  char *name4, char *name5, char *name6, char *name7,
                                  uint8_t *rateCode, const char *path);
/* The stored sample count of either kind of capture file (also into *count);
 * 0 when the file cannot be opened; *count unchanged when the file is too
 * short. */
QUELBPOD_API int32_t GetFileBufferSize(uint32_t *count, const char *path);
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
/* ---- Pattern generator ------------------------------------------------- */

/* The pattern (the current logic buffer, a whole number of 65536-sample
 * blocks) is put out on the eight lines at the rate's sample period, once or
 * in a loop. trigger: bits 0-6 the start condition on TRG (0 at once, 1
 * rising, 2 falling, 3 high, 4 low), bit 7 set = the outputs change on the
 * rising CLK edge. 1 started, 0 not (an activity runs, the image does not
 * load, the pod is not ready, or the request cannot be played). */
QUELBPOD_API int32_t StartGenerate(uint32_t rateCode, uint8_t trigger,
                                   uint8_t *pattern, uint32_t length);
QUELBPOD_API int32_t StartLoopGenerate(uint32_t rateCode, uint8_t trigger,
                                       uint8_t *pattern, uint32_t length,
                                       uint8_t loop);
/* Loops over the first ChangeBufferLength samples of the pattern. */
QUELBPOD_API int32_t StartVariableLoopGenerate(uint32_t rateCode,
                                               uint8_t trigger,
                                               uint8_t *pattern,
                                               uint32_t length, uint8_t loop);
/* The older generator images, type 0..4. */
QUELBPOD_API int32_t StartGenerateOld(uint32_t rateCode, uint8_t type,
                                      uint8_t *pattern, uint32_t length);
/* Outputs: the pod's status byte (0 = no underrun), running, started, the
 * percent of the pass sent. Returns the status byte. */
QUELBPOD_API int32_t GenerateStatus(char *status, char *running,
                                    char *started, char *percent);
/* Ends the generation, also one still waiting for its start condition: 1. */
QUELBPOD_API int32_t StopGenerate(void);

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

/* ---- Pulse counter ----------------------------------------------------- */

/* Streams the lines at the rate and counts, per signal, the level changes at
 * the samples s with (s AND gateMask) = gateValue: 1 started, 0 not. */
QUELBPOD_API int32_t StartPulseCount(uint32_t rateCode, uint8_t gateMask,
                                     uint8_t gateValue);
/* Counts count samples into the counters, the last sample carrying over to
 * the next call; always 0. */
QUELBPOD_API int32_t CountEdges(uint8_t *samples, uint32_t count);
/* The counters, signal 0 first, saturated at 2147483647; always 0. */
QUELBPOD_API int32_t GetPulseCount(int32_t *signal0, int32_t *signal1,
                                   int32_t *signal2, int32_t *signal3,
                                   int32_t *signal4, int32_t *signal5,
                                   int32_t *signal6, int32_t *signal7);
/* Ends the count; the counters keep their values: 1. */
QUELBPOD_API int32_t StopPulseCount(void);

/* ---- USB bus decoder --------------------------------------------------- */

/* Decodes low-speed (fullSpeed 0) or full-speed USB traffic on signals
 * dpChannel (D+) and dmChannel (D-) of samples[start..end] (swapped when
 * start > end, clipped to the buffer) into "usb.txt" in the current
 * directory, and the DATA packets that pass the filters (999: every endpoint
 * or address) into out: a 32-bit millisecond stamp, then the data bytes, at
 * most outSize bytes in all. Returns the bytes written to out; 0 without
 * decoding for a null pointer, count <= 0, a channel outside 0..7, a rate
 * code outside the nine or a "usb.txt" that cannot be created. */
QUELBPOD_API int32_t USBDecode(const uint8_t *samples, int32_t count,
                               int32_t endpointFilter, int32_t addressFilter,
                               uint8_t *out, int32_t outSize, int32_t start,
                               int32_t end, int32_t dpChannel,
                               int32_t dmChannel, int32_t fullSpeed,
                               int32_t rateCode, int32_t showSof);

/* ---- Pulse trains and SPI ---------------------------------------------- */

/* Each makes the pod podId current (opening it when needed), loads its
 * pulse-train image once and puts out P_k pulses of width samples high and
 * width low on signal k, all starting together: 0 sent, 1 when the pod, its
 * image or the transfer failed, or the train does not fit one transfer. */
QUELBPOD_API int32_t GeneratePulses(int32_t podId, int32_t p0, int32_t p1,
                                    int32_t p2, int32_t p3, int32_t p4,
                                    int32_t p5, int32_t p6, int32_t p7,
                                    int32_t width);
QUELBPOD_API int32_t GeneratePulses1us(int32_t podId, int32_t p0, int32_t p1,
                                       int32_t p2, int32_t p3, int32_t p4,
                                       int32_t p5, int32_t p6, int32_t p7,
                                       int32_t width);
/* Signals 0 to 3 only; signals 4 to 7 keep the levels of SetStaticLevels. */
QUELBPOD_API int32_t Generate4Pulses(int32_t podId, int32_t p0, int32_t p1,
                                     int32_t p2, int32_t p3, int32_t width);
QUELBPOD_API int32_t Generate4Pulses1us(int32_t podId, int32_t p0, int32_t p1,
                                        int32_t p2, int32_t p3, int32_t width);
/* Non-zero = high; always 0. */
QUELBPOD_API int32_t SetStaticLevels(int32_t level4, int32_t level5,
                                     int32_t level6, int32_t level7);
/* One SPI frame (header bytes h1..h6, length of at most 500 bytes from tx)
 * through the image "spi.bix" of the library's folder; the reply's first
 * length bytes go to rx and the next one to *extra. 1 done, 0 failed. */
QUELBPOD_API int32_t TxRxSPI(int32_t podId, uint8_t *tx, uint8_t *rx,
                             int32_t length, int32_t h1, int32_t h2,
                             int32_t h3, int32_t h4, int32_t h5, uint8_t h6,
                             uint8_t *extra);

/* ---- Capture control, status and streaming ------------------------------ */

/* Clock selector 2 = internal clock; 1 and 4..9 = external clock images.
 * steps -1 = no trigger. Capacity and post-trigger in samples. Result 1
 * started, 0 not (activity running, bad arguments, no pod or pod not ready). */
QUELBPOD_API int32_t StartCapture(uint32_t rateCode, uint32_t clockSelector,
                                  uint8_t *triggerPairs, int32_t steps,
                                  uint8_t *buffer, uint32_t capacity,
                                  uint32_t postTrigger);
QUELBPOD_API int32_t StartStreamingCapture(uint32_t rateCode,
                                           uint32_t clockSelector,
                                           uint8_t *triggerPairs, int32_t steps,
                                           uint8_t *buffer, uint32_t capacity,
                                           uint32_t postTrigger);
/* Channel code 3 = CH1, 2 = CH2; flags bits 0-5 analog trigger mode (0 step
 * trigger, 1 rising, 2 falling), bit 6 spike filter, bit 7 prefill. */
QUELBPOD_API int32_t StartCapture16Bit(uint32_t channelCode, uint32_t flags,
                                       uint32_t level, uint32_t rateCode,
                                       uint32_t unused, uint8_t *triggerPairs,
                                       int32_t steps, uint8_t *buffer16,
                                       uint8_t *scopeBuffer, uint32_t capacity,
                                       uint32_t postTrigger);
QUELBPOD_API int32_t StartCaptureMSO(uint32_t channelCode, uint32_t flags,
                                     uint32_t level, uint32_t rateCode,
                                     uint32_t unused, uint8_t *triggerPairs,
                                     int32_t steps, uint8_t *buffer16,
                                     uint8_t *scopeBuffer, uint32_t capacity,
                                     uint32_t postTrigger);
/* Returns the pod status byte: 0 while the stream is intact, non-zero once it
 * broke or the pod is gone. Oldest/write/trigger are ring byte offsets. */
QUELBPOD_API int32_t CaptureStatus(uint8_t *podStatus, uint8_t *running,
                                   uint8_t *triggered, int32_t *oldest,
                                   int32_t *write, int32_t *trigger,
                                   uint8_t *percent);
QUELBPOD_API int32_t StopCapture(void);
QUELBPOD_API int32_t StopStream(void);
QUELBPOD_API int32_t StopCapture16(void);
/* StopCapture16, then calibrates the analog buffer with the channel's EEPROM
 * values. Returns 0. */
QUELBPOD_API int32_t StopCaptureMSO(void);
QUELBPOD_API uint8_t GetNextStreamBuffer(uint8_t *destination);
QUELBPOD_API uint32_t StreamBufferCount(void);
QUELBPOD_API uint32_t StreamBuffersLeft(void);
QUELBPOD_API int8_t StreamBufferOverflow(void);

/* ---- Rate tests --------------------------------------------------------- */

/* One capture of its own at the rate code, 5 s, then the pod's status byte:
 * the rate code when the stream held, else 0. The current buffer pointers
 * are put back; Capacity stays at the test's sample count. */
QUELBPOD_API int32_t TestIt(uint8_t rateCode);
QUELBPOD_API int32_t TestIt16(uint8_t rateCode);
/* The fastest rate code of 247, 167, ..., 17 that passes, or 0. */
QUELBPOD_API int32_t SpeedTest(void);
QUELBPOD_API int32_t SpeedTest16(void);
/* Mean calibrated analog count of channel 1 or 2 over a short capture of its
 * own, times 2^20; 0 when the capture cannot be made. */
QUELBPOD_API uint32_t GetAnalogAverageCount(uint32_t channel);

#ifdef __cplusplus
}
#endif

#endif
