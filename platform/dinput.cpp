#include "platform/dinput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/input_internal.h"
#include "platform/internal.h"

const GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {
    0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {
    0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID DIPROP_BUFFERSIZE = {0x00000001, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace {

constexpr DWORD DidfRelAxis = 0x2;
constexpr DWORD KeyboardStateSize = 256;
constexpr DWORD MouseStateSize = 16;  // three LONG axes and four button bytes
// SetProperty cuts larger requests down to this many records.
constexpr DWORD MaxBufferSize = 4096;
// Lets GetDeviceData copy events without removing them.
constexpr DWORD DigddPeek = 0x1;
// As a count in GetDeviceData, asks for everything queued.
constexpr DWORD Infinite = 0xFFFFFFFFu;
constexpr HRESULT DiNoEffect = S_FALSE;
constexpr HRESULT DierrNotBuffered = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT DierrDeviceNotReg = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DierrUnsupported = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DierrBetaVersion = static_cast<HRESULT>(0x80000004u);
constexpr HRESULT DierrNoAggregation = static_cast<HRESULT>(0x80040110u);

}  // namespace

// The object table is left empty because SetDataFormat looks only at the two sizes; the state size
// is what tells a keyboard format from a mouse format.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 24, DidfRelAxis,
                                     KeyboardStateSize,    0,  nullptr};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), 24, DidfRelAxis,
                                  MouseStateSize,       0,  nullptr};

namespace {

// A GUID has no padding, so comparing bytes compares exactly its fields.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// One keyboard or mouse. It is idle, acquired or lost; acquired and lost are never both set. The
// length of ring is the capacity, and an empty ring means the device is unbuffered.
struct Device final : IDirectInputDevice8 {
    enum Kind { Keyboard, Mouse } kind;
    ULONG refs = 1;
    bool formatSet = false;
    HWND window = nullptr;
    // The default lets a device be acquired without a window or a call to SetCooperativeLevel.
    DWORD cooperation = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool acquired = false;
    // Set by ForegroundLost, so that reads answer DIERR_INPUTLOST instead of DIERR_NOTACQUIRED.
    bool lost = false;
    // Buffered events: a ring of bufferSize records, the oldest at head.
    std::vector<DIDEVICEOBJECTDATA> ring;
    size_t head = 0;
    size_t count = 0;
    bool overflow = false;
    // Motion since the last state read.
    LONG axes[3] = {0, 0, 0};

    explicit Device(Kind k) : kind(k) {}

    DWORD StateSize() const { return kind == Keyboard ? KeyboardStateSize : MouseStateSize; }
    bool Foreground() const { return (cooperation & DISCL_FOREGROUND) != 0; }
    void ClearEvents() {
        head = 0;
        count = 0;
        overflow = false;
    }
    void Push(const DIDEVICEOBJECTDATA& event) {
        // Also keeps the remainder below from dividing by zero.
        if (ring.empty()) return;
        if (count == ring.size()) {
            // Full: the newest events are the ones lost.
            overflow = true;
            return;
        }
        // With 4 slots, head 3 and count 2, the next record goes to slot 1.
        ring[(head + count) % ring.size()] = event;
        ++count;
    }
};

// Holds nothing but its count. Devices are listed in InputState and do not refer back to it, so
// they can outlive it.
struct Input final : IDirectInput8 {
    ULONG refs = 1;
};

struct InputState {
    // Held keys and buttons belong to the hardware, not to a device: a button let go while
    // the window was in the background reads as up once the mouse is acquired again.
    BYTE keys[256] = {};
    BYTE buttons[4] = {};
    // Plain pointers without a reference; Release takes a device off the list.
    std::vector<Device*> devices;
    // Shared by keyboard and mouse, so events of both can be put in order. The first event gets 1.
    DWORD sequence = 0;
};

InputState& State() {
    static InputState state;
    return state;
}

Device* Self(IDirectInputDevice8* device) { return static_cast<Device*>(device); }

// Uses up a sequence number even if no device takes the event. Callers make one event and push it
// to several devices, which then see the same number and time.
DIDEVICEOBJECTDATA MakeEvent(DWORD offset, DWORD data) {
    DIDEVICEOBJECTDATA event{};
    event.dwOfs = offset;
    event.dwData = data;
    event.dwTimeStamp = platform::TickMs();
    event.dwSequence = ++State().sequence;
    return event;
}

}  // namespace

