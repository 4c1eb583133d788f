/*
 * Drives DirectInput keyboards and mice with simulated input and checks what they report. Tests
 * inject keys, motion, buttons and focus changes through control, then read them back either as a
 * snapshot with GetDeviceState or as queued events with GetDeviceData. The fixture supplies a
 * shown window and the DirectInput object, and its helpers create devices that it releases at the
 * end. A device gets its data format and cooperative level first, then a buffer size if events are
 * wanted, and only then is acquired.
 */
#include "platform/dinput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/control.h"
#include "platform/win32.h"
#include "support/headless.h"

namespace {

// Foreground access ties a device to the window's focus, which the focus tests depend on.
constexpr DWORD Cooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

class DirectInput : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before ResetHeadless, so that TearDown can put back the mode that was in force
        // before the test.
        wasHeadless = control::IsHeadless();
        testsupport::ResetHeadless();
        window = testsupport::MakeWindow(400, 300, {nullptr, "tarnwick", WS_CAPTION, false});
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWDEFAULT);
        ASSERT_EQ(
            DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                               reinterpret_cast<LPVOID*>(&input), nullptr),
            DI_OK);
        ASSERT_NE(input, nullptr);
    }
    // Devices go before the DirectInput object that created them, and the headless mode is
    // restored last, after the reset.
    void TearDown() override {
        for (IDirectInputDevice8* device : devices) device->Release();
        if (input != nullptr) input->Release();
        control::Reset();
        control::SetHeadless(wasHeadless);
    }

    // Returns a configured device that is not yet acquired, so a test can still change its
    // settings. It is recorded straight after creation, so it is released even if a later step
    // fails.
    IDirectInputDevice8* Make(const GUID& kind, const DIDATAFORMAT& format) {
        IDirectInputDevice8* device = nullptr;
        EXPECT_EQ(input->CreateDevice(kind, &device, nullptr), DI_OK);
        if (device == nullptr) return nullptr;
        devices.push_back(device);
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(window, Cooperation), DI_OK);
        return device;
    }

    // The buffer size has to be set before Acquire, because an acquired device refuses it with
    // DIERR_ACQUIRED. With DIPH_DEVICE the property applies to the whole device and dwObj must be
    // 0.
    IDirectInputDevice8* Mouse(DWORD bufferSize = 64) {
        IDirectInputDevice8* mouse = Make(GUID_SysMouse, c_dfDIMouse);
        DIPROPDWORD property{};
        property.diph.dwSize = sizeof(DIPROPDWORD);
        property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
        property.diph.dwObj = 0;
        property.diph.dwHow = DIPH_DEVICE;
        property.dwData = bufferSize;
        EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DI_OK);
        EXPECT_EQ(mouse->Acquire(), DI_OK);
        return mouse;
    }

    // Removes up to room events from the queue and trims the vector to the number delivered.
    HRESULT Read(IDirectInputDevice8* mouse, std::vector<DIDEVICEOBJECTDATA>* events,
                 DWORD room = 64) {
        events->assign(room, DIDEVICEOBJECTDATA{});
        DWORD count = room;
        HRESULT hr = mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events->data(), &count, 0);
        // DI_BUFFEROVERFLOW is a success code, so the events that came with it are kept; a real
        // failure leaves the vector empty.
        events->resize(SUCCEEDED(hr) ? count : 0);
        return hr;
    }

    HWND window = nullptr;
    IDirectInput8* input = nullptr;
    std::vector<IDirectInputDevice8*> devices;
    bool wasHeadless = true;
};

