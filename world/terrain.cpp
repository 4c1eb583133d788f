/*
 * Turns the level's ground points into four vertex buffers and draws the part of them in view.
 * BuildGeometry fills two triangle strips, grass and earth, with two vertices per point, plus a
 * four-vertex quad beyond each end of the ground. Draw relies on that layout: it turns a range of
 * segment indices straight into a byte offset and a triangle count, limited by builtPointCount, so
 * later points stay out of the strips until the next build. The preview line and the start and
 * goal sprites go through Graphics and need no buffers.
 */
#include <climits>
#include <cstddef>

#include "engine/graphics.h"
#include "platform/d3d9.h"
#include "world/level.h"

namespace {

constexpr UINT VertexSize = sizeof(TerrainVertex);

IDirect3DDevice9* Device() {
    Graphics* graphics = GetGraphics();
    return graphics != nullptr ? graphics->GetDevice() : nullptr;
}

// Makes a write-only buffer of vertexCount vertices and fills it with fill(vertices); null when
// it cannot be made or filled.
template <typename Fill>
IDirect3DVertexBuffer9* MakeBuffer(IDirect3DDevice9* device, size_t vertexCount, Fill fill) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    // A length the device cannot be asked for counts as a failed creation.
    if (vertexCount > UINT_MAX / VertexSize ||
        device->CreateVertexBuffer(static_cast<UINT>(vertexCount * VertexSize), D3DUSAGE_WRITEONLY,
                                   TerrainFvf, D3DPOOL_MANAGED, &buffer, nullptr) < 0) {
        std::printf("FAILED: CreateVertexBuffer()\n");
        return nullptr;
    }
    void* data = nullptr;
    if (buffer->Lock(0, 0, &data, 0) < 0 || data == nullptr) {
        std::printf("FAILED: Lock()\n");
        // An unfilled buffer would draw whatever it holds.
        buffer->Release();
        return nullptr;
    }
    // fill has to write exactly vertexCount vertices, as the lambdas in BuildGeometry do with 2 *
    // n or 4.
    fill(static_cast<TerrainVertex*>(data));
    buffer->Unlock();
    return buffer;
}

TerrainVertex Vertex(float x, float y, uint32_t colour) {
    return TerrainVertex{x, y, TerrainZ, colour, 0.0f, 0.0f};
}

// offset is in bytes and moves the start of the stream, so the draw itself begins at vertex 0 and
// reads triangles + 2 vertices from there.
void DrawBuffer(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer, UINT offset,
                UINT triangles) {
    device->SetStreamSource(0, buffer, offset, VertexSize);
    device->SetFVF(TerrainFvf);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, triangles);
}

}  // namespace

void Level::BuildGeometry() {
    // Callers release first; a build without it must still not leak the old buffers.
    ReleaseGeometry();
    // A single point has no segment yet, and the code below reads segments[0].
    if (pointCount < 2) return;
    IDirect3DDevice9* device = Device();
    if (device == nullptr) return;

    const size_t n = static_cast<size_t>(pointCount);
    // n points bound n - 1 segments: point 0 is the start of the first, point k the end of segment
    // k - 1, so point(2) is segments[1].p1.
    auto point = [this](size_t k) { return k == 0 ? segments[0].p0 : segments[k - 1].p1; };
    const Vec2 first = segments[0].p0;
    const Vec2 last = lastPoint;

    grassBuffer = MakeBuffer(device, 2 * n, [&](TerrainVertex* v) {
        for (size_t k = 0; k < n; ++k) {
            Vec2 p = point(k);
            *v++ = Vertex(p.x, p.y, GrassColour);
            *v++ = Vertex(p.x, p.y + GrassDepth, GrassColour);
        }
    });
    // Same two vertices per point as the grass, so one offset and count in Draw fit both strips.
    earthBuffer = MakeBuffer(device, 2 * n, [&](TerrainVertex* v) {
        for (size_t k = 0; k < n; ++k) {
            Vec2 p = point(k);
            *v++ = Vertex(p.x, p.y + GrassDepth, EarthColour);
            *v++ = Vertex(p.x, p.y + TerrainExtent, EarthColour);
        }
    });
    leftWaterBuffer = MakeBuffer(device, 4, [&](TerrainVertex* v) {
        v[0] = Vertex(-TerrainExtent, first.y + WaterTopOffset, WaterColour);
        v[1] = Vertex(-TerrainExtent, first.y + TerrainExtent, WaterColour);
        v[2] = Vertex(first.x, first.y + WaterTopOffset, WaterColour);
        v[3] = Vertex(first.x, first.y + TerrainExtent, WaterColour);
    });
    rightBlockBuffer = MakeBuffer(device, 4, [&](TerrainVertex* v) {
        v[0] = Vertex(last.x, last.y + GrassDepth, RightBlockColour);
        v[1] = Vertex(last.x, last.y + TerrainExtent, RightBlockColour);
        v[2] = Vertex(last.x + TerrainExtent, last.y + GrassDepth, RightBlockColour);
        v[3] = Vertex(last.x + TerrainExtent, last.y + TerrainExtent, RightBlockColour);
    });
    // Set even when a buffer could not be made, which is why Draw tests each pointer for null.
    builtPointCount = pointCount;
}

