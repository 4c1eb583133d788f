#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::raster {

namespace {

#ifdef __SSE2__
// Read by the row functions on entry and set by UseSimd. It is a plain bool without
// synchronisation, so it must not change while another thread draws.
bool useSimd = true;
#else
bool useSimd = false;
#endif

// Sub-pixel precision of the triangle setup: vertices snap to 1/256 pixel.
constexpr int SubPixelBits = 8;
// One pixel in fixed-point units, so 10.5 pixels is stored as 2688.
constexpr int64_t SubPixel = int64_t{1} << SubPixelBits;

// How far beyond the clip rectangle the screen clip keeps geometry: edges made by that clip
// then lie outside every pixel that is drawn.
constexpr double GuardMargin = 2.0;

// Cutting a convex polygon by one plane adds at most one vertex. DrawTriangle cuts by seven
// planes, so three vertices grow to ten at most, and both its buffers and FillConvex's edge array
// have room to spare.
constexpr int MaxPolygon = 16;

// The widest image row a magnified sprite filters column by column (wider ones take the general
// filter).
constexpr int MaxImageColumns = 4096;

bool Finite(double v) { return std::isfinite(v); }

// Rounded x / 255 for x in [0, 65025], the same in both paths.
inline uint32_t Div255(uint32_t x) { return ((x + 128) * 257) >> 16; }

inline uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

// Clamped conversion of a pixel bound already known to be finite.
int ClampToInt(double v, int low, int high) {
    // The comparisons are made in double because converting a double outside int's range is
    // undefined. The cast drops any fraction, so callers round with floor or ceil first.
    if (v < low) return low;
    if (v > high) return high;
    return static_cast<int>(v);
}

void FillRow(uint32_t* row, int count, uint32_t colour) {
    int x = 0;
#ifdef __SSE2__
    if (useSimd) {
        __m128i value = _mm_set1_epi32(static_cast<int>(colour));
        // Unaligned stores, since a span may begin at any pixel. The scalar loop below takes the
        // last 0 to 3 pixels, or the whole row without SSE2; a count of zero or less writes
        // nothing.
        for (; x + 4 <= count; x += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), value);
        }
    }
#endif
    for (; x < count; ++x) row[x] = colour;
}

// Straight-alpha blend of one colour over a pixel: src * a + dst * (1 - a).
inline uint32_t BlendStraight(uint32_t dst, uint32_t colour) {
    uint32_t a = colour >> 24;
    if (a == 255) return colour;
    uint32_t inverse = 255 - a;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The alpha channel blends as if its source were 255, giving a + dstAlpha * (1 - a), so an
        // opaque pixel stays opaque. For a colour channel of 200 over 100 with a = 128, the sum is
        // 200 * 128 + 100 * 127 = 38300, which Div255 turns into 150.
        uint32_t s = shift == 24 ? 255 : Channel(colour, shift);
        uint32_t d = Channel(dst, shift);
        result |= Div255(s * a + d * inverse) << shift;
    }
    return result;
}

// Does no bounds check: x and y must already lie inside the surface. Rows follow each other
// exactly surface.width pixels apart, with no separate pitch.
inline void PlotBlended(const Surface& surface, int x, int y, uint32_t colour) {
    uint32_t* pixel = surface.pixels + static_cast<size_t>(y) * surface.width + x;
    *pixel = BlendStraight(*pixel, colour);
}

// Working vertex of the clipper. x and y start in clip space and are overwritten with pixel
// coordinates by DrawTriangle's projection. Colour channels are kept as doubles from 0 to 255 so
// that repeated cuts do not add up rounding errors.
struct PolyVertex {
    double x, y, z, w;
    double r, g, b, a;
};

PolyVertex FromClip(const ClipVertex& v) {
    return PolyVertex{v.x,
                      v.y,
                      v.z,
                      v.w,
                      static_cast<double>(Channel(v.colour, 16)),
                      static_cast<double>(Channel(v.colour, 8)),
                      static_cast<double>(Channel(v.colour, 0)),
                      static_cast<double>(Channel(v.colour, 24))};
}

// Always interpolated from the vertex inside towards the one outside, so that two triangles
// sharing an edge cut it at exactly the same point and stay watertight.
PolyVertex Lerp(const PolyVertex& inside, const PolyVertex& outside, double t) {
    // At t = 0 this returns a exactly. z and w are mixed as well, because the clip planes that
    // come later measure their distance from them.
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return PolyVertex{mix(inside.x, outside.x), mix(inside.y, outside.y), mix(inside.z, outside.z),
                      mix(inside.w, outside.w), mix(inside.r, outside.r), mix(inside.g, outside.g),
                      mix(inside.b, outside.b), mix(inside.a, outside.a)};
}

// Sutherland-Hodgman against the plane distance(v) >= 0. onPlane puts a cut vertex exactly on
// the plane: far from the screen the cut itself can miss it by more than the plane's margin.
template <typename Distance, typename OnPlane>
int ClipPolygon(const PolyVertex* in, int count, PolyVertex* out, Distance distance,
                OnPlane onPlane) {
    int produced = 0;
    for (int i = 0; i < count; ++i) {
        const PolyVertex& current = in[i];
        const PolyVertex& next = in[(i + 1) % count];
        double dc = distance(current);
        double dn = distance(next);
        bool currentIn = dc >= 0.0;
        bool nextIn = dn >= 0.0;
        if (currentIn) out[produced++] = current;
        if (currentIn != nextIn) {
            if (currentIn) {
                out[produced] = Lerp(current, next, dc / (dc - dn));
            } else {
                out[produced] = Lerp(next, current, dn / (dn - dc));
            }
            onPlane(out[produced++]);
        }
        if (produced >= MaxPolygon - 1) break;
    }
    return produced;
}

template <typename Distance>
int ClipPolygon(const PolyVertex* in, int count, PolyVertex* out, Distance distance) {
    return ClipPolygon(in, count, out, distance, [](PolyVertex&) {});
}

// Screen position in 1/256 pixel. A pixel's sample point is its whole-number coordinate, so row 3
// is tested at y = 768.
struct FixedPoint {
    int64_t x, y;
};

// C++ division truncates towards zero, which would round negative coordinates the wrong way: -7 /
// 2 gives -3, and the correction makes it -4. d must not be zero; a negative d is handled by
// turning both signs.
int64_t FloorDiv(int64_t n, int64_t d) {
    if (d < 0) {
        n = -n;
        d = -d;
    }
    int64_t q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}

// Uses ceil(q) = -floor(-q): for 7 / 2, FloorDiv(-7, 2) is -4 and the result 4.
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// Colour as an affine function of the pixel position, for Gouraud shading.
struct ColourPlane {
    double base[4];  // at (0, 0): r, g, b, a
    double dx[4];
    double dy[4];
};

