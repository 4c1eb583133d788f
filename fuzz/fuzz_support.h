// What the fuzz targets share: a working folder in memory, whole-file writes without stdio, and
// the engine's graphics on a small headless window.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/graphics.h"
#include "engine/program_window.h"
#include "platform/control.h"
#include "platform/win32.h"

namespace fuzzsupport {

// A fresh folder under /dev/shm, so that the files of each input never wait on a disk; the
// system's temporary folder where there is no /dev/shm. Removed at exit. Paths stay short: the
// level code takes at most 51 characters.
class WorkDir {
public:
    explicit WorkDir(const char* prefix) {
        std::error_code error;
        std::string base = std::filesystem::is_directory("/dev/shm", error)
                               ? std::string("/dev/shm")
                               : std::filesystem::temp_directory_path(error).string();
        std::string pattern = base + "/" + prefix + ".XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~WorkDir() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    std::string File(const char* name) const { return path + "/" + name; }

    std::string path;
};

// Replaces the file's content with the bytes, in one system call where the system allows.
inline void WriteWhole(const std::string& name, const uint8_t* data, size_t size) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    size_t done = 0;
    while (done < size) {
        ssize_t wrote = write(fd, data + done, size - done);
        if (wrote <= 0) std::abort();
        done += static_cast<size_t>(wrote);
    }
    close(fd);
}

// Headless on request, as tests and tools must ask for it, and the global graphics object on a
// window of the given client size. Every load and save prints a line; a million of them would
// only slow the run, so standard output goes nowhere.
inline void StartGraphics(int width, int height) {
    control::SetHeadless(true);
    HWND window =
        CreateProgramWindow(DefWindowProcA, "fuzz", 0, width, height, GetModuleHandleA(nullptr));
    if (!CreateGraphics(window)) std::abort();
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// The C library's reading of "%d" and "%f", the yardstick of the number reader: an integer read
// wide, so that a value beyond an int is known as such instead of undefined, and a float that
// must be finite. False where the reader must refuse.
inline bool ScanInt(FILE* file, int* value) {
    long long wide = 0;
    if (std::fscanf(file, "%lld", &wide) != 1 || wide < INT_MIN || wide > INT_MAX) return false;
    *value = static_cast<int>(wide);
    return true;
}

inline bool ScanFloat(FILE* file, float* value) {
    float read = 0.0f;
    if (std::fscanf(file, "%f", &read) != 1 || !std::isfinite(read)) return false;
    *value = read;
    return true;
}

// A read-only stream over the bytes; they must outlive it.
inline FILE* OpenBytes(const uint8_t* data, size_t size) {
    // fmemopen refuses an empty buffer; a lone NUL byte fails every read at once, as nothing does.
    static const uint8_t nothing[1] = {0};
    FILE* file = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "r")
                          : fmemopen(const_cast<uint8_t*>(nothing), 1, "r");
    if (file == nullptr) std::abort();
    return file;
}

}  // namespace fuzzsupport