ULONG IDirectInputDevice8::AddRef() { return ++Self(this)->refs; }

ULONG IDirectInputDevice8::Release() {
    Device* self = Self(this);
    if (--self->refs > 0) return self->refs;
    auto& devices = State().devices;
    // Must come before the delete, or the next event would be pushed through a dangling pointer.
    devices.erase(std::remove(devices.begin(), devices.end(), self), devices.end());
    delete self;
    return 0;
}

HRESULT IDirectInputDevice8::SetDataFormat(const DIDATAFORMAT* format) {
    HRESULT hr = E_FAIL;
    if (platform::ShouldFail("IDirectInputDevice8::SetDataFormat", &hr)) return hr;
    Device* self = Self(this);
    if (format == nullptr) return DIERR_INVALIDPARAM;
    if (self->acquired) return DIERR_ACQUIRED;
    if (format->dwSize != sizeof(DIDATAFORMAT) || format->dwDataSize != self->StateSize()) {
        return DIERR_INVALIDPARAM;
    }
    self->formatSet = true;
    return DI_OK;
}

HRESULT IDirectInputDevice8::SetCooperativeLevel(HWND window, DWORD flags) {
    HRESULT hr = E_FAIL;
    if (platform::ShouldFail("IDirectInputDevice8::SetCooperativeLevel", &hr)) return hr;
    Device* self = Self(this);
    bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
    bool shared = (flags & DISCL_NONEXCLUSIVE) != 0;
    bool foreground = (flags & DISCL_FOREGROUND) != 0;
    bool background = (flags & DISCL_BACKGROUND) != 0;
    // Exactly one flag of each pair is required: the two sides are equal when both or neither are
    // given.
    if (exclusive == shared || foreground == background) return DIERR_INVALIDPARAM;
    // Only a foreground device depends on its window, so a background one may pass any handle.
    if (foreground && !platform::WindowClientSize(window, nullptr, nullptr)) {
        return DIERR_INVALIDPARAM;
    }
    if (self->acquired) return DIERR_ACQUIRED;
    self->window = window;
    self->cooperation = flags;
    return DI_OK;
}

HRESULT IDirectInputDevice8::SetProperty(REFGUID property, const DIPROPHEADER* header) {
    HRESULT hr = E_FAIL;
    if (platform::ShouldFail("IDirectInputDevice8::SetProperty", &hr)) return hr;
    Device* self = Self(this);
    if (header == nullptr) return DIERR_INVALIDPARAM;
    if (!SameGuid(property, DIPROP_BUFFERSIZE)) return DierrUnsupported;
    if (header->dwHeaderSize != sizeof(DIPROPHEADER) || header->dwSize != sizeof(DIPROPDWORD) ||
        header->dwHow != DIPH_DEVICE || header->dwObj != 0) {
        return DIERR_INVALIDPARAM;
    }
    if (self->acquired) return DIERR_ACQUIRED;
    // The size check above has established that the header begins a DIPROPDWORD.
    DWORD size = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    // Drops whatever was queued. A size of 0 leaves the ring empty, which turns buffering off.
    self->ring.assign(std::min(size, MaxBufferSize), DIDEVICEOBJECTDATA{});
    self->ClearEvents();
    return DI_OK;
}

