/*
 * Starts from the default size and replaces each side only by a usable number from the file.
 */
#include "engine/window_config.h"

#include "engine/number_reader.h"
#include "platform/runtime.h"

namespace {

bool UsableSide(int side) { return side > 0 && side <= MaxWindowSide; }

}  // namespace

WindowConfig ReadWindowConfig(const char* fileName) {
    WindowConfig config;
    FILE* file = nullptr;
    if (fopen_s(&file, fileName, "rt") != 0 || file == nullptr) return config;
    int width = 0;
    if (ReadInt(file, &width)) {
        // An unusable width does not stop the reading: "0 720" gives 800 x 720, while "abc 720"
        // leaves both defaults.
        if (UsableSide(width)) config.width = width;
        int height = 0;
        if (ReadInt(file, &height) && UsableSide(height)) config.height = height;
    }
    fclose(file);
    return config;
}
