#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/texture.h"
#include "engine/window_config.h"
#include "support/device_test.h"
#include "world/level.h"
#include "world/wheel.h"

namespace {

namespace fs = std::filesystem;

// The game's finish distance and the longest level file name its level list passes on.
constexpr float FinishDistance = 300.0f;
constexpr size_t MaxLevelNameLength = 39;
// Height of the bucket's centre above the hub of an upright rider.
constexpr float BucketHeight = 312.2f;
// Ground kept beyond the start and the goal, so that a rider who overshoots does not fall off.
constexpr float GroundMargin = 800.0f;
// Rise of each end of a played level above the ground at its foot: a bank, a steep wall and a
// flat top. A balancing rider who rides into the bank at any speed spills within 75 units of
// climb, and the wheel rolls on at most 231 up (the scripted player, 60 s at cruise speeds from
// 100 to 1500); the end stands well above that, and low enough that the water block and the right
// block beyond it lie near the level's own ground at every zoom.
constexpr float EndRise = 600.0f;
constexpr float EndWallHeight = 450.0f;

// The staged data directory, copied into the test's own working directory.
class ShippedDataTest : public testsupport::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        StartGraphics();
        std::error_code error = directory.CopyData();
        ASSERT_FALSE(error) << error.message();
    }

    static std::vector<std::string> LevelNames() {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator("levels")) {
            if (entry.path().extension() == ".lvl") names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct ImageCase {
    const char* name;
    int width;
    int height;
    // Texels the drawing code anchors on, which must be painted.
    std::vector<std::pair<int, int>> painted;
    // Texels that must stay clear, beside the four corners.
    std::vector<std::pair<int, int>> clear;
};

uint32_t Alpha(uint32_t argb) { return argb >> 24; }

// The size written in the file's header: the loader would stretch an image whose sides are not
// powers of two, and the texture's size alone would not show it.
bool PngSize(const std::string& file, int* width, int* height) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    auto big = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    *width = big(16);
    *height = big(20);
    return std::string(reinterpret_cast<char*>(header + 12), 4) == "IHDR";
}