HRESULT IDirectInputDevice8::Acquire() {
    HRESULT hr = E_FAIL;
    if (platform::ShouldFail("IDirectInputDevice8::Acquire", &hr)) return hr;
    Device* self = Self(this);
    if (!self->formatSet) return DIERR_INVALIDPARAM;
    if (self->acquired) return DiNoEffect;
    // Refusal changes nothing, so a lost device stays lost and the caller can simply try again.
    if (self->Foreground() && !platform::IsForeground(self->window)) return DIERR_OTHERAPPHASPRIO;
    self->acquired = true;
    self->lost = false;
    // Events and motion left from an earlier acquisition must not show up in this one. Held keys
    // and buttons are kept, as they live in InputState.
    self->ClearEvents();
    std::fill(std::begin(self->axes), std::end(self->axes), 0);
    return DI_OK;
}

HRESULT IDirectInputDevice8::Unacquire() {
    Device* self = Self(this);
    // A lost device counts as still held by the caller, so letting go of it is DI_OK.
    bool was = self->acquired || self->lost;
    self->acquired = false;
    self->lost = false;
    return was ? DI_OK : DiNoEffect;
}

HRESULT IDirectInputDevice8::GetDeviceState(DWORD size, LPVOID data) {
    HRESULT hr = E_FAIL;
    if (platform::ShouldFail("IDirectInputDevice8::GetDeviceState", &hr)) return hr;
    platform::PumpEventsOncePerFrame();
    Device* self = Self(this);
    if (data == nullptr || !self->formatSet || size != self->StateSize()) return DIERR_INVALIDPARAM;
    if (self->lost) return DIERR_INPUTLOST;
    if (!self->acquired) return DIERR_NOTACQUIRED;
    if (self->kind == Device::Keyboard) {
        std::memcpy(data, State().keys, KeyboardStateSize);
    } else {
        auto* bytes = static_cast<BYTE*>(data);
        std::memcpy(bytes, self->axes, sizeof(self->axes));
        std::memcpy(bytes + sizeof(self->axes), State().buttons, sizeof(State().buttons));
        std::fill(std::begin(self->axes), std::end(self->axes), 0);
    }
    return DI_OK;
}

HRESULT IDirectInputDevice8::GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data,
                                           DWORD* inOut, DWORD flags) {
    HRESULT hr = E_FAIL;
    if (platform::ShouldFail("IDirectInputDevice8::GetDeviceData", &hr)) return hr;
    platform::PumpEventsOncePerFrame();
    Device* self = Self(this);
    if (inOut == nullptr || objectDataSize != sizeof(DIDEVICEOBJECTDATA) || !self->formatSet) {
        return DIERR_INVALIDPARAM;
    }
    if (self->lost) return DIERR_INPUTLOST;
    if (!self->acquired) return DIERR_NOTACQUIRED;
    if (self->ring.empty()) return DierrNotBuffered;
    size_t wanted = *inOut == Infinite ? self->count : *inOut;
    size_t taken = std::min(wanted, self->count);
    if (data != nullptr) {
        for (size_t i = 0; i < taken; ++i)
            data[i] = self->ring[(self->head + i) % self->ring.size()];
    }
    *inOut = static_cast<DWORD>(taken);
    HRESULT result = self->overflow ? DI_BUFFEROVERFLOW : DI_OK;
    if ((flags & DigddPeek) == 0) {
        self->head = (self->head + taken) % self->ring.size();
        self->count -= taken;
        self->overflow = false;
    }
    return result;
}

ULONG IDirectInput8::AddRef() { return ++static_cast<Input*>(this)->refs; }

ULONG IDirectInput8::Release() {
    Input* self = static_cast<Input*>(this);
    if (--self->refs > 0) return self->refs;
    delete self;
    return 0;
}

HRESULT IDirectInput8::CreateDevice(REFGUID device, IDirectInputDevice8** result, void* outer) {
    HRESULT hr = E_FAIL;
    // Cleared ahead of the checks, so a failed call leaves null rather than a stale pointer.
    if (result != nullptr) *result = nullptr;
    if (platform::ShouldFail("IDirectInput8::CreateDevice", &hr)) return hr;
    if (result == nullptr) return DIERR_INVALIDPARAM;
    if (outer != nullptr) return DierrNoAggregation;
    Device::Kind kind;
    if (SameGuid(device, GUID_SysKeyboard)) {
        kind = Device::Keyboard;
    } else if (SameGuid(device, GUID_SysMouse)) {
        kind = Device::Mouse;
    } else {
        return DierrDeviceNotReg;
    }
    auto* made = new Device(kind);
    // From here on the device can receive events, though none reach it until it is acquired.
    State().devices.push_back(made);
    *result = made;
    return DI_OK;
}

