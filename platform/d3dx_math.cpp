#include "platform/d3dx9.h"

D3DXMATRIX::D3DXMATRIX() : D3DMATRIX{} {}
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX&) const { return D3DXMATRIX(); }

float D3DXVec2Length(const D3DXVECTOR2*) { return 0.0f; }
float D3DXVec2Dot(const D3DXVECTOR2*, const D3DXVECTOR2*) { return 0.0f; }
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2*, const D3DXVECTOR2*) {
    return out;
}
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2*) { return out; }
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) { return out; }
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float, float, float) { return out; }
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float, float, float) { return out; }
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX*, const D3DXMATRIX*) {
    return out;
}
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float, float, float, float, float, float) {
    return out;
}
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3*, const D3DXVECTOR3*,
                               const D3DXVECTOR3*) {
    return out;
}
