#include "engine/number_reader.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Significant digits handed to the conversion. Later digits only matter for rounding, which a
// sticky digit keeps exact: a float's halfway points need far fewer digits than this.
constexpr int MaxDigits = 800;
// Beyond this a decimal exponent over- or underflows any float whatever the digits.
constexpr long long ExponentLimit = 1000000;
// A written exponent stops growing here. The digits can move it by no more than their count,
// which stays far below this, so a saturated exponent still over- or underflows.
constexpr long long WrittenExponentLimit = 1000000000000000;

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int Lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

void Unread(FILE* file, int c) {
    if (c != EOF) ungetc(c, file);
}

int SkipSpace(FILE* file) {
    int c = getc(file);
    while (IsSpace(c)) c = getc(file);
    return c;
}

// Consumes the letters of word that the input spells out, as scanf does with "inf" and "nan".
// Returns whether the whole word was there.
bool ConsumeWord(FILE* file, const char* word) {
    for (; *word != '\0'; ++word) {
        int c = getc(file);
        if (Lower(c) != *word) {
            Unread(file, c);
            return false;
        }
    }
    return true;
}

// Writes marker and exponent after the digits, without a terminator; returns the length.
int AppendExponent(char* out, char marker, long long exponent) {
    char reversed[24];
    int count = 0;
    unsigned long long magnitude = exponent < 0 ? 0ull - static_cast<unsigned long long>(exponent)
                                                : static_cast<unsigned long long>(exponent);
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    out[length++] = marker;
    if (exponent < 0) out[length++] = '-';
    while (count > 0) out[length++] = reversed[--count];
    return length;
}

}  // namespace

bool ReadInt(FILE* file, int* value) {
    int c = SkipSpace(file);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = getc(file);
    }
    if (!IsDigit(c)) {
        Unread(file, c);
        return false;
    }
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    bool inRange = true;
    // The digits past the range are still consumed, as scanf would.
    for (; IsDigit(c); c = getc(file)) {
        if (!inRange) continue;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) inRange = false;
    }
    Unread(file, c);
    if (!inRange) return false;
    *value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

bool ReadFloat(FILE* file, float* value) {
    int c = SkipSpace(file);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = getc(file);
    }
    if (Lower(c) == 'i') {
        if (ConsumeWord(file, "nf")) ConsumeWord(file, "inity");
        return false;
    }
    if (Lower(c) == 'n') {
        ConsumeWord(file, "an");
        return false;
    }
    // "0x" starts a hexadecimal mantissa with a binary exponent after 'p'.
    bool hex = false;
    if (c == '0') {
        int next = getc(file);
        if (Lower(next) == 'x') {
            hex = true;
            c = getc(file);
        } else {
            Unread(file, next);
        }
    }
    auto isDigit = [hex](int d) {
        return IsDigit(d) || (hex && Lower(d) >= 'a' && Lower(d) <= 'f');
    };
    // Each digit moves the exponent by one place: a power of ten, or four powers of two.
    const long long place = hex ? 4 : 1;

    // The value is digits x base^exponent, with the digits' leading zeros dropped.
    char text[MaxDigits + 32];
    char* digits = text + 2;
    text[0] = '0';
    text[1] = 'x';
    int count = 0;
    bool sticky = false;
    bool anyDigit = false;
    long long exponent = 0;
    for (; isDigit(c); c = getc(file)) {
        anyDigit = true;
        if (count == 0 && c == '0') continue;
        if (count < MaxDigits) {
            digits[count++] = static_cast<char>(c);
        } else {
            exponent += place;
            sticky = sticky || c != '0';
        }
    }
    const bool sawPoint = c == '.';
    if (sawPoint) {
        for (c = getc(file); isDigit(c); c = getc(file)) {
            anyDigit = true;
            if (count == 0 && c == '0') {
                exponent -= place;
            } else if (count < MaxDigits) {
                digits[count++] = static_cast<char>(c);
                exponent -= place;
            } else {
                sticky = sticky || c != '0';
            }
        }
    }
    if (!anyDigit) {
        Unread(file, c);
        // glibc's scanf takes "0x." as a zero, and fails on "0x" without a point.
        if (!hex || !sawPoint) return false;
        *value = negative ? -0.0f : 0.0f;
        return true;
    }
    if (Lower(c) == (hex ? 'p' : 'e')) {
        // A marker without digits is consumed and leaves the value as it was, like scanf here.
        c = getc(file);
        bool negativeExponent = false;
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            c = getc(file);
        }
        long long written = 0;
        for (; IsDigit(c); c = getc(file)) {
            if (written < WrittenExponentLimit) written = written * 10 + (c - '0');
        }
        exponent += negativeExponent ? -written : written;
    }
    Unread(file, c);

    float result = 0.0f;
    if (count > 0) {
        if (sticky) {
            digits[count++] = '1';
            exponent -= place;
        }
        const long long limit = hex ? 4 * ExponentLimit : ExponentLimit;
        if (exponent > limit) exponent = limit;
        if (exponent < -limit) exponent = -limit;
        const int length = count + AppendExponent(digits + count, hex ? 'p' : 'e', exponent);
        digits[length] = '\0';
        std::from_chars_result converted =
            std::from_chars(digits, digits + length, result,
                            hex ? std::chars_format::hex : std::chars_format::general);
        // from_chars gives up on underflow too, where scanf stores the tiny or zero value.
        if (converted.ec == std::errc::result_out_of_range) {
            result = std::strtof(hex ? text : digits, nullptr);
        } else if (converted.ec != std::errc()) {
            return false;
        }
        if (!std::isfinite(result)) return false;
    }
    *value = negative ? -result : result;
    return true;
}
