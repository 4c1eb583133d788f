#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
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
    static std::string Output(const std::function<void()>& action) {
        testing::internal::CaptureStdout();
        action();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

const char ExampleFile[] =
    "100.000000 200.000000\n500.000000 100.000000\n2\n0.000000 300.000000\n"
    "500.000000 200.000000\n";

TEST_F(LevelFileTest, SaveWritesTheLevelAndResetsTheBestTime) {
    Level level;
    MakeExample(&level);
    level.bestTime = 4321;
    std::string output = Output([&] { EXPECT_TRUE(level.Save("levels\\level.lvl")); });
    EXPECT_EQ(output, "Level saved: levels\\level.lvl\n");
    EXPECT_EQ(directory.Read("levels/level.lvl"), ExampleFile);
    EXPECT_EQ(directory.Read("levels/level.lvl.dat"), "-1\n");
    EXPECT_EQ(level.GetBestTime(), -1);
    EXPECT_STREQ(level.path, "levels\\level.lvl");
    // Nothing is left beside the level but the level and its best time.
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator("levels"))
        entries += !entry.is_directory();
    EXPECT_EQ(entries, 2);
}

TEST_F(LevelFileTest, SaveReplacesAnOldFileWhole) {
    directory.Write("levels/level.lvl", std::string(5000, '7'));
    Level level;
    MakeExample(&level);
    ASSERT_TRUE(level.Save("levels\\level.lvl"));
    EXPECT_EQ(directory.Read("levels/level.lvl"), ExampleFile);
}

TEST_F(LevelFileTest, SaveAndLoadGiveBackTheLevel) {
    Level saved;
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
    for (int i = 0; i < loaded.SegmentCount(); ++i) {
        EXPECT_EQ(loaded.segments[i].p1.x, rounded(saved.segments[i].p1.x));
        EXPECT_EQ(loaded.segments[i].p1.y, rounded(saved.segments[i].p1.y));
    }
    EXPECT_EQ(loaded.lastPoint, loaded.segments.back().p1);
    EXPECT_EQ(loaded.GetBestTime(), -1);
    EXPECT_NE(loaded.grassBuffer, nullptr);
    EXPECT_STREQ(loaded.path, "round.lvl");
}

TEST_F(LevelFileTest, SaveWithoutAMarkIsRefused) {
    directory.Write("levels/level.lvl", "old level");
    Level level;
    level.AddPoint(Vec2(0.0f, 0.0f));
    std::string output = Output([&] { EXPECT_FALSE(level.Save("levels\\level.lvl")); });
    EXPECT_EQ(output, "ERROR: No start point defined (press 1 to place it)\n");
    level.SetStart(Vec2(1.0f, 1.0f));
    output = Output([&] { EXPECT_FALSE(level.Save("levels\\level.lvl")); });
    EXPECT_EQ(output, "ERROR: No end point defined (press 2 to place it)\n");
    level.SetGoal(Vec2(1.0f, 1.0f));
    level.hasStart = false;
    output = Output([&] { EXPECT_FALSE(level.Save("levels\\level.lvl")); });
    EXPECT_EQ(output, "ERROR: No start point defined (press 1 to place it)\n");

    EXPECT_EQ(directory.Read("levels/level.lvl"), "old level");
    EXPECT_FALSE(std::filesystem::exists("levels/level.lvl.dat"));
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
    EXPECT_EQ(loaded.pointCount, 0);
    EXPECT_EQ(loaded.grassBuffer, nullptr);
    EXPECT_EQ(loaded.earthBuffer, nullptr);
    EXPECT_EQ(loaded.leftWaterBuffer, nullptr);
    EXPECT_EQ(loaded.rightBlockBuffer, nullptr);

    Level one;
    one.SetStart(Vec2(1.0f, 2.0f));
    one.SetGoal(Vec2(3.0f, 4.0f));
    one.AddPoint(Vec2(5.5f, -6.25f));
    ASSERT_TRUE(one.Save("one.lvl"));
    EXPECT_EQ(directory.Read("one.lvl"),
              "1.000000 2.000000\n3.000000 4.000000\n1\n5.500000 -6.250000\n");
    ASSERT_TRUE(loaded.Load("one.lvl"));
    EXPECT_EQ(loaded.pointCount, 1);
    EXPECT_EQ(loaded.lastPoint, Vec2(5.5f, -6.25f));
}

TEST_F(LevelFileTest, AnyWhiteSpaceSeparatesTheValues) {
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
    struct Case {
        const char* name;
        std::string text;
        bool hasStart;
        bool hasGoal;
        int points;
    };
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
        std::string output = Output([&] { EXPECT_TRUE(level.Load("bad.lvl")); });
        EXPECT_EQ(output, "Level loaded: bad.lvl\n");
        EXPECT_EQ(level.hasStart, c.hasStart);
        EXPECT_EQ(level.hasGoal, c.hasGoal);
        EXPECT_EQ(level.pointCount, c.points);
        EXPECT_EQ(level.SegmentCount(), c.points > 0 ? c.points - 1 : 0);
        EXPECT_EQ(static_cast<int>(level.segments.size()), level.SegmentCount());
        EXPECT_EQ(level.grassBuffer != nullptr, c.points >= 2);
    }
}

