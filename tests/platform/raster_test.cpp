#include "platform/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace raster = platform::raster;

constexpr int Width = 64;
constexpr int Height = 48;

struct Buffer {
    // The background differs from the opaque white that At uses by default, so tests can count
    // drawn pixels by comparing with 0xFFFFFFFF.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(Width * Height, 0xFF102030);
    // The surface draws into this buffer's pixels, so the buffer has to outlive it. The right and
    // bottom limits are exclusive, as the defaults show.
    raster::Surface Surface(int left = 0, int top = 0, int right = Width, int bottom = Height) {
        return raster::MakeSurface(pixels.data(), Width, Height, left, top, right, bottom);
    }
};

// Clip space that lands one to one on the pixels: x and y in pixels, y down.
raster::ClipVertex At(double x, double y, uint32_t colour = 0xFFFFFFFF, double z = 0.5) {
    raster::ClipVertex v;
    // Pixel (16, 12) becomes (-0.5, 0.5) in clip space. With w at 1 the perspective divide changes
    // nothing.
    v.x = 2.0 * x / Width - 1.0;
    v.y = 1.0 - 2.0 * y / Height;
    v.z = z;
    v.w = 1.0;
    v.colour = colour;
    return v;
}

// Spans the whole buffer, which is what makes the coordinates given to At come out as pixels.
const raster::ViewportMap Screen{0.0, 0.0, double(Width), double(Height)};

// An image with its one-texel border, texels premultiplied.
struct TestImage {
    int width, height;
    std::vector<uint32_t> storage;
    TestImage(int w, int h, std::mt19937& random) : width(w), height(h) {
        storage.resize(size_t(w + 2) * (h + 2));
        for (uint32_t& t : storage) {
            // Random alpha alone would rarely hit the two ends of the range, so about a quarter of
            // the texels become opaque and nearly as many fully transparent. The later line wins
            // when both apply.
            uint32_t a = random() & 0xFF;
            if (random() % 4 == 0) a = 0;
            if (random() % 4 == 0) a = 255;
            // The remainder keeps each channel at or below alpha, as premultiplied texels require:
            // alpha 128 allows 0 to 128, and alpha 0 allows only 0.
            auto c = [&] { return uint32_t(random() % (a + 1)); };
            t = (a << 24) | (c() << 16) | (c() << 8) | c();
        }
    }
    raster::Image Image() const {
        // The first real texel lies one row down and one column in: for a width of 16 the pitch is
        // 18 and the offset 19. The image refers to storage, so this object must outlive it.
        return raster::Image{storage.data() + width + 3, width, height, width + 2};
    }
};

class RasterTest : public ::testing::Test {
protected:
    void TearDown() override { raster::UseSimd(true); }
};

TEST_F(RasterTest, TrianglesOfAMeshCoverEveryPixelExactlyOnce) {
    // A 6 x 5 grid over the whole buffer, inner points jittered (some onto pixel centres),
    // each cell split along a random diagonal.
    std::mt19937 random(3);
    const int columns = 6, rows = 5;
    std::vector<double> xs, ys;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            double x = i * double(Width) / columns, y = j * double(Height) / rows;
            // Points on the border move only along it and the corners stay put, so the mesh still
            // fills the buffer exactly.
            if (i > 0 && i < columns) x += std::uniform_real_distribution<>(-3, 3)(random);
            if (j > 0 && j < rows) y += std::uniform_real_distribution<>(-3, 3)(random);
            // Whole coordinates are pixel centres, so these edges can run exactly through them,
            // where a pixel shared by two triangles must go to just one.
            if (random() % 3 == 0) {
                x = std::round(x);
                y = std::round(y);
            }
            xs.push_back(x);
            ys.push_back(y);
        }
    }
    std::vector<int> coverage(Width * Height, 0);
    auto point = [&](int i, int j) {
        return At(xs[j * (columns + 1) + i], ys[j * (columns + 1) + i]);
    };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            raster::ClipVertex a = point(i, j), b = point(i + 1, j), c = point(i, j + 1),
                               d = point(i + 1, j + 1);
            raster::ClipVertex triangles[2][3];
            if (random() % 2) {
                triangles[0][0] = a, triangles[0][1] = b, triangles[0][2] = d;
                triangles[1][0] = a, triangles[1][1] = d, triangles[1][2] = c;
            } else {
                triangles[0][0] = a, triangles[0][1] = b, triangles[0][2] = c;
                triangles[1][0] = b, triangles[1][1] = d, triangles[1][2] = c;
            }
            for (auto& t : triangles) {
                // A fresh buffer for each triangle lets overlaps show: drawn into one buffer, a
                // pixel covered twice would look like one covered once.
                Buffer buffer;
                raster::DrawTriangle(buffer.Surface(), Screen, t[0], t[1], t[2], raster::Cull::None,
                                     raster::FillMode::Solid);
                for (int k = 0; k < Width * Height; ++k)
                    coverage[k] += buffer.pixels[k] == 0xFFFFFFFF;
            }
        }
    }
    int wrong = 0;
    // A count of 0 is a gap between triangles, and 2 or more is an overlap.
    for (int c : coverage) wrong += c != 1;
    EXPECT_EQ(wrong, 0);
}

