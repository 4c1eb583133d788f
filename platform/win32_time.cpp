#include "platform/internal.h"

void Sleep(DWORD) {}
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count) count->QuadPart = 0;
    return TRUE;
}
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency) frequency->QuadPart = 1000000;
    return TRUE;
}

namespace control {
void UseFakeCounter(bool, int64_t) {}
void SetCounter(int64_t) {}
void AdvanceCounter(int64_t) {}
void AdvanceMs(int64_t) {}
int64_t GetCounter() { return 0; }
int64_t GetSleptMs() { return 0; }
}  // namespace control
