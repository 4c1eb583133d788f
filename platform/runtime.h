// The C run-time of the platform: directory search, file calls that take the platform's
// backslash paths, and its random number generator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/win32.h"

typedef int errno_t;

constexpr unsigned _A_NORMAL = 0x00;
constexpr unsigned _A_RDONLY = 0x01;
constexpr unsigned _A_SUBDIR = 0x10;

struct _finddata_t {
    unsigned attrib;
    time_t time_create;
    time_t time_access;
    time_t time_write;
    uint32_t size;
    char name[260];
};

// "folder\*" and other patterns whose last part holds '*' and '?'; entries come in the
// case-insensitive name order of the platform's file system, "." and ".." first.
intptr_t _findfirst(const char* pattern, _finddata_t* data);
int _findnext(intptr_t handle, _finddata_t* data);
int _findclose(intptr_t handle);

// A file without a write permission bit for anyone stands for the platform's read-only
// attribute, which binds every user, the superuser included: the calls below neither open it for
// writing, nor replace it, nor delete it (EACCES, the platform's ERROR_ACCESS_DENIED).

// fopen for paths written with '\' separators; 0 on success. Only regular files open: a folder,
// a pipe or a device is refused (EACCES) without waiting for a peer. "wx" creates a new file and
// fails on any entry of that name, a link included (EEXIST). A file that an open creates is
// writable by its owner whatever the umask, as a new file on the platform is never read-only.
errno_t fopen_s(FILE** file, const char* fileName, const char* mode);

// The descriptor beneath an open file, and the write of what the system holds of it to the disk
// (0, or -1 with errno set).
int _fileno(FILE* file);
int _commit(int descriptor);

int _getpid(void);

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// Of the entry itself, a link not followed; INVALID_FILE_ATTRIBUTES when there is none.
DWORD GetFileAttributesA(LPCSTR fileName);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// A symbolic link at newFileName is replaced itself; the file it points to is left alone.
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL DeleteFileA(LPCSTR fileName);
// Puts replacementFileName in the place of replacedFileName, which must exist, and gives it the
// replaced file's permissions. A link in the way is replaced itself, as by MoveFileExA. No backup
// file is made: backupFileName must be null.
BOOL ReplaceFileA(LPCSTR replacedFileName, LPCSTR replacementFileName, LPCSTR backupFileName,
                  DWORD replaceFlags, LPVOID exclude, LPVOID reserved);

// The platform's rand: state = state * 214013 + 2531011, result bits 16 to 30, first state 1.
// Defined by the layer in place of the C library's own.
extern "C" int rand(void) noexcept;
extern "C" void srand(unsigned seed) noexcept;
