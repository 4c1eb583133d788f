// The device's rasteriser: draws into a 32-bit ARGB buffer in memory, with pixel centres on
// integer coordinates and the top-left fill rule. Every function takes any coordinates, huge,
// negative or NaN, and draws only what can be drawn inside the clip rectangle.
#pragma once

#include <cstdint>

namespace platform::raster {

// A buffer to draw into, with the half-open rectangle that drawing is clipped to.
struct Surface {
    uint32_t* pixels = nullptr;  // row after row, `width` pixels each
    int width = 0;
    int height = 0;
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
};

// Surface with the clip rectangle cut to the buffer.
Surface MakeSurface(uint32_t* pixels, int width, int height, int clipLeft, int clipTop,
                    int clipRight, int clipBottom);

// Stores colour as it is in every pixel of the rectangle (cut to the clip rectangle).
void Fill(const Surface& surface, int left, int top, int right, int bottom, uint32_t colour);

// A vertex in homogeneous clip space (after the world, view and projection transforms).
struct ClipVertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
    uint32_t colour = 0;
};

// Where clip space lands on the surface: x = left + (1 + x/w) width/2, y = top + (1 - y/w)
// height/2.
struct ViewportMap {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
};

enum class Cull { None, Clockwise, CounterClockwise };
enum class FillMode { Solid, Wireframe, Point };

// Clips the triangle against 0 <= z <= w and the surface, then fills it opaquely with its vertex
// colours interpolated (one colour when all three are equal). Culling is judged on the screen:
// clockwise as the viewer sees the y-down picture. The clip rectangle lies within the viewport.
void DrawTriangle(const Surface& surface, const ViewportMap& viewport, const ClipVertex& a,
                  const ClipVertex& b, const ClipVertex& c, Cull cull, FillMode fill);

// Texels premultiplied by their alpha, ARGB, with a border of one texel on every side that
// repeats the edge (so that filtering clamps to the edge without tests per sample).
struct Image {
    const uint32_t* texels = nullptr;  // texel (0, 0); the border lies before and after it
    int width = 0;
    int height = 0;
    int pitch = 0;  // texels from one row to the next, border included
    // Optional: for each row from -1 to height, the first and the last column (border included)
    // whose texel has any alpha, first > last for a transparent row. Lets sprites skip what
    // cannot show.
    const int32_t* rowExtents = nullptr;
};

// Screen position of the image point (u, v), in texels from the image's top-left corner:
// origin + u * uAxis + v * vAxis. Texel (i, j) spans [i, i+1) x [j, j+1).
struct ImagePlacement {
    double originX = 0.0;
    double originY = 0.0;
    double uAxisX = 1.0;
    double uAxisY = 0.0;
    double vAxisX = 0.0;
    double vAxisY = 1.0;
};

// Draws the part [left, right) x [top, bottom) of the image, filtered bilinearly, each channel
// multiplied by the colour's and blended by the resulting alpha: src * a + dst * (1 - a).
void DrawImage(const Surface& surface, const Image& image, int left, int top, int right, int bottom,
               const ImagePlacement& placement, uint32_t colour);

// A solid 1-pixel line from (x0, y0) to (x1, y1) in pixel coordinates, blended by the colour's
// alpha. The last pixel is left out, so the segments of a polyline do not overlap.
void DrawLine(const Surface& surface, double x0, double y0, double x1, double y1, uint32_t colour);

// Turns the SSE2 paths off or on (they are on where the machine has them); both paths give the
// same pixels. For tests and benchmarks.
void UseSimd(bool on);
bool SimdOn();

}  // namespace platform::raster
