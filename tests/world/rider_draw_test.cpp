#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "platform/control.h"
#include "platform/win32.h"
#include "support/device_test.h"
#include "support/draw_log.h"
#include "world/rider.h"
#include "world/wheel.h"

namespace {

// Seven files serve ten sprites, because jalanosa.png is drawn four times: thigh and shin of both
// legs.
const char* const FigureImages[] = {"rengas.png", "runko.png", "jalanosa.png", "vartalo.png",
                                    "kasi1.png",  "kasi2.png", "ampari.png"};

// A logged sprite in world terms, so that expected values do not depend on the zoom or the camera.
struct Placed {
    std::string file;  // image name without its folder
    Vec2 pivot;        // world point of the rotation centre
    float rotation;
    Vec2 scale;  // world units per texel
};

// A headless window and graphics object in a temporary working directory holding the built art.
class RiderDrawTest : public testsupport::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A fatal failure here keeps the test body from running, which would otherwise use
        // relative paths in some other directory.
        ASSERT_TRUE(directory.Entered());
    }
    void TearDown() override {
        // The rider holds a pointer to the wheel, so it goes first, and both go before the base
        // class tears down. Either may still be null if the test stopped early, which delete
        // accepts.
        delete rider;
        delete wheel;
        DeviceTest::TearDown();
    }

    void CopyArt() {
        // Relative to the working directory, which the fixture has made the temporary one.
        std::filesystem::create_directory("images");
        for (const char* name : FigureImages) {
            std::filesystem::copy_file(std::string(VIMBRELO_DATA_DIR) + "/images/" + name,
                                       std::string("images/") + name);
        }
    }
    void StartGraphics() {
        // ASSERT returns from this function only, so after a failure here wheel and rider stay
        // null.
        ASSERT_NE(window, nullptr);
        DeviceTest::StartGraphics();
        ASSERT_NE(GetGraphics(), nullptr);
        control::SetDrawLog(true);
        wheel = new Wheel;
        // Every expected joint is an offset from this point; y grows downwards, so the body has
        // negative y offsets.
        wheel->pos = Vec2(350.0f, 350.0f);
        rider = new Rider;
        rider->wheel = wheel;
    }
    // One frame with the figure alone; its sprites with their anchors mapped back to the world.
    std::vector<Placed> DrawFigure(float zoom, Vec2 camera) {
        Graphics* graphics = GetGraphics();
        graphics->SetZoom(zoom);
        graphics->SetCameraCentre(camera.x, camera.y);
        graphics->BeginFrame();
        rider->Draw();
        graphics->EndFrame();
        // Screen pixels per world unit. Dividing a sprite's scaling by it gives world units per
        // texel: at half a pixel per unit, a scaling of 0.35 on screen is 0.7 in the world.
        float pixels = graphics->ScaleToScreen(Vec2(1.0f, 1.0f)).x;
        std::vector<Placed> placed;
        for (const control::DrawCall& call : testsupport::FrameCalls(control::DrawCall::Sprite)) {
            Placed p;
            std::string file = call.textureFile;
            // The folder may be set off by either kind of slash; a name without one is taken
            // whole.
            size_t slash = file.find_last_of("\\/");
            p.file = slash == std::string::npos ? file : file.substr(slash + 1);
            // A rotation about the centre leaves the centre in place, so translation plus centre
            // is where the pivot lands on the screen.
            p.pivot = graphics->ScreenToWorld(call.translation + call.centre);
            p.rotation = call.rotation;
            p.scale = Vec2(call.scaling.x / pixels, call.scaling.y / pixels);
            placed.push_back(p);
        }
        return placed;
    }

    Wheel* wheel = nullptr;
    Rider* rider = nullptr;
};

// The direction of a sprite's downward axis: rotation 0 gives (0, 1), down the screen, and Pi
// gives (0, -1), up.
Vec2 Along(float rotation) { return Vec2(std::sin(rotation), std::cos(rotation)); }

// Where the thigh from the hip and the shin from the pedal meet: their two rays crossed.
Vec2 Knee(Vec2 hip, float thigh, Vec2 pedal, float shin) {
    Vec2 u = Along(thigh);
    Vec2 v = Along(shin);
    // Solves hip + u * a = pedal + v * b for a by Cramer's rule. The links must not be parallel,
    // since det would then be 0.
    float det = u.x * -v.y - u.y * -v.x;
    Vec2 d = pedal - hip;
    float a = (d.x * -v.y - d.y * -v.x) / det;
    return hip + u * a;
}