TEST_F(DirectInput, CreationChecksVersionInterfaceAndDevice) {
    // Starts as a non-null dummy, so the null checks below prove that a failed call clears the
    // output pointer.
    IDirectInput8* other = reinterpret_cast<IDirectInput8*>(&window);
    EXPECT_LT(DirectInput8Create(GetModuleHandleA(nullptr), 0x0700, IID_IDirectInput8A,
                                 reinterpret_cast<LPVOID*>(&other), nullptr),
              0);
    EXPECT_EQ(other, nullptr);
    // The version is right this time, but a device GUID stands where an interface id is expected.
    EXPECT_LT(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, GUID_SysMouse,
                                 reinterpret_cast<LPVOID*>(&other), nullptr),
              0);
    control::FailCall("DirectInput8Create", 1, E_OUTOFMEMORY);
    EXPECT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                 reinterpret_cast<LPVOID*>(&other), nullptr),
              E_OUTOFMEMORY);
    EXPECT_EQ(other, nullptr);

    IDirectInputDevice8* device = reinterpret_cast<IDirectInputDevice8*>(&window);
    // The reverse mix-up: an interface id is no device, so creation fails and the dummy pointer is
    // cleared.
    EXPECT_LT(input->CreateDevice(IID_IDirectInput8A, &device, nullptr), 0);
    EXPECT_EQ(device, nullptr);
}

TEST_F(DirectInput, KeyboardStateHasBitSevenForKeysDown) {
    IDirectInputDevice8* keyboard = Make(GUID_SysKeyboard, c_dfDIKeyboard);
    BYTE keys[256];
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // Acquiring twice is harmless: S_FALSE says the device was already acquired.
    EXPECT_EQ(keyboard->Acquire(), S_FALSE);
    control::KeyDown(DIK_UP);
    control::KeyDown(DIK_ESCAPE);
    control::KeyUp(DIK_ESCAPE);
    // The filler differs from both expected values, so a byte the call failed to write would show
    // up in the loop.
    std::memset(keys, 0x55, sizeof(keys));
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    for (int code = 0; code < 256; ++code) {
        // Escape went down and up again before the read, so it reads 0x00 like the untouched keys;
        // the snapshot holds the current state, not past presses.
        EXPECT_EQ(keys[code], code == DIK_UP ? 0x80 : 0x00) << code;
    }
    // The size must match the 256 bytes of the keyboard format, and the buffer may not be null.
    EXPECT_EQ(keyboard->GetDeviceState(16, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->GetDeviceState(256, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(DirectInput, FocusLossLosesTheDeviceUntilTheWindowIsBack) {
    IDirectInputDevice8* keyboard = Make(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    control::KeyDown(DIK_RIGHT);
    BYTE keys[256] = {};
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_RIGHT], 0x80);

    // The read after losing focus reports DIERR_INPUTLOST. Once unacquired, the device cannot be
    // acquired again until the window has focus, and reads then report DIERR_NOTACQUIRED.
    control::SetWindowFocus(window, false);
    std::memset(keys, 0x11, sizeof(keys));
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(keys[0], 0x11);  // a failed read writes nothing
    keyboard->Unacquire();
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    control::KeyUp(DIK_RIGHT);  // released while in the background

    control::SetWindowFocus(window, true);
    keyboard->Unacquire();
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    // The key was down at the last good read, so this shows that reacquiring does not bring back a
    // stale press.
    EXPECT_EQ(keys[DIK_RIGHT], 0x00);
}

TEST_F(DirectInput, BackgroundDevicesKeepTheirInput) {
    IDirectInputDevice8* keyboard = Make(GUID_SysKeyboard, c_dfDIKeyboard);
    // Replaces the foreground level set by Make, which has to happen before Acquire.
    ASSERT_EQ(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    control::SetWindowFocus(window, false);
    control::KeyDown(DIK_Q);
    BYTE keys[256] = {};
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_Q], 0x80);
    // A level needs one flag from each pair; this one lacks the exclusive or nonexclusive choice.
    EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_FOREGROUND), DIERR_INVALIDPARAM);
}

