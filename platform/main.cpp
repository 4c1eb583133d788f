// The process entry point: hands over to the program's WinMain as the platform's start-up does.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <string>

#include "platform/win32.h"

int main(int argc, char** argv) {
    SDL_SetMainReady();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
