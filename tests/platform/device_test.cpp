/*
 * Drives the Direct3D 9 device with small scenes and checks return codes, state and the exact
 * pixels that come out. A drawing test sets transforms, puts vertices in the buffer with Fill,
 * issues Draw and reads the result through Presented and CountPixels. The picture survives a
 * present, so a test clears again when earlier pixels would disturb its count. Failures are
 * injected by call name through control::FailCall, and refused calls must leave outputs and state
 * as they were.
 */
#include <cmath>
#include <cstring>

#include "platform/device_test_support.h"

namespace {

using gfxtest::DeviceTest;
using gfxtest::Vertex;
using gfxtest::VertexFormat;

// Pixels are compared as whole 32-bit values, alpha included, so the test colours are opaque.
constexpr uint32_t ClearColour = 0xFF7FF9F8;
constexpr uint32_t Grass = 0xFF41C52B;

// Starts each drawing test from a cleared target and adds one vertex buffer, which Fill replaces,
// Draw uses and TearDown releases.
class DrawTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use the
        // device without checking it.
        ASSERT_NE(device, nullptr);
        ClearTo(ClearColour);
    }

    void TearDown() override {
        // The buffer goes before the base class takes down the device.
        if (buffer != nullptr) buffer->Release();
        DeviceTest::TearDown();
    }

    // World coordinates are pixel coordinates: x right, y down, pixel centres on integers.
    void UsePixelTransforms() {
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        // Passing the height as bottom and 0 as top turns y downwards. The near and far planes at
        // 0 and 1 pass z through unchanged, so the usual 0.5 lies midway between them.
        D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, float(Width), float(Height), 0.0f, 0.0f,
                                   1.0f);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // The transforms the engine sets each frame, for a camera centre and zoom.
    void UseEngineTransforms(float cameraX, float cameraY, float zoom) {
        float halfX = float(Width / 2), halfY = float(Height / 2);
        D3DXMATRIX projection, view;
        // The ranges end at Width - 1 and Height - 1 although the viewport is Width by Height.
        // Positions are therefore stretched slightly, and the terrain test has to undo this.
        D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, float(Width - 1), 0.0f, float(Height - 1),
                                   0.1f, 10.0f);
        // The upside-down up vector turns the view by half a circle, which negates x and y. The
        // eye at z = -1 adds 1 to the depth, so a z of 5 ends at 6, between the planes at 0.1 and
        // 10.
        D3DXVECTOR3 eye(0.0f, 0.0f, -1.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, -1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMATRIX world, factor;
        D3DXMatrixIdentity(&world);
        // D3DX transforms row vectors, so each factor multiplied on the right acts after the ones
        // before it: mirror x, move by the camera, zoom, then shift by half the screen. Zooming
        // before the move would scale the camera position too. The camera centre ends in the
        // middle of the view.
        D3DXMatrixMultiply(&world, &world, D3DXMatrixScaling(&factor, -1.0f, 1.0f, 1.0f));
        D3DXMatrixMultiply(&world, &world, D3DXMatrixTranslation(&factor, cameraX, -cameraY, 0.0f));
        D3DXMatrixMultiply(&world, &world, D3DXMatrixScaling(&factor, zoom, zoom, 1.0f));
        D3DXMatrixMultiply(&world, &world, D3DXMatrixTranslation(&factor, -halfX, -halfY, 0.0f));
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_WORLD, &world);
    }

    // The vertices must not be empty, because a buffer of length 0 is refused. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void Fill(const std::vector<Vertex>& vertices) {
        if (buffer != nullptr) buffer->Release();
        // Cleared before the creation so that, if it fails, TearDown does not release the old
        // buffer a second time.
        buffer = nullptr;
        UINT length = UINT(vertices.size() * sizeof(Vertex));
        ASSERT_EQ(device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, VertexFormat,
                                             D3DPOOL_MANAGED, &buffer, nullptr),
                  D3D_OK);
        void* data = nullptr;
        // An offset and size of 0 lock the whole buffer.
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), length);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    }

    // The start counts vertices while the offset counts bytes. The result of the draw is returned
    // for the caller to check.
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT start, UINT count, UINT offset = 0) {
        device->SetStreamSource(0, buffer, offset, sizeof(Vertex));
        device->SetFVF(VertexFormat);
        return device->DrawPrimitive(type, start, count);
    }

    // A 4-vertex strip over the pixel rectangle [x0, x1) x [y0, y1), clockwise on screen.
    static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, uint32_t colour,
                                    float z = 0.5f) {
        // The order is top left, top right, bottom left, bottom right. A strip reverses the
        // winding of every second triangle, so both halves face the same way.
        return {{x0, y0, z, colour, 0, 0},
                {x1, y0, z, colour, 0, 0},
                {x0, y1, z, colour, 0, 0},
                {x1, y1, z, colour, 0, 0}};
    }

    // Owned by the fixture and null while there is none. A test that releases it must set it to
    // null.
    IDirect3DVertexBuffer9* buffer = nullptr;
};

