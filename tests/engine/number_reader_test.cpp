/*
 * Pins down how ReadInt and ReadFloat parse numbers from a C stream: the result, the stored value
 * and exactly which characters are used up. Text is written to a temporary file and read back, and
 * the remainder is compared after the call. Unreadable input returns false and leaves the target
 * alone, but may still consume characters. Further tests cover digit strings too long for a fixed
 * buffer, and several reads in a row from one stream.
 */
#include "engine/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A stream holding text, read from the start.
class TextStream {
public:
    // tmpfile opens in binary mode, so \r\n stays two characters. The rewind is required between
    // writing and reading the same stream, not just to return to the start.
    explicit TextStream(const std::string& text) : file(std::tmpfile()) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
    }
    ~TextStream() { std::fclose(file); }
    // A copy would close the same FILE twice.
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    // Reads to the end of the file, so it comes last in a test and gives the text once.
    std::string Rest() {
        std::string rest;
        for (int c = std::getc(file); c != EOF; c = std::getc(file)) rest += static_cast<char>(c);
        return rest;
    }

    FILE* file;
};

struct IntCase {
    const char* text;
    bool read;
    int value;
    const char* rest;
};

TEST(NumberReaderTest, ReadsIntegersAsScanfWithinRange) {
    // The largest and smallest int are read, one step beyond either fails with its digits
    // consumed. A sign is used up even when no digit follows, so "- 5" leaves " 5", while "abc 5"
    // is untouched. The smallest int is written as -2147483647 - 1 because 2147483648 does not fit
    // an int literal.
    const IntCase cases[] = {
        {"42", true, 42, ""},
        {"  \t\r\n-17 x", true, -17, " x"},
        {"+5", true, 5, ""},
        {"12abc", true, 12, "abc"},
        {"0007", true, 7, ""},
        {"2147483647 1", true, 2147483647, " 1"},
        {"-2147483648 1", true, -2147483647 - 1, " 1"},
        {"1024x768", true, 1024, "x768"},
        // Out of range: unreadable, but the digits are used up as scanf would.
        {"2147483648 1", false, -99, " 1"},
        {"-2147483649 1", false, -99, " 1"},
        {"99999999999999999999999999 2", false, -99, " 2"},
        {"+x", false, -99, "x"},
        {"- 5", false, -99, " 5"},
        {"-", false, -99, ""},
        {"", false, -99, ""},
        {"   ", false, -99, ""},
        {"abc 5", false, -99, "abc 5"},
        {"1.5", true, 1, ".5"},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        TextStream stream(c.text);
        // A value that no case parses to; finding it afterwards proves that a failed read stored
        // nothing.
        int value = -99;
        EXPECT_EQ(ReadInt(stream.file, &value), c.read);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(stream.Rest(), c.rest);
    }
}

struct FloatCase {
    const char* text;
    bool read;
    float value;
    const char* rest;
};

