#include "platform/d3d9_device.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Back buffers beyond this are refused rather than allocated (8192 x 8192 is 256 MiB).
constexpr int MaxBackBufferSide = 8192;
// Vertex buffers beyond this are refused as out of video memory.
constexpr UINT MaxVertexBufferBytes = 256u << 20;

constexpr DWORD FvfPositionMask = 0x400E;
// These parts count only towards the vertex size; normals, point sizes, specular colours and
// texture coordinates are stepped over when drawing.
constexpr DWORD FvfNormal = 0x010;
constexpr DWORD FvfPointSize = 0x020;
constexpr DWORD FvfSpecular = 0x080;
constexpr DWORD FvfTextureCountShift = 8;
constexpr DWORD FvfTextureCountMask = 0xF00;
constexpr DWORD CreateMixedVertexProcessing = 0x80;

struct Direct3D final : IDirect3D9 {
    ULONG references = 1;
};

struct VertexBuffer final : IDirect3DVertexBuffer9 {
    ULONG references = 1;
    std::unique_ptr<uint8_t[]> data;
    UINT length = 0;
    DWORD usage = 0;
    DWORD fvf = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    int locks = 0;
};

struct Device final : IDirect3DDevice9 {
    ULONG references = 1;
    // Holds a reference, given back when the device is destroyed.
    Direct3D* d3d = nullptr;
    HWND window = nullptr;
    std::unique_ptr<uint32_t[]> backBuffer;
    // target.pixels points into backBuffer, so the two must change together.
    platform::RenderTarget target;
    // With these starting values counter-clockwise triangles are dropped and vertices come out
    // black until D3DRS_LIGHTING is turned off.
    DWORD cullMode = D3DCULL_CCW;
    DWORD lighting = TRUE;
    DWORD colourVertex = TRUE;
    DWORD fillMode = D3DFILL_SOLID;
    bool inScene = false;
    D3DMATRIX world{};
    D3DMATRIX view{};
    D3DMATRIX projection{};
    VertexBuffer* stream = nullptr;  // holds a reference, as the platform's device does
    UINT streamOffset = 0;
    UINT streamStride = 0;
    DWORD fvf = 0;
    std::vector<platform::raster::ClipVertex> transformed;  // reused from draw to draw
};

Device* AsDevice(IDirect3DDevice9* device) { return static_cast<Device*>(device); }

void SetIdentity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof(*m));
    m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
}

// Row-vector product a * b in double, so that the three transforms combine without loss.
void Multiply(const double a[4][4], const double b[4][4], double out[4][4]) {
    // out must not be the same array as a or b, since they are read again after the first element
    // is written.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            out[row][column] = a[row][0] * b[0][column] + a[row][1] * b[1][column] +
                               a[row][2] * b[2][column] + a[row][3] * b[3][column];
        }
    }
}

void ToDouble(const D3DMATRIX& m, double out[4][4]) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) out[row][column] = m.m[row][column];
    }
}

// Size of one vertex of the format, 0 for a format the device cannot draw from.
UINT FvfVertexSize(DWORD fvf, UINT* diffuseOffset) {
    // Parts follow each other in the order tested here, and that order fixes the offsets. Position
    // with diffuse and one two-float texture set gives 12 + 4 + 8 = 24 bytes with the colour at
    // 12. Other position kinds, such as already transformed ones, are refused.
    if ((fvf & FvfPositionMask) != D3DFVF_XYZ) return 0;
    UINT size = 12;
    if (fvf & FvfNormal) size += 12;
    if (fvf & FvfPointSize) size += 4;
    *diffuseOffset = (fvf & D3DFVF_DIFFUSE) ? size : 0;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & FvfSpecular) size += 4;
    UINT textures = (fvf & FvfTextureCountMask) >> FvfTextureCountShift;
    if (textures > 8) return 0;
    for (UINT i = 0; i < textures; ++i) {
        // Each texture set has a two-bit code from bit 16 upwards, and the codes are not in order
        // of size: 0 means two floats, 1 three, 2 four and 3 one. With no codes set, each set
        // takes 8 bytes.
        static const UINT floats[4] = {2, 3, 4, 1};
        size += 4 * floats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

platform::raster::Cull CullOf(DWORD mode) {
    switch (mode) {
        case D3DCULL_CW:
            return platform::raster::Cull::Clockwise;
        case D3DCULL_CCW:
            return platform::raster::Cull::CounterClockwise;
        // SetRenderState lets only the three known modes in, so this is D3DCULL_NONE.
        default:
            return platform::raster::Cull::None;
    }
}

platform::raster::FillMode FillOf(DWORD mode) {
    switch (mode) {
        case D3DFILL_POINT:
            return platform::raster::FillMode::Point;
        case D3DFILL_WIREFRAME:
            return platform::raster::FillMode::Wireframe;
        default:
            return platform::raster::FillMode::Solid;
    }
}

}  // namespace

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
    // The interface pointer is the only result, so each failure, lack of memory included, comes
    // back as null.
    if (platform::ShouldFail("Direct3DCreate9")) return nullptr;
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new (std::nothrow) Direct3D;
}

