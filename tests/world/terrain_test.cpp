#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "platform/control.h"
#include "platform/d3d9.h"
#include "support/device_test.h"
#include "support/draw_log.h"
#include "world/level.h"

namespace {

// One logged draw call: the byte offset at which its vertex stream starts, and its triangle count.
struct Primitive {
    UINT offset;
    UINT triangles;
};

class TerrainTest : public testsupport::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The relative link puts the shipped images where the level's marks look for start.png and
        // finish.png.
        std::filesystem::create_directory_symlink(std::string(VIMBRELO_DATA_DIR) + "/images",
                                                  "images");
        StartGraphics();
        control::SetDrawLog(true);
        control::SetFrameCapture(true);
    }

    // One frame with the camera at (x, y) and the given zoom, drawn by draw.
    template <typename Draw>
    void Frame(float x, float y, float zoom, Draw draw) {
        Graphics* graphics = GetGraphics();
        graphics->SetZoom(zoom);
        graphics->SetCameraCentre(x, y);
        graphics->BeginFrame();
        draw();
        graphics->EndFrame();
    }

    // Returns the frame's primitives in drawing order, so back() is the earth whenever the strips
    // are drawn. The start vertex must be 0 because the first visible segment is selected through
    // the stream offset instead.
    std::vector<Primitive> DrawnPrimitives(Level* level, float x, float y, float zoom = 1.0f) {
        Frame(x, y, zoom, [&] { level->Draw(); });
        std::vector<Primitive> primitives;
        for (const control::DrawCall& call : control::LastFrameLog()) {
            if (call.kind != control::DrawCall::Primitive) continue;
            EXPECT_EQ(call.primitiveType, D3DPT_TRIANGLESTRIP);
            EXPECT_EQ(call.startVertex, 0u);
            EXPECT_EQ(call.fvf, TerrainFvf);
            primitives.push_back({call.streamOffset, call.primitiveCount});
        }
        return primitives;
    }

    // Copies count vertices out of a buffer. Count is not checked against the buffer's size, so it
    // must not exceed what was built. A null buffer or a failed lock gives an empty vector, which
    // then fails the size check in ExpectVertices.
    static std::vector<TerrainVertex> Vertices(IDirect3DVertexBuffer9* buffer, size_t count) {
        std::vector<TerrainVertex> vertices;
        void* data = nullptr;
        if (buffer == nullptr || buffer->Lock(0, 0, &data, 0) < 0) return vertices;
        const TerrainVertex* v = static_cast<const TerrainVertex*>(data);
        vertices.assign(v, v + count);
        buffer->Unlock();
        return vertices;
    }

    // Adding points leaves the buffers as they were, so a test calls this after changing the line.
    // Releasing first lets it run repeatedly on one level.
    static void Build(Level* level) {
        level->ReleaseGeometry();
        level->BuildGeometry();
    }
};

