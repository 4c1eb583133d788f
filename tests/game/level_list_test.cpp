#include "game/level_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

std::vector<std::string> Names(const LevelList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Get(i));
    return names;
}

TEST(LevelList, ListsOnlyFilesEndingInLowerCaseLvl) {
    testsupport::TempDir dir;
    dir.MakeDir("levels");
    for (const char* name :
         {"b.lvl", ".lvl", "a.LVL", "c.Lvl", "d.lvl.bak", "e.lv", "lvl", "100%s%n.lvl", "x.dat"}) {
        dir.Write(std::string("levels/") + name, "0 0 0 0 0\n");
    }
    dir.MakeDir("levels/folder.lvl");
    // 39 characters fit the list; 40 would have to be cut, and a cut name opens another file.
    std::string longest(35, 'n');
    dir.Write("levels/" + longest + ".lvl", "");
    dir.Write("levels/" + longest + "n.lvl", "");
    // The limit counts bytes: 39 fit however many letters they spell.
    std::string accents;
    for (int i = 0; i < 17; ++i) accents += "\xC3\xA9";
    dir.Write("levels/" + accents + "n.lvl", "");
    dir.Write("levels/" + accents + "\xC3\xA9.lvl", "");

    LevelList list;
    testing::internal::CaptureStderr();
    list.Scan();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Names(list), (std::vector<std::string>{".lvl", "100%s%n.lvl", "b.lvl",
                                                     longest + ".lvl", accents + "n.lvl"}));
}

TEST(LevelList, MissingFolderIsReportedOnStandardErrorAndLeavesTheListEmpty) {
    testsupport::TempDir dir;
    dir.MakeDir("levels");
    dir.Write("levels/a.lvl", "");
    LevelList list;
    list.Scan();
    ASSERT_EQ(list.Count(), 1);
    // One scan has already succeeded, so a count of 0 below proves that the old entry was dropped.
    dir.Remove("levels");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    list.Scan();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening levels\\*!\n");
    EXPECT_EQ(list.Count(), 0);
}

TEST(LevelList, EachScanSeesTheFolderAsItIsNow) {
    testsupport::TempDir dir;
    dir.MakeDir("levels");
    dir.Write("levels/a.lvl", "");
    LevelList list;
    list.Scan();
    dir.Write("levels/b.lvl", "");
    EXPECT_EQ(Names(list), std::vector<std::string>{"a.lvl"});
    list.Scan();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a.lvl", "b.lvl"}));
}

}  // namespace