// Returns false when the polygon has no triangle with area, and DrawTriangle then fills with one
// colour. The plane is fitted to three vertices only, so elsewhere in the polygon it may run past
// 0 to 255; PlaneColour clamps for that reason.
bool MakeColourPlane(const PolyVertex* poly, int count, ColourPlane* plane) {
    // The widest triangle of the polygon gives the best-conditioned plane.
    int best = -1;
    double bestArea = 0.0;
    // Walks the triangles that fan out from vertex 0; best is the index of the second corner of
    // the largest one.
    for (int i = 1; i + 1 < count; ++i) {
        double area = std::fabs((poly[i].x - poly[0].x) * (poly[i + 1].y - poly[0].y) -
                                (poly[i + 1].x - poly[0].x) * (poly[i].y - poly[0].y));
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best < 0) return false;
    const PolyVertex& p0 = poly[0];
    const PolyVertex& p1 = poly[best];
    const PolyVertex& p2 = poly[best + 1];
    double x1 = p1.x - p0.x, y1 = p1.y - p0.y;
    double x2 = p2.x - p0.x, y2 = p2.y - p0.y;
    double det = x1 * y2 - x2 * y1;
    if (det == 0.0) return false;
    const double c0[4] = {p0.r, p0.g, p0.b, p0.a};
    const double c1[4] = {p1.r, p1.g, p1.b, p1.a};
    const double c2[4] = {p2.r, p2.g, p2.b, p2.a};
    for (int k = 0; k < 4; ++k) {
        // Cramer's rule on the two edges from p0. With p0 = (0, 0) at 0, p1 = (10, 0) at 100 and
        // p2 = (0, 10) at 50, det is 100, dx comes out as 10 per column and dy as 5 per row.
        double d1 = c1[k] - c0[k];
        double d2 = c2[k] - c0[k];
        plane->dx[k] = (d1 * y2 - d2 * y1) / det;
        plane->dy[k] = (d2 * x1 - d1 * x2) / det;
        plane->base[k] = c0[k] - plane->dx[k] * p0.x - plane->dy[k] * p0.y;
    }
    return true;
}

uint32_t PlaneColour(const ColourPlane& plane, double x, double y) {
    uint32_t channels[4];
    for (int k = 0; k < 4; ++k) {
        // Evaluated afresh for each pixel instead of being accumulated, so a pixel's colour does
        // not depend on where its span began.
        double v = plane.base[k] + plane.dx[k] * x + plane.dy[k] * y;
        v = std::clamp(std::floor(v + 0.5), 0.0, 255.0);
        channels[k] = static_cast<uint32_t>(v);
    }
    return (channels[3] << 24) | (channels[0] << 16) | (channels[1] << 8) | channels[2];
}

// Where one edge crosses the rows, as the pixel column ceil(n / d), stepped exactly from row
// to row by whole quotient and remainder, without a division per row.
struct EdgeStepper {
    bool horizontal;
    bool left;          // pixels from the crossing on belong to the polygon
    int64_t quotient;   // floor(n / d)
    int64_t remainder;  // n - quotient * d, in [0, d)
    int64_t divisor;    // d > 0
    int64_t stepQuotient;
    int64_t stepRemainder;
    int64_t dx, ay;  // for a horizontal edge's test

    // The ceiling follows from the stored floor: any remainder means that the crossing lies past
    // the quotient's column.
    int64_t Crossing() const { return quotient + (remainder != 0 ? 1 : 0); }
    // Both remainders are below the divisor, so their sum is below twice the divisor and one carry
    // is enough. From 7/4 (quotient 1, remainder 3) a step of 3/4 gives remainder 6, carried to
    // quotient 2 and remainder 2, which is 10/4; Crossing then returns 3.
    void Step() {
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }
};

// firstY is the sub-pixel y of the first row to be filled. The stepper starts there and must be
// stepped once for each row after it.
EdgeStepper MakeStepper(const FixedPoint& a, const FixedPoint& b, int64_t firstY) {
    EdgeStepper e{};
    int64_t dx = b.x - a.x;
    int64_t dy = b.y - a.y;
    e.dx = dx;
    e.ay = a.y;
    e.horizontal = dy == 0;
    // A horizontal edge has no crossing, and its divisor stays 0. FillConvex tests it by dx and ay
    // and must not call Step or Crossing on it.
    if (e.horizontal) return e;
    // On a clockwise polygon with y pointing down, the edges that go up form the left side and
    // those that go down the right side.
    e.left = dy < 0;
    // Crossing of row y: ceil((a.x dy + dx (y - a.y)) / (dy SubPixel)), signs made positive.
    int64_t n = a.x * dy + dx * (firstY - a.y);
    // n is in squared sub-pixel units, and the extra SubPixel makes the quotient whole pixel
    // columns. An edge with dx = 512 and dy = 256 has step 131072 over d = 65536, so it moves two
    // columns per row.
    int64_t d = dy * SubPixel;
    int64_t step = dx * SubPixel;
    if (d < 0) {
        n = -n;
        d = -d;
        step = -step;
    }
    e.divisor = d;
    e.quotient = FloorDiv(n, d);
    e.remainder = n - e.quotient * d;
    e.stepQuotient = FloorDiv(step, d);
    e.stepRemainder = step - e.stepQuotient * d;
    return e;
}

// Fills a convex polygon of positive area (clockwise on the y-down screen) as the intersection
// of its edges' half-planes, row by row, with exact integer edge tests: a pixel centre on an
// edge belongs to the polygon only on a top or left edge.
void FillConvex(const Surface& surface, const FixedPoint* points, int count, bool flat,
                uint32_t colour, const ColourPlane& plane) {
    int64_t minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Rows whose sample line lies between the topmost and lowest vertex: a minY of 640, or 2.5
    // pixels, starts at row 3. A row that falls exactly on a bottom edge is still in the range and
    // is emptied by the edge tests below.
    int64_t firstRow = std::max<int64_t>(CeilDiv(minY, SubPixel), surface.clipTop);
    int64_t lastRow = std::min<int64_t>(FloorDiv(maxY, SubPixel), surface.clipBottom - 1);
    if (firstRow > lastRow) return;
    EdgeStepper edges[MaxPolygon];
    for (int i = 0; i < count; ++i) {
        edges[i] = MakeStepper(points[i], points[(i + 1) % count], firstRow * SubPixel);
    }
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        int64_t y = row * SubPixel;
        // The span starts as the clip rectangle's width and is only narrowed by the edges, so the
        // pixels written stay inside the surface.
        int64_t low = surface.clipLeft;
        int64_t high = surface.clipRight;
        for (int i = 0; i < count; ++i) {
            EdgeStepper& e = edges[i];
            if (e.horizontal) {
                // Inside below a top edge (going right), above a bottom edge; on it only if top.
                int64_t side = e.dx * (y - e.ay);
                // Making high equal to low empties the row for good, since the remaining edges can
                // only raise low or lower high. The loop still runs on, because the other edges
                // have to be stepped for the next row.
                if (side < 0 || (side == 0 && e.dx <= 0)) high = low;
                continue;
            }
            // Taken before Step, which moves the edge on to the next row.
            int64_t crossing = e.Crossing();
            e.Step();
            if (e.left) {
                // Both sides use the ceiling, which gives the half-open span [ceil(left),
                // ceil(right)). With crossings at exactly 2 and 5, columns 2, 3 and 4 are filled
                // and column 5 is left to the polygon that shares that edge.
                low = std::max(low, crossing);
            } else {
                high = std::min(high, crossing);
            }
        }
        if (low >= high) continue;
        uint32_t* pixels = surface.pixels + static_cast<size_t>(row) * surface.width;
        if (flat) {
            FillRow(pixels + low, static_cast<int>(high - low), colour);
        } else {
            for (int64_t x = low; x < high; ++x) {
                pixels[x] = PlaneColour(plane, static_cast<double>(x), static_cast<double>(row));
            }
        }
    }
}

