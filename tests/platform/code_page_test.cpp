#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> Decode(const std::string& text) {
    std::vector<uint32_t> codes;
    for (size_t i = 0, used = 0; i < text.size(); i += used) {
        codes.push_back(platform::DecodeCodePoint(text.data() + i, text.size() - i, &used));
        EXPECT_GE(used, 1u);
        EXPECT_LE(used, text.size() - i);
    }
    return codes;
}

TEST(CodePageTest, ValidUtf8DecodesAndEveryOtherByteIsWindows1252) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"ASCII and the zero byte", std::string("a\0~", 3), {'a', 0, '~'}},
        {"two bytes", "caf\xC3\xA9.lvl", {'c', 'a', 'f', 0xE9, '.', 'l', 'v', 'l'}},
        {"two bytes, first and last", "\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
        {"three bytes", "\xE2\x82\xAC\xE0\xA0\x80\xEF\xBF\xBF", {0x20AC, 0x800, 0xFFFF}},
        {"three bytes round the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
        {"four bytes",
         "\xF0\x9F\x98\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         {0x1F600, 0x10000, 0x10FFFF}},
        // Windows-1252 on its own: é, and the Latin-1 letters around it.
        {"a Latin-1 byte before ASCII", "caf\xE9.lvl", {'c', 'a', 'f', 0xE9, '.', 'l', 'v', 'l'}},
        {"Latin-1 bytes in a row", "\xC5\xE5\xFF", {0xC5, 0xE5, 0xFF}},
        {"overlong two bytes", "\xC0\x80\xC1\xBF", {0xC0, 0x20AC, 0xC1, 0xBF}},
        {"overlong three bytes", "\xE0\x9F\xBF", {0xE0, 0x178, 0xBF}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {0xF0, 0x8F, 0xBF, 0xBF}},
        {"a surrogate", "\xED\xA0\x80", {0xED, 0xA0, 0x20AC}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xF4, 0x90, 0x20AC, 0x20AC}},
        {"bytes that never lead", "\xF5\x80\xFE\xFF", {0xF5, 0x20AC, 0xFE, 0xFF}},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         {'a', 0x20AC, 0xBF, 'b'}},
        {"truncated two bytes at the end", "a\xC3", {'a', 0xC3}},
        {"truncated three bytes at the end", "\xE2\x82", {0xE2, 0x201A}},
        {"truncated four bytes at the end", "\xF0\x9F\x98", {0xF0, 0x178, 0x2DC}},
        {"truncated before ASCII", "\xE2\x82x", {0xE2, 0x201A, 'x'}},
        {"a new lead inside a sequence", "\xE2\xC3\xA9", {0xE2, 0xE9}},
        {"a line end inside a sequence", "\xC3\n", {0xC3, '\n'}},
        {"the Windows-1252 specials 0x80 to 0x8F",
         "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F",
         {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160, 0x2039,
          0x152, 0x8D, 0x17D, 0x8F}},
        {"the Windows-1252 specials 0x90 to 0x9F",
         "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
         {0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x2DC, 0x2122, 0x161,
          0x203A, 0x153, 0x9D, 0x17E, 0x178}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.codes) << c.what;
    }
}

TEST(CodePageTest, NeverReadsPastTheGivenLength) {
    // The sequence is whole in memory, but the caller's count ends inside it.
    const char text[] = "\xF0\x9F\x98\x80";
    for (size_t length = 1; length < 4; ++length) {
        size_t used = 0;
        EXPECT_EQ(platform::DecodeCodePoint(text, length, &used), 0xF0u) << length;
        EXPECT_EQ(used, 1u);
    }
    size_t used = 0;
    EXPECT_EQ(platform::DecodeCodePoint(text, 4, &used), 0x1F600u);
    EXPECT_EQ(used, 4u);
}

}  // namespace
