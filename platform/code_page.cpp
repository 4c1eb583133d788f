#include "platform/code_page.h"

namespace platform {

namespace {

// Windows-1252 differs from Latin-1 in 0x80 to 0x9F; its five holes stay control codes.
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t Cp1252(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return Cp1252High[byte - 0x80];
    return byte;
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

}  // namespace

uint32_t DecodeCodePoint(const char* text, size_t length, size_t* used) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned char lead = bytes[0];
    *used = 1;
    if (lead < 0x80) return lead;
    // The second byte's range excludes overlong forms, surrogates and code points above
    // U+10FFFF; the later bytes are plain continuation bytes.
    size_t size = 0;
    unsigned char low = 0x80, high = 0xBF;
    uint32_t code = 0;
    if (InRange(lead, 0xC2, 0xDF)) {
        size = 2;
        code = lead & 0x1F;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        size = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        size = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return Cp1252(lead);
    }
    if (length < size || !InRange(bytes[1], low, high)) return Cp1252(lead);
    for (size_t i = 1; i < size; ++i) {
        if (i > 1 && !InRange(bytes[i], 0x80, 0xBF)) return Cp1252(lead);
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    *used = size;
    return code;
}

}  // namespace platform
