// Copying text into the fixed character fields of the menus and the level list.
#pragma once

#include <cstddef>
#include <cstring>

// Copies source with its terminator into dest when it fits; a longer text is cut to what fits
// and the result is false, so that callers that must not show a cut text can tell.
template <size_t N>
bool CopyFixedText(char (&dest)[N], const char* source) {
    static_assert(N > 0);
    size_t length = source ? strnlen(source, N) : 0;
    bool fits = length < N;
    if (!fits) length = N - 1;
    memcpy(dest, source ? source : "", length);
    dest[length] = '\0';
    return fits;
}