uint32_t VertexColour(const PolyVertex& v) {
    auto channel = [](double c) {
        return static_cast<uint32_t>(std::clamp(std::floor(c + 0.5), 0.0, 255.0));
    };
    return (channel(v.a) << 24) | (channel(v.r) << 16) | (channel(v.g) << 8) | channel(v.b);
}

// Texels are premultiplied, so a tint has to scale their colour by its own alpha as well; folding
// that alpha into the rgb factors saves a multiplication per channel.
struct Tint {
    uint32_t factor[4];  // per byte of a pixel (b, g, r, a): colour channel, rgb times alpha
    bool white;
};

Tint MakeTint(uint32_t colour) {
    uint32_t a = Channel(colour, 24);
    Tint tint{};
    // For colour 0x80FF4000 alpha is 128 and the factors become 0, 32, 128, 128 in the order b, g,
    // r, a.
    tint.factor[0] = Div255(Channel(colour, 0) * a);
    tint.factor[1] = Div255(Channel(colour, 8) * a);
    tint.factor[2] = Div255(Channel(colour, 16) * a);
    tint.factor[3] = a;
    // Only opaque white leaves texels unchanged. The row loops skip the multiplication then, and
    // may store opaque texels without reading the destination.
    tint.white = colour == 0xFFFFFFFFu;
    return tint;
}

// Premultiplied source over the pixel, after the tint.
inline uint32_t BlendPremultiplied(uint32_t dst, uint32_t src, const Tint& tint) {
    uint32_t m[4];
    for (int k = 0; k < 4; ++k) {
        uint32_t s = Channel(src, k * 8);
        m[k] = tint.white ? s : Div255(s * tint.factor[k]);
    }
    // Uses the alpha after the tint, so fading an image out also lets more of the pixel below
    // through. A channel of 100 with alpha 128 over 200 gives 100 + Div255(200 * 127) = 200.
    uint32_t inverse = 255 - m[3];
    uint32_t result = 0;
    for (int k = 0; k < 4; ++k) {
        uint32_t v = m[k] + Div255(Channel(dst, k * 8) * inverse);
        // The sum stays within 255 as long as a texel's colour does not exceed its alpha; the cap
        // keeps a brighter texel from spilling into the next channel.
        result |= std::min<uint32_t>(v, 255) << (k * 8);
    }
    return result;
}

// fx and fy are 0 to 255 out of 256. The vertical mix comes first and both mixes truncate; the
// SSE2 loops and MagnifiedRow keep this order so that their results agree. Texels 100 and 200 at
// fy = 64 give (100 * 192 + 200 * 64) >> 8 = 125. All four texels are read, even at weight 0, so
// they must exist.
inline uint32_t Bilinear(const uint32_t* row0, const uint32_t* row1, uint32_t fx, uint32_t fy) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t left = (Channel(row0[0], shift) * (256 - fy) + Channel(row1[0], shift) * fy) >> 8;
        uint32_t right = (Channel(row0[1], shift) * (256 - fy) + Channel(row1[1], shift) * fy) >> 8;
        result |= ((left * (256 - fx) + right * fx) >> 8) << shift;
    }
    return result;
}

#ifdef __SSE2__
// Div255 on eight unsigned 16-bit lanes. The largest input, 65025, plus 128 still fits a lane, and
// mulhi returns the high half of the product, which is the shift by 16.
inline __m128i Div255Sse(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Pixels as 16-bit lanes (one or two pixels), tinted, blended over dst lanes.
inline __m128i BlendLanes(__m128i src, __m128i dst, __m128i tint, bool white) {
    // Lanes must hold 0 to 255, so that products stay within 65025 and fit 16 unsigned bits.
    if (!white) src = Div255Sse(_mm_mullo_epi16(src, tint));
    // Copies lane 3 of each pixel, its alpha, over all four of its lanes.
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
    __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    // A lane can reach 510 here. Callers narrow with packus, which saturates at 255 just as the
    // scalar blend caps its sum.
    return _mm_add_epi16(src, Div255Sse(_mm_mullo_epi16(dst, inverse)));
}

__m128i TintLanes(const Tint& tint) {
    return _mm_setr_epi16(static_cast<short>(tint.factor[0]), static_cast<short>(tint.factor[1]),
                          static_cast<short>(tint.factor[2]), static_cast<short>(tint.factor[3]),
                          static_cast<short>(tint.factor[0]), static_cast<short>(tint.factor[1]),
                          static_cast<short>(tint.factor[2]), static_cast<short>(tint.factor[3]));
}

// Texels that fall exactly on pixel centres: no filtering, four at a time.
void CopyRowSse(uint32_t* dst, const uint32_t* src, int count, const Tint& tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i tintLanes = TintLanes(tint);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        __m128i alphas = _mm_and_si128(s, alphaMask);
        // Four transparent texels leave the destination as it is, without even loading it.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xFFFF) continue;
        // Four opaque texels under a white tint replace the destination outright, which is what
        // the blend would give with an inverse alpha of 0.
        if (tint.white && _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
            continue;
        }
        // In a mixed group the transparent texels are blended too. Their premultiplied colour is 0
        // and Div255(d * 255) returns d, so those pixels do not change.
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        __m128i low = BlendLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), tintLanes,
                                 tint.white);
        __m128i high = BlendLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), tintLanes,
                                  tint.white);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(low, high));
    }
    // The last 0 to 3 pixels.
    for (; x < count; ++x) {
        if ((src[x] >> 24) != 0) dst[x] = BlendPremultiplied(dst[x], src[x], tint);
    }
}
#endif

void CopyRow(uint32_t* dst, const uint32_t* src, int count, const Tint& tint) {
#ifdef __SSE2__
    if (useSimd) {
        CopyRowSse(dst, src, count, tint);
        return;
    }
#endif
    for (int x = 0; x < count; ++x) {
        if ((src[x] >> 24) != 0) dst[x] = BlendPremultiplied(dst[x], src[x], tint);
    }
}

inline void FilterPixel(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, uint32_t fx,
                        uint32_t fy, const Tint& tint) {
    // Or-ing the texels leaves the top byte zero only if all four alphas are zero.
    if (((row0[0] | row0[1] | row1[0] | row1[1]) >> 24) == 0) return;
    uint32_t texel = Bilinear(row0, row1, fx, fy);
    // And-ing them gives 255 only if all four are opaque. The filtered alpha is then 255 as well,
    // so under a white tint storing the texel equals blending it.
    bool opaque = ((row0[0] & row0[1] & row1[0] & row1[1]) >> 24) == 255;
    *dst = opaque && tint.white ? texel : BlendPremultiplied(*dst, texel, tint);
}

#ifdef __SSE2__
// Two pixels' bilinear filter: texels a (left) and b (right) of the upper and lower row.
inline __m128i FilterPair(__m128i a0, __m128i b0, __m128i a1, __m128i b1, __m128i wx,
                          __m128i wxInverse, __m128i wy, __m128i wyInverse) {
    // The two weights add up to 256, so a sum is at most 255 * 256 = 65280. That fits an unsigned
    // lane but not a signed one, hence the logical shift.
    __m128i left =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a0, wyInverse), _mm_mullo_epi16(a1, wy)), 8);
    __m128i right =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(b0, wyInverse), _mm_mullo_epi16(b1, wy)), 8);
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(left, wxInverse), _mm_mullo_epi16(right, wx)), 8);
}