void Level::ReleaseGeometry() {
    IDirect3DVertexBuffer9** buffers[] = {&grassBuffer, &earthBuffer, &leftWaterBuffer,
                                          &rightBlockBuffer};
    for (IDirect3DVertexBuffer9** buffer : buffers) {
        if (*buffer != nullptr) {
            (*buffer)->Release();
            *buffer = nullptr;
        }
    }
    // With 0 here Draw limits last to -2, below any valid first, and skips the strips.
    builtPointCount = 0;
}

void Level::Draw() {
    Graphics* graphics = GetGraphics();
    IDirect3DDevice9* device = Device();
    // Device() gives null without a graphics object, so this test covers both pointers.
    if (device == nullptr) return;
    const int width = graphics->GetWidth();
    // The range reaches one pixel past each side of the screen, from -1 to width.
    const float xLeft = graphics->ScreenToWorld(Vec2(-1.0f, 0.0f)).x;
    const float xRight = graphics->ScreenToWorld(Vec2(static_cast<float>(width), 0.0f)).x;

    if (pointCount >= 2) {
        // The water lies left of the first point, so it is drawn only if the screen's left edge
        // reaches that far.
        if (leftWaterBuffer != nullptr &&
            graphics->ScreenToWorld(Vec2(0.0f, 0.0f)).x <= FirstPoint().x) {
            DrawBuffer(device, leftWaterBuffer, 0, 2);
        }
        if (drawRightBlock && rightBlockBuffer != nullptr &&
            graphics->ScreenToWorld(Vec2(static_cast<float>(width - 1), 0.0f)).x >= lastPoint.x) {
            DrawBuffer(device, rightBlockBuffer, 0, 2);
        }
    }

    int first = -1;
    int last = -1;
    FindSegmentRange(xLeft, xRight, &first, &last);
    if (first < 0) return;
    // Segments added since the last build are not in the strips yet.
    if (last > builtPointCount - 2) last = builtPointCount - 2;
    if (last < first) return;
    const UINT offset = static_cast<UINT>(first) * 2 * VertexSize;
    // A strip of v vertices holds v - 2 triangles: first 3 and last 5 span 4 points, 8 vertices
    // and 6 triangles, starting after 6 skipped vertices.
    const UINT triangles = static_cast<UINT>(2 * (last - first) + 2);
    if (grassBuffer != nullptr) DrawBuffer(device, grassBuffer, offset, triangles);
    if (earthBuffer != nullptr) DrawBuffer(device, earthBuffer, offset, triangles);
}

void Level::DrawPreviewSegment(Vec2 p) {
    // One point is enough here, since the line starts at lastPoint and the temporary segment is
    // never stored.
    if (pointCount > 0) Segment(lastPoint, p).Draw();
}

void Level::DrawStart() {
    Graphics* graphics = GetGraphics();
    if (hasStart && graphics != nullptr) {
        graphics->DrawSprite(startTexture, start.x - 32.0f, start.y - 64.0f, 32.0f, 32.0f, 0.0f,
                             1.0f, 1.0f);
    }
}

void Level::DrawGoal() {
    Graphics* graphics = GetGraphics();
    if (hasGoal && graphics != nullptr) {
        // The steps back from goal are the pivot values times the scale: 256 gives 512 and 1024
        // gives 2048.
        graphics->DrawSprite(goalTexture, goal.x - 512.0f, goal.y - 2048.0f, 256.0f, 1024.0f, 0.0f,
                             2.0f, 2.0f);
    }
}
