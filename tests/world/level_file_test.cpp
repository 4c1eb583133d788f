#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/control.h"
#include "support/device_test.h"
#include "world/level.h"

// These tests are linked with --wrap=fclose: while failingCloses is above 0, a close really
// closes but reports an error, as a file system may report a lost write only when the file is
// closed.
int failingCloses = 0;
extern "C" int __real_fclose(FILE* file);
extern "C" int __wrap_fclose(FILE* file) {
    int result = __real_fclose(file);
    if (failingCloses == 0) return result;
    --failingCloses;
    errno = EIO;
    return EOF;
}

namespace {

std::set<std::string> Names(const char* folder) {
    std::set<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class LevelFileTest : public testsupport::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        StartGraphics();
        std::filesystem::create_directory("levels");
    }
    // The level of the five-line example file.
    static void MakeExample(Level* level) {
        level->AddPoint(Vec2(0.0f, 300.0f));
        level->AddPoint(Vec2(500.0f, 200.0f));
        level->SetStart(Vec2(100.0f, 200.0f));
        level->SetGoal(Vec2(500.0f, 100.0f));
    }
    // Through a pipe, which a file size limit does not bind. What one action prints fits in
    // the pipe's buffer.
    static std::string Output(const std::function<void()>& action) {
        std::fflush(stdout);
        int ends[2];
        if (pipe(ends) != 0) return "no pipe";
        int saved = dup(STDOUT_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        action();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof(buffer))) > 0;) {
            text.append(buffer, static_cast<size_t>(got));
        }
        close(ends[0]);
        return text;
    }
};

// The text that Save must give for MakeExample: start, goal, count, then the points, each number
// with six decimals. The two must be changed together.
const char ExampleFile[] =
    "100.000000 200.000000\n500.000000 100.000000\n2\n0.000000 300.000000\n"
    "500.000000 200.000000\n";

TEST_F(LevelFileTest, SaveWritesTheLevelAndResetsTheBestTime) {
    Level level;
    MakeExample(&level);
    // A time for Save to discard: an edited level makes the old 4321 meaningless, so both the
    // field and the .dat file must end as -1.
    level.bestTime = 4321;
    std::string output = Output([&] { EXPECT_TRUE(level.Save("levels\\level.lvl")); });
    EXPECT_EQ(output, "Level saved: levels\\level.lvl\n");
    // The path was given with a backslash and is read with a forward slash; both must name one
    // file, while level.path keeps the spelling it was given.
    EXPECT_EQ(directory.Read("levels/level.lvl"), ExampleFile);
    EXPECT_EQ(directory.Read("levels/level.lvl.dat"), "-1\n");
    EXPECT_EQ(level.GetBestTime(), -1);
    EXPECT_STREQ(level.path, "levels\\level.lvl");
    // Nothing is left beside the level but the level and its best time.
    int entries = 0;
    // Counting files rather than testing for known names also catches a leftover under an
    // unexpected name.
    for (auto& entry : std::filesystem::directory_iterator("levels"))
        entries += !entry.is_directory();
    EXPECT_EQ(entries, 2);
}

TEST_F(LevelFileTest, SaveReplacesAnOldFileWhole) {
    // The old file is far longer than the new text of 88 characters, so writing over it without
    // cutting it off would leave a tail of sevens.
    directory.Write("levels/level.lvl", std::string(5000, '7'));
    Level level;
    MakeExample(&level);
    ASSERT_TRUE(level.Save("levels\\level.lvl"));
    EXPECT_EQ(directory.Read("levels/level.lvl"), ExampleFile);
}