// Reads count + 1 texels from each row, because the last pixel still mixes with its right
// neighbour. The weights are the same for the whole row and are set up once.
void ShiftedRowSse(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, int count,
                   uint32_t fx, uint32_t fy, const Tint& tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i tintLanes = TintLanes(tint);
    const __m128i wx = _mm_set1_epi16(static_cast<short>(fx));
    const __m128i wxInverse = _mm_set1_epi16(static_cast<short>(256 - fx));
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wyInverse = _mm_set1_epi16(static_cast<short>(256 - fy));
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        auto load = [](const uint32_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        // The right-hand texels are the same row loaded one texel further on, so four pixels need
        // two overlapping loads per row.
        __m128i a0 = load(row0 + x), b0 = load(row0 + x + 1);
        __m128i a1 = load(row1 + x), b1 = load(row1 + x + 1);
        __m128i any =
            _mm_and_si128(_mm_or_si128(_mm_or_si128(a0, b0), _mm_or_si128(a1, b1)), alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF) continue;
        __m128i all =
            _mm_and_si128(_mm_and_si128(_mm_and_si128(a0, b0), _mm_and_si128(a1, b1)), alphaMask);
        bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(all, alphaMask)) == 0xFFFF;
        __m128i low = FilterPair(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero),
                                 _mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero), wx,
                                 wxInverse, wy, wyInverse);
        __m128i high = FilterPair(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero),
                                  _mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero), wx,
                                  wxInverse, wy, wyInverse);
        // The destination is loaded and blended only if some texel is translucent or a tint
        // applies.
        if (!(opaque && tint.white)) {
            __m128i d = load(dst + x);
            low = BlendLanes(low, _mm_unpacklo_epi8(d, zero), tintLanes, tint.white);
            high = BlendLanes(high, _mm_unpackhi_epi8(d, zero), tintLanes, tint.white);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(low, high));
    }
    for (; x < count; ++x) FilterPixel(dst + x, row0 + x, row1 + x, fx, fy, tint);
}
#endif

// One texel per pixel at a fixed fraction of a texel from the pixel centres.
void ShiftedRow(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, int count, uint32_t fx,
                uint32_t fy, const Tint& tint) {
#ifdef __SSE2__
    if (useSimd) {
        ShiftedRowSse(dst, row0, row1, count, fx, fy, tint);
        return;
    }
#endif
    for (int x = 0; x < count; ++x) FilterPixel(dst + x, row0 + x, row1 + x, fx, fy, tint);
}

// Texel coordinates in fixed point with 24 fractional bits, shifted by half a texel so that
// texel centres fall on integers and by one more so that the border column -1 stays positive.
constexpr int FixedBits = 24;
constexpr double FixedOne = double(int64_t{1} << FixedBits);
// Whole numbers up to this size are exact in a double, and clamping to it keeps llround's result
// in range.
constexpr double FixedLimit = double(int64_t{1} << 52);

// One row of filtered texels: the fixed-point coordinates at its first pixel and their steps.
struct RowSampler {
    int64_t u, v, du, dv;
};

// Counted from column 0 rather than from the span's first pixel, so that a texel's pixels do
// not change with where the clip rectangle starts the span.
RowSampler MakeSampler(double uRow, double vRow, double dudx, double dvdx, int first) {
    auto fixed = [](double value) {
        return std::llround(std::clamp(value, -FixedLimit, FixedLimit));
    };
    RowSampler s;
    s.du = fixed(dudx * FixedOne);
    s.dv = fixed(dvdx * FixedOne);
    // Adding 0.5 is the half-texel shift down and the shift up by one taken together. The centre
    // of texel 0, u = 0.5, becomes 1.0 and later gives index 0 with fraction 0; u = 0 becomes 0.5,
    // halfway between column -1 and column 0.
    double u0 = (uRow + 0.5) * FixedOne;
    double v0 = (vRow + 0.5) * FixedOne;
    constexpr double Safe = double(int64_t{1} << 50);
    // The integer path is kept for steps below 2^36, which is 4096 texels per pixel, so that first
    // * du fits 64 bits for any column below 2^27.
    if (std::fabs(u0) < Safe && std::fabs(v0) < Safe && std::abs(s.du) < (int64_t{1} << 36) &&
        std::abs(s.dv) < (int64_t{1} << 36)) {
        s.u = std::llround(u0) + first * s.du;
        s.v = std::llround(v0) + first * s.dv;
    } else {
        // Extreme placements compute the start in double and clamp it, giving up the exact
        // stepping to avoid integer overflow.
        s.u = fixed((uRow + dudx * first + 0.5) * FixedOne);
        s.v = fixed((vRow + dvdx * first + 0.5) * FixedOne);
    }
    return s;
}

void FilterRow(uint32_t* dst, int count, const Image& image, const RowSampler& s,
               const Tint& tint) {
    int64_t u = s.u, v = s.v, du = s.du, dv = s.dv;
    // The largest coordinate allowed. It gives column width - 1 with column width as its right
    // neighbour, while 0 gives column -1. The image therefore needs a readable border of one texel
    // on all four sides.
    const int64_t maxU = int64_t{image.width} << FixedBits;
    const int64_t maxV = int64_t{image.height} << FixedBits;
    const bool opaqueStore = tint.white;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i tintLanes = TintLanes(tint);
    const __m128i alphaBytes =
        _mm_set_epi32(0, 0, static_cast<int>(0xFF000000u), static_cast<int>(0xFF000000u));
#endif
    int x = 0;
#ifdef __SSE2__
    if (useSimd) {
        // Two pixels at a time: their four texel pairs in two registers.
        const __m128i full = _mm_set1_epi16(256);
        const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        struct Tap {
            const uint32_t* row0;
            int fx, fy;
        };
        auto tap = [&](int64_t pu, int64_t pv) {
            int64_t cu = std::clamp<int64_t>(pu, 0, maxU);
            int64_t cv = std::clamp<int64_t>(pv, 0, maxV);
            int i = static_cast<int>(cu >> FixedBits) - 1;
            int j = static_cast<int>(cv >> FixedBits) - 1;
            // The index is signed because row and column can both be -1. The top 8 of the 24
            // fraction bits become the weight: a coordinate of 2.25 gives column 1 and weight 64.
            return Tap{image.texels + static_cast<std::ptrdiff_t>(j) * image.pitch + i,
                       static_cast<int>(cu >> (FixedBits - 8)) & 255,
                       static_cast<int>(cv >> (FixedBits - 8)) & 255};
        };
        auto load = [](const uint32_t* p) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        };
        // Lanes 0-3 take the first value, lanes 4-7 the second.
        auto halves = [](int first, int second) {
            // Puts the two weights in lanes 0 and 1; the first unpack doubles them to f f s s and
            // the second to f f f f s s s s.
            __m128i w = _mm_cvtsi32_si128(first | (second << 16));
            w = _mm_unpacklo_epi16(w, w);
            return _mm_unpacklo_epi32(w, w);
        };
        // u and v advance in the loop header, so the continue for a transparent pair still moves
        // on to the next two pixels.
        for (; x + 2 <= count; x += 2, u += 2 * du, v += 2 * dv) {
            Tap a = tap(u, v);
            Tap b = tap(u + du, v + dv);
            // Each load brings a pixel's left and right texel. top and bottom then hold the pair
            // of the first pixel in the low half and that of the second in the high half.
            __m128i top = _mm_unpacklo_epi64(load(a.row0), load(b.row0));
            __m128i bottom =
                _mm_unpacklo_epi64(load(a.row0 + image.pitch), load(b.row0 + image.pitch));
            __m128i alphaAny = _mm_and_si128(_mm_or_si128(top, bottom), alphaMask);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphaAny, zero)) == 0xFFFF) continue;
            __m128i alphaAll = _mm_and_si128(_mm_and_si128(top, bottom), alphaMask);
            bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alphaAll, alphaMask)) == 0xFFFF;
            __m128i wy = halves(a.fy, b.fy);
            // Each pixel has its own vertical weight, spread here over a full register for that
            // pixel's two texel columns.
            __m128i wyA = _mm_unpacklo_epi64(wy, wy);
            __m128i wyB = _mm_unpackhi_epi64(wy, wy);
            auto mix = [&](__m128i t, __m128i d, __m128i w) {
                return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, _mm_sub_epi16(full, w)),
                                                    _mm_mullo_epi16(d, w)),
                                      8);
            };
            __m128i columnsA =
                mix(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), wyA);
            __m128i columnsB =
                mix(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero), wyB);
            // After the vertical mix, the two unpacks regroup the columns: the left ones of both
            // pixels in one register and the right ones in the other, ready for a single
            // horizontal mix.
            __m128i h = mix(_mm_unpacklo_epi64(columnsA, columnsB),
                            _mm_unpackhi_epi64(columnsA, columnsB), halves(a.fx, b.fx));
            if (!(opaque && opaqueStore)) {
                __m128i d = _mm_unpacklo_epi8(load(dst + x), zero);
                h = BlendLanes(h, d, tintLanes, tint.white);
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(h, zero));
        }
    }