TEST_F(DirectInput, MouseEventsComeInOrderWithSignedMotion) {
    IDirectInputDevice8* mouse = Mouse();
    // An axis that did not move gives no event: the three moves yield 1, 2 and 1, the button 2,
    // the wheel 1 and the last press 1, eight in all.
    control::MouseMove(5, 0);
    control::MouseMove(-2, 3);
    control::MouseMove(4, 0);
    control::MouseButton(0, true);
    control::MouseButton(0, false);
    control::MouseWheel(-120);
    control::MouseButton(3, true);
    std::vector<DIDEVICEOBJECTDATA> events;
    ASSERT_EQ(Read(mouse, &events), DI_OK);
    ASSERT_EQ(events.size(), 8u);
    const DWORD offsets[] = {DIMOFS_X,       DIMOFS_X,       DIMOFS_Y, DIMOFS_X,
                             DIMOFS_BUTTON0, DIMOFS_BUTTON0, DIMOFS_Z, DIMOFS_BUTTON3};
    const int data[] = {5, -2, 3, 4, 0x80, 0x00, -120, 0x80};
    int dx = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].dwOfs, offsets[i]) << i;
        // dwData is unsigned, so -2 arrives as 0xFFFFFFFE and must be cast back to int.
        EXPECT_EQ(static_cast<int>(events[i].dwData), data[i]) << i;
        if (i > 0) {
            // Sequence numbers rise strictly, even between the X and Y events of a single move.
            EXPECT_GT(events[i].dwSequence, events[i - 1].dwSequence);
        }
        if (events[i].dwOfs == DIMOFS_X) dx += static_cast<int>(events[i].dwData);
    }
    EXPECT_EQ(dx, 7);
    // Flags 0 removed what was read.
    ASSERT_EQ(Read(mouse, &events), DI_OK);
    EXPECT_TRUE(events.empty());
}

TEST_F(DirectInput, MouseBuffersOnlyWhileAcquired) {
    // Uses Make rather than Mouse, so the device starts with no buffer and unacquired.
    IDirectInputDevice8* mouse = Make(GUID_SysMouse, c_dfDIMouse);
    DWORD count = 64;
    DIDEVICEOBJECTDATA record[64];
    EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), record, &count, 0),
              DIERR_NOTACQUIRED);
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = 12;  // wrong header size
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = 64;
    EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DIERR_INVALIDPARAM);
    // Now the header size is right and the total size wrong, so each field is shown to be checked
    // by itself.
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwSize = sizeof(DIPROPDWORD) + 4;
    EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DIERR_INVALIDPARAM);

    // Without a buffer size nothing is buffered.
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    count = 64;
    EXPECT_LT(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), record, &count, 0), 0);
    mouse->Unacquire();

    property.diph.dwSize = sizeof(DIPROPDWORD);
    ASSERT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DI_OK);
    control::MouseMove(10, 10);  // not acquired: lost
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // Even the same value is refused while the device is acquired.
    EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DIERR_ACQUIRED);
    // This press is queued, but the focus loss comes before any read, so the next read fails
    // instead of delivering it.
    control::MouseButton(1, true);
    control::SetWindowFocus(window, false);
    control::MouseButton(1, false);  // in the background
    count = 64;
    EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), record, &count, 0), DIERR_INPUTLOST);
    control::SetWindowFocus(window, true);
    mouse->Unacquire();
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // Matches the layout of c_dfDIMouse: three LONG axes and four button bytes, 16 bytes in all.
    struct {
        LONG x, y, z;
        BYTE buttons[4];
    } state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.buttons[1], 0x00) << "let go in the background";
    control::MouseMove(0, -4);
    std::vector<DIDEVICEOBJECTDATA> events;
    ASSERT_EQ(Read(mouse, &events), DI_OK);
    // Only the last move is left. The motion before acquiring, the press before the focus loss and
    // the release in the background are all gone.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].dwOfs, DIMOFS_Y);
    EXPECT_EQ(static_cast<int>(events[0].dwData), -4);
    count = 64;
    // Sixteen bytes is less than one DIDEVICEOBJECTDATA, so the record size is rejected.
    EXPECT_EQ(mouse->GetDeviceData(16, record, &count, 0), DIERR_INVALIDPARAM);
}