TEST_F(LevelFileTest, SaveAndLoadGiveBackTheLevel) {
    Level saved;
    // These values need more digits than the file keeps or sit at the edge of them. The float
    // nearest 123456.78 is printed as 123456.781250, and -0.000001 is one unit of the last
    // decimal.
    saved.SetStart(Vec2(-12.345678f, 987.654321f));
    saved.SetGoal(Vec2(123456.78f, -0.000001f));
    for (int i = 0; i < 50; ++i) {
        saved.AddPoint(
            Vec2(static_cast<float>(i) * 33.3333f, 200.0f + static_cast<float>(i % 7) * 1.1f));
    }
    ASSERT_TRUE(saved.Save("round.lvl"));

    Level loaded;
    std::string output = Output([&] { EXPECT_TRUE(loaded.Load("round.lvl")); });
    EXPECT_EQ(output, "Level loaded: round.lvl\n");
    // The expected value is the float after one trip through six-decimal text. That allows an
    // exact comparison with no tolerance.
    auto rounded = [](float v) {
        char text[64];
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(v));
        return std::strtof(text, nullptr);
    };
    EXPECT_TRUE(loaded.hasStart);
    EXPECT_TRUE(loaded.hasGoal);
    EXPECT_EQ(loaded.start.x, rounded(saved.start.x));
    EXPECT_EQ(loaded.start.y, rounded(saved.start.y));
    EXPECT_EQ(loaded.goal.x, rounded(saved.goal.x));
    EXPECT_EQ(loaded.goal.y, rounded(saved.goal.y));
    ASSERT_EQ(loaded.pointCount, 50);
    // Each p1 is the point after the one before it, so the 49 segments cover points 1 to 49.
    for (int i = 0; i < loaded.SegmentCount(); ++i) {
        EXPECT_EQ(loaded.segments[i].p1.x, rounded(saved.segments[i].p1.x));
        EXPECT_EQ(loaded.segments[i].p1.y, rounded(saved.segments[i].p1.y));
    }
    // lastPoint is where the next AddPoint would join on, so after a load it must equal the end of
    // the last segment.
    EXPECT_EQ(loaded.lastPoint, loaded.segments.back().p1);
    EXPECT_EQ(loaded.GetBestTime(), -1);
    EXPECT_NE(loaded.grassBuffer, nullptr);
    EXPECT_STREQ(loaded.path, "round.lvl");
}

TEST_F(LevelFileTest, SaveWithoutAMarkIsRefused) {
    // Stands in the way of the refused saves below; a Save that opened the file before checking
    // the marks would destroy it.
    directory.Write("levels/level.lvl", "old level");
    Level level;
    level.AddPoint(Vec2(0.0f, 0.0f));
    std::string output = Output([&] { EXPECT_FALSE(level.Save("levels\\level.lvl")); });
    // Both marks are missing here, and the start is the one reported.
    EXPECT_EQ(output, "ERROR: No start point defined (press 1 to place it)\n");
    level.SetStart(Vec2(1.0f, 1.0f));
    output = Output([&] { EXPECT_FALSE(level.Save("levels\\level.lvl")); });
    EXPECT_EQ(output, "ERROR: No end point defined (press 2 to place it)\n");
    level.SetGoal(Vec2(1.0f, 1.0f));
    // The start still holds its coordinates (1, 1). The refusal must come from the flag, not from
    // the position.
    level.hasStart = false;
    output = Output([&] { EXPECT_FALSE(level.Save("levels\\level.lvl")); });
    EXPECT_EQ(output, "ERROR: No start point defined (press 1 to place it)\n");

    EXPECT_EQ(directory.Read("levels/level.lvl"), "old level");
    EXPECT_FALSE(std::filesystem::exists("levels/level.lvl.dat"));
    // The path is taken over only when a save succeeds, so it is still empty after the refusals.
    EXPECT_STREQ(level.path, "");
}

TEST_F(LevelFileTest, ShortLinesSaveAndLoad) {
    Level empty;
    empty.SetStart(Vec2(1.0f, 2.0f));
    empty.SetGoal(Vec2(3.0f, 4.0f));
    ASSERT_TRUE(empty.Save("empty.lvl"));
    EXPECT_EQ(directory.Read("empty.lvl"), "1.000000 2.000000\n3.000000 4.000000\n0\n");
    Level loaded;
    ASSERT_TRUE(loaded.Load("empty.lvl"));
    EXPECT_TRUE(loaded.hasStart && loaded.hasGoal);
    // With no points there is no segment to build from, so none of the four buffers may exist.
    EXPECT_EQ(loaded.pointCount, 0);
    EXPECT_EQ(loaded.grassBuffer, nullptr);
    EXPECT_EQ(loaded.earthBuffer, nullptr);
    EXPECT_EQ(loaded.leftWaterBuffer, nullptr);
    EXPECT_EQ(loaded.rightBlockBuffer, nullptr);

    Level one;
    one.SetStart(Vec2(1.0f, 2.0f));
    one.SetGoal(Vec2(3.0f, 4.0f));
    // Both coordinates are exact in binary and in six decimals, so they can be compared with ==
    // after the load.
    one.AddPoint(Vec2(5.5f, -6.25f));
    ASSERT_TRUE(one.Save("one.lvl"));
    EXPECT_EQ(directory.Read("one.lvl"),
              "1.000000 2.000000\n3.000000 4.000000\n1\n5.500000 -6.250000\n");
    ASSERT_TRUE(loaded.Load("one.lvl"));
    EXPECT_EQ(loaded.pointCount, 1);
    // A single point makes no segment, so it is checked through lastPoint.
    EXPECT_EQ(loaded.lastPoint, Vec2(5.5f, -6.25f));
}

