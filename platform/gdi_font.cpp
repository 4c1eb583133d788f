#include "platform/internal.h"

HFONT CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  LPCSTR) {
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ) { return FALSE; }

namespace platform {

void ResetFonts() {}

}  // namespace platform

namespace control {

std::string ResolvedFontFile(HFONT) { return std::string(); }

}  // namespace control