TEST_F(DeviceTest, BackBufferTakesTheClientSizeAndTheParametersAreFilledIn) {
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, DWORD(Width));
    EXPECT_EQ(viewport.Height, DWORD(Height));
    const control::Frame& frame = Presented();
    EXPECT_EQ(frame.width, Width);
    EXPECT_EQ(frame.height, Height);

    // The back buffer size is passed in as 0, and the device writes back the size it took from the
    // window.
    D3DPRESENT_PARAMETERS parameters = PresentParameters();
    IDirect3DDevice9* second = nullptr;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &second),
              D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, UINT(Width));
    EXPECT_EQ(parameters.BackBufferHeight, UINT(Height));
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    second->Release();
}

TEST_F(DeviceTest, FailedCreationsReturnTheirResultAndWriteNothing) {
    EXPECT_EQ(Direct3DCreate9(32), nullptr);
    control::FailCall("Direct3DCreate9", 1);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);

    // A marker that is only compared, never followed. If a failed creation wrote anything to its
    // output, even null, the comparison would notice.
    IDirect3DDevice9* const untouched = reinterpret_cast<IDirect3DDevice9*>(0x1234);
    struct Case {
        const char* what;
        HWND window;
        DWORD flags;
        HRESULT expected;
    } cases[] = {
        {"unknown window", reinterpret_cast<HWND>(0x5678), D3DCREATE_HARDWARE_VERTEXPROCESSING,
         D3DERR_INVALIDCALL},
        {"no window", nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"no vertex processing", window, 0, D3DERR_INVALIDCALL},
        {"both vertex processings", window,
         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         D3DERR_INVALIDCALL},
    };
    // The flags must name exactly one kind of vertex processing: neither and both are refused. The
    // size still being 0 shows that the parameters are filled in only on success.
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS parameters = PresentParameters();
        IDirect3DDevice9* made = untouched;
        EXPECT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, c.window, c.flags,
                                         &parameters, &made),
                  c.expected)
            << c.what;
        EXPECT_EQ(made, untouched) << c.what;
        EXPECT_EQ(parameters.BackBufferWidth, 0u) << c.what;
    }

    control::FailCall("IDirect3D9::CreateDevice", 1, D3DERR_NOTAVAILABLE);
    D3DPRESENT_PARAMETERS parameters = PresentParameters();
    IDirect3DDevice9* made = untouched;
    // The injected result must reach the caller unchanged, not as a general failure.
    EXPECT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &made),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(made, untouched);
    // The switch fails once; the retry with software processing, as the engine makes it, works.
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &made),
              D3D_OK);
    made->Release();
}

TEST_F(DeviceTest, ClearColourReadsBackExactlyAndClearKeepsToTheViewport) {
    ClearTo(ClearColour);
    EXPECT_EQ(CountPixels(Presented(), ClearColour), Width * Height);

    // Covers x 8 to 23 and y 4 to 13. The checks below take both corners inside it and the nearest
    // pixels outside.
    D3DVIEWPORT9 inner{8, 4, 16, 10, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&inner), D3D_OK);
    ClearTo(0xFF000000);
    const control::Frame& frame = Presented();
    EXPECT_EQ(CountPixels(frame, 0xFF000000), 16 * 10);
    EXPECT_EQ(frame.At(8, 4), 0xFF000000u);
    EXPECT_EQ(frame.At(23, 13), 0xFF000000u);
    EXPECT_EQ(frame.At(7, 4), ClearColour);
    EXPECT_EQ(frame.At(24, 13), ClearColour);
    EXPECT_EQ(frame.At(8, 14), ClearColour);

    // Rectangles are cut to the viewport; there is no depth buffer to clear.
    D3DRECT rects[2] = {{0, 0, 10, 6}, {20, 12, 100, 100}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    const control::Frame& cut = Presented();
    // The first rectangle keeps x 8 to 9 and y 4 to 5, the second x 20 to 23 and y 12 to 13: 4 + 8
    // = 12 pixels.
    EXPECT_EQ(CountPixels(cut, 0xFF00FF00), 2 * 2 + 4 * 2);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
              D3DERR_INVALIDCALL);
    // A count of 1 without a rectangle is an error, not a request to clear everything.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // Neither refused call may have cleared even the target, so the 12 pixels are still there.
    EXPECT_EQ(CountPixels(Presented(), 0xFF00FF00), 12);
}