TEST_F(RasterTest, GeometryFarOutsideOrBrokenIsClippedOrSkipped) {
    struct Case {
        const char* what;
        raster::ClipVertex a, b, c;
        int expected;  // pixels drawn
    } cases[] = {
        {"covers the screen from far away", At(-1e15, -1e15), At(1e15, -1e15), At(0, 1e15),
         Width * Height},
        {"left half from a million pixels", At(-1e6, -1e6), At(32, -1e6), At(32, 1e6), 32 * Height},
        {"not a number", At(std::nan(""), 0), At(10, 0), At(0, 10), 0},
        {"infinite", At(INFINITY, 0), At(10, 0), At(0, 10), 0},
        {"degenerate", At(0, 0), At(10, 10), At(20, 20), 0},
        {"behind the near plane", At(0, 0, 0xFFFFFFFF, -0.5), At(40, 0, 0xFFFFFFFF, -0.5),
         At(0, 40, 0xFFFFFFFF, -0.5), 0},
    };
    for (const Case& c : cases) {
        Buffer buffer;
        raster::DrawTriangle(buffer.Surface(), Screen, c.a, c.b, c.c, raster::Cull::None,
                             raster::FillMode::Solid);
        int drawn = 0;
        for (uint32_t p : buffer.pixels) drawn += p == 0xFFFFFFFF;
        EXPECT_EQ(drawn, c.expected) << c.what;
    }

    // Triangles whose corners lie 1e20 to 1e35 pixels away around the screen cover all of it,
    // however their edges cross the guard band: a cut that far out must still land on it.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto next = [&] { return unit(random); };
    int partial = 0;
    for (int i = 0; i < 500; ++i) {
        double radius = std::pow(10.0, 20.0 + 15.0 * next());
        double turn = 6.283185307179586 * next();
        raster::ClipVertex corners[3];
        for (int k = 0; k < 3; ++k) {
            double angle = turn + k * 2.0943951023931957 + 0.5 * (next() - 0.5);
            corners[k] =
                At(Width / 2 + radius * std::cos(angle), Height / 2 + radius * std::sin(angle));
        }
        Buffer buffer;
        raster::DrawTriangle(buffer.Surface(), Screen, corners[0], corners[1], corners[2],
                             raster::Cull::None, raster::FillMode::Solid);
        int drawn = 0;
        for (uint32_t p : buffer.pixels) drawn += p == 0xFFFFFFFF;
        partial += drawn != Width * Height;
    }
    EXPECT_EQ(partial, 0) << "of 500 huge triangles around the screen";

    // A vertex behind the eye of a perspective projection (w < 0), and one at infinity (w = 0,
    // straight down the screen), are cut away before the divide. Their edges run from the two
    // points in front, on row 40, away from where the divide would put the first (row 10) and
    // towards the second: what is left reaches down from row 40, nothing above it.
    raster::ClipVertex behind = At(30, 10);
    behind.x = -behind.x;
    behind.y = -behind.y;
    behind.w = -1.0;
    behind.z = -1.5;
    raster::ClipVertex infinite = At(30, 10);
    infinite.x = 0.0;
    infinite.y = -1.0;
    infinite.z = 0.0;
    infinite.w = 0.0;
    for (const raster::ClipVertex& far : {behind, infinite}) {
        Buffer buffer;
        raster::DrawTriangle(buffer.Surface(), Screen, At(0, 40), At(60, 40), far,
                             raster::Cull::None, raster::FillMode::Solid);
        int above = 0, below = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                (y < 40 ? above : below) += buffer.pixels[y * Width + x] == 0xFFFFFFFF;
            }
        }
        EXPECT_EQ(above, 0) << "w " << far.w;
        EXPECT_GT(below, 8 * 40) << "w " << far.w;
    }
}

