// The ANSI code page of the text calls: UTF-8, as the platform allows it to be. Bytes that do not
// form valid UTF-8 are read one by one as Windows-1252, so no byte of a text is ever dropped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The code point that starts at text[0], reading no further than length bytes (at least 1);
// *used is set to the bytes it takes, 1 to 4.
uint32_t DecodeCodePoint(const char* text, size_t length, size_t* used);

}  // namespace platform
