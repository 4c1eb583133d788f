#include "platform/d3dx9.h"
#include "platform/internal.h"

ULONG ID3DXFont::AddRef() { return 0; }

ULONG ID3DXFont::Release() { return 0; }

INT ID3DXFont::DrawTextA(LPCSTR, INT, RECT*, DWORD, D3DCOLOR) { return 0; }

HRESULT WINAPI D3DXCreateFont(IDirect3DDevice9*, HFONT, ID3DXFont**) { return E_FAIL; }