TEST(NumberReaderTest, ReadsFloatsAsScanfWhenFinite) {
    // Too small becomes 0 and succeeds (1e-60), too large fails (1e39), and nan and inf are
    // consumed but refused. 16777217 is 2^24 + 1, halfway between two floats, and rounds to the
    // even 16777216. Hex works in binary exponents: -0X1.8P1 is -1.5 * 2 = -3. The x counts as a
    // prefix directly after a single leading 0, so "00x5" reads 0 and leaves "x5".
    const FloatCase cases[] = {
        {"100.000000 200.000000", true, 100.0f, " 200.000000"},
        {"-0.5", true, -0.5f, ""},
        {"+.25x", true, 0.25f, "x"},
        {"3.", true, 3.0f, ""},
        {"1.5e3z", true, 1500.0f, "z"},
        {"2E-2", true, 0.02f, ""},
        {"1.e2", true, 100.0f, ""},
        {"0.1", true, 0.1f, ""},
        {"123456.789", true, 123456.789f, ""},
        {"16777217", true, 16777216.0f, ""},
        {"3.4028235e38", true, 3.4028235e38f, ""},
        {"1e-60", true, 0.0f, ""},
        // A dangling exponent marker is used up and the number stands, as glibc's scanf does.
        {"100ergs", true, 100.0f, "rgs"},
        {"1e+x", true, 1.0f, "x"},
        {"7\r\n8", true, 7.0f, "\r\n8"},
        {"0x1p3", true, 8.0f, ""},
        {"-0X1.8P1 2", true, -3.0f, " 2"},
        {"0x.8", true, 0.5f, ""},
        {"0x1g", true, 1.0f, "g"},
        {"0x1.fffffep127", true, 3.4028235e38f, ""},
        {"0x1p+x", true, 1.0f, "x"},
        {"0x1p-200", true, 0.0f, ""},
        {"00x5", true, 0.0f, "x5"},
        {"0 5", true, 0.0f, " 5"},
        {"0x. 1", true, 0.0f, " 1"},
        {"0x.p1", true, 0.0f, "p1"},
        {"0x", false, -99.0f, ""},
        {"0xp1", false, -99.0f, "p1"},
        {"0x1p200", false, -99.0f, ""},
        {"-.x", false, -99.0f, "x"},
        {".", false, -99.0f, ""},
        {"", false, -99.0f, ""},
        {"abc", false, -99.0f, "abc"},
        {"nan 1", false, -99.0f, " 1"},
        {"-NaN", false, -99.0f, ""},
        {"inf 1", false, -99.0f, " 1"},
        {"Infinity", false, -99.0f, ""},
        {"infx", false, -99.0f, "x"},
        {"1e39", false, -99.0f, ""},
        {"-3.5e38", false, -99.0f, ""},
        {"1e99999999999999999999", false, -99.0f, ""},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        TextStream stream(c.text);
        float value = -99.0f;
        EXPECT_EQ(ReadFloat(stream.file, &value), c.read);
        // Exact on purpose: the reader must round to the same float as the literal in the table.
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(stream.Rest(), c.rest);
    }
}

TEST(NumberReaderTest, LongDigitStringsRoundLikeShortOnes) {
    struct Case {
        std::string text;
        float value;
    };
    // Long enough that dropping or capping digits shows. In "0." + zeros + "1e5001" the 1 stands
    // at decimal place 5001, so the exponent brings it back to exactly 1.
    // 1.000000059604644775390625 is 1 + 2^-24, a tie that rounds to the even 1, unless a nonzero
    // digit 5000 places later tips it up.
    const std::string zeros(5000, '0');
    const Case cases[] = {
        {zeros + "12.5", 12.5f},
        {"0." + zeros + "1e5001", 1.0f},
        {"1" + zeros + "e-5000", 1.0f},
        {"1." + zeros + "1", 1.0f},
        // Just above the halfway point between 1 and the next float: the far digit decides.
        {"1.000000059604644775390625" + zeros + "1", 1.00000012f},
        {"1.000000059604644775390625" + zeros, 1.0f},
        // Enough digits to offset an exponent of eight digits: every digit of it counts.
        {"0." + std::string(10000000, '0') + "1e10000001", 1.0f},
        {"1" + std::string(10000000, '0') + "e-10000001", 0.1f},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters, as some texts run to ten million.
        SCOPED_TRACE(c.text.substr(0, 40));
        TextStream stream(c.text);
        float value = -99.0f;
        EXPECT_TRUE(ReadFloat(stream.file, &value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(stream.Rest(), "");
    }
}

// Both readers skip leading blanks and line ends themselves, so calls can follow each other
// directly on mixed values.
TEST(NumberReaderTest, ReadsSuccessiveValuesAndStopsAtTheEnd) {
    TextStream stream("1.5 2\n-3\t4e1\n");
    float a = 0, b = 0, d = 0;
    int n = 0;
    EXPECT_TRUE(ReadFloat(stream.file, &a));
    EXPECT_TRUE(ReadFloat(stream.file, &b));
    EXPECT_TRUE(ReadInt(stream.file, &n));
    EXPECT_TRUE(ReadFloat(stream.file, &d));
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, 2.0f);
    EXPECT_EQ(n, -3);
    EXPECT_EQ(d, 40.0f);
    // Just the final newline is left, so both reads fail at the end of the file, and a keeps its
    // 1.5.
    EXPECT_FALSE(ReadFloat(stream.file, &a));
    EXPECT_FALSE(ReadInt(stream.file, &n));
    EXPECT_EQ(a, 1.5f);
}

}  // namespace