#endif
    // With SSE2 in use only an odd last pixel is left for this loop; otherwise it handles the
    // whole row.
    for (; x < count; ++x, u += du, v += dv) {
        int64_t cu = std::clamp<int64_t>(u, 0, maxU);
        int64_t cv = std::clamp<int64_t>(v, 0, maxV);
        int i = static_cast<int>(cu >> FixedBits) - 1;
        int j = static_cast<int>(cv >> FixedBits) - 1;
        uint32_t fx = static_cast<uint32_t>(cu >> (FixedBits - 8)) & 255;
        uint32_t fy = static_cast<uint32_t>(cv >> (FixedBits - 8)) & 255;
        const uint32_t* row0 = image.texels + static_cast<std::ptrdiff_t>(j) * image.pitch + i;
        const uint32_t* row1 = row0 + image.pitch;
#ifdef __SSE2__
        if (useSimd) {
            __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0));
            __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1));
            // Four transparent texels give nothing; four opaque ones need no blending.
            __m128i alphaAny = _mm_and_si128(_mm_or_si128(top, bottom), alphaBytes);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphaAny, zero)) == 0xFFFF) continue;
            __m128i alphaAll = _mm_and_si128(_mm_and_si128(top, bottom), alphaBytes);
            bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alphaAll, alphaBytes)) == 0xFFFF;
            top = _mm_unpacklo_epi8(top, zero);
            bottom = _mm_unpacklo_epi8(bottom, zero);
            __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
            __m128i wyInverse = _mm_set1_epi16(static_cast<short>(256 - fy));
            __m128i column = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(top, wyInverse), _mm_mullo_epi16(bottom, wy)), 8);
            // The left texel's lanes get 256 - fx and the right one's get fx, so one
            // multiplication weights both.
            __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fx)),
                                            _mm_set1_epi16(static_cast<short>(fx)));
            __m128i h = _mm_mullo_epi16(column, wx);
            // Adds the upper half, the right texel, to the lower half, the left one. Only the low
            // four lanes matter from here on.
            h = _mm_srli_epi16(_mm_add_epi16(h, _mm_srli_si128(h, 8)), 8);
            if (opaque && opaqueStore) {
                dst[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(h, zero)));
                continue;
            }
            __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst[x])), zero);
            __m128i result = BlendLanes(h, d, tintLanes, tint.white);
            dst[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(result, zero)));
            continue;
        }
#endif
        FilterPixel(dst + x, row0, row1, fx, fy, tint);
    }
}

// An unrotated row at one texel or less per pixel: each texel column is filtered vertically once
// for the row, then each pixel only mixes two neighbouring columns (the same arithmetic, in the
// same order, as the full filter).
void MagnifiedRow(uint32_t* dst, int count, const Image& image, const RowSampler& s,
                  const Tint& tint) {
    const int64_t maxU = int64_t{image.width} << FixedBits;
    const int64_t maxV = int64_t{image.height} << FixedBits;
    // v is read once because it does not change along an unrotated row.
    int64_t cv = std::clamp<int64_t>(s.v, 0, maxV);
    int j = static_cast<int>(cv >> FixedBits) - 1;
    uint32_t fy = static_cast<uint32_t>(cv >> (FixedBits - 8)) & 255;
    auto column = [&](int64_t u) {
        return static_cast<int>(std::clamp<int64_t>(u, 0, maxU) >> FixedBits) - 1;
    };
    int first = column(s.u);
    // A mirrored image has a negative du, so the last pixel may use the lowest column; the min and
    // max below put the two in order. count must be at least 1.
    int last = column(s.u + (count - 1) * s.du);
    int low = std::min(first, last);
    int high = std::max(first, last) + 1;  // the right neighbour of the last column
    // Columns -1 to width: at most the image's width and its border.
    uint16_t columns[(MaxImageColumns + 2) * 4];
    // Checked before anything is written to the array, which takes about 32 KB of stack.
    if (high - low + 1 > MaxImageColumns + 2) {
        FilterRow(dst, count, image, s, tint);
        return;
    }
    const uint32_t* row0 = image.texels + static_cast<std::ptrdiff_t>(j) * image.pitch;
    const uint32_t* row1 = row0 + image.pitch;
    int i = low;
#ifdef __SSE2__
    if (useSimd) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
        const __m128i wyInverse = _mm_set1_epi16(static_cast<short>(256 - fy));
        // Eight lanes are two texel columns of four channels each, stored side by side as the
        // scalar loop below lays them out.
        for (; i + 1 <= high; i += 2) {
            __m128i top = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + i)), zero);
            __m128i bottom = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + i)), zero);
            __m128i mixed = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(top, wyInverse), _mm_mullo_epi16(bottom, wy)), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + 4 * (i - low)), mixed);
        }
    }
#endif
    for (; i <= high; ++i) {
        uint16_t* c = columns + 4 * (i - low);
        for (int k = 0; k < 4; ++k) {
            c[k] = static_cast<uint16_t>(
                (Channel(row0[i], 8 * k) * (256 - fy) + Channel(row1[i], 8 * k) * fy) >> 8);
        }
    }
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i tintLanes = TintLanes(tint);
#endif
    int64_t u = s.u;
    int x = 0;
