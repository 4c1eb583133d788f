#include "platform/dinput.h"

#include "platform/internal.h"

const GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {
    0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {
    0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID DIPROP_BUFFERSIZE = {1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const DIDATAFORMAT c_dfDIKeyboard = {24, 16, 2, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {24, 16, 2, 16, 0, nullptr};

ULONG IDirectInputDevice8::AddRef() { return 1; }
ULONG IDirectInputDevice8::Release() { return 0; }
HRESULT IDirectInputDevice8::SetDataFormat(const DIDATAFORMAT*) { return E_FAIL; }
HRESULT IDirectInputDevice8::SetCooperativeLevel(HWND, DWORD) { return E_FAIL; }
HRESULT IDirectInputDevice8::SetProperty(REFGUID, const DIPROPHEADER*) { return E_FAIL; }
HRESULT IDirectInputDevice8::Acquire() { return E_FAIL; }
HRESULT IDirectInputDevice8::Unacquire() { return E_FAIL; }
HRESULT IDirectInputDevice8::GetDeviceState(DWORD, LPVOID) { return E_FAIL; }
HRESULT IDirectInputDevice8::GetDeviceData(DWORD, DIDEVICEOBJECTDATA*, DWORD*, DWORD) {
    return E_FAIL;
}
ULONG IDirectInput8::AddRef() { return 1; }
ULONG IDirectInput8::Release() { return 0; }
HRESULT IDirectInput8::CreateDevice(REFGUID, IDirectInputDevice8** result, void*) {
    if (result) *result = nullptr;
    return E_FAIL;
}
HRESULT WINAPI DirectInput8Create(HINSTANCE, DWORD, REFIID, LPVOID* result, void*) {
    if (result) *result = nullptr;
    return E_FAIL;
}
