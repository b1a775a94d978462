// What the system's converter (iconv) itself makes of a character in an EBCDIC code
// page, for tests that check a page's tables against it.
#pragma once
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>

#include "editor/code_page.h"
#include "shared/byte_order.h"

namespace qvtest {

// The byte of `character` in IBM<number>; none when the converter lacks the page or refuses it.
inline std::optional<uint8_t> iconvByte(uint16_t number, char32_t character) {
    const std::string name = "IBM" + qv::ebcdicPageNumber(number);
    const iconv_t converter = iconv_open(name.c_str(), "UTF-32LE");
    if (converter == iconv_t(-1)) return std::nullopt;
    uint8_t in[4];
    qv::putU32Le(in, uint32_t(character));
    uint8_t out[4];
    char* inAt = reinterpret_cast<char*>(in);
    char* outAt = reinterpret_cast<char*>(out);
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    const bool converted = iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != size_t(-1) && outLeft == 3;
    iconv_close(converter);
    return converted ? std::optional<uint8_t>(out[0]) : std::nullopt;
}

}  // namespace qvtest