TEST_F(RiderDrawTest, NeverSteppedFigureStandsUpright) {
    CopyArt();
    StartGraphics();
    std::vector<Placed> placed = DrawFigure(0.5f, Vec2(300.0f, 200.0f));

    // Back to front; legs lift their pivot 1.8 above the joint, the bucket hangs off the hand.
    struct Expected {
        const char* file;
        Vec2 pivot;
        float rotation;
        Vec2 scale;
    };
    // Pedals turn on a circle of radius 28 around the wheel: 24.2487 is 28 times cos 30 degrees
    // and 14 is 28 times sin 30 degrees. The near pedal is the far one mirrored through the
    // centre.
    const Vec2 w(350.0f, 350.0f);
    const Vec2 shoulder = w + Vec2(0.0f, -213.0f);
    const Vec2 hip = w + Vec2(0.0f, -128.0f - 1.8f);
    const Vec2 farPedal = w + Vec2(24.2487f, -14.0f - 1.8f);
    const Vec2 nearPedal = w + Vec2(-24.2487f, 14.0f - 1.8f);
    const Vec2 leg(1.0f, 0.7f);
    const Vec2 one(1.0f, 1.0f);
    // NAN marks a rotation that the loop does not compare; the legs are checked below through the
    // knee. The bucket is drawn at 0.85 of its size, and its pivot offset uses the remaining 0.15:
    // about (-4.2, -19.0) from the shoulder.
    const Expected expected[] = {
        {"kasi2.png", shoulder, Pi, one},
        {"jalanosa.png", hip, NAN, leg},
        {"jalanosa.png", farPedal, NAN, leg},
        {"rengas.png", w, 0.0f, one},
        {"runko.png", w, 0.0f, one},
        {"vartalo.png", w, 0.0f, one},
        {"jalanosa.png", hip, NAN, leg},
        {"jalanosa.png", nearPedal, NAN, leg},
        {"ampari.png", shoulder + Vec2(-28.05f * 0.15f, -126.4f * 0.15f), 0.0f, Vec2(0.85f, 0.85f)},
        {"kasi1.png", shoulder, 0.0f, one},
    };
    ASSERT_EQ(placed.size(), std::size(expected));
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placed[i].file, expected[i].file);
        EXPECT_NEAR(placed[i].pivot.x, expected[i].pivot.x, 1e-3f);
        EXPECT_NEAR(placed[i].pivot.y, expected[i].pivot.y, 1e-3f);
        if (!std::isnan(expected[i].rotation)) {
            EXPECT_NEAR(placed[i].rotation, expected[i].rotation, 1e-6f);
        }
        EXPECT_NEAR(placed[i].scale.x, expected[i].scale.x, 1e-6f);
        EXPECT_NEAR(placed[i].scale.y, expected[i].scale.y, 1e-6f);
    }
    // Each leg's two links meet at a knee bent forwards.
    for (size_t thigh : {1, 6}) {
        SCOPED_TRACE(thigh);
        // Sprites 1 and 6 are the thighs, each followed by its shin, so the next index gives the
        // pedal end of the same leg.
        Vec2 h = placed[thigh].pivot;
        Vec2 p = placed[thigh + 1].pivot;
        Vec2 knee = Knee(h, placed[thigh].rotation, p, placed[thigh + 1].rotation);
        // Forwards is towards greater x; the 10 units rule out a leg that is nearly straight.
        EXPECT_GT(knee.x, (h.x + p.x) * 0.5f + 10.0f);
        Vec2 fromHip = knee - h;
        Vec2 fromPedal = knee - p;
        // Thigh and shin use the same image and scale, so the knee must be equally far from both
        // pivots.
        EXPECT_NEAR(D3DXVec2Length(&fromHip), D3DXVec2Length(&fromPedal), 1e-2f);
        EXPECT_LT(D3DXVec2Length(&fromHip), 79.8f);
    }

    EXPECT_NEAR(rider->bucketPos.x, 350.0f, 1e-4f);
    // 312.2 is 213 from wheel to shoulder plus 99.2 from shoulder to bucket, both straight up.
    EXPECT_NEAR(rider->bucketPos.y, 350.0f - 312.2f, 1e-3f);
    EXPECT_EQ(rider->bucketRadius, 26.35f);
}