// The values are written out as the terrain's description gives them (extent 1000000, z 5,
// the four colours), not taken from the code's constants, so a changed constant shows here.
TEST_F(TerrainTest, BuffersHoldTheStripsAndBlocks) {
    Level level;
    level.AddPoint(Vec2(10.0f, 300.0f));
    level.AddPoint(Vec2(200.0f, 250.0f));
    level.AddPoint(Vec2(400.0f, 320.0f));
    Build(&level);
    struct Case {
        const char* name;
        IDirect3DVertexBuffer9* buffer;
        uint32_t colour;
        std::vector<std::pair<float, float>> vertices;
    };
    const Case cases[] = {
        {"grass",
         level.grassBuffer,
         0xFF41C52B,
         {{10, 300}, {10, 400}, {200, 250}, {200, 350}, {400, 320}, {400, 420}}},
        {"earth",
         level.earthBuffer,
         0xFF905B2C,
         {{10, 400}, {10, 1000300}, {200, 350}, {200, 1000250}, {400, 420}, {400, 1000320}}},
        {"water",
         level.leftWaterBuffer,
         0xFF1736D5,
         {{-1000000, 420}, {-1000000, 1000300}, {10, 420}, {10, 1000300}}},
        {"right block",
         level.rightBlockBuffer,
         0xFF464646,
         {{400, 420}, {400, 1000320}, {1000400, 420}, {1000400, 1000320}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TerrainVertex> actual = Vertices(c.buffer, c.vertices.size());
        ASSERT_EQ(actual.size(), c.vertices.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(actual[i].x, c.vertices[i].first);
            EXPECT_EQ(actual[i].y, c.vertices[i].second);
            EXPECT_EQ(actual[i].z, 5.0f);
            EXPECT_EQ(actual[i].colour, c.colour);
        }
    }

    level.ReleaseGeometry();
    EXPECT_EQ(level.grassBuffer, nullptr);
    EXPECT_EQ(level.earthBuffer, nullptr);
    EXPECT_EQ(level.leftWaterBuffer, nullptr);
    EXPECT_EQ(level.rightBlockBuffer, nullptr);
}

TEST_F(TerrainTest, DrawsWhatLiesOnScreenInX) {
    Level level;
    level.AddPoint(Vec2(0.0f, 300.0f));
    level.AddPoint(Vec2(2000.0f, 200.0f));
    Build(&level);
    // The screen's columns 0 and 799 are the world x camera - 400 and camera + 399 at zoom 1.
    struct Case {
        const char* name;
        float cameraX;
        float zoom;
        bool drawRightBlock;
        size_t drawn;  // of water, right block, grass, earth, in that order
    };
    // The edges are inclusive. With the camera at 400 the left column is world x 0, the first
    // point, and the water still counts; at 401 it does not. Likewise 1601 puts the right column
    // on 2000 and brings in the right block, while 1600 stops at 1999.
    const Case cases[] = {
        {"over the whole level", 1000.0f, 0.25f, true, 4},
        {"over the whole level, editor", 1000.0f, 0.25f, false, 3},
        {"left of the first point: water only", -2000.0f, 1.0f, true, 1},
        {"right of the last point: right block only", 5000.0f, 1.0f, true, 1},
        {"right of the last point, editor: nothing", 5000.0f, 1.0f, false, 0},
        {"left column exactly on the first point", 400.0f, 1.0f, true, 3},
        {"left column one unit past the first point", 401.0f, 1.0f, true, 2},
        {"right column exactly on the last point", 1601.0f, 1.0f, true, 3},
        {"right column one unit short of the last point", 1600.0f, 1.0f, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffers are built once for all cases, so this switch has to take effect at drawing
        // time.
        level.drawRightBlock = c.drawRightBlock;
        std::vector<Primitive> primitives = DrawnPrimitives(&level, c.cameraX, 0.0f, c.zoom);
        ASSERT_EQ(primitives.size(), c.drawn);
        for (const Primitive& p : primitives) {
            // The line has a single segment, so strips and blocks alike are two triangles read
            // from the start of their buffers.
            EXPECT_EQ(p.triangles, 2u);
            EXPECT_EQ(p.offset, 0u);
        }
    }
}

TEST_F(TerrainTest, StripsStartAtTheFirstVisibleSegment) {
    Level level;
    for (int i = 0; i <= 20; ++i) level.AddPoint(Vec2(static_cast<float>(i) * 100.0f, 300.0f));
    Build(&level);
    // The screen spans x 600 to 1399; one pixel more on each side takes segments 5 to 14.
    std::vector<Primitive> primitives = DrawnPrimitives(&level, 1000.0f, 0.0f);
    ASSERT_EQ(primitives.size(), 2u);
    for (const Primitive& p : primitives) {
        // A point's two vertices take 48 bytes, so segment 5 starts at byte 240. Ten segments, 5
        // to 14, make 20 triangles. Neither end of the line is in view, which leaves just grass
        // and earth.
        EXPECT_EQ(p.offset, 48u * 5);
        EXPECT_EQ(p.triangles, 2u * (14 - 5) + 2);
    }
    // At zoom 0.5 the screen spans x 200 to 1798.
    primitives = DrawnPrimitives(&level, 1000.0f, 0.0f, 0.5f);
    ASSERT_EQ(primitives.size(), 2u);
    // One pixel is now two units, so the range widens to x 198 to 1800: segment 1 still reaches
    // 198 and segment 18 begins at 1800.
    EXPECT_EQ(primitives[0].offset, 48u * 1);
    EXPECT_EQ(primitives[0].triangles, 2u * (18 - 1) + 2);
}

TEST_F(TerrainTest, ShortLinesHaveNoTerrain) {
    Level level;
    Build(&level);
    EXPECT_TRUE(DrawnPrimitives(&level, 0.0f, 0.0f).empty());
    level.AddPoint(Vec2(0.0f, 0.0f));
    Build(&level);
    // A single point makes no segment, so Build leaves the buffer null and drawing submits
    // nothing.
    EXPECT_EQ(level.grassBuffer, nullptr);
    EXPECT_TRUE(DrawnPrimitives(&level, 0.0f, 0.0f).empty());

    // The preview runs from the last point, here (0, 0), to the given one, and needs no buffers.
    Frame(0.0f, 0.0f, 1.0f, [&] { level.DrawPreviewSegment(Vec2(100.0f, 50.0f)); });
    std::vector<control::DrawCall> lines = testsupport::FrameLines();
    for (const control::DrawCall& call : lines) {
        EXPECT_EQ(call.colour, 0xFF000000u);
        ASSERT_EQ(call.points.size(), 2u);
        EXPECT_EQ(call.points[0], D3DXVECTOR2(400.0f, 300.0f));
        EXPECT_EQ(call.points[1], D3DXVECTOR2(500.0f, 350.0f));
    }
    EXPECT_EQ(lines.size(), 1u);

    Level empty;
    // Without a last point there is nowhere to start from, so no line may appear.
    Frame(0.0f, 0.0f, 1.0f, [&] { empty.DrawPreviewSegment(Vec2(100.0f, 50.0f)); });
    EXPECT_TRUE(control::LastFrameLog().empty() ||
                control::LastFrameLog().back().kind != control::DrawCall::Line);
}

TEST_F(TerrainTest, RemovedSegmentsVanishAtOnceAndReturnWithTheNextBuild) {
    Level level;
    level.drawRightBlock = false;
    level.AddPoint(Vec2(-300.0f, 300.0f));
    level.AddPoint(Vec2(0.0f, 300.0f));
    level.AddPoint(Vec2(300.0f, 300.0f));
    Build(&level);
    // The last primitive is the earth strip: two segments of two triangles each.
    ASSERT_EQ(DrawnPrimitives(&level, 0.0f, 0.0f).back().triangles, 4u);

    level.RemoveLastPoint();
    std::vector<Primitive> primitives = DrawnPrimitives(&level, 0.0f, 0.0f);
    // Water, grass and earth remain. The count follows the shortened line although the buffers
    // still hold three points.
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(primitives.back().triangles, 2u);

    level.RemoveLastPoint();
    // With one point left even the water goes, though its buffer has not been released.
    EXPECT_TRUE(DrawnPrimitives(&level, 0.0f, 0.0f).empty());

    // Points added without a rebuild are drawn only as far as the buffers hold them.
    level.AddPoint(Vec2(0.0f, 300.0f));
    level.AddPoint(Vec2(300.0f, 300.0f));
    level.AddPoint(Vec2(600.0f, 300.0f));
    EXPECT_EQ(DrawnPrimitives(&level, 0.0f, 0.0f).back().triangles, 4u);
    Build(&level);
    // The line now has four points, so the rebuilt strips hold three segments, or 6 triangles.
    EXPECT_EQ(DrawnPrimitives(&level, 0.0f, 0.0f).back().triangles, 6u);
}

TEST_F(TerrainTest, FailedBuffersAreReportedAndSkipped) {
    Level level;
    level.AddPoint(Vec2(0.0f, 300.0f));
    level.AddPoint(Vec2(500.0f, 200.0f));
    // The grass buffer is created first, so it takes this failure. The single line of output and
    // the three other buffers show that building carries on after it.
    control::FailCall("IDirect3DDevice9::CreateVertexBuffer", 1);
    testing::internal::CaptureStdout();
    Build(&level);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED: CreateVertexBuffer()\n");
    EXPECT_EQ(level.grassBuffer, nullptr);
    EXPECT_NE(level.earthBuffer, nullptr);
    EXPECT_NE(level.leftWaterBuffer, nullptr);
    EXPECT_NE(level.rightBlockBuffer, nullptr);
    // All four shapes are in view at this camera, so three primitives mean that just the grass was
    // skipped.
    EXPECT_EQ(DrawnPrimitives(&level, 250.0f, 0.0f).size(), 3u);

    control::FailCall("IDirect3DVertexBuffer9::Lock", 1);
    testing::internal::CaptureStdout();
    Build(&level);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED: Lock()\n");
    // Here the buffer was created but could not be filled. It must end up null as well, so that
    // drawing skips it.
    EXPECT_EQ(level.grassBuffer, nullptr);
    EXPECT_NE(level.earthBuffer, nullptr);
    EXPECT_EQ(DrawnPrimitives(&level, 250.0f, 0.0f).size(), 3u);
}

TEST_F(TerrainTest, FrameShowsGrassEarthWaterAndTheRightBlock) {
    Level level;
    level.AddPoint(Vec2(-200.0f, 300.0f));
    level.AddPoint(Vec2(200.0f, 300.0f));
    Build(&level);
    // World (0, 300) is the screen's centre (400, 300).
    Frame(0.0f, 300.0f, 1.0f, [&] { level.Draw(); });
    const control::Frame& frame = control::LastFrame();
    ASSERT_EQ(frame.width, 800);
    struct Case {
        int x;
        int y;
        uint32_t colour;
    };
    // Grass, earth, water and right block as the terrain's description gives their colours.
    const Case cases[] = {
        {400, 250, ClearColour}, {400, 305, 0xFF41C52B}, {400, 395, 0xFF41C52B},
        {400, 405, 0xFF905B2C},  {400, 590, 0xFF905B2C}, {100, 410, ClearColour},
        {100, 430, 0xFF1736D5},  {100, 590, 0xFF1736D5}, {0, 500, 0xFF1736D5},
        {700, 395, ClearColour}, {700, 405, 0xFF464646}, {799, 599, 0xFF464646},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(frame.At(c.x, c.y), c.colour);
    }
    control::SavePng(frame, "terrain.png");
}

TEST_F(TerrainTest, LaterShapesCoverEarlierOnes) {
    // A line that doubles back makes every shape overlap another: the right block starts left of
    // the first point, and the second segment's earth lies over the first segment's grass.
    Level level;
    // The first segment runs leftwards, so its triangles wind the opposite way from the second
    // one's and must still be drawn.
    level.AddPoint(Vec2(0.0f, 0.0f));
    level.AddPoint(Vec2(-400.0f, 2000.0f));
    level.AddPoint(Vec2(-300.0f, 0.0f));
    Build(&level);
    const float zoom = 0.25f;
    const Vec2 camera(0.0f, 1400.0f);
    Frame(camera.x, camera.y, zoom, [&] { level.Draw(); });
    const control::Frame& frame = control::LastFrame();
    struct Case {
        const char* name;
        Vec2 world;
        uint32_t colour;
    };
    // At x -100 the first segment lies at y 500, so its grass spans 500 to 600 and takes in 552,
    // while 700 is earth. At x -352 that grass spans 1760 to 1860, but the second segment's earth
    // starts at 1140 there and covers it at 1800.
    const Case cases[] = {
        {"water alone", {-500, 240}, WaterColour},
        {"right block alone", {100, 240}, RightBlockColour},
        {"right block over water", {-100, 240}, RightBlockColour},
        {"grass over both blocks", {-100, 552}, GrassColour},
        {"earth over both blocks", {-100, 700}, EarthColour},
        {"earth over grass", {-352, 1800}, EarthColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same mapping as the camera's: world (-500, 240) gives (400 - 125, 300 - 290) = (275,
        // 10), still inside the frame.
        const Vec2 screen = Vec2(400.0f, 300.0f) + (c.world - camera) * zoom;
        EXPECT_EQ(frame.At(static_cast<int>(screen.x), static_cast<int>(screen.y)), c.colour);
    }
}

TEST_F(TerrainTest, MarksAreDrawnWhereTheyAreSet) {
    Level level;
    auto sprites = [&] {
        Frame(0.0f, 0.0f, 1.0f, [&] {
            level.DrawStart();
            level.DrawGoal();
        });
        return testsupport::FrameCalls(control::DrawCall::Sprite);
    };
    // Neither mark has been set yet, so drawing them must submit no sprite.
    EXPECT_TRUE(sprites().empty());

    level.SetStart(Vec2(100.0f, 200.0f));
    level.SetGoal(Vec2(-50.0f, 100.0f));
    std::vector<control::DrawCall> calls = sprites();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].textureFile.find("start.png"), std::string::npos);
    EXPECT_EQ(calls[0].scaling, D3DXVECTOR2(1.0f, 1.0f));
    EXPECT_EQ(calls[0].centre, D3DXVECTOR2(32.0f, 32.0f));
    // A mark stands on its point with the middle of its bottom edge. World (100, 200) is pixel
    // (500, 500), and the 64 x 64 image starts 32 to the left and 64 above it, at (468, 436).
    EXPECT_EQ(calls[0].translation, D3DXVECTOR2(400.0f + 68.0f, 300.0f + 136.0f));
    EXPECT_NE(calls[1].textureFile.find("finish.png"), std::string::npos);
    EXPECT_EQ(calls[1].scaling, D3DXVECTOR2(2.0f, 2.0f));
    EXPECT_EQ(calls[1].centre, D3DXVECTOR2(512.0f, 2048.0f));
    // Doubled in size, the goal image is 1024 x 2048, so its corner lies at -50 - 512 = -562 and
    // 100 - 2048 = -1948 from the screen's centre.
    EXPECT_EQ(calls[1].translation, D3DXVECTOR2(400.0f - 562.0f, 300.0f - 1948.0f));
}

}  // namespace
