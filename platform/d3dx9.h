// D3DX 9 (the DirectX 9.0 utility library): sprite, line, font and texture loader, with the
// matrix builders and the 2-D vector type.
#pragma once

#include "platform/d3d9.h"

constexpr UINT D3DX_DEFAULT = static_cast<UINT>(-1);
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

struct D3DXVECTOR2 {
    float x;
    float y;

    // Zeroed rather than left undefined: nothing may read an unset vector.
    D3DXVECTOR2() : x(0.0f), y(0.0f) {}
    D3DXVECTOR2(float px, float py) : x(px), y(py) {}

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    D3DXVECTOR2& operator*=(float f) {
        x *= f;
        y *= f;
        return *this;
    }
    // Division multiplies by the reciprocal rounded to float, as the library does.
    D3DXVECTOR2& operator/=(float f) {
        float inverse = 1.0f / f;
        x *= inverse;
        y *= inverse;
        return *this;
    }
    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
    D3DXVECTOR2 operator*(float f) const { return D3DXVECTOR2(x * f, y * f); }
    D3DXVECTOR2 operator/(float f) const {
        float inverse = 1.0f / f;
        return D3DXVECTOR2(x * inverse, y * inverse);
    }
    friend D3DXVECTOR2 operator*(float f, const D3DXVECTOR2& v) {
        return D3DXVECTOR2(f * v.x, f * v.y);
    }
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }
};

struct D3DXVECTOR3 {
    float x;
    float y;
    float z;

    D3DXVECTOR3() : x(0.0f), y(0.0f), z(0.0f) {}
    D3DXVECTOR3(float px, float py, float pz) : x(px), y(py), z(pz) {}
};

struct D3DXMATRIX : D3DMATRIX {
    D3DXMATRIX();
    D3DXMATRIX operator*(const D3DXMATRIX& other) const;
};

float D3DXVec2Length(const D3DXVECTOR2* v);
float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b);
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// A vector too short to have a direction (squared length not above FLT_MIN) becomes (0, 0).
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v);

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);

// Draws whole textures in viewport pixels; every Draw is drawn at once (no batching).
class ID3DXSprite {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR2* scaling,
                 const D3DXVECTOR2* rotationCentre, float rotation,
                 const D3DXVECTOR2* translation, D3DCOLOR colour);
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

protected:
    ID3DXSprite() = default;
    ~ID3DXSprite() = default;
    ID3DXSprite(const ID3DXSprite&) = delete;
    ID3DXSprite& operator=(const ID3DXSprite&) = delete;
};

// Solid, 1-pixel, aliased polylines of viewport points.
class ID3DXLine {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT Draw(const D3DXVECTOR2* vertices, DWORD vertexCount, D3DCOLOR colour);

protected:
    ID3DXLine() = default;
    ~ID3DXLine() = default;
    ID3DXLine(const ID3DXLine&) = delete;
    ID3DXLine& operator=(const ID3DXLine&) = delete;
};

constexpr DWORD DT_TOP = 0x00000000;
constexpr DWORD DT_LEFT = 0x00000000;
constexpr DWORD DT_CALCRECT = 0x00000400;

// Text from a GDI font description. DrawTextA returns the text height in pixels, 0 on failure.
class ID3DXFont {
public:
    ULONG AddRef();
    ULONG Release();
    INT DrawTextA(LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour);

protected:
    ID3DXFont() = default;
    ~ID3DXFont() = default;
    ID3DXFont(const ID3DXFont&) = delete;
    ID3DXFont& operator=(const ID3DXFont&) = delete;
};

HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
HRESULT WINAPI D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
HRESULT WINAPI D3DXCreateFont(IDirect3DDevice9* device, HFONT font, ID3DXFont** result);
HRESULT WINAPI D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                          IDirect3DTexture9** texture);
