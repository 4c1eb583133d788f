#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/control.h"
#include "platform/d3d9.h"
#include "platform/dinput.h"
#include "platform/stretch.h"
#include "platform/win32.h"
#include "support/headless.h"

// These run only with a display and headless off; tests/window/platform_window_test.sh runs
// them under Xvfb, takes the screenshot and drives the pointer and keyboard.
namespace {

namespace fs = std::filesystem;

constexpr DWORD GameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr D3DCOLOR Background = 0xFF2060A0;
constexpr D3DCOLOR QuadColour = 0xFFFFC000;

struct Seen {
    bool keyUp = false;
    bool close = false;
};
// Global because the window procedure has no access to the fixture; SetUp clears it.
Seen seen;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_UP) seen.keyUp = true;
    // Swallowing the close keeps the window alive for the device that draws into it.
    if (message == WM_CLOSE) {
        seen.close = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Copied byte for byte into the vertex buffer, 24 bytes a vertex, so the order and size of the
// members must agree with the format 0x142 given to the device.
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display, window creation fails by design.
        if (control::IsHeadless() || std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        control::Reset();
        seen = Seen{};
        window = testsupport::MakeWindow(800, 600, {Proc, "tarnwick", GameStyle, false});
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWDEFAULT);
        UpdateWindow(window);
    }
    void TearDown() override {
        if (buffer != nullptr) buffer->Release();
        if (device != nullptr) device->Release();
        if (d3d != nullptr) d3d->Release();
        if (keyboard != nullptr) keyboard->Release();
        if (mouse != nullptr) mouse->Release();
        if (input != nullptr) input->Release();
        control::Reset();
    }

    void Pump() {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // A clear and one quad through the whole transform, as the game draws its ground, and a band
    // of shaded colours below it, so that every channel takes many values.
    void MakeDevice() {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS parameters{};
        parameters.Windowed = TRUE;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.BackBufferFormat = D3DFMT_UNKNOWN;
        parameters.hDeviceWindow = window;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
        const Vertex quad[] = {
            {-200, -150, 0.5f, QuadColour, 0, 0}, {200, -150, 0.5f, QuadColour, 1, 0},
            {-200, 150, 0.5f, QuadColour, 0, 1},  {200, 150, 0.5f, QuadColour, 1, 1},
            {-380, 180, 0.5f, 0xFFFF0010, 0, 0},  {380, 180, 0.5f, 0xFF10F0FF, 1, 0},
            {-380, 280, 0.5f, 0xFF00FF80, 0, 1},  {380, 280, 0.5f, 0xFF8000F0, 1, 1}};
        ASSERT_EQ(device->CreateVertexBuffer(sizeof(quad), D3DUSAGE_WRITEONLY, 0x142,
                                             D3DPOOL_MANAGED, &buffer, nullptr),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof(quad));
        buffer->Unlock();
    }

    void DrawFrame() {
        // World units are pixels around the client's centre, y down.
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1;
        D3DMATRIX projection = identity;
        projection._11 = 1.0f / 400;
        projection._22 = -1.0f / 300;
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, Background, 1.0f, 0);
        device->BeginScene();
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        device->SetFVF(0x142);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    void MakeInput() {
        ASSERT_EQ(
            DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                               reinterpret_cast<LPVOID*>(&input), nullptr),
            DI_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
        // Format, cooperative level and buffer size have to be set before the devices are
        // acquired, which the test's loop does later.
        keyboard->SetDataFormat(&c_dfDIKeyboard);
        keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        mouse->SetDataFormat(&c_dfDIMouse);
        mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        // Mouse events are buffered only once a size is set; 64 matches the array that the loop
        // reads into.
        DIPROPDWORD property{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 64};
        mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph);
    }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirectInput8* input = nullptr;
    IDirectInputDevice8* keyboard = nullptr;
    IDirectInputDevice8* mouse = nullptr;
};

struct Motion {
    int dx = 0;
    int dy = 0;
    bool pressed = false;
    bool released = false;
    bool keyDown = false;
};