ULONG IDirect3D9::AddRef() { return ++static_cast<Direct3D*>(this)->references; }

ULONG IDirect3D9::Release() {
    Direct3D* self = static_cast<Direct3D*>(this);
    ULONG left = --self->references;
    // Deleted as Direct3D, because the interface's destructor is protected and not virtual.
    if (left == 0) delete self;
    return left;
}

// Checks the whole request before anything is allocated, so a refusal leaves nothing to undo. On
// failure neither the parameters nor returnedDevice are written.
HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                 DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentationParameters,
                                 IDirect3DDevice9** returnedDevice) {
    HRESULT failure = D3DERR_INVALIDCALL;
    if (platform::ShouldFail("IDirect3D9::CreateDevice", &failure)) return failure;
    if (presentationParameters == nullptr || returnedDevice == nullptr) return D3DERR_INVALIDCALL;
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         CreateMixedVertexProcessing);
    // Exactly one of the three flags must be set; none or a mixture of them is refused.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != CreateMixedVertexProcessing) {
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS& p = *presentationParameters;
    if (!p.Windowed) return D3DERR_NOTAVAILABLE;
    if (p.BackBufferFormat != D3DFMT_UNKNOWN && p.BackBufferFormat != D3DFMT_X8R8G8B8 &&
        p.BackBufferFormat != D3DFMT_A8R8G8B8) {
        return D3DERR_NOTAVAILABLE;
    }
    // No multisampling and no depth buffer here.
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE || p.EnableAutoDepthStencil) {
        return D3DERR_NOTAVAILABLE;
    }
    HWND window = p.hDeviceWindow != nullptr ? p.hDeviceWindow : focusWindow;
    int clientWidth = 0;
    int clientHeight = 0;
    if (window == nullptr || !platform::WindowClientSize(window, &clientWidth, &clientHeight)) {
        return D3DERR_INVALIDCALL;
    }
    // A zero side takes the client area's; a minimised window still gets a pixel.
    int64_t width = p.BackBufferWidth != 0 ? p.BackBufferWidth : std::max(clientWidth, 1);
    int64_t height = p.BackBufferHeight != 0 ? p.BackBufferHeight : std::max(clientHeight, 1);
    // The limit also applies to a side taken from the window. It keeps the pixel count at 67108864
    // or less.
    if (width > MaxBackBufferSide || height > MaxBackBufferSide) return D3DERR_OUTOFVIDEOMEMORY;

    Device* device = new (std::nothrow) Device;
    if (device == nullptr) return E_OUTOFMEMORY;
    size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The nothrow form gives null instead of an exception, so that lack of memory becomes a result
    // code.
    device->backBuffer.reset(new (std::nothrow) uint32_t[pixelCount]);
    if (!device->backBuffer) {
        delete device;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Opaque black, so that a Present before the first Clear shows defined pixels.
    std::fill_n(device->backBuffer.get(), pixelCount, 0xFF000000u);
    device->window = window;
    device->d3d = static_cast<Direct3D*>(this);
    // The device may outlive the caller's Direct3D pointer, and its last Release gives this
    // reference back.
    AddRef();
    platform::RenderTarget& target = device->target;
    target.pixels = device->backBuffer.get();
    target.width = static_cast<int>(width);
    target.height = static_cast<int>(height);
    target.viewport =
        D3DVIEWPORT9{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    SetIdentity(&device->world);
    SetIdentity(&device->view);
    SetIdentity(&device->projection);

    // The caller gets the values really used: a width of 0 in an 800-pixel client area comes back
    // as 800.
    p.BackBufferWidth = static_cast<UINT>(width);
    p.BackBufferHeight = static_cast<UINT>(height);
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    *returnedDevice = device;
    return D3D_OK;
}

ULONG IDirect3DDevice9::AddRef() { return ++AsDevice(this)->references; }

ULONG IDirect3DDevice9::Release() {
    Device* self = AsDevice(this);
    ULONG left = --self->references;
    if (left == 0) {
        if (self->stream != nullptr) self->stream->Release();
        if (self->d3d != nullptr) self->d3d->Release();
        delete self;
    }
    return left;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Device* self = AsDevice(this);
    // A refused value leaves the old one in place; lighting and colour vertex take any value, and
    // whatever is not zero counts as on.
    switch (state) {
        case D3DRS_CULLMODE:
            if (value < D3DCULL_NONE || value > D3DCULL_CCW) return D3DERR_INVALIDCALL;
            self->cullMode = value;
            return D3D_OK;
        case D3DRS_FILLMODE:
            if (value < D3DFILL_POINT || value > D3DFILL_SOLID) return D3DERR_INVALIDCALL;
            self->fillMode = value;
            return D3D_OK;
        case D3DRS_LIGHTING:
            self->lighting = value;
            return D3D_OK;
        case D3DRS_COLORVERTEX:
            self->colourVertex = value;
            return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    *viewport = AsDevice(this)->target.viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    platform::RenderTarget& target = AsDevice(this)->target;
    const D3DVIEWPORT9& v = *viewport;
    if (v.Width == 0 || v.Height == 0) return D3DERR_INVALIDCALL;
    // The sums are taken in 64 bits: X 0xFFFFFFFF with Width 2 would wrap to 1 in 32 bits and
    // pass.
    if (uint64_t{v.X} + v.Width > static_cast<uint64_t>(target.width) ||
        uint64_t{v.Y} + v.Height > static_cast<uint64_t>(target.height)) {
        return D3DERR_INVALIDCALL;
    }
    target.viewport = v;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                                float, DWORD) {
    Device* self = AsDevice(this);
    // There is no depth or stencil buffer to clear.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_TARGET) == 0) return D3DERR_INVALIDCALL;
    if (count != 0 && rects == nullptr) return D3DERR_INVALIDCALL;
    if (platform::DrawLogOn()) {
        control::DrawCall call;
        call.kind = control::DrawCall::Clear;
        call.colour = colour;
        platform::LogCall(std::move(call));
    }
    platform::raster::Surface surface = platform::ViewportSurface(self->target);
    if (count == 0) {
        // Without rectangles the whole viewport is filled, not the whole back buffer.
        platform::raster::Fill(surface, surface.clipLeft, surface.clipTop, surface.clipRight,
                               surface.clipBottom, colour);
        return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i) {
        platform::raster::Fill(surface, rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, colour);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene() {
    Device* self = AsDevice(this);
    // BeginScene and EndScene must alternate; a second begin fails and leaves the scene open.
    // DrawPrimitive does not look at this flag.
    if (self->inScene) return D3DERR_INVALIDCALL;
    self->inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
    Device* self = AsDevice(this);
    if (!self->inScene) return D3DERR_INVALIDCALL;
    self->inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    Device* self = AsDevice(this);
    // The matrix is copied, so the caller's may change or go afterwards without effect.
    switch (state) {
        case D3DTS_WORLD:
            self->world = *matrix;
            return D3D_OK;
        case D3DTS_VIEW:
            self->view = *matrix;
            return D3D_OK;
        case D3DTS_PROJECTION:
            self->projection = *matrix;
            return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** vertexBuffer,
                                             HANDLE* sharedHandle) {
    HRESULT failure = D3DERR_INVALIDCALL;
    if (platform::ShouldFail("IDirect3DDevice9::CreateVertexBuffer", &failure)) return failure;
    if (vertexBuffer == nullptr || sharedHandle != nullptr || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) {
        return D3DERR_INVALIDCALL;
    }
    if (fvf != 0) {
        UINT diffuse = 0;
        UINT size = FvfVertexSize(fvf, &diffuse);
        // A buffer must hold at least one vertex of its format. A format of unknown size passes
        // here and is refused only when it is set with SetFVF and drawn from.
        if (size != 0 && length < size) return D3DERR_INVALIDCALL;
    }
    if (length > MaxVertexBufferBytes) return D3DERR_OUTOFVIDEOMEMORY;
    VertexBuffer* buffer = new (std::nothrow) VertexBuffer;
    if (buffer == nullptr) return E_OUTOFMEMORY;
    // The empty parentheses zero the bytes, so vertices never written read as zeros.
    buffer->data.reset(new (std::nothrow) uint8_t[length]());
    if (!buffer->data) {
        delete buffer;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    buffer->length = length;
    buffer->usage = usage;
    buffer->fvf = fvf;
    buffer->pool = pool;
    *vertexBuffer = buffer;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData,
                                          UINT offsetInBytes, UINT stride) {
    if (streamNumber != 0) return D3DERR_INVALIDCALL;
    Device* self = AsDevice(this);
    // AddRef comes before Release: when the same buffer is set again and the device holds the last
    // reference, the other order would free it.
    if (streamData != nullptr) streamData->AddRef();
    if (self->stream != nullptr) self->stream->Release();
    self->stream = static_cast<VertexBuffer*>(streamData);
    self->streamOffset = offsetInBytes;
    self->streamStride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
    AsDevice(this)->fvf = fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                                        UINT primitiveCount) {
    Device* self = AsDevice(this);
    if (primitiveCount == 0 || self->stream == nullptr) return D3DERR_INVALIDCALL;
    uint64_t vertexCount = 0;
    // Two triangles need 6 vertices as a list but 4 as a strip or fan, which share edges.
    switch (primitiveType) {
        case D3DPT_TRIANGLELIST:
            vertexCount = uint64_t{primitiveCount} * 3;
            break;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            vertexCount = uint64_t{primitiveCount} + 2;
            break;
        default:
            return D3DERR_INVALIDCALL;
    }
    UINT diffuseOffset = 0;
    UINT vertexSize = FvfVertexSize(self->fvf, &diffuseOffset);
    UINT stride = self->streamStride;
    if (vertexSize == 0 || stride < vertexSize) return D3DERR_INVALIDCALL;
    // Every vertex read must lie inside the buffer.
    uint64_t first = uint64_t{self->streamOffset} + uint64_t{startVertex} * stride;
    // The last vertex counts with its own size, not the stride, so padding after it is not needed.
    // A strip of 2 from vertex 4 with stride and size 24 and no stream offset starts at 96 and
    // ends at 96 + 72 + 24 = 192.
    uint64_t end = first + (vertexCount - 1) * stride + vertexSize;
    if (end > self->stream->length) return D3DERR_INVALIDCALL;

    if (platform::DrawLogOn()) {
        control::DrawCall call;
        call.kind = control::DrawCall::Primitive;
        call.primitiveType = primitiveType;
        call.startVertex = startVertex;
        call.primitiveCount = primitiveCount;
        call.streamOffset = self->streamOffset;
        call.fvf = self->fvf;
        platform::LogCall(std::move(call));
    }

    double world[4][4], view[4][4], projection[4][4], worldView[4][4], m[4][4];
    ToDouble(self->world, world);
    ToDouble(self->view, view);
    ToDouble(self->projection, projection);
    // Row vectors go through the leftmost matrix first, so world has to stand before view and
    // projection.
    Multiply(world, view, worldView);
    Multiply(worldView, projection, m);

    std::vector<platform::raster::ClipVertex>& out = self->transformed;
    // The vector keeps its storage, so later draws of no more vertices allocate nothing.
    out.resize(static_cast<size_t>(vertexCount));
    const uint8_t* data = self->stream->data.get() + first;
    bool hasDiffuse = (self->fvf & D3DFVF_DIFFUSE) != 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* vertex = data + i * stride;
        float position[3];
        // Offset and stride need not be multiples of 4; memcpy reads the floats at any address.
        std::memcpy(position, vertex, sizeof(position));
        // A format without diffuse draws white, unless lighting turns it black.
        uint32_t diffuse = 0xFFFFFFFFu;
        if (hasDiffuse) std::memcpy(&diffuse, vertex + diffuseOffset, sizeof(diffuse));
        double x = position[0], y = position[1], z = position[2];
        platform::raster::ClipVertex& v = out[i];
        // The position has an implied w of 1, so the last matrix row is added as it stands. No
        // division by w happens here; the raster code gets clip coordinates.
        v.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
        v.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
        v.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
        v.w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
        // With lighting on and no lights, no ambient and no emissive colour, a vertex is
        // black; only its alpha stays.
        v.colour = self->lighting ? (self->colourVertex ? diffuse & 0xFF000000u : 0u) : diffuse;
    }

    const platform::RenderTarget& target = self->target;
    platform::raster::Surface surface = platform::ViewportSurface(target);
    platform::raster::ViewportMap map{double(target.viewport.X), double(target.viewport.Y),
                                      double(target.viewport.Width),
                                      double(target.viewport.Height)};
    platform::raster::Cull cull = CullOf(self->cullMode);
    platform::raster::FillMode fill = FillOf(self->fillMode);
    // Strip triangle 0 takes vertices 0, 1, 2 and triangle 1 takes 2, 1, 3; a fan keeps vertex 0
    // and takes 0, 2, 3 as its triangle 1. The order matters, as culling goes by winding.
    for (UINT k = 0; k < primitiveCount; ++k) {
        size_t a, b, c;
        if (primitiveType == D3DPT_TRIANGLELIST) {
            a = size_t{k} * 3;
            b = a + 1;
            c = a + 2;
        } else if (primitiveType == D3DPT_TRIANGLESTRIP) {
            // Every second triangle of a strip is turned round so that all keep one winding.
            a = (k & 1) ? k + 1 : k;
            b = (k & 1) ? k : k + 1;
            c = size_t{k} + 2;
        } else {
            a = 0;
            b = size_t{k} + 1;
            c = size_t{k} + 2;
        }
        platform::raster::DrawTriangle(surface, map, out[a], out[b], out[c], cull, fill);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, HWND destWindowOverride,
                                  const RGNDATA*) {
    Device* self = AsDevice(this);
    // Whoever else holds the device may release it in the hook: keep it alive until done.
    AddRef();
    platform::EndFrameLog();
    platform::RenderTarget& target = self->target;
    platform::CaptureFrame(target.pixels, target.width, target.height);
    platform::PresentToWindow(destWindowOverride != nullptr ? destWindowOverride : self->window,
                              target);
    platform::RunPresentHook();
    Release();
    return D3D_OK;
}

ULONG IDirect3DVertexBuffer9::AddRef() { return ++static_cast<VertexBuffer*>(this)->references; }

ULONG IDirect3DVertexBuffer9::Release() {
    VertexBuffer* self = static_cast<VertexBuffer*>(this);
    ULONG left = --self->references;
    if (left == 0) delete self;
    return left;
}

HRESULT IDirect3DVertexBuffer9::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD) {
    HRESULT failure = D3DERR_INVALIDCALL;
    if (platform::ShouldFail("IDirect3DVertexBuffer9::Lock", &failure)) return failure;
    VertexBuffer* self = static_cast<VertexBuffer*>(this);
    if (data == nullptr) return D3DERR_INVALIDCALL;
    // Offset and size 0 lock the whole buffer; a size of 0 from an offset locks to the end.
    if (offsetToLock > self->length) return D3DERR_INVALIDCALL;
    // The sum is 64 bits wide, so a huge size cannot wrap round to a small end.
    if (sizeToLock != 0 && uint64_t{offsetToLock} + sizeToLock > self->length) {
        return D3DERR_INVALIDCALL;
    }
    // Locks nest: each one needs its own Unlock, and an Unlock too many fails. DrawPrimitive does
    // not check for open locks.
    ++self->locks;
    *data = self->data.get() + offsetToLock;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::Unlock() {
    VertexBuffer* self = static_cast<VertexBuffer*>(this);
    if (self->locks == 0) return D3DERR_INVALIDCALL;
    --self->locks;
    return D3D_OK;
}

ULONG IDirect3DTexture9::AddRef() { return ++platform::AsTexture(this)->references; }

ULONG IDirect3DTexture9::Release() {
    platform::Texture* self = platform::AsTexture(this);
    ULONG left = --self->references;
    if (left == 0) delete self;
    return left;
}

namespace platform {

raster::Image TextureLevel::Image() const {
    // The texels are stored with a border of one: each row is two wider than the image and one row
    // lies above it. For a width of 4 the pitch is 6 and pixel (0, 0) is at index 7. The image
    // only points into this level and must not outlive it; without texels it is returned as
    // constructed.
    raster::Image image;
    if (!texels) return image;
    image.pitch = width + 2;
    image.texels = texels.get() + image.pitch + 1;
    image.width = width;
    image.height = height;
    image.rowExtents = rowExtents.get();
    return image;
}

// Turns the viewport into clip edges: X 10 and Width 100 give 10 to 110. The ends are summed in 64
// bits and cut to the buffer, so a viewport that reaches past it still gives edges inside it.
raster::Surface ViewportSurface(const RenderTarget& target) {
    const D3DVIEWPORT9& v = target.viewport;
    int64_t right = int64_t{v.X} + v.Width;
    int64_t bottom = int64_t{v.Y} + v.Height;
    auto cut = [](int64_t value, int limit) {
        return static_cast<int>(std::clamp<int64_t>(value, 0, limit));
    };
    return raster::MakeSurface(target.pixels, target.width, target.height, cut(v.X, target.width),
                               cut(v.Y, target.height), cut(right, target.width),
                               cut(bottom, target.height));
}

// The pointer leads into the device itself and is valid only as long as the device; drawing
// through it uses the same viewport and pixels.
RenderTarget* DeviceTarget(IDirect3DDevice9* device) {
    return device != nullptr ? &AsDevice(device)->target : nullptr;
}

}  // namespace platform