TEST_F(DirectInput, SixtyFourEventsFitAndMoreOverflowKeepingTheOldest) {
    IDirectInputDevice8* mouse = Mouse();
    // With y at 0 each move makes exactly one event, so 64 moves just fill the default buffer.
    for (int i = 1; i <= 64; ++i) control::MouseMove(i, 0);
    std::vector<DIDEVICEOBJECTDATA> events;
    ASSERT_EQ(Read(mouse, &events), DI_OK);
    EXPECT_EQ(events.size(), 64u);

    // The queue was emptied above, so moves 1 to 64 fit and 65 to 70 are dropped.
    for (int i = 1; i <= 70; ++i) control::MouseMove(i, 0);
    ASSERT_EQ(Read(mouse, &events, 10), DI_BUFFEROVERFLOW);
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].dwData, 1u);
    ASSERT_EQ(Read(mouse, &events), DI_OK);  // the overflow is reported once
    // Ten of the 64 kept events were read, leaving 54 with the values 11 to 64.
    ASSERT_EQ(events.size(), 54u);
    EXPECT_EQ(events.back().dwData, 64u);
}

TEST_F(DirectInput, PeekLeavesEventsAndMouseStateSumsMotion) {
    IDirectInputDevice8* mouse = Mouse();
    control::MouseMove(3, -7);
    control::MouseButton(2, true);
    DIDEVICEOBJECTDATA record[4];
    DWORD count = 4;
    // The last argument 1 is DIGDD_PEEK, which copies events without removing them. The next read,
    // with 0, therefore finds the same three: X, Y and the button.
    ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), record, &count, 1), DI_OK);
    EXPECT_EQ(count, 3u);
    // The count is both input and output, so it must be set back to the array's capacity before
    // each call.
    count = 4;
    ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), record, &count, 0), DI_OK);
    EXPECT_EQ(count, 3u);

    struct {
        LONG x, y, z;
        BYTE buttons[4];
    } state{};
    static_assert(sizeof(state) == 16);
    // Draining the event queue does not use up the motion kept for the snapshot, so x and y still
    // hold the whole move.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.x, 3);
    EXPECT_EQ(state.y, -7);
    EXPECT_EQ(state.buttons[2], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    // Reading the state resets the relative axes, so a second read without new motion gives 0.
    EXPECT_EQ(state.x, 0);
}

TEST_F(DirectInput, FailureSwitchesReturnTheirResult) {
    IDirectInputDevice8* keyboard = Make(GUID_SysKeyboard, c_dfDIKeyboard);
    const char* names[] = {
        "IDirectInputDevice8::SetDataFormat",  "IDirectInputDevice8::SetCooperativeLevel",
        "IDirectInputDevice8::SetProperty",    "IDirectInputDevice8::Acquire",
        "IDirectInputDevice8::GetDeviceState", "IDirectInputDevice8::GetDeviceData",
        "IDirectInput8::CreateDevice"};
    // Armed only after Make, whose own calls would otherwise use up some of these failures.
    for (const char* name : names) control::FailCall(name, 1, E_ACCESSDENIED);
    DIPROPDWORD property{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 64};
    BYTE keys[256];
    DIDEVICEOBJECTDATA record[1];
    DWORD count = 1;
    // Starts as a valid pointer to show that the failing CreateDevice clears it. The keyboard
    // itself stays listed in devices for TearDown.
    IDirectInputDevice8* device = keyboard;
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), E_ACCESSDENIED);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window, Cooperation), E_ACCESSDENIED);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph), E_ACCESSDENIED);
    EXPECT_EQ(keyboard->Acquire(), E_ACCESSDENIED);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), E_ACCESSDENIED);
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), record, &count, 0),
              E_ACCESSDENIED);
    EXPECT_EQ(input->CreateDevice(GUID_SysKeyboard, &device, nullptr), E_ACCESSDENIED);
    EXPECT_EQ(device, nullptr);
    // Each failed once; the next calls work.
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    // Checks a lower bound, since Make has already called some of these functions before the
    // failures were armed.
    for (const char* name : names) EXPECT_GE(control::CallCount(name), 1) << name;
}

}  // namespace
