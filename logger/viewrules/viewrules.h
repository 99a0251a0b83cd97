#pragma once
// The data logger's view rules without widgets: the view state, the mappings
// between records and drawing positions (single precision, as the drawings
// were laid out), the status lines, the list rows and the printed listing.
#include "logfile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quelb::logger {

struct ViewState {
    int16_t LoggedSamples = 0;
    int16_t CenterSample = 0;
    int16_t CursorX = 0;
    int16_t CursorO = 0;
    int16_t Zoom = 64; // drawing units per record, a power of two from 1 to 2048
    uint8_t CurrentView = 1; // 1 list, 2 waveform, 3 D to A
    uint8_t ColorMode = 1;   // 1 colour traces, 0 black and white
};

constexpr int16_t kMinZoom = 1;
constexpr int16_t kMaxZoom = 2048;
// The zoom after one Zoom In / Zoom Out click.
int16_t ZoomedIn(int16_t zoom);
int16_t ZoomedOut(int16_t zoom);

// Colours as &HBBGGRR.
constexpr uint32_t kBlack = 0x000000, kDarkRed = 0x000080, kDarkGreen = 0x008000, kDarkBlue = 0x800000,
                   kDarkCyan = 0x808000;
// Signal n's trace colour, index 8 white.
constexpr std::array<uint32_t, 9> kTraceColors{0x0, 0x4080, 0xC0, 0x80FF, 0xC0C0, 0x8000, 0xFF0000, 0xC000C0,
                                               0xFFFFFF};

// Record under x of a box `width` wide, limited to the loaded records.
int16_t PixelToSample(const ViewState &view, int16_t width, int16_t x);
// x of a record, or -1 when it is not loaded or lies outside the box.
int16_t SampleToPixel(const ViewState &view, int16_t width, int16_t index);
int16_t BitLevelToY(int16_t height, uint8_t byte, int bit);
int16_t ValueToY(int16_t height, uint8_t byte);
// y of a loaded record's bit or byte, -1 outside the records or the box.
int16_t SampleBitToY(const ViewState &view, const logfile::LogRecords &records, int16_t height, int16_t index,
                     int bit);
int16_t SampleValueToY(const ViewState &view, const logfile::LogRecords &records, int16_t height,
                       int16_t index);

// A record index as the arrays may be read at it (0 to 32768).
int ArrayIndex(int index);

// The platform's long time form of a record's time.
using TimeText = std::function<std::string(logfile::LocalTime)>;

// Header, Header2, Header3, Header4.
std::array<std::string, 4> HeaderLines(const ViewState &view, const logfile::LogRecords &records,
                                       const TimeText &longTime);

struct TextRun {
    std::string text;
    uint32_t colour; // &HBBGGRR
};
using ListRow = std::vector<TextRun>;
constexpr int kListRows = 15;
extern const char *const kListHeader;
// The rows of the list view from CenterSample on.
std::vector<ListRow> ListRows(const ViewState &view, const logfile::LogRecords &records, const TimeText &longTime);
// Record of the list row at y (rows `lineHeight` high), limited to the records.
int16_t ListRowAt(const ViewState &view, double y, double lineHeight);

// The printed listing: pages of lines, each page starting with its header.
struct PrintSource {
    const logfile::LogRecords &records;
    int16_t LoggedSamples;
    std::string shortDate;
    std::string logFileName;
    std::array<std::string, 8> names;
    TimeText longTime;
};
constexpr int kRowsPerPage = 51;
std::vector<std::string> PrintLogPageHeader(const PrintSource &source, int pageNumber);
std::string PrintRow(const PrintSource &source, int record);
std::vector<std::vector<std::string>> PrintLogRows(const PrintSource &source, int first, int last);

} // namespace quelb::logger
