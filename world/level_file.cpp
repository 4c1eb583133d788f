#include <cstring>

#include "engine/number_reader.h"
#include "platform/runtime.h"
#include "world/level.h"

namespace {

// Names made from a level path: its best-time file and the files a store writes first.
constexpr int DerivedNameSize = 64;
static_assert(LevelPathSize - 1 + sizeof(".dat.tmp") <= DerivedNameSize);

bool PathFits(const char* path) {
    if (path != nullptr && std::strlen(path) < static_cast<size_t>(LevelPathSize)) return true;
    std::printf("ERROR: Level path too long (at most %d characters): %s\n", LevelPathSize - 1,
                path != nullptr ? path : "");
    return false;
}

FILE* Open(const char* name, const char* mode) {
    FILE* file = nullptr;
    if (fopen_s(&file, name, mode) != 0) return nullptr;
    return file;
}

// Writes the file named name whole or not at all. The content goes to a file beside it, which
// is on the disk before it is renamed over the old one: a failed write, a full disk or a crash
// at any moment leaves the old file as it was.
template <typename Write>
bool StoreWhole(const char* name, Write write) {
    char temporary[DerivedNameSize];
    int length = std::snprintf(temporary, sizeof(temporary), "%s.tmp", name);
    if (length < 0 || length >= DerivedNameSize) return false;
    FILE* file = Open(temporary, "wt");
    if (file == nullptr) return false;
    write(file);
    bool written = std::fflush(file) == 0 && std::ferror(file) == 0 && _commit(_fileno(file)) == 0;
    written = std::fclose(file) == 0 && written;
    if (written && MoveFileExA(temporary, name, MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileA(temporary);
    return false;
}

}  // namespace

void Level::WritePoint(FILE* file, const Vec2* p) {
    std::fprintf(file, "%f %f\n", static_cast<double>(p->x), static_cast<double>(p->y));
}

bool Level::ReadPoint(FILE* file, Vec2* p) {
    float x = 0.0f;
    float y = 0.0f;
    if (!ReadFloat(file, &x) || !ReadFloat(file, &y)) return false;
    *p = Vec2(x, y);
    return true;
}

bool Level::Save(const char* fileName) {
    if (!hasStart) {
        std::printf("ERROR: No start point defined (press 1 to place it)\n");
        return false;
    }
    if (!hasGoal) {
        std::printf("ERROR: No end point defined (press 2 to place it)\n");
        return false;
    }
    if (!PathFits(fileName)) return false;

    bool written = StoreWhole(fileName, [this](FILE* file) {
        WritePoint(file, &start);
        WritePoint(file, &goal);
        std::fprintf(file, "%d\n", pointCount);
        if (pointCount == 1) {
            WritePoint(file, &lastPoint);
        } else if (pointCount > 1) {
            WritePoint(file, &segments[0].p0);
            for (const Segment& segment : segments) WritePoint(file, &segment.p1);
        }
    });
    if (!written) {
        std::printf("ERROR: Could not write level file %s\n", fileName);
        return false;
    }

    std::memmove(path, fileName, std::strlen(fileName) + 1);
    SaveBestTime(-1);
    std::printf("Level saved: %s\n", fileName);
    return true;
}

bool Level::Load(const char* fileName) {
    if (!PathFits(fileName)) return false;
    // A file that cannot be opened leaves the level as it was: in the editor it may hold
    // unsaved work.
    FILE* file = Open(fileName, "rt");
    // A folder opens but cannot be read; that is no empty level either.
    if (file != nullptr) {
        int c = std::getc(file);
        if (c == EOF && std::ferror(file)) {
            std::fclose(file);
            file = nullptr;
        } else if (c != EOF) {
            std::ungetc(c, file);
        }
    }
    if (file == nullptr) {
        std::printf("ERROR: Could not open level file %s\n", fileName);
        return false;
    }
    std::memmove(path, fileName, std::strlen(fileName) + 1);
    segments.clear();
    pointCount = 0;
    hasStart = false;
    hasGoal = false;

    // Reading stops at the first value that cannot be read; what came before it stays.
    Vec2 p;
    int count = 0;
    if (ReadPoint(file, &p)) {
        SetStart(p);
        if (ReadPoint(file, &p)) {
            SetGoal(p);
            if (ReadInt(file, &count)) {
                // The vector grows with the points really read, never with the count promised.
                for (int i = 0; i < count && ReadPoint(file, &p); ++i) AddPoint(p);
            }
        }
    }
    std::fclose(file);

    ReleaseGeometry();
    BuildGeometry();

    bestTime = -1;
    char bestTimeName[DerivedNameSize];
    std::snprintf(bestTimeName, sizeof(bestTimeName), "%s.dat", path);
    FILE* bestTimeFile = Open(bestTimeName, "rt");
    if (bestTimeFile != nullptr) {
        int value = 0;
        if (ReadInt(bestTimeFile, &value)) bestTime = value;
        std::fclose(bestTimeFile);
    }

    std::printf("Level loaded: %s\n", fileName);
    return true;
}

bool Level::SaveBestTime(int hundredths) {
    bestTime = hundredths;
    // Without a level file there is no best-time file to name.
    if (path[0] == '\0') return false;
    char bestTimeName[DerivedNameSize];
    std::snprintf(bestTimeName, sizeof(bestTimeName), "%s.dat", path);
    bool written =
        StoreWhole(bestTimeName, [this](FILE* file) { std::fprintf(file, "%d\n", bestTime); });
    if (!written) std::printf("ERROR: Could not write best time file %s\n", bestTimeName);
    return written;
}