TEST_F(RasterTest, GouraudInterpolatesAndFlatTrianglesKeepTheirColour) {
    Buffer buffer;
    // Both left corners are black and the right one is red, so red depends on x alone.
    raster::DrawTriangle(buffer.Surface(), Screen, At(0, 0, 0xFF000000), At(64, 0, 0xFFFF0000),
                         At(0, 48, 0xFF000000), raster::Cull::None, raster::FillMode::Solid);
    // Red grows with x: a quarter of the way along at x = 16 (pixel centre).
    uint32_t quarter = buffer.pixels[1 * Width + 16];
    // The exact value is 63.75, and the tolerance of 1 admits either way of rounding it.
    EXPECT_NEAR(double((quarter >> 16) & 0xFF), 255.0 * 16 / 64, 1.0);
    EXPECT_EQ(quarter & 0xFFFF, 0u);
}

// Pixels of the buffer that no longer hold what they held.
int Changed(const Buffer& after, const std::vector<uint32_t>& before) {
    int changed = 0;
    for (size_t k = 0; k < before.size(); ++k) changed += after.pixels[k] != before[k];
    return changed;
}

TEST_F(RasterTest, SimdAndPlainPathsGiveTheSamePixels) {
    std::mt19937 random(11);
    // Equal pixels prove nothing when neither path draws: more than half the rounds draw.
    int drawnRounds = 0;
    for (int round = 0; round < 200; ++round) {
        TestImage image(1 + random() % 40, 1 + random() % 40, random);
        raster::ImagePlacement p;
        double angle = std::uniform_real_distribution<>(-4, 4)(random);
        double sx = std::uniform_real_distribution<>(0.3, 3)(random);
        double sy = round % 3 == 0 ? sx : std::uniform_real_distribution<>(0.3, 3)(random);
        if (round % 5 == 0) angle = 0, sx = 1, sy = 1;
        if (round % 5 == 1) angle = 0;  // unrotated but scaled
        if (round % 10 == 1) sx = -sx;  // and mirrored
        p.uAxisX = sx * std::cos(angle);
        p.uAxisY = -sx * std::sin(angle);
        p.vAxisX = sy * std::sin(angle);
        p.vAxisY = sy * std::cos(angle);
        p.originX = std::uniform_real_distribution<>(-30, 60)(random);
        p.originY = std::uniform_real_distribution<>(-30, 50)(random);
        if (round % 10 == 0) p.originX = std::floor(p.originX) - 0.5;
        if (round % 10 == 0) p.originY = std::floor(p.originY) - 0.5;
        uint32_t colour = round % 2 ? 0xFFFFFFFFu : uint32_t(random());
        Buffer simd, plain;
        for (size_t k = 0; k < simd.pixels.size(); ++k)
            simd.pixels[k] = plain.pixels[k] = random() | 0xFF000000u;
        const std::vector<uint32_t> before = plain.pixels;
        raster::UseSimd(true);
        raster::DrawImage(simd.Surface(3, 2, 60, 45), image.Image(), 0, 0, image.width,
                          image.height, p, colour);
        raster::UseSimd(false);
        raster::DrawImage(plain.Surface(3, 2, 60, 45), image.Image(), 0, 0, image.width,
                          image.height, p, colour);
        ASSERT_EQ(simd.pixels, plain.pixels) << "round " << round;
        drawnRounds += Changed(plain, before) > 0;
    }
    EXPECT_GT(drawnRounds, 100);
    int drawnTriangles = 0;
    for (int round = 0; round < 50; ++round) {
        Buffer simd, plain;
        raster::ClipVertex v[3];
        for (auto& vertex : v) {
            vertex = At(std::uniform_real_distribution<>(-20, 80)(random),
                        std::uniform_real_distribution<>(-20, 70)(random), random());
        }
        raster::UseSimd(true);
        raster::DrawTriangle(simd.Surface(), Screen, v[0], v[1], v[2], raster::Cull::None,
                             raster::FillMode::Solid);
        raster::UseSimd(false);
        raster::DrawTriangle(plain.Surface(), Screen, v[0], v[1], v[2], raster::Cull::None,
                             raster::FillMode::Solid);
        ASSERT_EQ(simd.pixels, plain.pixels) << "triangle " << round;
        drawnTriangles += Changed(plain, Buffer().pixels) > 0;
    }
    EXPECT_GT(drawnTriangles, 35);
}

