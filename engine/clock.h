// The millisecond clock of both programs, read from the high-resolution performance counter.
#pragma once

#include <cstdint>

// Whole milliseconds since the counter's zero point, truncated towards zero and exact for every
// count. Without a usable counter (a frequency of 0 or below) it reads 0, so every frame step
// taken from it is 0 rather than a division by zero.
int64_t GetTimeMs();