#ifdef __SSE2__
    if (useSimd) {
        // Two pixels at a time: their left columns in one register, their right ones in another.
        const __m128i full = _mm_set1_epi16(256);
        auto load = [](const uint16_t* p) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        };
        for (; x + 2 <= count; x += 2, u += 2 * s.du) {
            int64_t cu0 = std::clamp<int64_t>(u, 0, maxU);
            int64_t cu1 = std::clamp<int64_t>(u + s.du, 0, maxU);
            // An entry holds four values, so the right neighbour starts 4 further on. Elements 3
            // and 7 are the alphas of the left and right column.
            const uint16_t* pair0 = columns + 4 * ((cu0 >> FixedBits) - 1 - low);
            const uint16_t* pair1 = columns + 4 * ((cu1 >> FixedBits) - 1 - low);
            // The columns are already mixed vertically, so two alphas per pixel stand for the four
            // texels that the general filter tests.
            if ((pair0[3] | pair0[7] | pair1[3] | pair1[7]) == 0) continue;
            bool opaque = tint.white && (pair0[3] & pair0[7] & pair1[3] & pair1[7]) == 255;
            int fx0 = static_cast<int>(cu0 >> (FixedBits - 8)) & 255;
            int fx1 = static_cast<int>(cu1 >> (FixedBits - 8)) & 255;
            __m128i weights = _mm_cvtsi32_si128(fx0 | (fx1 << 16));
            weights = _mm_unpacklo_epi16(weights, weights);
            weights = _mm_unpacklo_epi32(weights, weights);
            __m128i left = _mm_unpacklo_epi64(load(pair0), load(pair1));
            __m128i right = _mm_unpacklo_epi64(load(pair0 + 4), load(pair1 + 4));
            __m128i h =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_sub_epi16(full, weights)),
                                             _mm_mullo_epi16(right, weights)),
                               8);
            if (!opaque) {
                __m128i d = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + x)), zero);
                h = BlendLanes(h, d, tintLanes, tint.white);
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(h, zero));
        }
    }
#endif
    for (; x < count; ++x, u += s.du) {
        int64_t cu = std::clamp<int64_t>(u, 0, maxU);
        int i = static_cast<int>(cu >> FixedBits) - 1;
        uint32_t fx = static_cast<uint32_t>(cu >> (FixedBits - 8)) & 255;
        const uint16_t* pair = columns + 4 * (i - low);
        // Leaves the pixel untouched if neither column has any alpha; u still advances in the loop
        // header.
        if (pair[3] == 0 && pair[7] == 0) continue;
        bool opaque = pair[3] == 255 && pair[7] == 255 && tint.white;
        uint32_t texel = 0;
        for (int k = 0; k < 4; ++k) {
            texel |= ((pair[k] * (256 - fx) + pair[k + 4] * fx) >> 8) << (8 * k);
        }
        dst[x] = opaque ? texel : BlendPremultiplied(dst[x], texel, tint);
    }
}

// Pixels of a line along its major axis: for each major column m from start towards end (end
// left out), the minor coordinate is minor0 + (m - major0) * slope, rounded to a pixel.
void DrawMajorRun(const Surface& surface, bool majorIsX, double major0, double minor0,
                  double major1, double slope, uint32_t colour) {
    // Both ends are rounded to the nearest pixel, with halves going up.
    double start = std::floor(major0 + 0.5);
    double end = std::floor(major1 + 0.5);
    int low = majorIsX ? surface.clipLeft : surface.clipTop;
    int high = majorIsX ? surface.clipRight : surface.clipBottom;
    int minorLow = majorIsX ? surface.clipTop : surface.clipLeft;
    int minorHigh = majorIsX ? surface.clipBottom : surface.clipRight;
    bool forward = end > start;
    // Columns covered, as a half-open range in increasing order.
    double first = forward ? start : end + 1.0;
    // The end pixel is left out in either direction: from 2 to 5 covers 2, 3 and 4, while from 5
    // to 2 covers 5, 4 and 3. If both ends round to the same pixel the range is empty and nothing
    // is drawn.
    double last = forward ? end : start + 1.0;
    first = std::max(first, static_cast<double>(low));
    last = std::min(last, static_cast<double>(high));
    if (!(first < last)) return;
    int from = ClampToInt(first, low, high);
    int to = ClampToInt(last, low, high);
    for (int m = from; m < to; ++m) {
        // Worked out from m each time rather than accumulated, so a line cut by the clip rectangle
        // keeps the same pixels that it would have without the cut.
        double minor = std::floor(minor0 + (m - major0) * slope + 0.5);
        // Tested while still a double, so that a value far outside int's range never reaches the
        // cast.
        if (!(minor >= minorLow && minor < minorHigh)) continue;
        int n = static_cast<int>(minor);
        if (majorIsX) {
            PlotBlended(surface, m, n, colour);
        } else {
            PlotBlended(surface, n, m, colour);
        }
    }
}

}  // namespace

// Has no effect in a build without SSE2, where the scalar loops are the only ones.
void UseSimd(bool on) {
#ifdef __SSE2__
    useSimd = on;
#else
    (void)on;
#endif
}

bool SimdOn() { return useSimd; }

Surface MakeSurface(uint32_t* pixels, int width, int height, int clipLeft, int clipTop,
                    int clipRight, int clipBottom) {
    Surface surface;
    surface.pixels = pixels;
    surface.width = std::max(width, 0);
    surface.height = std::max(height, 0);
    surface.clipLeft = std::clamp(clipLeft, 0, surface.width);
    surface.clipTop = std::clamp(clipTop, 0, surface.height);
    // The right and bottom limits are kept at or beyond left and top, so a reversed rectangle
    // becomes an empty one: left 50 and right 20 on a width of 100 give 50 to 50.
    surface.clipRight = std::clamp(clipRight, surface.clipLeft, surface.width);
    surface.clipBottom = std::clamp(clipBottom, surface.clipTop, surface.height);
    // Without pixels the clip rectangle is made empty, and the draw functions return on that
    // before they touch memory.
    if (pixels == nullptr) surface.clipRight = surface.clipLeft;
    return surface;
}

// right and bottom are exclusive. Pixels are replaced, alpha included, with no blending.
void Fill(const Surface& surface, int left, int top, int right, int bottom, uint32_t colour) {
    left = std::max(left, surface.clipLeft);
    top = std::max(top, surface.clipTop);
    right = std::min(right, surface.clipRight);
    bottom = std::min(bottom, surface.clipBottom);
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
        FillRow(surface.pixels + static_cast<size_t>(y) * surface.width + left, right - left,
                colour);
    }
}