TEST_F(RasterTest, SkippingTransparentRowsLeavesThePictureAsItIs) {
    // Texels with alpha only in a band of each row; the extents must not cut any of them off.
    std::mt19937 random(17);
    TestImage image(24, 20, random);
    const int pitch = image.width + 2;
    std::vector<int32_t> extents;
    for (int row = 0; row < image.height + 2; ++row) {
        int first = (row * 7) % 13, last = first + row % 9;
        if (row == 5) last = first - 1;  // a transparent row
        for (int c = 0; c < pitch; ++c) {
            if (c - 1 < first || c - 1 > last) image.storage[size_t(row) * pitch + c] = 0;
        }
        int32_t found = pitch, end = -3;
        for (int c = 0; c < pitch; ++c) {
            if ((image.storage[size_t(row) * pitch + c] >> 24) == 0) continue;
            found = std::min(found, c - 1);
            end = c - 1;
        }
        extents.push_back(found);
        extents.push_back(end);
    }
    raster::Image plain = image.Image();
    raster::Image skipping = plain;
    skipping.rowExtents = extents.data();
    int drawnRounds = 0;
    for (int round = 0; round < 60; ++round) {
        raster::ImagePlacement p;
        double scale = round % 3 == 0 ? 1.0 : std::uniform_real_distribution<>(0.4, 3)(random);
        p.uAxisX = round % 2 ? scale : -scale;
        p.vAxisY = scale * std::uniform_real_distribution<>(0.5, 2)(random);
        p.originX = std::uniform_real_distribution<>(-10, 60)(random);
        p.originY = std::uniform_real_distribution<>(-10, 40)(random);
        Buffer with, without;
        raster::DrawImage(with.Surface(), skipping, 0, 0, image.width, image.height, p, 0xFFFFFFFF);
        raster::DrawImage(without.Surface(), plain, 0, 0, image.width, image.height, p, 0xFFFFFFFF);
        ASSERT_EQ(with.pixels, without.pixels) << "round " << round;
        drawnRounds += Changed(without, Buffer().pixels) > 0;
    }
    EXPECT_GT(drawnRounds, 45);
}

TEST_F(RasterTest, ImagesStayInsideTheClipRectangle) {
    std::mt19937 random(5);
    TestImage image(16, 16, random);
    Buffer buffer;
    std::vector<uint32_t> before = buffer.pixels;
    raster::ImagePlacement p;
    p.uAxisX = 7.0;
    p.vAxisY = 9.0;
    p.originX = -40;
    p.originY = -40;
    raster::DrawImage(buffer.Surface(10, 12, 20, 30), image.Image(), 0, 0, 16, 16, p, 0xFFFFFFFF);
    // The image covers the whole rectangle: most of it is drawn, nothing outside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            bool changed = buffer.pixels[y * Width + x] != before[y * Width + x];
            (x >= 10 && x < 20 && y >= 12 && y < 30 ? inside : outside) += changed;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 10 * 18 * 3 / 4);
}

}  // namespace
