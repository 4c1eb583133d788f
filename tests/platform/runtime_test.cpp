/*
 * Checks the runtime's wildcard search, file opening, moving, deleting and random numbers against
 * real files in a temporary folder. The fixture enters that folder first, so the relative paths in
 * the tests all lie inside it. List runs a whole search from _findfirst to _findclose, and the
 * tests compare the names it collects. Resetting the platform before and after each test also
 * restarts the random generator, on which the last test depends.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
