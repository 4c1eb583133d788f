/*
 * Checks the viewport, zoom and camera arithmetic of Graphics, and how its device and drawing
 * objects are made, replaced and lost. Some tests use a bare Graphics without a device; the others
 * start the global instance on a simulated platform that counts calls and can be told to fail
 * them. Resize remakes the drawing objects at once, but width, height and scale change when the
 * next frame runs, so tests run a frame before reading them. Zoom is stored multiplied by the
 * scale of the moment and divided by it when read back.
 */
#include "engine/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/sprite_batch.h"
#include "support/device_test.h"
#include "support/headless.h"

namespace {

using testsupport::DeviceTest;

// Runs an empty frame, which is enough for Graphics to take over the viewport size and derive its
// scale.
void Frame() {
    GetGraphics()->BeginFrame();
    GetGraphics()->EndFrame();
}

TEST(GraphicsModelTest, BeforeTheFirstFrame) {
    Graphics graphics;  // makes no platform call
    EXPECT_EQ(graphics.GetWidth(), 0);
    EXPECT_EQ(graphics.GetHeight(), 0);
    EXPECT_EQ(graphics.GetScale(), 1.0f);
    EXPECT_EQ(graphics.GetZoom(), 1.0f);
    graphics.SetZoom(0.25f);
    EXPECT_EQ(graphics.GetZoom(), 0.25f);
    // With a size of 0 the half size is 0 as well, so the conversion is zoom alone: (8, -4) * 0.25
    // = (2, -1).
    EXPECT_EQ(graphics.WorldToScreen(Vec2(8.0f, -4.0f)), Vec2(2.0f, -1.0f));
    EXPECT_EQ(graphics.ScaleToScreen(Vec2(2.0f, 3.0f)), Vec2(0.5f, 0.75f));
    // Without a device, resizing and framing change nothing.
    graphics.Resize(320, 200);
    graphics.BeginFrame();
    graphics.EndFrame();
    EXPECT_EQ(graphics.GetWidth(), 0);
    EXPECT_EQ(graphics.GetDevice(), nullptr);
    EXPECT_EQ(graphics.GetSpriteBatch(), nullptr);
    EXPECT_EQ(graphics.GetLine(), nullptr);
}

TEST(GraphicsModelTest, ZoomThatWouldBeZeroOrUnusableIsIgnored) {
    Graphics graphics;
    graphics.SetZoom(0.5f);
    // 1e-39 is positive but subnormal, and its reciprocal is too large for a float. NAN fails
    // every ordered comparison, so a guard that merely rejects values <= 0 would let it through.
    const float unusable[] = {0.0f, -0.0f, -1.0f, 1e-39f, INFINITY, NAN};
    for (float z : unusable) {
        graphics.SetZoom(z);
        EXPECT_EQ(graphics.GetZoom(), 0.5f) << z;
    }
    // At the surviving zoom of 0.5 the point goes to (5, 10) and back without rounding, so exact
    // equality holds.
    const Vec2 p(10.0f, 20.0f);
    EXPECT_EQ(graphics.ScreenToWorld(graphics.WorldToScreen(p)), p);
}

class GraphicsTest : public DeviceTest {};

TEST_F(GraphicsTest, ViewportGivesHalfSizeAndScale) {
    struct Case {
        int width;
        int height;
        Vec2 halfSize;
        float scale;
    };
    // Scale is width / 800 and the height has no part in it: 801x601 gives 801/800, not 601/600.
    // The same row shows that half sizes drop the fraction, 801 / 2 being 400.
    const Case cases[] = {
        {800, 600, Vec2(400.0f, 300.0f), 1.0f},
        {801, 601, Vec2(400.0f, 300.0f), 801.0f / 800.0f},
        {1600, 1200, Vec2(800.0f, 600.0f), 2.0f},
        {640, 480, Vec2(320.0f, 240.0f), 0.8f},
    };
    for (const Case& c : cases) {
        StartGraphics(c.width, c.height);
        // Fetched anew for each row, since StartGraphics replaces the instance and an older
        // pointer would dangle.
        Graphics* graphics = GetGraphics();
        graphics->SetCameraCentre(123.0f, -45.0f);
        Frame();
        EXPECT_EQ(graphics->GetWidth(), c.width);
        EXPECT_EQ(graphics->GetHeight(), c.height);
        EXPECT_EQ(graphics->GetScale(), c.scale) << c.width;
        // The camera centre maps to the middle of the viewport at any zoom, so converting it reads
        // out the half size.
        EXPECT_EQ(graphics->WorldToScreen(Vec2(123.0f, -45.0f)), c.halfSize) << c.width;
    }
}

TEST_F(GraphicsTest, UserZoomFollowsTheScaleOfTheMoment) {
    StartGraphics(1600, 1200);
    Graphics* graphics = GetGraphics();
    graphics->Resize(800, 600);
    Frame();
    ASSERT_EQ(graphics->GetScale(), 1.0f);
    // Stored as 0.5 * 1, because the scale is 1 at this point.
    graphics->SetZoom(0.5f);

    graphics->Resize(1600, 1200);
    Frame();
    ASSERT_EQ(graphics->GetScale(), 2.0f);
    // The stored zoom is unchanged, so the picture is; what reads back is divided anew.
    EXPECT_EQ(graphics->GetZoom(), 0.25f);
    // 800 + 4 * 0.5 = 802: the stored 0.5 still applies, although it now reads back as 0.5 / 2.
    EXPECT_EQ(graphics->WorldToScreen(Vec2(4.0f, 0.0f)), Vec2(802.0f, 600.0f));

    // The same argument now stores 0.5 * 2 = 1, so the point moves to 800 + 4 * 1 = 804.
    graphics->SetZoom(0.5f);
    EXPECT_EQ(graphics->GetZoom(), 0.5f);
    EXPECT_EQ(graphics->WorldToScreen(Vec2(4.0f, 0.0f)), Vec2(804.0f, 600.0f));
}

TEST_F(GraphicsTest, ScreenToWorldInvertsWorldToScreen) {
    StartGraphics();
    Graphics* graphics = GetGraphics();
    struct Case {
        float zoom;
        Vec2 camera;
        Vec2 point;
    };
    const Case cases[] = {
        {1.0f, Vec2(0.0f, 0.0f), Vec2(10.0f, -20.0f)},
        {0.25f, Vec2(1000.0f, -500.0f), Vec2(1234.5f, -321.0f)},
        {3.0f, Vec2(-77.7f, 12.3f), Vec2(-70.1f, 15.9f)},
        {0.001f, Vec2(5e4f, 5e4f), Vec2(-2e5f, 3e5f)},
    };
    for (const Case& c : cases) {
        graphics->SetZoom(c.zoom);
        graphics->SetCameraCentre(c.camera.x, c.camera.y);
        Frame();
        const Vec2 back = graphics->ScreenToWorld(graphics->WorldToScreen(c.point));
        // The tolerance grows with the coordinates, as float spacing does, and the added 1 keeps
        // it above zero near the origin. The last case needs the room: its x lands near 150 on
        // screen, where floats lie about 1.5e-5 apart, and dividing by the zoom of 0.001 turns
        // that into about 0.015 world units.
        const float tolerance = 1e-5f * (std::fabs(c.point.x) + std::fabs(c.point.y) + 1.0f);
        EXPECT_NEAR(back.x, c.point.x, tolerance) << c.zoom;
        EXPECT_NEAR(back.y, c.point.y, tolerance) << c.zoom;
    }
}

TEST_F(GraphicsTest, FrameClearsToTheBackgroundColour) {
    StartGraphics();
    // Pixels and draw calls are recorded separately, and both recordings must be on before the
    // frame runs.
    control::SetFrameCapture(true);
    control::SetDrawLog(true);
    Frame();
    const control::Frame& frame = control::LastFrame();
    ASSERT_EQ(frame.width, 800);
    EXPECT_EQ(frame.At(0, 0), ClearColour);
    EXPECT_EQ(frame.At(799, 599), ClearColour);
    ASSERT_FALSE(control::LastFrameLog().empty());
    EXPECT_EQ(control::LastFrameLog().front().kind, control::DrawCall::Clear);
    // A literal, so changing the ClearColour constant alone makes the test fail.
    EXPECT_EQ(control::LastFrameLog().front().colour, 0xFF7FF9F8u);
}

TEST_F(GraphicsTest, ResizeMakesNewDrawersAndLeavesTheSizeToTheNextFrame) {
    StartGraphics();
    Graphics* graphics = GetGraphics();
    Frame();
    // Counts run on from StartGraphics, so the checks below compare against these baselines.
    const int sprites = control::CallCount("D3DXCreateSprite");
    const int lines = control::CallCount("D3DXCreateLine");

    graphics->Resize(400, 300);
    EXPECT_EQ(control::CallCount("D3DXCreateSprite"), sprites + 1);
    EXPECT_EQ(control::CallCount("D3DXCreateLine"), lines + 1);
    // One entry, and it is the new batch: the replaced one has left the registry.
    ASSERT_EQ(GetSpriteRegistry().size(), 1u);
    EXPECT_EQ(GetSpriteRegistry().front(), graphics->GetSpriteBatch());
    EXPECT_NE(graphics->GetSpriteBatch()->GetSprite(), nullptr);
    EXPECT_NE(graphics->GetLine(), nullptr);
    // Still the old size until the frame below, after which the scale is 400 / 800 = 0.5.
    EXPECT_EQ(graphics->GetWidth(), 800);
    EXPECT_EQ(graphics->GetHeight(), 600);
    Frame();
    EXPECT_EQ(graphics->GetWidth(), 400);
    EXPECT_EQ(graphics->GetHeight(), 300);
    EXPECT_EQ(graphics->GetScale(), 0.5f);
}

TEST_F(GraphicsTest, MinimisedWindowKeepsViewportScaleAndZoom) {
    StartGraphics();
    Graphics* graphics = GetGraphics();
    graphics->SetZoom(0.25f);
    Frame();
    graphics->Resize(0, 0);
    Frame();
    EXPECT_EQ(graphics->GetWidth(), 800);
    EXPECT_EQ(graphics->GetHeight(), 600);
    EXPECT_EQ(graphics->GetScale(), 1.0f);
    // Setting the zoom multiplies by the scale and reading divides by it, so a scale of 0 taken
    // from the minimised window would spoil both, and the conversion below with them.
    graphics->SetZoom(0.25f);
    EXPECT_EQ(graphics->GetZoom(), 0.25f);
    const Vec2 p(100.0f, 50.0f);
    EXPECT_EQ(graphics->ScreenToWorld(graphics->WorldToScreen(p)), p);
    // Restored: the device takes the viewport again.
    graphics->Resize(800, 600);
    Frame();
    EXPECT_EQ(graphics->GetWidth(), 800);
}

TEST_F(GraphicsTest, CreateReplacesTheInstanceAndDestroyIsIdempotent) {
    StartGraphics();
    StartGraphics();
    EXPECT_EQ(control::CallCount("Direct3DCreate9"), 2);
    // Two creations but one registered batch, so the first instance took its own out when it was
    // replaced.
    EXPECT_EQ(GetSpriteRegistry().size(), 1u);
    DestroyGraphics();
    EXPECT_EQ(GetGraphics(), nullptr);
    EXPECT_TRUE(GetSpriteRegistry().empty());
    DestroyGraphics();
    EXPECT_EQ(GetGraphics(), nullptr);
}

TEST_F(GraphicsTest, DeviceCreationFallsBackToSoftwareThenFails) {
    // times is how many calls in a row fail. One failed CreateDevice is made good by the second
    // attempt; two leave no device. If Direct3DCreate9 itself fails, CreateDevice is not reached
    // and nothing is printed.
    struct Case {
        const char* failing;
        int times;
        HRESULT result;
        bool started;
        int deviceCalls;
        std::string output;
    };
    // Only D3D_OK makes a device; a positive result is no success either.
    const Case cases[] = {
        {"Direct3DCreate9", 1, E_FAIL, false, 0, ""},
        {"IDirect3D9::CreateDevice", 1, E_FAIL, true, 2, ""},
        {"IDirect3D9::CreateDevice", 2, E_FAIL, false, 2, "Failed creating device\n"},
        {"IDirect3D9::CreateDevice", 1, 1, true, 2, ""},
        {"IDirect3D9::CreateDevice", 2, 1, false, 2, "Failed creating device\n"},
    };
    for (const Case& c : cases) {
        // deviceCalls is an absolute count, so each row starts from a reset platform and a new
        // window.
        testsupport::ResetHeadless();
        window = testsupport::MakeWindow(800, 600);
        control::FailCall(c.failing, c.times, c.result);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CreateGraphics(window), c.started) << c.failing << c.times;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(control::CallCount("IDirect3D9::CreateDevice"), c.deviceCalls);
        ASSERT_NE(GetGraphics(), nullptr);  // stays the instance even when it failed
        EXPECT_EQ(GetGraphics()->GetDevice() != nullptr, c.started);
        // A failed start also leaves an instance behind, so this runs for every row.
        DestroyGraphics();
    }
}

TEST_F(GraphicsTest, DrawersThatCannotBeMadeLeaveDrawingSilent) {
    // Armed before StartGraphics, because the drawing objects are made during creation. A failed
    // sprite is reported, a failed line is not.
    control::FailCall("D3DXCreateLine", 1);
    control::FailCall("D3DXCreateSprite", 1);
    testing::internal::CaptureStdout();
    StartGraphics();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED: D3DXCreateSprite()\n");
    Graphics* graphics = GetGraphics();
    EXPECT_EQ(graphics->GetLine(), nullptr);
    EXPECT_EQ(graphics->GetSpriteBatch()->GetSprite(), nullptr);
    EXPECT_EQ(GetSpriteRegistry().size(), 1u);

    control::SetDrawLog(true);
    graphics->BeginFrame();
    graphics->DrawLine(Vec2(0.0f, 0.0f), Vec2(10.0f, 10.0f), 0xFF000000u);
    graphics->EndFrame();
    // Other calls, such as the clear, may be in the log; the line must not be, since there is no
    // object to draw it with.
    for (const control::DrawCall& call : control::LastFrameLog()) {
        EXPECT_NE(call.kind, control::DrawCall::Line);
    }
}

}  // namespace
