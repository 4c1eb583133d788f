#include "platform/runtime.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

std::string PosixPath(const char* path) {
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// The platform's read-only attribute. Permission bits alone would not bind the superuser, so the
// layer refuses such files itself.
bool ReadOnly(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Without following a link: a link carries no attribute of its own.
bool ReadOnlyEntry(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && ReadOnly(info);
}

// Changes ASCII letters only, independent of the locale; bytes of multibyte characters pass
// through.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Wildcards as the platform's file system matches them: case-insensitive, '*' any run,
// '?' any one character.
bool Match(const char* pattern, const char* name) {
    // The last '*' seen and the place in the name where its run currently ends. Going back to the
    // last star alone is enough, so no recursion is needed.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != '\0' && Upper(*pattern) == Upper(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // On a mismatch the star swallows one more character and matching restarts behind it.
            // With "*ab" on "aab", 'b' fails on the second 'a', the run grows to "a", and "ab"
            // then matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Stars left over match an empty run, so "a*" accepts "a", while "a?" does not.
    return *pattern == '\0';
}

// The file system's order: names compared in upper case, "." and ".." ahead of all.
bool NameBefore(const std::string& a, const std::string& b) {
    auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes above 0x7F sort after ASCII. Upper case matters for '_': it
        // follows 'Z' but precedes 'z', so "az" comes before "a_".
        unsigned char x = static_cast<unsigned char>(Upper(a[i]));
        unsigned char y = static_cast<unsigned char>(Upper(b[i]));
        if (x != y) return x < y;
    }
    // A prefix goes first. Names that differ only in case fall back to plain byte order, which
    // keeps the sort independent of the order the folder is read in.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

struct Entry {
    std::string name;
    _finddata_t data{};
};

// next is the index of the entry that _findnext gives out next; it equals the entry count when the
// search is exhausted.
struct Search {
    std::vector<Entry> entries;
    size_t next = 0;
};

// Handles count up from 1, so a valid one is never 0 or the -1 that reports failure.
struct RuntimeState {
    uint32_t randState = 1;
    std::map<intptr_t, std::unique_ptr<Search>> searches;
    intptr_t nextHandle = 1;
};

RuntimeState& State() {
    static RuntimeState state;
    return state;
}

bool Describe(const std::string& folder, const std::string& name, _finddata_t* data) {
    if (name.size() >= sizeof(data->name)) return false;
    *data = _finddata_t{};
    std::string path = folder + "/" + name;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) return false;
    data->attrib = S_ISDIR(info.st_mode) ? _A_SUBDIR : _A_NORMAL;
    if (ReadOnly(info)) data->attrib |= _A_RDONLY;
    data->time_create = info.st_ctime;
    data->time_access = info.st_atime;
    data->time_write = info.st_mtime;
    data->size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint32_t>(info.st_size);
    name.copy(data->name, name.size());
    data->name[name.size()] = '\0';
    return true;
}

void Fill(const Entry& entry, _finddata_t* data) { *data = entry.data; }

}  // namespace

intptr_t _findfirst(const char* pattern, _finddata_t* data) {
    if (pattern == nullptr || data == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string path = PosixPath(pattern);
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".")
                         : slash == 0               ? std::string(1, '/')
                                                    : path.substr(0, slash);
    std::string namePattern = slash == std::string::npos ? path : path.substr(slash + 1);
    // "*.*" means every name, dotted or not.
    if (namePattern == "*.*") namePattern = "*";
    if (namePattern.empty() || folder.find_first_of("*?") != std::string::npos) {
        errno = ENOENT;
        return -1;
    }

    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        errno = ENOENT;
        return -1;
    }
    auto search = std::make_unique<Search>();
    while (dirent* item = readdir(directory)) {
        Entry entry;
        entry.name = item->d_name;
        if (!Match(namePattern.c_str(), entry.name.c_str())) continue;
        // A backslash separates folders in the platform's paths: such a name could never open.
        if (entry.name.find('\\') != std::string::npos) continue;
        // A name that does not fit the record is left out rather than cut.
        if (!Describe(folder, entry.name, &entry.data)) continue;
        search->entries.push_back(std::move(entry));
    }
    closedir(directory);
    if (search->entries.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::sort(search->entries.begin(), search->entries.end(),
              [](const Entry& a, const Entry& b) { return NameBefore(a.name, b.name); });
    Fill(search->entries[0], data);
    search->next = 1;
    RuntimeState& s = State();
    intptr_t handle = s.nextHandle++;
    s.searches[handle] = std::move(search);
    return handle;
}

int _findnext(intptr_t handle, _finddata_t* data) {
    RuntimeState& s = State();
    auto it = s.searches.find(handle);
    if (it == s.searches.end() || data == nullptr) {
        errno = EINVAL;
        return -1;
    }
    Search& search = *it->second;
    // Running out leaves the search open: further calls fail the same way until _findclose.
    if (search.next >= search.entries.size()) {
        errno = ENOENT;
        return -1;
    }
    Fill(search.entries[search.next++], data);
    return 0;
}

