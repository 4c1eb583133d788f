#include "platform/internal.h"

IDirect3D9* WINAPI Direct3DCreate9(UINT) { return nullptr; }

ULONG IDirect3D9::AddRef() { return 0; }
ULONG IDirect3D9::Release() { return 0; }
HRESULT IDirect3D9::CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                 IDirect3DDevice9**) {
    return D3DERR_NOTAVAILABLE;
}

ULONG IDirect3DDevice9::AddRef() { return 0; }
ULONG IDirect3DDevice9::Release() { return 0; }
HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE, DWORD) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9*) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9*) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice9::Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice9::BeginScene() { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice9::EndScene() { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**,
                                             HANDLE*) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice9::SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice9::SetFVF(DWORD) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    return D3DERR_INVALIDCALL;
}

ULONG IDirect3DVertexBuffer9::AddRef() { return 0; }
ULONG IDirect3DVertexBuffer9::Release() { return 0; }
HRESULT IDirect3DVertexBuffer9::Lock(UINT, UINT, void**, DWORD) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DVertexBuffer9::Unlock() { return D3DERR_INVALIDCALL; }

ULONG IDirect3DTexture9::AddRef() { return 0; }
ULONG IDirect3DTexture9::Release() { return 0; }

namespace platform {
RenderTarget* DeviceTarget(IDirect3DDevice9*) { return nullptr; }
}  // namespace platform