void DrawTriangle(const Surface& surface, const ViewportMap& viewport, const ClipVertex& a,
                  const ClipVertex& b, const ClipVertex& c, Cull cull, FillMode fill) {
    if (surface.clipLeft >= surface.clipRight || surface.clipTop >= surface.clipBottom) return;
    const ClipVertex* input[3] = {&a, &b, &c};
    for (const ClipVertex* v : input) {
        if (!Finite(v->x) || !Finite(v->y) || !Finite(v->z) || !Finite(v->w)) return;
    }
    if (!Finite(viewport.left) || !Finite(viewport.top) || !Finite(viewport.width) ||
        !Finite(viewport.height)) {
        return;
    }

    if (fill == FillMode::Point) {
        for (const ClipVertex* v : input) {
            if (!(v->w > 0.0) || v->z < 0.0 || v->z > v->w) continue;
            double x = std::floor(viewport.left + (1.0 + v->x / v->w) * viewport.width * 0.5 + 0.5);
            double y = std::floor(viewport.top + (1.0 - v->y / v->w) * viewport.height * 0.5 + 0.5);
            if (x >= surface.clipLeft && x < surface.clipRight && y >= surface.clipTop &&
                y < surface.clipBottom) {
                surface.pixels[static_cast<size_t>(y) * surface.width + static_cast<size_t>(x)] =
                    v->colour | 0xFF000000u;
            }
        }
        return;
    }

    // Wholly beyond one side of the view volume: nothing to clip, nothing to draw.
    if (a.w > 0.0 && b.w > 0.0 && c.w > 0.0) {
        auto allBeyond = [&](auto beyond) { return beyond(a) && beyond(b) && beyond(c); };
        if (allBeyond([](const ClipVertex& v) { return v.x > v.w; }) ||
            allBeyond([](const ClipVertex& v) { return v.x < -v.w; }) ||
            allBeyond([](const ClipVertex& v) { return v.y > v.w; }) ||
            allBeyond([](const ClipVertex& v) { return v.y < -v.w; }) ||
            allBeyond([](const ClipVertex& v) { return v.z < 0.0; }) ||
            allBeyond([](const ClipVertex& v) { return v.z > v.w; })) {
            return;
        }
    }

    PolyVertex bufferA[MaxPolygon];
    PolyVertex bufferB[MaxPolygon];
    bufferA[0] = FromClip(a);
    bufferA[1] = FromClip(b);
    bufferA[2] = FromClip(c);
    int count = 3;
    // Near and far planes, then w > 0 so that the division below is sound.
    count = ClipPolygon(bufferA, count, bufferB, [](const PolyVertex& v) { return v.z; });
    count = ClipPolygon(bufferB, count, bufferA, [](const PolyVertex& v) { return v.w - v.z; });
    count = ClipPolygon(bufferA, count, bufferB, [](const PolyVertex& v) { return v.w - 1e-9; });
    if (count < 3) return;
    for (int i = 0; i < count; ++i) {
        PolyVertex& v = bufferB[i];
        double x = viewport.left + (1.0 + v.x / v.w) * viewport.width * 0.5;
        double y = viewport.top + (1.0 - v.y / v.w) * viewport.height * 0.5;
        if (!Finite(x) || !Finite(y)) return;
        v.x = x;
        v.y = y;
    }
    // The guard band: the screen rectangle and a margin.
    double left = surface.clipLeft - GuardMargin;
    double right = surface.clipRight + GuardMargin;
    double top = surface.clipTop - GuardMargin;
    double bottom = surface.clipBottom + GuardMargin;
    count = ClipPolygon(
        bufferB, count, bufferA, [left](const PolyVertex& v) { return v.x - left; },
        [left](PolyVertex& v) { v.x = left; });
    count = ClipPolygon(
        bufferA, count, bufferB, [right](const PolyVertex& v) { return right - v.x; },
        [right](PolyVertex& v) { v.x = right; });
    count = ClipPolygon(
        bufferB, count, bufferA, [top](const PolyVertex& v) { return v.y - top; },
        [top](PolyVertex& v) { v.y = top; });
    count = ClipPolygon(
        bufferA, count, bufferB, [bottom](const PolyVertex& v) { return bottom - v.y; },
        [bottom](PolyVertex& v) { v.y = bottom; });
    if (count < 3) return;
    PolyVertex* poly = bufferB;

    double area = 0.0;
    for (int i = 0; i < count; ++i) {
        const PolyVertex& p = poly[i];
        const PolyVertex& q = poly[(i + 1) % count];
        area += p.x * q.y - q.x * p.y;
    }
    if (!(area != 0.0)) return;
    if (cull == Cull::CounterClockwise && area < 0.0) return;
    if (cull == Cull::Clockwise && area > 0.0) return;

    if (fill == FillMode::Wireframe) {
        for (int i = 0; i < count; ++i) {
            const PolyVertex& p = poly[i];
            const PolyVertex& q = poly[(i + 1) % count];
            DrawLine(surface, p.x, p.y, q.x, q.y, VertexColour(p) | 0xFF000000u);
        }
        return;
    }

    FixedPoint points[MaxPolygon];
    for (int i = 0; i < count; ++i) {
        // Positive area for the filler: walk a counter-clockwise polygon backwards.
        const PolyVertex& v = area > 0.0 ? poly[i] : poly[count - 1 - i];
        points[i].x = static_cast<int64_t>(std::llround(v.x * SubPixel));
        points[i].y = static_cast<int64_t>(std::llround(v.y * SubPixel));
    }
    bool flat = a.colour == b.colour && b.colour == c.colour;
    ColourPlane plane{};
    if (!flat && !MakeColourPlane(poly, count, &plane)) flat = true;
    // The back buffer has no alpha of its own: what the triangle writes is opaque.
    FillConvex(surface, points, count, flat, a.colour | 0xFF000000u, plane);
}