TEST_F(RiderDrawTest, KneeMovesInWholeUnits) {
    CopyArt();
    StartGraphics();
    struct Case {
        float wheelAngle;
        int knee;  // distance of the knee from the middle of the hip-pedal line
    };
    // The far pedal nearest the hip (straight up) and farthest from it (straight down).
    const Case cases[] = {{Pi - PedalPhase, 62}, {-PedalPhase, 16}, {0.0f, 54}};
    // The hip is 128 above the wheel, so the hip-pedal distance runs from 100 to 156. Links of
    // 79.8 over half distances of 50, 78 and 58.3 would leave the knee 62.2, 16.9 and 54.5 off the
    // line; the expected values are these cut down to whole units.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wheelAngle);
        wheel->angle = c.wheelAngle;
        std::vector<Placed> placed = DrawFigure(1.0f, Vec2(0.0f, 0.0f));
        ASSERT_EQ(placed.size(), 10u);
        // The 1.8 lift of the leg pivots is left out for hip and pedal alike. It shifts both rays
        // by the same amount, so the knee's distance from the middle does not change.
        Vec2 hip = wheel->pos + Vec2(0.0f, -128.0f);
        float f = c.wheelAngle + PedalPhase;
        // f is 0 with the pedal straight down and Pi with it straight up.
        Vec2 pedal = wheel->pos + Vec2(std::sin(f) * 28.0f, std::cos(f) * 28.0f);
        Vec2 knee = Knee(hip, placed[1].rotation, pedal, placed[2].rotation);
        Vec2 fromMiddle = knee - (hip + pedal) * 0.5f;
        EXPECT_NEAR(D3DXVec2Length(&fromMiddle), static_cast<float>(c.knee), 2e-3f);
        EXPECT_NEAR(placed[3].rotation, c.wheelAngle, 1e-6f);
    }
    // 24 steps of 0.27 end at 6.21, just short of a full turn, so both legs pass through nearly
    // all their positions.
    for (int step = 0; step < 24; ++step) {
        wheel->angle = step * 0.27f;
        std::vector<Placed> placed = DrawFigure(1.0f, Vec2(0.0f, 0.0f));
        ASSERT_EQ(placed.size(), 10u);
        for (size_t thigh : {1, 6}) {
            // The near pedal, for thigh 6, is half a turn from the far one.
            float f = wheel->angle + PedalPhase + (thigh == 6 ? Pi : 0.0f);
            Vec2 hip = wheel->pos + Vec2(0.0f, -128.0f);
            Vec2 pedal = wheel->pos + Vec2(std::sin(f) * 28.0f, std::cos(f) * 28.0f);
            Vec2 knee = Knee(hip, placed[thigh].rotation, pedal, placed[thigh + 1].rotation);
            Vec2 fromMiddle = knee - (hip + pedal) * 0.5f;
            float k = D3DXVec2Length(&fromMiddle);
            // The allowance covers float error in going to the screen and back and in crossing the
            // rays.
            EXPECT_NEAR(k, std::round(k), 3e-3f) << "angle " << wheel->angle;
            // 16 and 62 are the values at the farthest and nearest pedal, so every other position
            // must lie between them.
            EXPECT_GE(k, 16.0f - 3e-3f);
            EXPECT_LE(k, 62.0f + 3e-3f);
        }
    }
}

