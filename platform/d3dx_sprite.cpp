#include "platform/internal.h"

ULONG ID3DXSprite::AddRef() { return 0; }
ULONG ID3DXSprite::Release() { return 0; }
HRESULT ID3DXSprite::Draw(IDirect3DTexture9*, const RECT*, const D3DXVECTOR2*, const D3DXVECTOR2*,
                          float, const D3DXVECTOR2*, D3DCOLOR) {
    return D3DERR_INVALIDCALL;
}
HRESULT ID3DXSprite::OnLostDevice() { return D3D_OK; }
HRESULT ID3DXSprite::OnResetDevice() { return D3D_OK; }

HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9*, ID3DXSprite**) { return D3DERR_INVALIDCALL; }