TEST_F(LevelFileTest, LoadReplacesTheLevelButKeepsTheRightBlockSetting) {
    directory.Write("a.lvl", "1 2 3 4 3 0 0 1 1 2 2");
    directory.Write("b.lvl", "5 6");
    Level level;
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
    EXPECT_STREQ(level.path, "b.lvl");
}

TEST_F(LevelFileTest, MissingFileLeavesTheLevelAsItWas) {
    Level level;
    MakeExample(&level);
    ASSERT_TRUE(level.Save("levels\\level.lvl"));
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
    EXPECT_FALSE(std::filesystem::exists("levels/level.lvl.tmp"));
    EXPECT_FALSE(std::filesystem::exists("levels/level.lvl.dat"));
    EXPECT_EQ(level.GetBestTime(), 777);
}

int Mode(const char* name) {
    struct stat info {};
    if (lstat(name, &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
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
        std::function<void()> arrange;
    };
    auto linkToFull = [](const char* name) {
        return [name] { ASSERT_EQ(symlink("/dev/full", name), 0); };
    };
    auto protect = [](const char* name) { return [name] { ASSERT_EQ(chmod(name, 0444), 0); }; };
    const Case cases[] = {
        {"level not flushed to disk", false, [] { control::FailCall("_commit", 1); }},
        {"level written onto a full disk", false, linkToFull("levels/level.lvl.tmp")},
        {"level close reports an error", false, [] { failingCloses = 1; }},
        {"level write-protected", false, protect("levels/level.lvl")},
        {"best time not flushed to disk", true, [] { control::FailCall("_commit", 1); }},
        {"best time written onto a full disk", true, linkToFull("levels/level.lvl.dat.tmp")},
        {"best time close reports an error", true, [] { failingCloses = 1; }},
        {"best time write-protected", true, protect("levels/level.lvl.dat")},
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
        c.arrange();
        const int levelMode = Mode("levels/level.lvl");
        const int bestMode = Mode("levels/level.lvl.dat");
        std::string output = Output([&] {
            EXPECT_FALSE(c.bestTimeStore ? level.SaveBestTime(100)
                                         : level.Save("levels\\level.lvl"));
        });
        control::ClearFailures();
        failingCloses = 0;
        EXPECT_EQ(output, c.bestTimeStore ? bestError : levelError);
        EXPECT_EQ(directory.Read("levels/level.lvl"), oldLevel);
        EXPECT_EQ(directory.Read("levels/level.lvl.dat"), oldBest);
        EXPECT_EQ(Mode("levels/level.lvl"), levelMode);
        EXPECT_EQ(Mode("levels/level.lvl.dat"), bestMode);
        std::set<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator("levels"))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"level.lvl", "level.lvl.dat"}));
        // The level in memory keeps what the failed store was given.
        EXPECT_EQ(level.GetBestTime(), c.bestTimeStore ? 100 : 777);
        EXPECT_STREQ(level.path, "levels\\level.lvl");
    }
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
    const std::string longest(LevelPathSize - 1, 'a');
    const std::string tooLong(LevelPathSize, 'b');
    Level level;
    MakeExample(&level);
    std::string output = Output([&] { EXPECT_FALSE(level.Save(tooLong.c_str())); });
    EXPECT_EQ(output, "ERROR: Level path too long (at most 51 characters): " + tooLong + "\n");
    output = Output([&] { EXPECT_FALSE(level.Load(tooLong.c_str())); });
    EXPECT_EQ(output, "ERROR: Level path too long (at most 51 characters): " + tooLong + "\n");
    EXPECT_FALSE(std::filesystem::exists(tooLong));
    EXPECT_EQ(level.pointCount, 2);
    EXPECT_STREQ(level.path, "");

    ASSERT_TRUE(level.Save(longest.c_str()));
    EXPECT_EQ(level.path, longest);
    EXPECT_EQ(directory.Read(longest + ".dat"), "-1\n");
    Level loaded;
    ASSERT_TRUE(loaded.Load(longest.c_str()));
    EXPECT_EQ(loaded.pointCount, 2);
}

TEST_F(LevelFileTest, BestTimeFileIsReadAndWritten) {
    directory.Write("levels/fast.lvl", ExampleFile);
    directory.Write("levels/fast.lvl.dat", "1234\r\n");
    Level level;
    ASSERT_TRUE(level.Load("levels\\fast.lvl"));
    EXPECT_EQ(level.GetBestTime(), 1234);
    level.SaveBestTime(1200);
    EXPECT_EQ(level.GetBestTime(), 1200);
    EXPECT_EQ(directory.Read("levels/fast.lvl.dat"), "1200\n");

    // The menu level's best-time file is menu.dat.dat, which nothing writes.
    directory.Write("menu.dat", ExampleFile);
    Level menu;
    ASSERT_TRUE(menu.Load("menu.dat"));
    EXPECT_EQ(menu.GetBestTime(), -1);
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

TEST_F(LevelFileTest, BestTimeThatCannotBeWrittenIsStillKept) {
    directory.Write("levels/x.lvl", ExampleFile);
    Level level;
    ASSERT_TRUE(level.Load("levels\\x.lvl"));
    std::filesystem::remove_all("levels");
    std::string output = Output([&] { EXPECT_FALSE(level.SaveBestTime(300)); });
    EXPECT_EQ(output, "ERROR: Could not write best time file levels\\x.lvl.dat\n");
    EXPECT_EQ(level.GetBestTime(), 300);
    EXPECT_FALSE(std::filesystem::exists("levels"));
}

}  // namespace