TEST_F(RiderDrawTest, LostBucketIsNotDrawnButStillFollowsTheArm) {
    CopyArt();
    StartGraphics();
    rider->lean = 0.2f;
    rider->bucketArm = 0.5f;
    rider->freeArm = 0.3f;
    rider->holdsBucket = false;
    std::vector<Placed> placed = DrawFigure(1.0f, Vec2(0.0f, 0.0f));
    // One fewer than the full ten; the bucket is next to last in the order, so the sprites before
    // it keep their indices.
    ASSERT_EQ(placed.size(), 9u);
    for (const Placed& p : placed) {
        EXPECT_NE(p.file, "ampari.png");
    }
    EXPECT_EQ(placed.back().file, "kasi1.png");
    // Angles add up: lean 0.2 plus arm 0.5 gives 0.7. The free arm adds its 0.3 to the lean and
    // half a turn, and the frame, at index 4, has the lean alone.
    EXPECT_NEAR(placed.back().rotation, 0.7f, 1e-6f);
    EXPECT_NEAR(placed.front().rotation, 0.2f + Pi + 0.3f, 1e-6f);
    EXPECT_NEAR(placed[4].rotation, 0.2f, 1e-6f);

    // The upright offset (0, -213) turned by the lean: at 0.2 it is about (-42.3, -208.8). The
    // bucket then lies 99.2 further along the arm at 0.7.
    Vec2 shoulder = wheel->pos + Vec2(-213.0f * std::sin(0.2f), -213.0f * std::cos(0.2f));
    Vec2 bucket = shoulder + Vec2(-99.2f * std::sin(0.7f), -99.2f * std::cos(0.7f));
    EXPECT_NEAR(placed.back().pivot.x, shoulder.x, 1e-3f);
    EXPECT_NEAR(placed.back().pivot.y, shoulder.y, 1e-3f);
    EXPECT_NEAR(rider->bucketPos.x, bucket.x, 1e-3f);
    EXPECT_NEAR(rider->bucketPos.y, bucket.y, 1e-3f);
    EXPECT_EQ(rider->bucketRadius, 26.35f);
}

TEST_F(RiderDrawTest, MissingImagesStillRecordTheBucket) {
    // CopyArt is not called, so there are no images to draw. The bucket position must still be
    // worked out, since it comes from the figure's angles and not from a texture.
    StartGraphics();
    DrawFigure(1.0f, Vec2(0.0f, 0.0f));
    EXPECT_NEAR(rider->bucketPos.x, 350.0f, 1e-4f);
    EXPECT_NEAR(rider->bucketPos.y, 350.0f - 312.2f, 1e-3f);
}

TEST(SpriteAngleTest, PointsTheImagesDownwardAxis) {
    struct Case {
        Vec2 a;
        Vec2 b;
        float angle;
    };
    const float halfPi = 1.5707964f;
    // The angle runs from straight down towards +x, so (10, 0) gives half Pi. Two equal points
    // have no direction and give 0. In the last case the plain angle is Pi - 0.0001, and a whole
    // turn less is -Pi - 0.0001.
    const Case cases[] = {
        {Vec2(0.0f, 0.0f), Vec2(0.0f, 10.0f), 0.0f},
        {Vec2(0.0f, 0.0f), Vec2(0.0f, -10.0f), Pi},
        {Vec2(0.0f, 0.0f), Vec2(10.0f, 0.0f), halfPi},
        {Vec2(0.0f, 0.0f), Vec2(-10.0f, 0.0f), -halfPi},
        {Vec2(5.0f, 5.0f), Vec2(5.0f, 5.0f), 0.0f},
        {Vec2(1.0f, 1.0f), Vec2(2.0f, 2.0f), 0.7853982f},
        // Within the tolerance of vertical, the near-vertical answer.
        {Vec2(0.0f, 0.0f), Vec2(0.00001f, -10.0f), Pi},
        // Just beyond it: the same direction a whole turn away, just below -pi.
        {Vec2(0.0f, 0.0f), Vec2(0.001f, -10.0f), -Pi - 0.0001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x << ", " << c.b.y);
        EXPECT_NEAR(SpriteAngle(c.a, c.b), c.angle, 1e-6f);
    }
}

TEST(NearlyEqualTest, HoldsWithinTheTolerance) {
    struct Case {
        float a;
        float b;
        bool equal;
    };
    // The tolerance as a 32-bit float, written out rather than taken from the code's constant.
    const Case cases[] = {
        {0.00001f, 0.0f, true},  {0.000005f, 0.0f, true},   {-0.000005f, 0.0f, true},
        {-0.00001f, 0.0f, true}, {0.0000101f, 0.0f, false}, {-0.0000101f, 0.0f, false},
        {0.00002f, 0.0f, false}, {-0.00002f, 0.0f, false},  {1.0f, 1.0f, true},
        {NAN, 0.0f, false},      {0.0f, NAN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(NearlyEqual(c.a, c.b), c.equal);
    }
}

}  // namespace