TEST_F(DeviceTest, ViewportsThatDoNotFitAreRefusedAndTheOldOneKept) {
    struct Case {
        const char* what;
        D3DVIEWPORT9 viewport;
    } refused[] = {
        {"zero width", {0, 0, 0, 10, 0.0f, 1.0f}},
        {"zero height", {0, 0, 10, 0, 0.0f, 1.0f}},
        {"minimised window", {0, 0, 0, 0, 0.0f, 100.0f}},
        {"too wide", {0, 0, Width + 1, Height, 0.0f, 1.0f}},
        {"too tall", {0, 0, Width, Height + 1, 0.0f, 1.0f}},
        {"pushed out", {1, 0, Width, Height, 0.0f, 1.0f}},
        {"wrapping offset", {0xFFFFFFF0u, 0, 32, 8, 0.0f, 1.0f}},
    };
    // Differs from the full target in position and size, so falling back to a default would show.
    // A far depth of 100 is accepted as it stands.
    D3DVIEWPORT9 kept{2, 3, 20, 30, 0.0f, 100.0f};
    ASSERT_EQ(device->SetViewport(&kept), D3D_OK);
    // In the last case 0xFFFFFFF0 + 32 wraps to 16 in 32 bits and would seem to fit; the check
    // must not be fooled by that sum.
    for (const Case& c : refused) {
        EXPECT_EQ(device->SetViewport(&c.viewport), D3DERR_INVALIDCALL) << c.what;
        D3DVIEWPORT9 now{};
        device->GetViewport(&now);
        // The structure is six 4-byte members without padding, so comparing its bytes is exact.
        EXPECT_EQ(std::memcmp(&now, &kept, sizeof(now)), 0) << c.what;
    }
    // Touching the right and bottom edges exactly is still a fit.
    D3DVIEWPORT9 whole{0, 0, Width, Height, 0.0f, 100.0f};
    EXPECT_EQ(device->SetViewport(&whole), D3D_OK);
}

TEST_F(DeviceTest, ScenesDoNotNest) {
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    // The refused second BeginScene must not disturb the open scene, which the next EndScene
    // closes normally.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, QuadCoversExactlyItsPixelsInItsColour) {
    UsePixelTransforms();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Fill(Quad(10, 10, 20, 20, Grass));
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    const control::Frame& frame = Presented();
    // Left and top edges belong to the quad, right and bottom edges do not: pixels 10 to 19 in
    // both directions.
    EXPECT_EQ(CountPixels(frame, Grass), 100);
    EXPECT_EQ(frame.At(10, 10), Grass);
    EXPECT_EQ(frame.At(19, 19), Grass);
    EXPECT_EQ(frame.At(20, 19), ClearColour);
    EXPECT_EQ(frame.At(19, 20), ClearColour);
}

