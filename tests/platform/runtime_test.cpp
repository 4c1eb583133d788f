#include "platform/runtime.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/control.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class Runtime : public ::testing::Test {
protected:
    void SetUp() override {
        control::Reset();
        // Without this the relative paths would create and delete files wherever the tests were
        // started.
        ASSERT_TRUE(directory.Entered());
    }
    void TearDown() override { control::Reset(); }

    static void Touch(const fs::path& path, const std::string& text = "x") {
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return.
        std::ofstream(path) << text;
    }

    struct Found {
        std::string name;
        bool folder;
    };
    static std::vector<Found> List(const char* pattern) {
        std::vector<Found> found;
        _finddata_t data{};
        intptr_t handle = _findfirst(pattern, &data);
        if (handle == -1) return found;
        // _findfirst has already delivered an entry, so it is stored before the next is asked for.
        // Each name is copied because data is overwritten on every turn, and the limit of 100
        // stops a search that never ends.
        do {
            found.push_back({data.name, (data.attrib & _A_SUBDIR) != 0});
        } while (_findnext(handle, &data) == 0 && found.size() < 100);
        // ENOENT marks an ordinary end of the search, as opposed to an error on the way.
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(_findclose(handle), 0);
        return found;
    }

    testsupport::TempDir directory{"runtime_test"};
};

TEST_F(Runtime, SearchListsEntriesInTheFileSystemsOrder) {
    fs::create_directory("levels");
    for (const char* name : {"b.lvl", "A.lvl", "c.LVL", "_x.lvl", "a1.lvl", "level.lvl.dat"}) {
        Touch(fs::path("levels") / name);
    }
    fs::create_directory("levels/sub");
    // The names were created in another order. '.' sorts before '1', so A.lvl comes ahead of
    // a1.lvl.
    std::vector<Found> found = List("levels\\*");
    // Upper-case comparison puts '_' after the letters.
    const std::vector<std::string> expected = {
        ".", "..", "A.lvl", "a1.lvl", "b.lvl", "c.LVL", "level.lvl.dat", "sub", "_x.lvl"};
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].name, expected[i]);
        bool folder = expected[i] == "." || expected[i] == ".." || expected[i] == "sub";
        EXPECT_EQ(found[i].folder, folder) << expected[i];
    }
}

TEST_F(Runtime, SearchPatternsMatchWithoutCase) {
    fs::create_directories("a/b");
    for (const char* name : {"one.lvl", "TWO.LVL", "three.txt", "x.lvl"})
        Touch(fs::path("a/b") / name);
    // A question mark stands for one character, so ?.LVL finds x.lvl but not one.lvl. The dot
    // entries appear only where the pattern matches them too.
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a\\b\\*.lvl", {"one.lvl", "TWO.LVL", "x.lvl"}},
        {"a/b/?.LVL", {"x.lvl"}},
        {"a/b/t*", {"three.txt", "TWO.LVL"}},
        {"a\\b\\*.*", {".", "..", "one.lvl", "three.txt", "TWO.LVL", "x.lvl"}},
        {"a\\b\\three.txt", {"three.txt"}},
        {"a\\*", {".", "..", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<Found> found = List(c.pattern);
        std::vector<std::string> names;
        for (const Found& f : found) names.push_back(f.name);
        EXPECT_EQ(names, c.names) << c.pattern;
    }
}

TEST_F(Runtime, SearchFailsWithENOENTWhenNothingIsFound) {
    fs::create_directory("empty");
    Touch("file");
    _finddata_t data{};
    // In turn: no such folder, no matching name, a file used as a folder, no name after the
    // separator, and a wildcard in the folder part.
    for (const char* pattern : {"missing\\*", "empty\\*.lvl", "file\\*", "empty\\", "*\\x"}) {
        // Cleared so that the ENOENT must come from this call and not from the pattern before.
        errno = 0;
        EXPECT_EQ(_findfirst(pattern, &data), -1) << pattern;
        EXPECT_EQ(errno, ENOENT) << pattern;
    }
    EXPECT_EQ(_findfirst(nullptr, &data), -1);
    // No search handed out this handle, so both calls have to refuse it.
    EXPECT_EQ(_findnext(12345, &data), -1);
    EXPECT_EQ(_findclose(12345), -1);
}

TEST_F(Runtime, FopenTakesBackslashPathsAndTextModes) {
    fs::create_directory("levels");
    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, "levels\\level.lvl.dat", "wt"), 0);
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "%d\n", -1);
    std::fclose(file);
    ASSERT_EQ(fopen_s(&file, "levels\\level.lvl.dat", "rt"), 0);
    int value = 0;
    EXPECT_EQ(std::fscanf(file, "%d", &value), 1);
    EXPECT_EQ(value, -1);
    std::fclose(file);

    // A pointer that is not null beforehand shows that the failing call itself sets it to null. It
    // is never used as a file.
    file = reinterpret_cast<FILE*>(&value);
    EXPECT_NE(fopen_s(&file, "levels\\missing.lvl", "rt"), 0);
    EXPECT_EQ(file, nullptr);
    EXPECT_NE(fopen_s(&file, "levels", "rt"), 0);  // a folder is no file
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(fopen_s(&file, "x", "q"), EINVAL);
    EXPECT_EQ(fopen_s(nullptr, "x", "r"), EINVAL);
}

