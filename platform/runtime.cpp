#include "platform/runtime.h"

#include <cerrno>

#include "platform/internal.h"

intptr_t _findfirst(const char*, _finddata_t*) {
    errno = ENOENT;
    return -1;
}
int _findnext(intptr_t, _finddata_t*) {
    errno = ENOENT;
    return -1;
}
int _findclose(intptr_t) { return -1; }
errno_t fopen_s(FILE** file, const char*, const char*) {
    if (file) *file = nullptr;
    return ENOENT;
}
BOOL MoveFileExA(LPCSTR, LPCSTR, DWORD) { return FALSE; }
BOOL DeleteFileA(LPCSTR) { return FALSE; }

namespace {
uint32_t randState = 1;
}
extern "C" int rand(void) noexcept {
    randState = randState * 214013u + 2531011u;
    return static_cast<int>((randState >> 16) & 0x7FFF);
}
extern "C" void srand(unsigned seed) noexcept { randState = seed; }

namespace platform {
void ResetRuntime() { randState = 1; }
}  // namespace platform