TEST_F(ShippedDataTest, EveryImageLoadsAtItsSizeWithItsAnchorsPainted) {
    const ImageCase cases[] = {
        {"rengas", 128, 128, {{64, 64}, {64, 1}, {1, 64}, {126, 64}, {64, 126}}, {{84, 72}}},
        {"runko", 64, 128, {{33, 124}, {33, 2}, {33, 90}}, {}},
        {"vartalo", 64, 256, {{16, 122}, {16, 37}, {22, 10}}, {{16, 140}, {16, 200}, {16, 250}}},
        {"jalanosa", 16, 128, {{6, 6}, {6, 120}, {6, 64}}, {{14, 64}}},
        {"kasi1", 32, 128, {{9, 124}, {9, 52}, {9, 90}}, {{9, 20}}},
        {"kasi2", 32, 128, {{9, 124}, {9, 56}, {9, 90}}, {{9, 20}}},
        {"ampari", 64, 128, {{33, 32}, {33, 12}, {33, 64}}, {{33, 100}, {28, 126}}},
        {"start", 64, 64, {{32, 62}, {32, 30}}, {}},
        {"finish", 512, 1024, {{256, 1020}, {256, 600}, {256, 200}}, {{20, 1000}, {490, 1000}}},
        {"particle", 16, 16, {{8, 8}}, {}},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = std::string("images\\") + c.name + ".png";
        int fileWidth = 0;
        int fileHeight = 0;
        ASSERT_TRUE(PngSize(std::string("images/") + c.name + ".png", &fileWidth, &fileHeight));
        EXPECT_EQ(fileWidth, c.width);
        EXPECT_EQ(fileHeight, c.height);
        testing::internal::CaptureStdout();
        Texture texture(file.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(texture.GetTexture(), nullptr);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(control::TextureSize(texture.GetTexture(), &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        std::vector<std::pair<int, int>> clear = c.clear;
        clear.insert(clear.end(),
                     {{0, 0}, {c.width - 1, 0}, {0, c.height - 1}, {c.width - 1, c.height - 1}});
        for (auto [x, y] : clear) {
            EXPECT_EQ(Alpha(control::TexturePixel(texture.GetTexture(), x, y)), 0u)
                << "texel " << x << "," << y;
        }
        for (auto [x, y] : c.painted) {
            EXPECT_GT(Alpha(control::TexturePixel(texture.GetTexture(), x, y)), 200u)
                << "texel " << x << "," << y;
        }
    }
}

TEST_F(ShippedDataTest, TheParticleIsASoftWhiteDrop) {
    Texture texture("images\\particle.png");
    ASSERT_NE(texture.GetTexture(), nullptr);
    uint32_t centre = control::TexturePixel(texture.GetTexture(), 8, 8);
    EXPECT_EQ(centre & 0xFFFFFF, 0xFFFFFFu);
    uint32_t middle = Alpha(control::TexturePixel(texture.GetTexture(), 8, 13));
    EXPECT_GT(middle, 0u);
    EXPECT_LT(middle, Alpha(centre));
}

// Where the ground line lies at x, from the level's own segments.
float GroundAt(Level* level, float x) {
    for (int i = 0; i < level->SegmentCount(); ++i) {
        const Segment* segment = level->GetSegment(i);
        if (segment->p0.x <= x && x <= segment->p1.x) {
            float t = (x - segment->p0.x) / (segment->p1.x - segment->p0.x);
            return segment->p0.y + (segment->p1.y - segment->p0.y) * t;
        }
    }
    return NAN;
}

// The menu's level is only looked at; a played level also keeps ground beyond its marks.
void CheckLevel(Level* level, bool played) {
    EXPECT_TRUE(level->hasStart);
    EXPECT_TRUE(level->hasGoal);
    ASSERT_GE(level->pointCount, 2);
    EXPECT_EQ(level->GetBestTime(), -1);
    for (int i = 0; i < level->SegmentCount(); ++i) {
        const Segment* segment = level->GetSegment(i);
        EXPECT_LT(segment->p0.x, segment->p1.x) << "segment " << i;
        EXPECT_TRUE(std::isfinite(segment->p1.y)) << "segment " << i;
    }
    // The tyre starts resting on the ground, and the goal stands on it.
    EXPECT_NEAR(GroundAt(level, level->start.x), level->start.y, 0.01f);
    EXPECT_NEAR(GroundAt(level, level->goal.x), level->goal.y, 0.01f);
    if (!played) return;
    EXPECT_LE(level->GetSegment(0)->p0.x, level->start.x - GroundMargin);
    EXPECT_GE(level->lastPoint.x, level->goal.x + GroundMargin);
    // Both ends rise into walls that a rider does not climb, each topped by ground wider than the
    // wheel.
    ASSERT_GE(level->SegmentCount(), 4);
    const Segment* leftTop = level->GetSegment(0);
    const Segment* leftWall = level->GetSegment(1);
    const Segment* rightWall = level->GetSegment(level->SegmentCount() - 2);
    const Segment* rightTop = level->GetSegment(level->SegmentCount() - 1);
    EXPECT_LE(leftWall->p0.y, leftWall->p1.y - EndWallHeight);
    EXPECT_LT(leftWall->p1.x - leftWall->p0.x, 2.0f);
    EXPECT_GE(leftTop->length, 2.0f * WheelRadius);
    EXPECT_LE(rightWall->p1.y, rightWall->p0.y - EndWallHeight);
    EXPECT_LT(rightWall->p1.x - rightWall->p0.x, 2.0f);
    EXPECT_GE(rightTop->length, 2.0f * WheelRadius);
    const float leftFoot = GroundAt(level, level->start.x - GroundMargin);
    const float rightFoot = GroundAt(level, level->goal.x + GroundMargin);
    EXPECT_EQ(leftTop->p0.y, leftTop->p1.y);
    EXPECT_EQ(rightTop->p0.y, rightTop->p1.y);
    EXPECT_NEAR(leftTop->p0.y, leftFoot - EndRise, 0.01f);
    EXPECT_NEAR(rightTop->p1.y, rightFoot - EndRise, 0.01f);
    // The run must not be finished where it starts.
    Vec2 hub(level->start.x, level->start.y - 64.0f);
    Vec2 bucket(hub.x, hub.y - BucketHeight);
    Vec2 toGoal = level->goal - hub;
    Vec2 bucketToGoal = level->goal - bucket;
    EXPECT_GT(D3DXVec2Length(&toGoal), FinishDistance);
    EXPECT_GT(D3DXVec2Length(&bucketToGoal), FinishDistance);
    EXPECT_GT(level->goal.x, level->start.x);
}

TEST_F(ShippedDataTest, EveryLevelLoadsAndCanBePlayed) {
    std::vector<std::string> names = LevelNames();
    EXPECT_GE(names.size(), 6u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), MaxLevelNameLength);
        EXPECT_EQ(name.find(' '), std::string::npos);
        EXPECT_FALSE(fs::exists("levels/" + name + ".dat")) << "best-time file shipped";
        Level level;
        std::string path = "levels\\" + name;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(level.Load(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Level loaded: " + path + "\n");
        CheckLevel(&level, true);
    }
}

TEST_F(ShippedDataTest, FirstLevelIsFlatAndShort) {
    std::vector<std::string> names = LevelNames();
    ASSERT_FALSE(names.empty());
    Level level;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(level.Load(("levels\\" + names.front()).c_str()));
    testing::internal::GetCapturedStdout();
    // Flat wherever it is ridden; only its end walls rise.
    for (float x = level.start.x - GroundMargin; x <= level.goal.x + GroundMargin; x += 50.0f) {
        EXPECT_EQ(GroundAt(&level, x), level.start.y) << "x " << x;
    }
    EXPECT_LT(level.goal.x - level.start.x, 2000.0f);
}

TEST_F(ShippedDataTest, MenuBackgroundFillsTheMenuView) {
    Level level;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(level.Load("menu.dat"));
    testing::internal::GetCapturedStdout();
    CheckLevel(&level, false);
    // At zoom 0.25 around (0, 0) the menu shows x from -1600 to 1600 and y from -1200 to 1200:
    // the ground crosses the lower part of it, below the menu text, and the whole lighthouse
    // stands inside it.
    for (float x = -1600.0f; x <= 1600.0f; x += 100.0f) {
        float ground = GroundAt(&level, x);
        if (std::isnan(ground)) continue;
        EXPECT_GT(ground, 400.0f) << "x " << x;
        EXPECT_LT(ground, 1100.0f) << "x " << x;
    }
    EXPECT_GT(level.goal.x - 512.0f, -1600.0f);
    EXPECT_LT(level.goal.x + 512.0f, 1600.0f);
    EXPECT_GE(level.goal.y - 2048.0f, -1200.0f);
    EXPECT_LT(level.goal.y, 1200.0f);
}

TEST(ShippedConfigTest, AsksForTheDesignSize) {
    testsupport::TempDir directory;
    fs::copy_file(fs::path(VIMBRELO_DATA_DIR) / "config.txt", "config.txt");
    EXPECT_EQ(directory.Read("config.txt"), "800 600\n");
    WindowConfig config = ReadWindowConfig("config.txt");
    EXPECT_EQ(config.width, 800);
    EXPECT_EQ(config.height, 600);
}

}  // namespace