TEST_F(Runtime, MoveAndDelete) {
    Touch("new.tmp", "new");
    Touch("old", "old");
    EXPECT_FALSE(MoveFileExA("new.tmp", "old", 0));  // no replacing without the flag
    EXPECT_TRUE(fs::exists("new.tmp"));
    ASSERT_TRUE(MoveFileExA("new.tmp", "old", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists("new.tmp"));
    // The name is the same before and after, so only the content tells that the new file took the
    // old one's place.
    std::ifstream in("old");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    fs::create_directory("d");
    EXPECT_TRUE(MoveFileExA("old", "d\\moved", 0));
    EXPECT_TRUE(fs::exists("d/moved"));
    EXPECT_FALSE(MoveFileExA("nothing", "d\\x", MOVEFILE_REPLACE_EXISTING));

    EXPECT_TRUE(DeleteFileA("d\\moved"));
    // The file is already gone, so deleting it again fails; a folder is refused as well and stays.
    EXPECT_FALSE(DeleteFileA("d\\moved"));
    EXPECT_FALSE(DeleteFileA("d"));
    EXPECT_TRUE(fs::exists("d"));
}

// No write bit for anyone is the read-only attribute, which binds the superuser too.
TEST_F(Runtime, ReadOnlyFilesAreNeitherWrittenNorReplacedNorDeleted) {
    fs::create_directory("levels");
    Touch("levels/level.lvl", "kept");
    Touch("levels/group.lvl", "group");
    Touch("new.tmp", "new");
    ASSERT_EQ(chmod("levels/level.lvl", 0444), 0);
    ASSERT_EQ(chmod("levels/group.lvl", 0464), 0);
    for (const char* mode : {"wt", "w", "a", "at", "r+", "w+"}) {
        FILE* file = nullptr;
        EXPECT_EQ(fopen_s(&file, "levels\\level.lvl", mode), EACCES) << mode;
        EXPECT_EQ(file, nullptr) << mode;
    }
    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, "levels\\level.lvl", "rt"), 0);
    std::fclose(file);
    errno = 0;
    EXPECT_FALSE(MoveFileExA("new.tmp", "levels\\level.lvl", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(DeleteFileA("levels\\level.lvl"));
    EXPECT_EQ(directory.Read("levels/level.lvl"), "kept");
    EXPECT_EQ(fs::status("levels/level.lvl").permissions(), fs::perms(0444));
    EXPECT_EQ(directory.Read("new.tmp"), "new");

    // One write bit is enough.
    ASSERT_EQ(fopen_s(&file, "levels\\group.lvl", "a"), 0);
    std::fclose(file);

    _finddata_t data{};
    intptr_t handle = _findfirst("levels\\*.lvl", &data);
    ASSERT_NE(handle, -1);
    EXPECT_STREQ(data.name, "group.lvl");
    EXPECT_EQ(data.attrib & _A_RDONLY, 0u);
    ASSERT_EQ(_findnext(handle, &data), 0);
    EXPECT_STREQ(data.name, "level.lvl");
    EXPECT_EQ(data.attrib & _A_RDONLY, _A_RDONLY);
    _findclose(handle);

    // Through a link: opening for writing would write the protected file and is refused;
    // replacing the link leaves the file alone.
    ASSERT_EQ(symlink("levels/level.lvl", "link.lvl"), 0);
    EXPECT_EQ(fopen_s(&file, "link.lvl", "w"), EACCES);
    ASSERT_TRUE(MoveFileExA("new.tmp", "link.lvl", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::is_symlink("link.lvl"));
    EXPECT_EQ(directory.Read("link.lvl"), "new");
    EXPECT_EQ(directory.Read("levels/level.lvl"), "kept");

    ASSERT_EQ(chmod("levels/level.lvl", 0644), 0);
    EXPECT_TRUE(DeleteFileA("levels\\level.lvl"));
}

int Mode(const char* name) {
    struct stat info {};
    if (lstat(name, &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// A pipe, a device or a socket in place of a file is refused at once, as a folder is, in every
// mode: none of them may hold a program until a peer comes.
TEST_F(Runtime, OnlyRegularFilesOpenAndNothingWaits) {
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    fs::create_directory("folder");
    ASSERT_EQ(symlink("/dev/null", "device"), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "socket");
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A hang here ends the test, and the run, in seconds.
    alarm(10);
    for (const char* name : {"pipe", "folder", "device", "socket"}) {
        for (const char* mode : {"rt", "r+", "wt", "at", "wxt"}) {
            SCOPED_TRACE(std::string(name) + " " + mode);
            FILE* file = nullptr;
            EXPECT_NE(fopen_s(&file, name, mode), 0);
            EXPECT_EQ(file, nullptr);
        }
    }
    alarm(0);
    close(listener);
    EXPECT_TRUE(fs::is_fifo("pipe"));
    EXPECT_TRUE(fs::is_directory("folder"));
}

// "wx" makes a new file or nothing: an entry of that name, a link to nowhere included, stays
// as it was and nothing is written through it.
TEST_F(Runtime, ExclusiveCreationNeverOpensWhatIsThere) {
    Touch("file", "old");
    Touch("target", "target");
    ASSERT_EQ(symlink("target", "link"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    for (const char* name : {"file", "link", "dangling"}) {
        SCOPED_TRACE(name);
        FILE* file = nullptr;
        EXPECT_EQ(fopen_s(&file, name, "wxt"), EEXIST);
        EXPECT_EQ(file, nullptr);
    }
    EXPECT_EQ(directory.Read("file"), "old");
    EXPECT_EQ(directory.Read("target"), "target");
    EXPECT_FALSE(fs::exists("nowhere"));

    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, "new", "wxt"), 0);
    std::fputs("new", file);
    std::fclose(file);
    EXPECT_EQ(directory.Read("new"), "new");
    EXPECT_EQ(fopen_s(&file, "other", "rx"), EINVAL);
    EXPECT_EQ(fopen_s(&file, "other", "ax"), EINVAL);
    EXPECT_FALSE(fs::exists("other"));
}

// A file an open creates is never read-only, whatever the umask takes away: the programs must
// be able to replace what they wrote.
TEST_F(Runtime, CreatedFilesAreWritableByTheirOwner) {
    struct Case {
        mode_t umask;
        int mode;
    };
    for (const Case& c : {Case{0022, 0644}, Case{0077, 0600}, Case{0222, 0644}, Case{0277, 0600}}) {
        for (const char* mode : {"wt", "wxt", "a"}) {
            SCOPED_TRACE(std::to_string(c.umask) + " " + mode);
            fs::remove("made");
            mode_t saved = umask(c.umask);
            FILE* file = nullptr;
            errno_t error = fopen_s(&file, "made", mode);
            umask(saved);
            ASSERT_EQ(error, 0);
            std::fclose(file);
            EXPECT_EQ(Mode("made"), c.mode);
        }
    }
}

TEST_F(Runtime, ReplaceGivesTheNewFileTheReplacedFilesPermissions) {
    Touch("private", "old");
    ASSERT_EQ(chmod("private", 0600), 0);
    Touch("new", "new");
    ASSERT_EQ(chmod("new", 0644), 0);
    ASSERT_TRUE(ReplaceFileA("private", "new", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(directory.Read("private"), "new");
    EXPECT_EQ(Mode("private"), 0600);
    EXPECT_FALSE(fs::exists("new"));

    // Refused: nothing to replace, a read-only file, a backup asked for. Both files stay.
    Touch("new", "new");
    Touch("protected", "kept");
    ASSERT_EQ(chmod("protected", 0444), 0);
    for (const char* replaced : {"missing", "protected", "private"}) {
        SCOPED_TRACE(replaced);
        const char* backup = std::string(replaced) == "private" ? "backup" : nullptr;
        EXPECT_FALSE(ReplaceFileA(replaced, "new", backup, 0, nullptr, nullptr));
        EXPECT_EQ(directory.Read("new"), "new");
    }
    EXPECT_EQ(directory.Read("protected"), "kept");
    EXPECT_FALSE(fs::exists("missing"));
    EXPECT_FALSE(fs::exists("backup"));

    // A link is replaced itself; what it points to keeps its content and its permissions.
    Touch("target", "target");
    ASSERT_EQ(chmod("target", 0444), 0);
    ASSERT_EQ(symlink("target", "link"), 0);
    ASSERT_TRUE(ReplaceFileA("link", "new", nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(fs::is_symlink("link"));
    EXPECT_EQ(directory.Read("link"), "new");
    EXPECT_EQ(Mode("link"), 0644);
    EXPECT_EQ(directory.Read("target"), "target");
    EXPECT_EQ(Mode("target"), 0444);
}

TEST_F(Runtime, FileAttributesOfTheEntryItself) {
    Touch("file");
    Touch("protected");
    ASSERT_EQ(chmod("protected", 0444), 0);
    fs::create_directory("folder");
    ASSERT_EQ(symlink("protected", "link"), 0);
    struct Case {
        const char* name;
        DWORD attributes;
    };
    for (const Case& c :
         {Case{"file", FILE_ATTRIBUTE_NORMAL}, Case{"protected", FILE_ATTRIBUTE_READONLY},
          Case{"folder", FILE_ATTRIBUTE_DIRECTORY}, Case{"link", FILE_ATTRIBUTE_NORMAL},
          Case{"missing", INVALID_FILE_ATTRIBUTES}}) {
        EXPECT_EQ(GetFileAttributesA(c.name), c.attributes) << c.name;
    }
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
}

// '\\' is the platform's separator: a name holding one could be listed but never opened.
TEST_F(Runtime, SearchLeavesOutNamesThePlatformCannotOpen) {
    fs::create_directory("levels");
    Touch("levels/00_bad\\x.lvl");
    Touch("levels/ok.lvl");
    std::vector<Found> found = List("levels\\*.lvl");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "ok.lvl");
}

TEST_F(Runtime, CommitPutsAnOpenFileOnTheDisk) {
    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, "best.dat", "wt"), 0);
    std::fprintf(file, "12\n");
    ASSERT_EQ(std::fflush(file), 0);
    EXPECT_EQ(_commit(_fileno(file)), 0);
    control::FailCall("_commit", 1);
    errno = 0;
    EXPECT_EQ(_commit(_fileno(file)), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(_commit(_fileno(file)), 0);
    std::fclose(file);
    EXPECT_EQ(_fileno(nullptr), -1);
    EXPECT_EQ(_commit(-1), -1);
}

TEST_F(Runtime, RandIsThePlatformsGenerator) {
    // Through <cstdlib>, as the programs call it.
    const int first[] = {41, 18467, 6334, 26500, 19169};
    // No seed was set, so the generator starts as it does after srand(1), which gives 41 again
    // below.
    for (int value : first) EXPECT_EQ(std::rand(), value);
    for (int i = 0; i < 10000; ++i) {
        int value = rand();
        // Stops at the first value out of range.
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
    srand(1);
    EXPECT_EQ(std::rand(), 41);
    // Without the reset the next value would be 18467, the second of the sequence.
    control::Reset();
    EXPECT_EQ(rand(), 41);
}

}  // namespace
