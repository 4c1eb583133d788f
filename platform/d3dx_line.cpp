#include "platform/internal.h"

ULONG ID3DXLine::AddRef() { return 0; }
ULONG ID3DXLine::Release() { return 0; }
HRESULT ID3DXLine::Draw(const D3DXVECTOR2*, DWORD, D3DCOLOR) { return D3DERR_INVALIDCALL; }

HRESULT WINAPI D3DXCreateLine(IDirect3DDevice9*, ID3DXLine**) { return D3DERR_INVALIDCALL; }
