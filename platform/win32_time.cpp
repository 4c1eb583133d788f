#include <time.h>

#include <cerrno>

#include "platform/input_internal.h"
#include "platform/internal.h"

namespace {

struct ClockState {
    bool fake = false;
    int64_t frequency = 1000000;
    int64_t count = 0;
    int64_t sleptMs = 0;
};

ClockState& State() {
    static ClockState state;
    return state;
}

// The platform's counter ticks at 10 MHz: fine enough, and count * 1000 stays in 64 bits for
// millennia of uptime, which callers that scale the count first rely on.
constexpr int64_t RealFrequency = 10000000;
constexpr int64_t NanosecondsPerTick = 1000000000 / RealFrequency;

int64_t RealCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * RealFrequency + now.tv_nsec / NanosecondsPerTick;
}

// counts * numerator / denominator without overflowing on the way.
int64_t Scale(int64_t counts, int64_t numerator, int64_t denominator) {
    if (denominator == 0) return 0;
    __int128 product = static_cast<__int128>(counts) * numerator / denominator;
    if (product > INT64_MAX) return INT64_MAX;
    if (product < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(product);
}

int64_t Add(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

}  // namespace

void Sleep(DWORD milliseconds) {
    ClockState& s = State();
    s.sleptMs += milliseconds;
    if (s.fake) {
        s.count = Add(s.count, Scale(milliseconds, s.frequency, 1000));
        return;
    }
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // Sleep(0) gives up the rest of the time slice.
    if (milliseconds == 0) wait.tv_nsec = 1;
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    const ClockState& s = State();
    count->QuadPart = s.fake ? s.count : RealCount();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    const ClockState& s = State();
    frequency->QuadPart = s.fake ? s.frequency : RealFrequency;
    // A machine without a counter reports a frequency of zero and failure.
    return frequency->QuadPart != 0 ? TRUE : FALSE;
}

namespace platform {

DWORD TickMs() {
    const ClockState& s = State();
    int64_t ms = s.fake ? Scale(s.count, 1000, s.frequency) : RealCount() / (RealFrequency / 1000);
    return static_cast<DWORD>(ms);
}

void ResetClock() { State().sleptMs = 0; }

}  // namespace platform

namespace control {

void UseFakeCounter(bool on, int64_t frequency) {
    ClockState& s = State();
    // The fake count starts at zero each time it is switched on.
    if (on && !s.fake) s.count = 0;
    s.fake = on;
    if (on) s.frequency = frequency;
}

void SetCounter(int64_t count) { State().count = count; }
void AdvanceCounter(int64_t counts) { State().count = Add(State().count, counts); }

void AdvanceMs(int64_t milliseconds) {
    ClockState& s = State();
    s.count = Add(s.count, Scale(milliseconds, s.frequency, 1000));
}

int64_t GetCounter() {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

int64_t GetSleptMs() { return State().sleptMs; }

}  // namespace control