TEST_F(RealWindow, ShowsTheDrawnFrameAndTakesInput) {
    int width = 0;
    int height = 0;
    control::ClientSize(window, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    MakeDevice();
    MakeInput();
    control::SetFrameCapture(true);
    Pump();
    DrawFrame();
    const control::Frame& frame = control::LastFrame();
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    EXPECT_EQ(frame.At(400, 300), QuadColour);
    EXPECT_EQ(frame.At(50, 50), Background);

    // Without the script there is nobody to look at the window or to move the pointer.
    const char* shots = std::getenv("PLATFORM_SHOT_DIR");
    if (shots == nullptr) return;
    fs::path dir(shots);
    POINT origin = control::ClientOrigin(window);
    // What the screen must show, pixel for pixel.
    ASSERT_TRUE(control::SavePng(frame, (dir / "frame.png").string()));
    {
        std::ofstream ready(dir / "ready.tmp");
        ready << origin.x << ' ' << origin.y << '\n';
    }
    fs::rename(dir / "ready.tmp", dir / "ready");

    Motion motion;
    bool phase = false;
    int64_t waited = 0;
    while (!fs::exists(dir / "done") && waited < 30000) {
        Pump();
        keyboard->Acquire();
        mouse->Acquire();
        BYTE keys[256] = {};
        if (keyboard->GetDeviceState(256, keys) == DI_OK && (keys[DIK_UP] & 0x80)) {
            motion.keyDown = true;
        }
        DIDEVICEOBJECTDATA events[64];
        DWORD count = 64;
        if (SUCCEEDED(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0))) {
            for (DWORD i = 0; i < count; ++i) {
                int value = static_cast<int>(events[i].dwData);
                if (events[i].dwOfs == DIMOFS_X) motion.dx += value;
                if (events[i].dwOfs == DIMOFS_Y) motion.dy += value;
                if (events[i].dwOfs == DIMOFS_BUTTON0 && (value & 0x80)) motion.pressed = true;
                if (events[i].dwOfs == DIMOFS_BUTTON0 && !(value & 0x80)) motion.released = true;
            }
        }
        // The script's moves are counted from the moment it parks the pointer.
        if (!phase && fs::exists(dir / "phase")) {
            phase = true;
            motion = Motion{};
        }
        DrawFrame();
        Sleep(10);
        waited += 10;
    }
    ASSERT_TRUE(fs::exists(dir / "done")) << "the script never finished";
    Pump();
    EXPECT_TRUE(seen.keyUp);
    EXPECT_TRUE(motion.keyDown);
    EXPECT_TRUE(motion.pressed);
    EXPECT_TRUE(motion.released);
    // The script's path adds up to 800 right and 50 down, much of it outside the client.
    EXPECT_EQ(motion.dx, 800);
    EXPECT_EQ(motion.dy, 50);

    // A smaller and a larger client show the whole 800 x 600 back buffer, stretched; the script
    // compares each with the stretch of the frame.
    const struct {
        int width, height;
        const char* name;
    } sizes[] = {{400, 300, "shrunk"}, {1000, 750, "enlarged"}, {800, 600, "restored"}};
    for (const auto& size : sizes) {
        control::ResizeClient(window, size.width, size.height);
        fs::path seen = dir / (std::string(size.name) + "_seen");
        for (waited = 0; waited < 30000 && !fs::exists(seen); waited += 10) {
            Pump();
            DrawFrame();
            if (waited == 500) {
                std::vector<uint32_t> stretched(size_t(size.width) * size.height);
                platform::LinearStretch().Run(frame.pixels.data(), frame.width, frame.height,
                                              frame.width, stretched.data(), size.width,
                                              size.height, size.width);
                control::Frame expected{size.width, size.height, stretched};
                std::string file = std::string(size.name) + ".png";
                ASSERT_TRUE(control::SavePng(expected, (dir / file).string()));
                std::ofstream(dir / size.name) << size.width << ' ' << size.height << '\n';
            }
            Sleep(10);
        }
        control::ClientSize(window, &width, &height);
        EXPECT_EQ(width, size.width);
        EXPECT_EQ(height, size.height);
        EXPECT_TRUE(fs::exists(seen)) << size.name;
    }

    // A device that outlives its window draws on into memory of its own.
    DefWindowProcA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(control::WindowShown(window));
    DrawFrame();
    EXPECT_EQ(control::LastFrame().At(400, 300), QuadColour);
    EXPECT_EQ(control::LastFrame().At(50, 50), Background);
}

}  // namespace