HRESULT WINAPI DirectInput8Create(HINSTANCE instance, DWORD version, REFIID interfaceId,
                                  LPVOID* result, void* outer) {
    HRESULT hr = E_FAIL;
    if (result != nullptr) *result = nullptr;
    if (platform::ShouldFail("DirectInput8Create", &hr)) return hr;
    if (result == nullptr || instance == nullptr) return DIERR_INVALIDPARAM;
    if (outer != nullptr) return DierrNoAggregation;
    if (version != DIRECTINPUT_VERSION) return DierrBetaVersion;
    if (!SameGuid(interfaceId, IID_IDirectInput8A)) return E_NOINTERFACE;
    IDirectInput8* made = new Input();
    *result = made;
    return DI_OK;
}

namespace platform {

void KeyEvent(int scanCode, bool down) {
    if (scanCode < 0 || scanCode > 255) return;
    InputState& s = State();
    BYTE value = down ? 0x80 : 0x00;
    // Repeats stop here: a held key that reports down again queues no second press. The state is
    // updated even if no device is acquired.
    if (s.keys[scanCode] == value) return;
    s.keys[scanCode] = value;
    DIDEVICEOBJECTDATA event = MakeEvent(static_cast<DWORD>(scanCode), value);
    for (Device* device : s.devices) {
        if (device->kind == Device::Keyboard && device->acquired) device->Push(event);
    }
}

bool KeyIsDown(int scanCode) {
    return scanCode >= 0 && scanCode <= 255 && (State().keys[scanCode] & 0x80) != 0;
}

void MouseEvent(DWORD offset, DWORD data) {
    InputState& s = State();
    // Buttons are recorded whether or not a mouse is acquired. Unlike keys, a repeated button
    // event is queued again.
    if (offset >= DIMOFS_BUTTON0 && offset <= DIMOFS_BUTTON3) {
        s.buttons[offset - DIMOFS_BUTTON0] = static_cast<BYTE>(data & 0x80);
    }
    DIDEVICEOBJECTDATA event = MakeEvent(offset, data);
    for (Device* device : s.devices) {
        if (device->kind != Device::Mouse || !device->acquired) continue;
        device->Push(event);
        // The offset is a byte position in the mouse state, so 0, 4 and 8 pick axes 0, 1 and 2.
        // Data holding -3 takes an axis from 10 to 7. This happens even when the ring is full or
        // absent.
        if (offset <= DIMOFS_Z) {
            // Motion is signed; add in unsigned arithmetic so that a flood cannot overflow.
            LONG& axis = device->axes[offset / 4];
            axis = static_cast<LONG>(static_cast<DWORD>(axis) + data);
        }
    }
}

void ForegroundLost(HWND window) {
    for (Device* device : State().devices) {
        // Background devices and those tied to other windows carry on undisturbed.
        if (device->acquired && device->Foreground() && device->window == window) {
            device->acquired = false;
            device->lost = true;
            device->ClearEvents();
        }
    }
}

void ResetInput() {
    InputState& s = State();
    std::fill(std::begin(s.keys), std::end(s.keys), BYTE{0});
    std::fill(std::begin(s.buttons), std::end(s.buttons), BYTE{0});
    // Devices a test still holds stay valid objects, cut off from any window.
    for (Device* device : s.devices) {
        // The data format, cooperation flags, buffer size and event numbering survive the reset.
        // With lost cleared as well, reads answer DIERR_NOTACQUIRED.
        device->acquired = false;
        device->lost = false;
        device->window = nullptr;
        device->ClearEvents();
    }
}

}  // namespace platform
