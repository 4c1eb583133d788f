#include "platform/internal.h"

HRESULT WINAPI D3DXCreateTextureFromFileA(IDirect3DDevice9*, LPCSTR, IDirect3DTexture9**) {
    return D3DERR_INVALIDCALL;
}
