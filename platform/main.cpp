// The process entry point: hands over to the program's WinMain as the platform's start-up does.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/win32.h"

int main(int argc, char** argv) {
    // A file or a pipe gets each line as it is printed, so a log survives a killed program.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // A closed output (a pipe whose reader went away) fails the write, as on the platform,
    // instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    SDL_SetMainReady();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
