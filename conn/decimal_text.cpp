// Decimal text to numbers, without overflow.
#include "conn/decimal_text.h"

#include <cstdint>

namespace qv {

int32_t readDecimal(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int64_t value = 0;
    // The running value is held at 2^31, which keeps value * 10 small and negates exactly to
    // INT32_MIN; a positive result is then held at INT32_MAX. For example, "-9999999999" gives
    // INT32_MIN and "3000000000" gives INT32_MAX.
    constexpr int64_t limit = int64_t(INT32_MAX) + 1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        if (value > limit) value = limit;
    }
    if (negative) return int32_t(-value);
    return int32_t(value > INT32_MAX ? INT32_MAX : value);
}

}  // namespace qv