TEST_F(DrawTest, TrianglesSharingAnEdgeCoverEachPixelOnce) {
    UsePixelTransforms();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // A quad split along a diagonal that passes through pixel centres.
    const uint32_t colours[2] = {0xFFFF0000, 0xFF0000FF};
    // The shared edge runs from (24, 4) to (4, 24), through the centres where x + y = 28.
    std::vector<Vertex> list = {{4, 4, 0.5f, colours[0], 0, 0},   {24, 4, 0.5f, colours[0], 0, 0},
                                {4, 24, 0.5f, colours[0], 0, 0},  {24, 4, 0.5f, colours[1], 0, 0},
                                {24, 24, 0.5f, colours[1], 0, 0}, {4, 24, 0.5f, colours[1], 0, 0}};
    Fill(list);
    int alone[2];
    // Drawing the triangles apart shows overlap that the joint picture hides. If both took the 19
    // diagonal pixels, their counts would add up to 419, not 400.
    for (int k = 0; k < 2; ++k) {
        ClearTo(ClearColour);
        ASSERT_EQ(Draw(D3DPT_TRIANGLELIST, UINT(3 * k), 1), D3D_OK);
        alone[k] = CountPixels(Presented(), colours[k]);
    }
    ClearTo(ClearColour);
    ASSERT_EQ(Draw(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    const control::Frame& both = Presented();
    EXPECT_EQ(alone[0] + alone[1], 400);
    // Counts whatever is no longer background, so a gap along the diagonal would lower it.
    EXPECT_EQ(Width * Height - CountPixels(both, ClearColour), 400);
}

TEST_F(DrawTest, LightingIsOnAndCounterClockwiseTrianglesAreCulledByDefault) {
    UsePixelTransforms();
    std::vector<Vertex> clockwise = Quad(10, 10, 20, 20, Grass);
    // Swapping the first two vertices turns both triangles of the strip round.
    std::vector<Vertex> counterClockwise = clockwise;
    std::swap(counterClockwise[0], counterClockwise[1]);
    std::swap(counterClockwise[2], counterClockwise[3]);

    // Lighting and culling are left at the device's defaults for this first draw.
    Fill(clockwise);
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(CountPixels(Presented(), 0xFF000000), 100) << "lit without lights: black";

    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Fill(counterClockwise);
    // Needed because the black quad from the first draw is still in the picture.
    ClearTo(ClearColour);
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(CountPixels(Presented(), ClearColour), Width * Height) << "culled";

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // No clear is needed here, since the culled draw left the background untouched.
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(CountPixels(Presented(), Grass), 100);

    // The opposite culling mode must now drop the quad that the default one accepted.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Fill(clockwise);
    ClearTo(ClearColour);
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(CountPixels(Presented(), ClearColour), Width * Height);
}

TEST_F(DrawTest, WireframeDrawsTheEdgesOnly) {
    UsePixelTransforms();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    Fill(Quad(10, 10, 30, 30, Grass));
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    const control::Frame& frame = Presented();
    // The strip's inner edge joins (30, 10) to (10, 30), so (20, 20) lies on it, while (14, 14)
    // and (26, 26) lie inside one triangle each.
    EXPECT_EQ(frame.At(10, 10), Grass);
    EXPECT_EQ(frame.At(20, 10), Grass) << "top edge";
    EXPECT_EQ(frame.At(10, 20), Grass) << "left edge";
    EXPECT_EQ(frame.At(20, 20), Grass) << "the strip's diagonal";
    EXPECT_EQ(frame.At(14, 14), ClearColour) << "inside";
    EXPECT_EQ(frame.At(26, 26), ClearColour) << "inside";
    // D3DFILLMODE starts at 1, so 0 is not a valid mode.
    EXPECT_EQ(device->SetRenderState(D3DRS_FILLMODE, 0), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, NearAndFarPlanesClip) {
    UsePixelTransforms();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // z runs from -1 at the left edge to 2 at the right: only 0 <= z <= 1 is kept.
    std::vector<Vertex> strip = {{0, 0, -1.0f, Grass, 0, 0},
                                 {48, 0, 2.0f, Grass, 0, 0},
                                 {0, 8, -1.0f, Grass, 0, 0},
                                 {48, 8, 2.0f, Grass, 0, 0}};
    Fill(strip);
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    const control::Frame& frame = Presented();
    // z = 0 at x = 16 and z = 1 at x = 32.
    for (int x = 0; x < Width; ++x) {
        // Depth is x / 16 - 1, so the kept part runs from x = 16 to x = 32, and the pixel on its
        // right edge is not drawn.
        bool drawn = x >= 16 && x <= 31;
        EXPECT_EQ(frame.At(x, 4) == Grass, drawn) << x;
    }
}

// The terrain: strips reaching a million units below the ground through the engine's
// transforms fill exactly the pixels whose centres lie below the ground line.
TEST_F(DrawTest, StripsAMillionUnitsLongDrawExactlyTheirVisiblePart) {
    // Only coverage matters here, so culling is off and the winding after the mirrored transforms
    // plays no part.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    struct Case {
        float cameraX, cameraY, zoom;
        float slope;  // ground y = slope * x
    } cases[] = {{0.0f, 0.0f, 1.0f, 0.0f},
                 {3.25f, -7.5f, 1.0f, 0.2371f},
                 {-100.0f, 40.0f, 0.25f, -0.61f},
                 {0.0f, 0.0f, 2.0f, 3.3f}};
    // Near a million, neighbouring floats lie 0.0625 apart, and at slope 3.3 the end points reach
    // 3.3 million, where the step is 0.25. Careless clipping or interpolation would shift the
    // ground line visibly.
    const float extent = 1000000.0f;
    for (const Case& c : cases) {
        UseEngineTransforms(c.cameraX, c.cameraY, c.zoom);
        // World y grows downwards, so adding the extent puts the second vertex of each pair below
        // the ground.
        std::vector<Vertex> strip = {{-extent, -extent * c.slope, 5.0f, Grass, 0, 0},
                                     {-extent, -extent * c.slope + extent, 5.0f, Grass, 0, 0},
                                     {extent, extent * c.slope, 5.0f, Grass, 0, 0},
                                     {extent, extent * c.slope + extent, 5.0f, Grass, 0, 0}};
        Fill(strip);
        ClearTo(ClearColour);
        ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        const control::Frame& frame = Presented();
        int wrong = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // The pixel centre back in world units, through the inverse of the mapping.
                double sx = x * (Width - 1.0) / Width;
                // Undoes the stretch by Height / (Height - 1) and the change of direction between
                // view and screen, so that the lines below only have to remove the zoom and the
                // camera.
                double sy = 2.0 * (Height / 2) - (Height - y) * (Height - 1.0) / Height;
                double wx = (sx - Width / 2) / c.zoom + c.cameraX;
                double wy = (sy - Height / 2) / c.zoom + c.cameraY;
                // Signed distance from the ground line in pixels, at right angles to it. With
                // slope 3.3 and zoom 2, a point one unit below the line is 2 / 3.45, or about 0.58
                // pixels, away.
                double below = (wy - c.slope * wx) * c.zoom / std::sqrt(1 + c.slope * c.slope);
                if (std::fabs(below) < 0.1) continue;  // float matrices: a tenth of a pixel
                // Adds 1 where the picture and the calculation disagree, whether a pixel is
                // missing or one too many was drawn.
                wrong += (frame.At(x, y) == Grass) != (below > 0.0);
            }
        }
        EXPECT_EQ(wrong, 0) << "slope " << c.slope << " zoom " << c.zoom;
    }
}