int _findclose(intptr_t handle) {
    RuntimeState& s = State();
    if (s.searches.erase(handle) == 0) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

errno_t fopen_s(FILE** file, const char* fileName, const char* mode) {
    if (file == nullptr) return EINVAL;
    *file = nullptr;
    if (fileName == nullptr || mode == nullptr) return EINVAL;
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return EINVAL;
    bool update = false;
    bool exclusive = false;
    for (const char* c = mode + 1; *c != '\0'; ++c) {
        update = update || *c == '+';
        exclusive = exclusive || *c == 'x';
    }
    if (exclusive && mode[0] != 'w') return EINVAL;
    const bool writes = mode[0] != 'r' || update;
    int flags = update ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
    if (exclusive) flags |= O_EXCL | O_NOFOLLOW;
    std::string path = PosixPath(fileName);
    // Checked before opening: "w" would empty the file. A link is followed, as the open would.
    struct stat target {};
    if (writes && !exclusive && stat(path.c_str(), &target) == 0 && ReadOnly(target)) {
        return EACCES;
    }
    // Without O_NONBLOCK a pipe would hold the open until a writer or a reader came.
    int descriptor = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) return errno != 0 ? errno : ENOENT;
    struct stat info {};
    errno_t refused = 0;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        refused = EACCES;
    } else if ((flags & O_CREAT) != 0 && ReadOnly(info) &&
               fchmod(descriptor, (info.st_mode & 07777) | S_IWUSR) != 0) {
        refused = errno;
    } else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        refused = errno;
    }
    const char* streamMode = mode[0] == 'r'   ? (update ? "r+" : "r")
                             : mode[0] == 'w' ? (update ? "w+" : "w")
                                              : (update ? "a+" : "a");
    FILE* opened = refused == 0 ? fdopen(descriptor, streamMode) : nullptr;
    if (opened == nullptr) {
        if (refused == 0) refused = errno != 0 ? errno : EIO;
        close(descriptor);
        // Made by this call, so it is ours to remove.
        if (exclusive) unlink(path.c_str());
        return refused;
    }
    *file = opened;
    return 0;
}

int _fileno(FILE* file) {
    if (file == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return fileno(file);
}

int _commit(int descriptor) {
    if (platform::ShouldFail("_commit")) {
        errno = EIO;
        return -1;
    }
    return fsync(descriptor) == 0 ? 0 : -1;
}

int _getpid(void) { return static_cast<int>(getpid()); }

DWORD GetFileAttributesA(LPCSTR fileName) {
    if (fileName == nullptr) return INVALID_FILE_ATTRIBUTES;
    struct stat info {};
    if (lstat(PosixPath(fileName).c_str(), &info) != 0) return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if (!S_ISLNK(info.st_mode) && ReadOnly(info)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
    if (existingFileName == nullptr || newFileName == nullptr) return FALSE;
    std::string from = PosixPath(existingFileName);
    std::string to = PosixPath(newFileName);
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        // rename replaces a link at the target, never what it points to.
        if (ReadOnlyEntry(to)) {
            errno = EACCES;
            return FALSE;
        }
        return std::rename(from.c_str(), to.c_str()) == 0;
    }
    // Without the flag an existing target must stay: link fails on it, and nothing is lost.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return TRUE;
    }
    if (errno == EEXIST) return FALSE;
    struct stat info {};
    if (lstat(to.c_str(), &info) == 0) return FALSE;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

BOOL DeleteFileA(LPCSTR fileName) {
    if (fileName == nullptr) return FALSE;
    std::string path = PosixPath(fileName);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return FALSE;
    if (ReadOnly(info)) {
        errno = EACCES;
        return FALSE;
    }
    return unlink(path.c_str()) == 0;
}

BOOL ReplaceFileA(LPCSTR replacedFileName, LPCSTR replacementFileName, LPCSTR backupFileName, DWORD,
                  LPVOID, LPVOID) {
    if (replacedFileName == nullptr || replacementFileName == nullptr ||
        backupFileName != nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    std::string replaced = PosixPath(replacedFileName);
    std::string replacement = PosixPath(replacementFileName);
    struct stat kept {};
    if (lstat(replaced.c_str(), &kept) != 0) return FALSE;
    if (ReadOnly(kept)) {
        errno = EACCES;
        return FALSE;
    }
    // A link has no permissions of its own to hand on; what it points to is not replaced.
    if (S_ISREG(kept.st_mode)) {
        int descriptor = open(replacement.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) return FALSE;
        bool given = fchmod(descriptor, kept.st_mode & 0777) == 0;
        close(descriptor);
        if (!given) return FALSE;
    }
    return std::rename(replacement.c_str(), replaced.c_str()) == 0;
}

// A linear congruential generator that wraps modulo 2^32 and returns bits 16 to 30, so 0 to 32767.
// From seed 1 the state becomes 2745024 and the first result is 41.
extern "C" int rand(void) noexcept {
    uint32_t& state = State().randState;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned seed) noexcept { State().randState = seed; }

namespace platform {

// nextHandle keeps counting, so a handle from before the reset is reported as invalid instead of
// reaching a newer search.
void ResetRuntime() {
    RuntimeState& s = State();
    s.randState = 1;
    s.searches.clear();
}

}  // namespace platform
