#include "engine/window_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class WindowConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/window_config_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
        ASSERT_EQ(chdir(directory.c_str()), 0);
    }
    void TearDown() override {
        std::remove("config.txt");
        ASSERT_EQ(chdir(previous), 0);
        rmdir(directory.c_str());
    }
    static void Write(const std::string& text) {
        FILE* file = std::fopen("config.txt", "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    std::string directory;
    char previous[4096] = {};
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