TEST_F(LevelFileTest, AnyWhiteSpaceSeparatesTheValues) {
    // Every text holds the same nine values. The variants change line ends, put all on one line,
    // or use tabs, a plus sign and exponents: 300e0 is 300, and 5e2 and 2E2 are 500 and 200. What
    // follows the promised two points is not read.
    const char* texts[] = {
        ExampleFile,
        "100.000000 200.000000\r\n500.000000 100.000000\r\n2\r\n0.000000 300.000000\r\n"
        "500.000000 200.000000\r\n",
        "100 200 500 100 2 0 300 500 200",
        "\t100\n\n200\t500  100 +2\n0 300e0 5e2 2E2 trailing words are ignored",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        directory.Write("any.lvl", text);
        Level level;
        ASSERT_TRUE(level.Load("any.lvl"));
        EXPECT_EQ(level.start, Vec2(100.0f, 200.0f));
        EXPECT_EQ(level.goal, Vec2(500.0f, 100.0f));
        ASSERT_EQ(level.pointCount, 2);
        EXPECT_EQ(level.segments[0].p0, Vec2(0.0f, 300.0f));
        EXPECT_EQ(level.segments[0].p1, Vec2(500.0f, 200.0f));
    }
}

TEST_F(LevelFileTest, MalformedFilesKeepWhatWasReadBeforeTheFault) {
    // Expected state after reading stops at the first value that fails. A mark or a point counts
    // only when both its coordinates were read.
    struct Case {
        const char* name;
        std::string text;
        bool hasStart;
        bool hasGoal;
        int points;
    };
    // Examples of the rule: a count of 3 followed by 0 0 1 1 2 gives two points, as the last has
    // no y. In the infinity case the start fails, so the goal 3 4 is not reached either. 1e39 is
    // beyond the largest float, about 3.4e38, and ends the points after the first. A count of
    // 2147483647 gives the two points present, so it must not be taken as a size to allocate. The
    // binary text needs its length given, because it begins with a zero byte.
    const Case cases[] = {
        {"empty", "", false, false, 0},
        {"half a start mark", "100", false, false, 0},
        {"only a start mark", "100 200\n", true, false, 0},
        {"start mark and half a goal", "100 200 5", true, false, 0},
        {"no count", "1 2 3 4\n", true, true, 0},
        {"count is a word", "1 2 3 4 many 0 0 1 1", true, true, 0},
        {"ten promised, six there", "1 2 3 4 10 0 0 1 1 2 2 3 3 4 4 5 5", true, true, 6},
        {"half a last point", "1 2 3 4 3 0 0 1 1 2", true, true, 2},
        {"garbage after two points", "1 2 3 4 5 0 0 1 1 #!x 2 2", true, true, 2},
        {"nan in a point", "1 2 3 4 3 0 0 nan 1 2 2", true, true, 1},
        {"infinity in a mark", "1 inf 3 4 1 0 0", false, false, 0},
        {"overflowing float", "1 2 3 4 2 0 0 1e39 0", true, true, 1},
        {"negative count", "1 2 3 4 -5 0 0 1 1", true, true, 0},
        {"zero count, points follow", "1 2 3 4 0 0 0 1 1", true, true, 0},
        {"count beyond int", "1 2 3 4 99999999999 0 0 1 1", true, true, 0},
        {"huge count, two points", "1 2 3 4 2147483647 0 0 1 1", true, true, 2},
        {"binary", std::string("\x00\xff\x01\x80 12", 7), false, false, 0},
        {"extra points ignored", "1 2 3 4 2 0 0 1 1 2 2 3 3", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        directory.Write("bad.lvl", c.text);
        Level level;
        // A file that can be opened counts as loaded whatever it holds: the result is true and no
        // error is printed.
        std::string output = Output([&] { EXPECT_TRUE(level.Load("bad.lvl")); });
        EXPECT_EQ(output, "Level loaded: bad.lvl\n");
        EXPECT_EQ(level.hasStart, c.hasStart);
        EXPECT_EQ(level.hasGoal, c.hasGoal);
        EXPECT_EQ(level.pointCount, c.points);
        // n points make n - 1 segments, and neither 0 nor 1 point makes any: 6 points give 5, 1
        // gives 0.
        EXPECT_EQ(level.SegmentCount(), c.points > 0 ? c.points - 1 : 0);
        EXPECT_EQ(static_cast<int>(level.segments.size()), level.SegmentCount());
        EXPECT_EQ(level.grassBuffer != nullptr, c.points >= 2);
    }
}

TEST_F(LevelFileTest, LoadReplacesTheLevelButKeepsTheRightBlockSetting) {
    // The first file fills everything; the second has only a start mark. Whatever is left of the
    // goal, the points or the buffers after the second load would come from the first.
    directory.Write("a.lvl", "1 2 3 4 3 0 0 1 1 2 2");
    directory.Write("b.lvl", "5 6");
    Level level;
    // The opposite of the default true, so that a reset to the default during loading would show.
    level.drawRightBlock = false;
    ASSERT_TRUE(level.Load("a.lvl"));
    ASSERT_EQ(level.pointCount, 3);
    ASSERT_TRUE(level.Load("b.lvl"));
    EXPECT_EQ(level.pointCount, 0);
    EXPECT_TRUE(level.segments.empty());
    EXPECT_TRUE(level.hasStart);
    EXPECT_FALSE(level.hasGoal);
    EXPECT_EQ(level.grassBuffer, nullptr);
    EXPECT_FALSE(level.drawRightBlock);
    // Its own stored path may be given back to it.
    ASSERT_TRUE(level.Load(level.path));
    // The argument pointed into the very field that Load sets, so the name must come through
    // intact.
    EXPECT_STREQ(level.path, "b.lvl");
}

TEST_F(LevelFileTest, MissingFileLeavesTheLevelAsItWas) {
    Level level;
    MakeExample(&level);
    ASSERT_TRUE(level.Save("levels\\level.lvl"));
    // Makes the level in memory differ from its file: three points against two. A Load that
    // cleared the level or fell back to the old file would show in the count.
    level.AddPoint(Vec2(600.0f, 250.0f));
    std::string output = Output([&] { EXPECT_FALSE(level.Load("levels\\missing.lvl")); });
    EXPECT_EQ(output, "ERROR: Could not open level file levels\\missing.lvl\n");
    EXPECT_EQ(level.pointCount, 3);
    EXPECT_TRUE(level.hasStart && level.hasGoal);
    EXPECT_STREQ(level.path, "levels\\level.lvl");

    // A folder in place of the file is no more readable than a missing file.
    output = Output([&] { EXPECT_FALSE(level.Load("levels")); });
    EXPECT_EQ(output, "ERROR: Could not open level file levels\n");
    EXPECT_EQ(level.pointCount, 3);
}

TEST_F(LevelFileTest, SaveThatCannotWriteChangesNothing) {
    Level level;
    MakeExample(&level);
    directory.Write("kept.lvl", "1 2 3 4 0");
    directory.Write("kept.lvl.dat", "777\n");
    ASSERT_TRUE(level.Load("kept.lvl"));
    MakeExample(&level);
    std::string output = Output([&] { EXPECT_FALSE(level.Save("nofolder\\level.lvl")); });
    EXPECT_EQ(output, "ERROR: Could not write level file nofolder\\level.lvl\n");
    EXPECT_FALSE(std::filesystem::exists("nofolder"));
    EXPECT_EQ(level.GetBestTime(), 777);
    EXPECT_STREQ(level.path, "kept.lvl");
    EXPECT_EQ(directory.Read("kept.lvl.dat"), "777\n");

    // A folder where the file should go: the written copy cannot replace it and is removed.
    std::filesystem::create_directory("levels/level.lvl");
    output = Output([&] { EXPECT_FALSE(level.Save("levels\\level.lvl")); });
    EXPECT_EQ(output, "ERROR: Could not write level file levels\\level.lvl\n");
    EXPECT_TRUE(std::filesystem::is_directory("levels/level.lvl"));
    EXPECT_EQ(Names("levels"), std::set<std::string>{"level.lvl"});
    EXPECT_FALSE(std::filesystem::exists("levels/level.lvl.dat"));
    EXPECT_EQ(level.GetBestTime(), 777);
}

int Mode(const char* name) {
    struct stat info {};
    if (lstat(name, &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// A disk that is full for one write: the size of every file this process writes is capped, the
// kernel refuses the write that would pass the cap, and its signal lifts the cap again. The C
// library drops that buffer, and its later writes and its flush succeed: only its error flag
// tells that the file was cut.
rlimit savedFileSizeLimit{};

void LiftFileSizeLimit(int) { setrlimit(RLIMIT_FSIZE, &savedFileSizeLimit); }

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
        previous = std::signal(SIGXFSZ, LiftFileSizeLimit);
        rlimit limit = savedFileSizeLimit;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*previous)(int) = SIG_DFL;
};

// Points far enough apart that the level file comes to about 12,000 bytes: more than one
// buffer of the C library, so that a write can fail between two that succeed.
void MakeLong(Level* level) {
    for (int i = 0; i < 520; ++i) level->AddPoint(Vec2(1000.0f + 10.0f * i, 300.0f));
}

// Every way a store can fail leaves both old files as they were, byte for byte, with their modes,
// and nothing of the new content beside them.
TEST_F(LevelFileTest, StoresThatFailKeepTheOldFilesByteForByte) {
    const std::string oldLevel = "1 2 3 4\r\n2 0 0 5 5\r\n";
    const std::string oldBest = "777\r\n";
    const char levelError[] = "ERROR: Could not write level file levels\\level.lvl\n";
    const char bestError[] = "ERROR: Could not write best time file levels\\level.lvl.dat\n";
    struct Case {
        const char* name;
        bool bestTimeStore;  // SaveBestTime, else Save
        const char* error;
        std::function<void()> arrange;
        rlim_t sizeLimit = 0;
        bool longLevel = false;
    };
    auto protect = [](const char* name) { return [name] { ASSERT_EQ(chmod(name, 0444), 0); }; };
    const auto nothing = [] {};
    const Case cases[] = {
        {"level not flushed to disk", false, levelError, [] { control::FailCall("_commit", 1); }},
        {"level cut short by a full disk", false, levelError, nothing, 905, true},
        {"level close reports an error", false, levelError, [] { failingCloses = 1; }},
        // The reset best time is put back.
        {"level write-protected", false, levelError, protect("levels/level.lvl")},
        {"best time write-protected in a save", false, bestError, protect("levels/level.lvl.dat")},
        {"best time not flushed to disk", true, bestError, [] { control::FailCall("_commit", 1); }},
        {"best time written onto a full disk", true, bestError, nothing, 2},
        {"best time close reports an error", true, bestError, [] { failingCloses = 1; }},
        {"best time write-protected", true, bestError, protect("levels/level.lvl.dat")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("levels");
        std::filesystem::create_directory("levels");
        directory.Write("levels/level.lvl", oldLevel);
        directory.Write("levels/level.lvl.dat", oldBest);
        Level level;
        ASSERT_TRUE(level.Load("levels\\level.lvl"));
        MakeExample(&level);
        if (c.longLevel) MakeLong(&level);
        c.arrange();
        const int levelMode = Mode("levels/level.lvl");
        const int bestMode = Mode("levels/level.lvl.dat");
        std::optional<FileSizeLimit> limit;
        if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
        std::string output = Output([&] {
            EXPECT_FALSE(c.bestTimeStore ? level.SaveBestTime(100)
                                         : level.Save("levels\\level.lvl"));
        });
        limit.reset();
        control::ClearFailures();
        failingCloses = 0;
        EXPECT_EQ(output, c.error);
        EXPECT_EQ(directory.Read("levels/level.lvl"), oldLevel);
        EXPECT_EQ(directory.Read("levels/level.lvl.dat"), oldBest);
        EXPECT_EQ(Mode("levels/level.lvl"), levelMode);
        EXPECT_EQ(Mode("levels/level.lvl.dat"), bestMode);
        EXPECT_EQ(Names("levels"), (std::set<std::string>{"level.lvl", "level.lvl.dat"}));
        // The record stays the one on the disk; the editor shows the line it printed.
        EXPECT_EQ(level.GetBestTime(), 777);
        EXPECT_STREQ(level.path, "levels\\level.lvl");
        EXPECT_EQ(std::string(level.failure) + "\n", c.error);
    }
}

// Files left at the names a store writes first, by a killed program or by anyone: a link, a
// read-only file, stale content. None blocks a store, ends up in one or is written through.
TEST_F(LevelFileTest, LeftoversAtTemporaryNamesNeitherBlockNorEnterAStore) {
    const std::string pid = std::to_string(getpid());
    directory.Write("config.txt", "640 480\n");
    const std::string stale = "stale\n";
    const std::vector<std::string> leftovers = {"level.lvl.tmp", "level.lvl.dat.tmp",
                                                "level.lvl." + pid + "-0.tmp",
                                                "level.lvl.dat." + pid + "-0.tmp"};
    for (const std::string& name : leftovers) {
        directory.Write("levels/" + name, stale);
        ASSERT_EQ(chmod(("levels/" + name).c_str(), 0444), 0);
    }
    const std::vector<std::string> links = {"level.lvl." + pid + "-1.tmp",
                                            "level.lvl.dat." + pid + "-1.tmp"};
    for (const std::string& name : links) {
        ASSERT_EQ(symlink("../config.txt", ("levels/" + name).c_str()), 0);
    }
    Level level;
    MakeExample(&level);
    for (int round = 0; round < 2; ++round) {
        std::string output = Output([&] { EXPECT_TRUE(level.Save("levels\\level.lvl")); });
        EXPECT_EQ(output, "Level saved: levels\\level.lvl\n");
        EXPECT_EQ(directory.Read("levels/level.lvl"), ExampleFile);
        EXPECT_EQ(directory.Read("levels/level.lvl.dat"), "-1\n");
        EXPECT_STREQ(level.failure, "");
    }
    ASSERT_TRUE(level.SaveBestTime(4321));
    EXPECT_EQ(directory.Read("levels/level.lvl.dat"), "4321\n");
    EXPECT_EQ(directory.Read("config.txt"), "640 480\n");
    std::set<std::string> expected = {"level.lvl", "level.lvl.dat"};
    for (const std::string& name : leftovers) {
        EXPECT_EQ(directory.Read("levels/" + name), stale) << name;
        expected.insert(name);
    }
    for (const std::string& name : links) {
        EXPECT_TRUE(std::filesystem::is_symlink("levels/" + name)) << name;
        expected.insert(name);
    }
    EXPECT_EQ(Names("levels"), expected);
}

// A store keeps the permissions of the file it replaces; a new file gets the umask's, with the
// owner's write bit, so that the next store can replace it.
TEST_F(LevelFileTest, StoresKeepTheFilesPermissions) {
    struct Case {
        mode_t umask;
        int oldMode;  // -1: no old files
        int mode;
    };
    const Case cases[] = {
        {0022, 0600, 0600}, {0022, 0640, 0640}, {0022, -1, 0644},
        {0222, -1, 0644},   {0277, -1, 0600},   {0277, 0644, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.oldMode));
        std::filesystem::remove_all("levels");
        std::filesystem::create_directory("levels");
        if (c.oldMode >= 0) {
            for (const char* name : {"levels/level.lvl", "levels/level.lvl.dat"}) {
                directory.Write(name, "1\n");
                ASSERT_EQ(chmod(name, static_cast<mode_t>(c.oldMode)), 0);
            }
        }
        Level level;
        MakeExample(&level);
        mode_t saved = umask(c.umask);
        bool first = false;
        bool second = false;
        Output([&] {
            first = level.Save("levels\\level.lvl");
            second = level.Save("levels\\level.lvl") && level.SaveBestTime(100);
        });
        umask(saved);
        EXPECT_TRUE(first);
        EXPECT_TRUE(second);
        EXPECT_EQ(Mode("levels/level.lvl"), c.mode);
        EXPECT_EQ(Mode("levels/level.lvl.dat"), c.mode);
        EXPECT_EQ(Names("levels"), (std::set<std::string>{"level.lvl", "level.lvl.dat"}));
    }
}

// Two programs storing the same level at once (two editors, or the editor and the game): every
// read finds one whole file, and no store that did its work reports a failure.
TEST_F(LevelFileTest, TwoProgramsSavingOneLevelAtOnce) {
    constexpr int Rounds = 150;
    std::string texts[2];
    Level levels[2];
    for (int i = 0; i < 2; ++i) {
        MakeExample(&levels[i]);
        for (int k = 0; k < 2000; ++k) {
            levels[i].AddPoint(Vec2(1000.0f + k, static_cast<float>(100 * i + k % 7)));
        }
        const std::string name = "copy" + std::to_string(i) + ".lvl";
        Output([&] { ASSERT_TRUE(levels[i].Save(name.c_str())); });
        texts[i] = directory.Read(name);
    }
    ASSERT_NE(texts[0], texts[1]);
    directory.Write("levels/level.lvl", texts[0]);

    std::fflush(stdout);
    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i] = fork();
        ASSERT_GE(writers[i], 0);
        if (writers[i] == 0) {
            std::freopen("/dev/null", "w", stdout);
            int failures = 0;
            for (int round = 0; round < Rounds; ++round) {
                if (!levels[i].Save("levels\\level.lvl")) ++failures;
            }
            _exit(failures);
        }
    }
    int reads = 0;
    int torn = 0;
    int running = 2;
    int failures[2] = {-1, -1};
    while (running > 0) {
        std::ifstream in("levels/level.lvl", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ++reads;
        if (text.str() != texts[0] && text.str() != texts[1]) ++torn;
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            if (failures[i] < 0 && waitpid(writers[i], &status, WNOHANG) == writers[i]) {
                failures[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
                --running;
            }
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    EXPECT_EQ(directory.Read("levels/level.lvl.dat"), "-1\n");
    EXPECT_EQ(Names("levels"), (std::set<std::string>{"level.lvl", "level.lvl.dat"}));
}

// A pipe where a level or its best time should be is refused at once: the program goes on.
TEST_F(LevelFileTest, PipesAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo("levels/pipe.lvl", 0644), 0);
    directory.Write("levels/timed.lvl", ExampleFile);
    ASSERT_EQ(mkfifo("levels/timed.lvl.dat", 0644), 0);
    alarm(10);
    Level level;
    MakeExample(&level);
    std::string output = Output([&] { EXPECT_FALSE(level.Load("levels\\pipe.lvl")); });
    EXPECT_EQ(output, "ERROR: Could not open level file levels\\pipe.lvl\n");
    EXPECT_STREQ(level.failure, "ERROR: Could not open level file levels\\pipe.lvl");
    EXPECT_EQ(level.pointCount, 2);
    output = Output([&] { EXPECT_TRUE(level.Load("levels\\timed.lvl")); });
    EXPECT_EQ(output, "Level loaded: levels\\timed.lvl\n");
    EXPECT_EQ(level.GetBestTime(), -1);
    EXPECT_STREQ(level.failure, "");
    alarm(0);
}

// A link is replaced by the new file; the file it pointed to stays as it was, write-protected or
// not.
TEST_F(LevelFileTest, SaveOverALinkReplacesTheLink) {
    for (int mode : {0644, 0444}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all("levels");
        std::filesystem::create_directory("levels");
        directory.Write("elsewhere.lvl", "1 2 3 4 0\n");
        ASSERT_EQ(chmod("elsewhere.lvl", static_cast<mode_t>(mode)), 0);
        ASSERT_EQ(symlink("../elsewhere.lvl", "levels/level.lvl"), 0);
        Level level;
        MakeExample(&level);
        ASSERT_TRUE(level.Save("levels\\level.lvl"));
        EXPECT_FALSE(std::filesystem::is_symlink("levels/level.lvl"));
        EXPECT_EQ(directory.Read("levels/level.lvl"), ExampleFile);
        EXPECT_EQ(directory.Read("elsewhere.lvl"), "1 2 3 4 0\n");
        EXPECT_EQ(Mode("elsewhere.lvl"), mode);
        std::filesystem::remove("elsewhere.lvl");
    }
}

TEST_F(LevelFileTest, PathsLongerThanTheFieldAreRefused) {
    // The field needs one place for the closing zero, so the longest path is LevelPathSize - 1
    // characters and LevelPathSize is the first length refused.
    const std::string longest(LevelPathSize - 1, 'a');
    const std::string tooLong(LevelPathSize, 'b');
    Level level;
    MakeExample(&level);
    std::string output = Output([&] { EXPECT_FALSE(level.Save(tooLong.c_str())); });
    // The limit stands here as a literal 51, so this text agrees with longest only while
    // LevelPathSize is 52.
    EXPECT_EQ(output, "ERROR: Level path too long (at most 51 characters): " + tooLong + "\n");
    output = Output([&] { EXPECT_FALSE(level.Load(tooLong.c_str())); });
    EXPECT_EQ(output, "ERROR: Level path too long (at most 51 characters): " + tooLong + "\n");
    EXPECT_FALSE(std::filesystem::exists(tooLong));
    // The refused Load must leave the ground alone as well: still the two points of MakeExample.
    EXPECT_EQ(level.pointCount, 2);
    EXPECT_STREQ(level.path, "");

    ASSERT_TRUE(level.Save(longest.c_str()));
    EXPECT_EQ(level.path, longest);
    // With .dat added the name is four characters longer than path can hold, so the best-time name
    // must not be built in a field of that size.
    EXPECT_EQ(directory.Read(longest + ".dat"), "-1\n");
    Level loaded;
    ASSERT_TRUE(loaded.Load(longest.c_str()));
    EXPECT_EQ(loaded.pointCount, 2);
}

TEST_F(LevelFileTest, BestTimeFileIsReadAndWritten) {
    directory.Write("levels/fast.lvl", ExampleFile);
    // The carriage return after the number must not spoil the reading.
    directory.Write("levels/fast.lvl.dat", "1234\r\n");
    Level level;
    ASSERT_TRUE(level.Load("levels\\fast.lvl"));
    EXPECT_EQ(level.GetBestTime(), 1234);
    // Both the field and the file take the new time; the file is rewritten whole with a plain line
    // feed.
    level.SaveBestTime(1200);
    EXPECT_EQ(level.GetBestTime(), 1200);
    EXPECT_EQ(directory.Read("levels/fast.lvl.dat"), "1200\n");

    // The menu level's best-time file is menu.dat.dat, which nothing writes.
    directory.Write("menu.dat", ExampleFile);
    Level menu;
    ASSERT_TRUE(menu.Load("menu.dat"));
    EXPECT_EQ(menu.GetBestTime(), -1);
    // Shows that the -1 above came from the absent file and not from a special rule for the menu.
    directory.Write("menu.dat.dat", "55");
    ASSERT_TRUE(menu.Load("menu.dat"));
    EXPECT_EQ(menu.GetBestTime(), 55);
}

TEST_F(LevelFileTest, MalformedBestTimeMeansNone) {
    struct Case {
        std::string text;
        int bestTime;
    };
    const Case cases[] = {
        {"", -1},         {"abc", -1}, {"99999999999", -1}, {"nan", -1},
        {" 42 junk", 42}, {"-5", -5},  {"12.7", 12},        {std::string("\x00", 1), -1},
    };
    directory.Write("t.lvl", ExampleFile);
    Level level;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        directory.Write("t.lvl.dat", c.text);
        // The time of the level loaded before does not carry over.
        level.bestTime = 999;
        ASSERT_TRUE(level.Load("t.lvl"));
        EXPECT_EQ(level.GetBestTime(), c.bestTime);
    }
    std::filesystem::remove("t.lvl.dat");
    level.bestTime = 999;
    ASSERT_TRUE(level.Load("t.lvl"));
    EXPECT_EQ(level.GetBestTime(), -1);
}

TEST_F(LevelFileTest, BestTimeThatCannotBeWrittenIsNoRecord) {
    directory.Write("levels/x.lvl", ExampleFile);
    Level level;
    ASSERT_TRUE(level.Load("levels\\x.lvl"));
    std::filesystem::remove_all("levels");
    std::string output = Output([&] { EXPECT_FALSE(level.SaveBestTime(300)); });
    EXPECT_EQ(output, "ERROR: Could not write best time file levels\\x.lvl.dat\n");
    EXPECT_EQ(level.GetBestTime(), -1);
    EXPECT_FALSE(std::filesystem::exists("levels"));
}

}  // namespace
