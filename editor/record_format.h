// RecordFormat: how the records of a document are laid out in its file or on the
// editor pipe (CR-LF lines, LF lines, length headers, fixed blocks), its limits, and
// the two words that name a format in the progress windows.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

enum class Delimiter : uint8_t { CrLf = 0, Lf = 1, Header = 2 };

struct RecordFormat {
    int32_t recordLength = 0;  // fixed: the record length; Header: the header size in bytes
    bool fixed = false;
    Delimiter delimiter = Delimiter::CrLf;  // variable records only
    bool absolute = false;                  // fixed only: every saved record exactly recordLength bytes
};

inline constexpr int32_t MIN_FIXED_LENGTH = 8;
inline constexpr int32_t MAX_FIXED_LENGTH = 32760;
inline constexpr int32_t DEFAULT_FIXED_LENGTH = 80;
inline constexpr int32_t MIN_HEADER_SIZE = 1;
inline constexpr int32_t MAX_HEADER_SIZE = 4;
inline constexpr int32_t DEFAULT_HEADER_SIZE = 4;
// The bytes that end delimited lines: a line feed, before it a carriage return (CR-LF
// lines), and the end-of-file mark that a line's end may carry before them.
inline constexpr uint8_t LINE_FEED = 0x0A;
inline constexpr uint8_t CARRIAGE_RETURN = 0x0D;
inline constexpr uint8_t END_OF_FILE_MARK = 0x1A;
// A delimited line longer than this is read as several records.
inline constexpr uint32_t MAX_DELIMITED_PIECE = 32768;
// Binary detection looks for a 0x00 byte in this many bytes at the start of a file.
inline constexpr size_t BINARY_PROBE_SIZE = 2048;

inline bool isDelimitedText(const RecordFormat& format) {
    return !format.fixed && format.delimiter != Delimiter::Header;
}
inline bool isHeaderFormat(const RecordFormat& format) {
    return !format.fixed && format.delimiter == Delimiter::Header;
}
// True when the format's numbers are inside their limits (fixed 8..32760, header 1..4).
bool isValidFormat(const RecordFormat& format);

// The fixed length typed into the File Format dialog: at most 31 characters, of which
// only the last 5 count when there are more; a number outside 8..32760 (or no number)
// gives nothing, and the dialog shows "'Fixed Length' must be a \nnumber between 8 and 32760".
std::optional<int32_t> fixedLengthFromEntry(const std::string& text);

// "Variable" / "Fixed-Absolute" / "Fixed-Arbitrary".
std::string formatFirstWord(const RecordFormat& format);
// "CR-LF delimited" / "LF delimited" / "%d byte header" / "%d byte blocks".
std::string formatSecondWord(const RecordFormat& format);

}  // namespace qv
