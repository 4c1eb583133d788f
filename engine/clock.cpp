#include "engine/clock.h"

#include <limits>

#include "platform/win32.h"

int64_t GetTimeMs() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER count{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    if (frequency.QuadPart <= 0) return 0;

    // count * 1000 leaves the 64-bit range after about a month at 3 GHz, so whole seconds and
    // the remainder are converted apart; both parts truncate towards zero with the same sign.
    constexpr int64_t MsPerSecond = 1000;
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    const int64_t wholeSeconds = count.QuadPart / frequency.QuadPart;
    const int64_t remainder = count.QuadPart % frequency.QuadPart;
    const int64_t fraction =
        static_cast<int64_t>(static_cast<__int128>(remainder) * MsPerSecond / frequency.QuadPart);
    if (wholeSeconds > Max / MsPerSecond) return Max;
    if (wholeSeconds < Min / MsPerSecond) return Min;
    const int64_t whole = wholeSeconds * MsPerSecond;
    if (fraction > 0 && whole > Max - fraction) return Max;
    if (fraction < 0 && whole < Min - fraction) return Min;
    return whole + fraction;
}
