/*
 * Writes small text files into a temporary working directory and checks the window size read from
 * them. Width and height have separate defaults, 800 and 600, so a file can supply one value, both
 * or none.
 */
#include "engine/window_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace {

class WindowConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory.Entered()); }
    // A failed ASSERT_NE returns from this function alone; the calling test runs on with the
    // failure recorded. Binary mode keeps the line ends exactly as given.
    static void Write(const std::string& text) {
        FILE* file = std::fopen("config.txt", "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // Built before SetUp and destroyed after the test, so the files are written and read inside
    // it.
    testsupport::TempDir directory{"window_config_test"};
};

TEST_F(WindowConfigTest, MissingFileGivesTheDefaults) {
    WindowConfig config = ReadWindowConfig();
    EXPECT_EQ(config.width, 800);
    EXPECT_EQ(config.height, 600);
}

TEST_F(WindowConfigTest, ReadsUntilTheFirstUnreadableValue) {
    struct Case {
        const char* text;
        int width;
        int height;
    };
    // An unreadable value ends the reading: 99999999999 does not fit an int, so the 768 behind it
    // is ignored. A readable value outside 1 to 16384 spoils just itself: "0 768" still gives
    // height 768.
    const Case cases[] = {
        {"1024 768", 1024, 768},
        {"1024\r\n768\r\n", 1024, 768},
        {"  +640\t480 trailing words", 640, 480},
        {"1024", 1024, 600},
        {"1024x768", 1024, 600},
        {"wide 1024 768", 800, 600},
        {"", 800, 600},
        {"99999999999 768", 800, 600},
        {"1024 nan", 1024, 600},
        // Sizes no window can have keep their default; the other value still counts.
        {"0 768", 800, 768},
        {"-1024 768", 800, 768},
        {"1024 0", 1024, 600},
        {"16384 16384", 16384, 16384},
        {"16385 20000", 800, 600},
        {"1 1", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Opening for writing empties the file, so nothing of the previous case remains.
        Write(c.text);
        WindowConfig config = ReadWindowConfig();
        EXPECT_EQ(config.width, c.width);
        EXPECT_EQ(config.height, c.height);
    }
}

TEST_F(WindowConfigTest, ReadsTheNamedFile) {
    FILE* file = std::fopen("other.txt", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("320 200", file);
    std::fclose(file);
    WindowConfig config = ReadWindowConfig("other.txt");
    std::remove("other.txt");
    EXPECT_EQ(config.width, 320);
    EXPECT_EQ(config.height, 200);
}

}  // namespace
