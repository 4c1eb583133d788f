#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "engine/number_reader.h"
#include "platform/runtime.h"
#include "world/level.h"

namespace {

// The best-time file's name, made from a level path.
constexpr int DerivedNameSize = 64;
static_assert(LevelPathSize - 1 + sizeof(".dat") <= DerivedNameSize);
// A store's own file beside its target: the target's name, the process and an attempt number.
constexpr int TemporaryNameSize = DerivedNameSize + 32;
// A killed program of the same process number may have left files under the first names.
constexpr int TemporaryAttempts = 100;
// A best-time file holds one number; what lies beyond this was written by neither program.
constexpr size_t KeptBestTimeBytes = 256;

// The whole line goes to standard output; the level keeps it, cut to its field if need be, for
// a program that shows it on its screen.
[[gnu::format(printf, 2, 3)]] void Fail(Level* level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    std::vsnprintf(level->failure, sizeof(level->failure), format, copy);
    va_end(copy);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
}

bool PathFits(Level* level, const char* path) {
    if (path != nullptr && std::strlen(path) < static_cast<size_t>(LevelPathSize)) return true;
    Fail(level, "ERROR: Level path too long (at most %d characters): %s", LevelPathSize - 1,
         path != nullptr ? path : "");
    return false;
}

void BestTimeName(const char* levelPath, char (&name)[DerivedNameSize]) {
    std::snprintf(name, sizeof(name), "%s.dat", levelPath);
}

FILE* Open(const char* name, const char* mode) {
    FILE* file = nullptr;
    if (fopen_s(&file, name, mode) != 0) return nullptr;
    return file;
}

// A file of this store's own beside name. It is created new, so it is never a link, another
// program's file being written, or a leftover of a killed one.
FILE* CreateTemporary(const char* name, char (&temporary)[TemporaryNameSize]) {
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        int length =
            std::snprintf(temporary, sizeof(temporary), "%s.%d-%d.tmp", name, _getpid(), attempt);
        if (length < 0 || length >= TemporaryNameSize) return nullptr;
        FILE* file = nullptr;
        errno_t error = fopen_s(&file, temporary, "wxt");
        if (error == 0) return file;
        if (error != EEXIST) return nullptr;
    }
    return nullptr;
}

// Writes what is to become name into a temporary file and puts it on the disk. False, with
// nothing left behind, when a write, the flush to the disk or the close fails.
template <typename Write>
bool WriteTemporary(const char* name, Write write, char (&temporary)[TemporaryNameSize]) {
    FILE* file = CreateTemporary(name, temporary);
    if (file == nullptr) return false;
    write(file);
    bool written = std::fflush(file) == 0 && std::ferror(file) == 0 && _commit(_fileno(file)) == 0;
    written = std::fclose(file) == 0 && written;
    if (!written) DeleteFileA(temporary);
    return written;
}

// Puts a written temporary file in name's place with the permissions of the file it replaces,
// or removes it.
bool PutInPlace(const char* temporary, const char* name) {
    bool placed = GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES
                      ? MoveFileExA(temporary, name, MOVEFILE_REPLACE_EXISTING)
                      : ReplaceFileA(name, temporary, nullptr, 0, nullptr, nullptr);
    if (!placed) DeleteFileA(temporary);
    return placed;
}

// Writes the file named name whole or not at all: a failed write, a full disk, a kill at any
// moment or another program storing the same file leaves one whole file there.
template <typename Write>
bool StoreWhole(const char* name, Write write) {
    char temporary[TemporaryNameSize];
    return WriteTemporary(name, write, temporary) && PutInPlace(temporary, name);
}

bool StoreBestTime(const char* name, int hundredths) {
    return StoreWhole(name, [hundredths](FILE* file) { std::fprintf(file, "%d\n", hundredths); });
}

// A best-time file as it was before a store, so that it can be put back.
struct KeptFile {
    enum { Missing, Unreadable, Read } state = Missing;
    char bytes[KeptBestTimeBytes];
    size_t size = 0;
};

KeptFile Keep(const char* name) {
    KeptFile kept;
    if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) return kept;
    kept.state = KeptFile::Unreadable;
    FILE* file = Open(name, "rt");
    if (file == nullptr) return kept;
    kept.size = std::fread(kept.bytes, 1, sizeof(kept.bytes), file);
    if (std::ferror(file) == 0) kept.state = KeptFile::Read;
    std::fclose(file);
    return kept;
}

// A file that could not be read meant no best time, as the one that took its place does.
bool Restore(const char* name, const KeptFile& kept) {
    switch (kept.state) {
        case KeptFile::Missing:
            return DeleteFileA(name) != FALSE;
        case KeptFile::Unreadable:
            return true;
        case KeptFile::Read:
            break;
    }
    return StoreWhole(name, [&kept](FILE* file) { std::fwrite(kept.bytes, 1, kept.size, file); });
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
    failure[0] = '\0';
    if (!hasStart) {
        Fail(this, "ERROR: No start point defined (press 1 to place it)");
        return false;
    }
    if (!hasGoal) {
        Fail(this, "ERROR: No end point defined (press 2 to place it)");
        return false;
    }
    if (!PathFits(this, fileName)) return false;

    char levelTemporary[TemporaryNameSize];
    bool written = WriteTemporary(
        fileName,
        [this](FILE* file) {
            WritePoint(file, &start);
            WritePoint(file, &goal);
            std::fprintf(file, "%d\n", pointCount);
            if (pointCount == 1) {
                WritePoint(file, &lastPoint);
            } else if (pointCount > 1) {
                WritePoint(file, &segments[0].p0);
                for (const Segment& segment : segments) WritePoint(file, &segment.p1);
            }
        },
        levelTemporary);
    if (!written) {
        Fail(this, "ERROR: Could not write level file %s", fileName);
        return false;
    }
    // The best time is reset before the new level takes the old one's place, and put back when
    // it cannot: the new level never shows the old one's time, and a failed save leaves the old
    // pair.
    char bestTimeName[DerivedNameSize];
    BestTimeName(fileName, bestTimeName);
    const KeptFile kept = Keep(bestTimeName);
    if (!StoreBestTime(bestTimeName, -1)) {
        DeleteFileA(levelTemporary);
        Fail(this, "ERROR: Could not write best time file %s", bestTimeName);
        return false;
    }
    if (!PutInPlace(levelTemporary, fileName)) {
        if (!Restore(bestTimeName, kept)) {
            std::printf("ERROR: Could not write best time file %s\n", bestTimeName);
        }
        Fail(this, "ERROR: Could not write level file %s", fileName);
        return false;
    }

    std::memmove(path, fileName, std::strlen(fileName) + 1);
    bestTime = -1;
    std::printf("Level saved: %s\n", fileName);
    return true;
}

bool Level::Load(const char* fileName) {
    failure[0] = '\0';
    if (!PathFits(this, fileName)) return false;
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
        Fail(this, "ERROR: Could not open level file %s", fileName);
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
    BestTimeName(path, bestTimeName);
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
    // Without a level file there is no best-time file to name.
    if (path[0] == '\0') {
        bestTime = hundredths;
        return false;
    }
    char bestTimeName[DerivedNameSize];
    BestTimeName(path, bestTimeName);
    // A time that did not reach the disk is no record: a later run must beat the stored one.
    if (!StoreBestTime(bestTimeName, hundredths)) {
        Fail(this, "ERROR: Could not write best time file %s", bestTimeName);
        return false;
    }
    bestTime = hundredths;
    return true;
}