void DrawImage(const Surface& surface, const Image& image, int left, int top, int right, int bottom,
               const ImagePlacement& placement, uint32_t colour) {
    if (image.texels == nullptr || image.width <= 0 || image.height <= 0) return;
    if (surface.clipLeft >= surface.clipRight || surface.clipTop >= surface.clipBottom) return;
    // Crops the source rectangle to the image; the placement is unaffected, so the remaining
    // texels stay where they were on the screen.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width);
    bottom = std::min(bottom, image.height);
    if (left >= right || top >= bottom) return;
    if ((colour >> 24) == 0) return;
    const ImagePlacement& p = placement;
    if (!Finite(p.originX) || !Finite(p.originY) || !Finite(p.uAxisX) || !Finite(p.uAxisY) ||
        !Finite(p.vAxisX) || !Finite(p.vAxisY)) {
        return;
    }
    double det = p.uAxisX * p.vAxisY - p.vAxisX * p.uAxisY;
    // A determinant near zero means that the two axes collapse onto a line: the image covers no
    // area and the placement has no inverse.
    if (!(std::fabs(det) > 1e-12) || !Finite(det)) return;

    double cornersX[4], cornersY[4];
    const double us[4] = {double(left), double(right), double(left), double(right)};
    const double vs[4] = {double(top), double(top), double(bottom), double(bottom)};
    for (int k = 0; k < 4; ++k) {
        // A texel position (u, v) lands at origin + u * uAxis + v * vAxis. The four corners give
        // the bounding box that limits the rows and columns visited.
        cornersX[k] = p.originX + us[k] * p.uAxisX + vs[k] * p.vAxisX;
        cornersY[k] = p.originY + us[k] * p.uAxisY + vs[k] * p.vAxisY;
        if (!Finite(cornersX[k]) || !Finite(cornersY[k])) return;
    }
    double minX = *std::min_element(cornersX, cornersX + 4);
    double maxX = *std::max_element(cornersX, cornersX + 4);
    double minY = *std::min_element(cornersY, cornersY + 4);
    double maxY = *std::max_element(cornersY, cornersY + 4);
    // Keeps the columns whose whole coordinate lies within the box, as a half-open range: minX =
    // 10.2 and maxX = 14.0 give 11 up to but excluding 15.
    int colStart = ClampToInt(std::ceil(minX), surface.clipLeft, surface.clipRight);
    int colEnd = ClampToInt(std::floor(maxX) + 1.0, surface.clipLeft, surface.clipRight);
    int rowStart = ClampToInt(std::ceil(minY), surface.clipTop, surface.clipBottom);
    int rowEnd = ClampToInt(std::floor(maxY) + 1.0, surface.clipTop, surface.clipBottom);
    if (colStart >= colEnd || rowStart >= rowEnd) return;

    // Inverse of the placement: texel coordinates of a screen point.
    double dudx = p.vAxisY / det;
    // At double size det is 4 and dudx is 0.5; with originX = 10, u00 is -5, so column 10 maps to
    // u = 0 and column 12 to u = 1.
    double dudy = -p.vAxisX / det;
    double dvdx = -p.uAxisY / det;
    double dvdy = p.uAxisX / det;
    double u00 = -(dudx * p.originX + dudy * p.originY);
    double v00 = -(dvdx * p.originX + dvdy * p.originY);
    Tint tint = MakeTint(colour);

    // Unscaled and unrotated: one texel per pixel, the same filter weights everywhere.
    bool axisAligned = p.uAxisY == 0.0 && p.vAxisX == 0.0;
    // The origin may still be fractional; that alone decides between CopyRow and ShiftedRow below.
    bool unit = axisAligned && p.uAxisX == 1.0 && p.vAxisY == 1.0;

    auto inside = [&](double u, double v) {
        return u >= left && u < right && v >= top && v < bottom;
    };
    for (int y = rowStart; y < rowEnd; ++y) {
        double uRow = u00 + dudy * y;
        double vRow = v00 + dvdy * y;
        double low = colStart;
        double high = colEnd;
        // Columns where left <= u < right and top <= v < bottom.
        auto limit = [&](double base, double slope, double from, double to) {
            if (slope == 0.0) {
                // Without a slope the whole row is either inside or outside, and outside empties
                // the span.
                if (!(base >= from && base < to)) high = low;
                return;
            }
            double a = (from - base) / slope;
            double b = (to - base) / slope;
            if (slope > 0.0) {
                // Rising coordinate: the first column at or after a, up to the first one at or
                // after b, which is excluded.
                low = std::max(low, std::ceil(a));
                high = std::min(high, std::ceil(b));
            } else {
                // Falling coordinate: the bounds swap roles and so does which of them is
                // inclusive. With base 10, slope -1 and the range [0, 10), a is 10 and b is 0,
                // which gives columns 1 to 10 and u from 9 down to 0.
                low = std::max(low, std::floor(b) + 1.0);
                high = std::min(high, std::floor(a) + 1.0);
            }
        };
        limit(uRow, dudx, left, right);
        limit(vRow, dvdx, top, bottom);
        if (!(low < high)) continue;
        // The divisions in limit can round an end to the wrong side of the boundary, so the two
        // loops below recheck the ends with the forward mapping and trim what falls outside.
        int xs = ClampToInt(low, colStart, colEnd);
        int xe = ClampToInt(high, colStart, colEnd);
        while (xs < xe && !inside(uRow + dudx * xs, vRow + dvdx * xs)) ++xs;
        while (xe > xs && !inside(uRow + dudx * (xe - 1), vRow + dvdx * (xe - 1))) --xe;
        if (xs >= xe) continue;
        if (axisAligned && image.rowExtents != nullptr) {
            // Keep to the columns whose filter reaches a texel with alpha, with a margin.
            double v = std::clamp((vRow + 0.5) * FixedOne, 0.0,
                                  double(int64_t{image.height} << FixedBits));
            int j = static_cast<int>(std::llround(v) >> FixedBits) - 1;
            // Each row has two entries, its first and last column, and the table starts at row -1,
            // hence j + 1. The filter mixes rows j and j + 1, so the extents of both are joined.
            const int32_t* extents = image.rowExtents + 2 * (j + 1);
            int32_t first = std::min(extents[0], extents[2]);
            int32_t last = std::max(extents[1], extents[3]);
            if (first > last) continue;
            // A texel k influences samples from u = k - 0.5 to k + 1.5, and first - 1 to last + 2
            // covers that with some slack. Mirrored images have a negative dudx, which turns the
            // order round and needs the swap.
            double a = (first - 1.0 - uRow) / dudx;
            double b = (last + 2.0 - uRow) / dudx;
            if (a > b) std::swap(a, b);
            int from = ClampToInt(std::floor(a) - 1.0, xs, xe);
            int to = ClampToInt(std::ceil(b) + 2.0, xs, xe);
            xs = std::max(xs, from);
            xe = std::min(xe, to);
            if (xs >= xe) continue;
        }
        uint32_t* dst = surface.pixels + static_cast<size_t>(y) * surface.width + xs;
        RowSampler sampler = MakeSampler(uRow, vRow, dudx, dvdx, xs);
        if (unit) {
            // No clamp is needed here: the span keeps u within the image, so the index runs from
            // -1 to width - 1 and its right neighbour is at most the border column.
            int i = static_cast<int>(sampler.u >> FixedBits) - 1;
            int j = static_cast<int>(sampler.v >> FixedBits) - 1;
            uint32_t fx = static_cast<uint32_t>(sampler.u >> (FixedBits - 8)) & 255;
            uint32_t fy = static_cast<uint32_t>(sampler.v >> (FixedBits - 8)) & 255;
            const uint32_t* row = image.texels + static_cast<std::ptrdiff_t>(j) * image.pitch + i;
            // Offsets below 1/256 of a texel count as exact, and the row is then copied without
            // filtering.
            if (fx == 0 && fy == 0) {
                CopyRow(dst, row, xe - xs, tint);
            } else {
                ShiftedRow(dst, row, row + image.pitch, xe - xs, fx, fy, tint);
            }
        } else if (axisAligned && std::fabs(dudx) <= 1.0) {
            // At one texel or less per pixel, neighbouring pixels share texel columns, so
            // filtering each column once costs less than repeating it for every pixel.
            MagnifiedRow(dst, xe - xs, image, sampler, tint);
        } else {
            // Rotated, skewed or shrunken images. Each pixel still mixes just four texels, however
            // many it covers.
            FilterRow(dst, xe - xs, image, sampler, tint);
        }
    }
}

void DrawLine(const Surface& surface, double x0, double y0, double x1, double y1, uint32_t colour) {
    if (!Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1)) return;
    if (surface.clipLeft >= surface.clipRight || surface.clipTop >= surface.clipBottom) return;
    double dx = x1 - x0;
    double dy = y1 - y0;
    // Two finite ends can be so far apart that their difference overflows to infinity.
    if (!Finite(dx) || !Finite(dy)) return;
    // Walking along the longer axis keeps the slope within -1 to 1, so the line has one pixel per
    // step and no gaps.
    if (std::fabs(dx) >= std::fabs(dy)) {
        // dx is the larger of the two here, so zero means that both ends are the same point.
        // Nothing is drawn, and 0 / 0 is avoided.
        if (dx == 0.0) return;
        DrawMajorRun(surface, true, x0, y0, x1, dy / dx, colour);
    } else {
        DrawMajorRun(surface, false, y0, x0, y1, dx / dy, colour);
    }
}

}  // namespace platform::raster