TEST_F(DrawTest, DrawsThatCannotBeMadeAreRefused) {
    UsePixelTransforms();
    Fill(Quad(0, 0, 10, 10, Grass));
    // A strip needs two vertices more than it has triangles, so three triangles need five and the
    // buffer holds four.
    EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 3), D3DERR_INVALIDCALL) << "one vertex too many";
    // Two triangles from vertex 1 would use vertices 1 to 4, one past the end.
    EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    // The shift leaves too few bytes for the four vertices that two triangles need.
    EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 2, 24), D3DERR_INVALIDCALL) << "offset past the end";
    // A list needs three vertices for each triangle, six in all.
    EXPECT_EQ(Draw(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0, 0), D3DERR_INVALIDCALL);
    // The start plus the count plus 2 is 0 in 32 bits, so a wrapped sum would seem to need no
    // vertices.
    EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, 0xFFFFFFFFu, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    device->SetStreamSource(0, buffer, 0, 12);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 1), D3DERR_INVALIDCALL)
        << "stride below the vertex size";
    device->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 1), D3DERR_INVALIDCALL);
    // None of the refused draws may have left even part of its triangles behind.
    EXPECT_EQ(CountPixels(Presented(), ClearColour), Width * Height);
}

TEST_F(DrawTest, VertexBufferLocksCheckTheirRange) {
    IDirect3DVertexBuffer9* made = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, VertexFormat, D3DPOOL_MANAGED,
                                         &made, nullptr),
              D3D_OK);
    void* data = nullptr;
    // One byte more than the buffer holds; the next call overshoots as well, since 90 + 10 = 100.
    EXPECT_EQ(made->Lock(0, 97, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(made->Lock(90, 10, &data, 0), D3DERR_INVALIDCALL);
    // The end wraps to 0x10 in 32 bits, which would look like a range inside the buffer.
    EXPECT_EQ(made->Lock(0xFFFFFFF0u, 0x20, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    // The refused locks must not count as locks, so there is nothing to unlock.
    EXPECT_EQ(made->Unlock(), D3DERR_INVALIDCALL);
    control::FailCall("IDirect3DVertexBuffer9::Lock", 1);
    EXPECT_EQ(made->Lock(0, 0, &data, 0), E_FAIL);
    EXPECT_EQ(data, nullptr);
    // The injected failure was used up by the call before. A size of 0 with an offset is accepted
    // too.
    EXPECT_EQ(made->Lock(48, 0, &data, 0), D3D_OK);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(made->Unlock(), D3D_OK);
    made->Release();

    IDirect3DVertexBuffer9* none = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, VertexFormat, D3DPOOL_MANAGED, &none, nullptr),
              D3DERR_INVALIDCALL);
    control::FailCall("IDirect3DDevice9::CreateVertexBuffer", 1);
    EXPECT_EQ(device->CreateVertexBuffer(96, 0, VertexFormat, D3DPOOL_MANAGED, &none, nullptr),
              E_FAIL);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DrawTest, TheStreamKeepsAReleasedBufferAlive) {
    UsePixelTransforms();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Fill(Quad(0, 0, 4, 4, Grass));
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    device->SetFVF(VertexFormat);
    buffer->Release();
    // The test has given up its reference, so TearDown must not release it again.
    buffer = nullptr;
    // Calls the device directly, because Draw would set the stream again from the pointer that is
    // now null.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(CountPixels(Presented(), Grass), 16);
}

TEST_F(DrawTest, PresentLogsTheFrameCountsAndRunsTheHook) {
    // Logging starts after the clear in SetUp, so only the clear and the draw below are recorded;
    // setting transforms or filling the buffer adds no entry.
    control::SetDrawLog(true);
    UsePixelTransforms();
    Fill(Quad(0, 0, 4, 4, Grass));
    ClearTo(0xFF102030);
    Draw(D3DPT_TRIANGLESTRIP, 0, 2, 0);
    int hookRuns = 0;
    int presentsSeenByHook = -1;
    control::SetPresentHook([&] {
        ++hookRuns;
        presentsSeenByHook = control::PresentCount();
    });
    int before = control::PresentCount();
    Presented();
    EXPECT_EQ(control::PresentCount(), before + 1);
    EXPECT_EQ(hookRuns, 1);
    // The hook runs after the count has gone up, so it sees the frame it is called for as already
    // presented.
    EXPECT_EQ(presentsSeenByHook, before + 1);
    const std::vector<control::DrawCall>& log = control::LastFrameLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, control::DrawCall::Clear);
    EXPECT_EQ(log[0].colour, 0xFF102030u);
    EXPECT_EQ(log[1].kind, control::DrawCall::Primitive);
    EXPECT_EQ(log[1].primitiveType, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(log[1].primitiveCount, 2u);
    EXPECT_EQ(log[1].fvf, VertexFormat);
    // Presenting moves the entries to the last frame's log and starts the next frame with an empty
    // one.
    EXPECT_TRUE(control::CurrentFrameLog().empty());
}

TEST_F(DrawTest, SavedFrameLoadsBackAsTheSamePixels) {
    UsePixelTransforms();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Fill(Quad(0, 0, 10, 6, Grass));
    Draw(D3DPT_TRIANGLESTRIP, 0, 2);
    const control::Frame& frame = Presented();
    ASSERT_TRUE(control::SavePng(frame, PathOf("frame.png")));
    IDirect3DTexture9* texture = LoadTexture(PathOf("frame.png"));
    ASSERT_NE(texture, nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(control::TextureSize(texture, &width, &height));
    EXPECT_EQ(width, Width);
    // The width already is a power of two and stays, so only the rows are resampled.
    EXPECT_EQ(height, 64) << "rounded up to a power of two";
    // Columns 9 and 10 are the two sides of the quad's right edge, so a shift by one pixel would
    // show. Rows 0 and 63 are the ends of the stretched height.
    EXPECT_EQ(control::TexturePixel(texture, 9, 0), Grass);
    EXPECT_EQ(control::TexturePixel(texture, 10, 0), ClearColour);
    EXPECT_EQ(control::TexturePixel(texture, 0, 63), ClearColour);
    // A frame without pixels cannot be saved, and that is reported as a failure.
    EXPECT_FALSE(control::SavePng(control::Frame{}, PathOf("empty.png")));
}

}  // namespace
