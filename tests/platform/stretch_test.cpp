#include "platform/stretch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/raster.h"

namespace {

using platform::LinearStretch;

std::vector<uint32_t> Noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t& p : pixels) p = static_cast<uint32_t>(random());
    return pixels;
}

std::vector<uint32_t> Stretch(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh,
                              LinearStretch& stretch) {
    std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh, 0);
    stretch.Run(src.data(), sw, sh, sw, dst.data(), dw, dh, dw);
    return dst;
}

class StretchTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::raster::UseSimd(true);
        LinearStretch::UseAvx2(true);
    }
};

struct Sizes {
    int sw, sh, dw, dh;
};

// Up, down, one way each, odd widths that leave a remainder after the vector loop, and
// pictures a single pixel wide or high.
const Sizes Cases[] = {{800, 600, 1600, 1200}, {800, 600, 1920, 1254},
                       {800, 600, 400, 300},   {7, 5, 13, 11},
                       {13, 11, 7, 5},         {1, 1, 9, 6},
                       {1, 9, 5, 3},           {9, 1, 3, 5},
                       {2, 2, 2, 7},           {5, 3, 5, 3}};

TEST_F(StretchTest, VectorAndPlainPathsGiveTheSamePixels) {
    for (const Sizes& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
        std::vector<uint32_t> src = Noise(c.sw, c.sh, 7);
        LinearStretch stretch;
        // AVX2 where the machine has it, then SSE2 alone, then no vectors.
        std::vector<uint32_t> widest = Stretch(src, c.sw, c.sh, c.dw, c.dh, stretch);
        LinearStretch::UseAvx2(false);
        std::vector<uint32_t> narrow = Stretch(src, c.sw, c.sh, c.dw, c.dh, stretch);
        platform::raster::UseSimd(false);
        std::vector<uint32_t> plain = Stretch(src, c.sw, c.sh, c.dw, c.dh, stretch);
        EXPECT_EQ(widest, plain);
        EXPECT_EQ(narrow, plain);
        platform::raster::UseSimd(true);
        LinearStretch::UseAvx2(true);
    }
}

TEST_F(StretchTest, SameSizeCopiesAndOneColourStaysOneColour) {
    LinearStretch stretch;
    std::vector<uint32_t> src = Noise(37, 23, 3);
    EXPECT_EQ(Stretch(src, 37, 23, 37, 23, stretch), src);
    for (const Sizes& c : Cases) {
        std::vector<uint32_t> flat(static_cast<size_t>(c.sw) * c.sh, 0xFF7FF9F8u);
        std::vector<uint32_t> out = Stretch(flat, c.sw, c.sh, c.dw, c.dh, stretch);
        EXPECT_EQ(out, std::vector<uint32_t>(out.size(), 0xFF7FF9F8u))
            << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

TEST_F(StretchTest, PixelCentresMapOntoPixelCentres) {
    LinearStretch stretch;
    // Doubled, the new centres lie a quarter pixel either side of the old ones; the outer ones
    // repeat the edge. Each channel is weighed on its own.
    std::vector<uint32_t> two = {0x00000000u, 0x80FF4000u};
    std::vector<uint32_t> four = {0x00000000u, 0x20401000u, 0x60BF3000u, 0x80FF4000u};
    EXPECT_EQ(Stretch(two, 2, 1, 4, 1, stretch), four);
    EXPECT_EQ(Stretch(two, 1, 2, 1, 4, stretch), four);
    // Halved, each new centre lies between two old ones.
    std::vector<uint32_t> row = {0x00000010u, 0x00000030u, 0x00FF0000u, 0x00010000u};
    std::vector<uint32_t> half = {0x00000020u, 0x00800000u};
    EXPECT_EQ(Stretch(row, 4, 1, 2, 1, stretch), half);
}

TEST_F(StretchTest, KeepsToTheTargetRowsAndReplansForNewSizes) {
    LinearStretch stretch;
    std::vector<uint32_t> src = Noise(8, 6, 5);
    constexpr int Pitch = 24;
    std::vector<uint32_t> dst(static_cast<size_t>(Pitch) * 12, 0xDEADBEEFu);
    stretch.Run(src.data(), 8, 6, 8, dst.data(), 20, 12, Pitch);
    for (int y = 0; y < 12; ++y) {
        for (int x = 20; x < Pitch; ++x)
            EXPECT_EQ(dst[static_cast<size_t>(y) * Pitch + x], 0xDEADBEEFu);
    }
    // The same object, asked for other sizes, stretches as a new one would.
    LinearStretch fresh;
    EXPECT_EQ(Stretch(src, 8, 6, 5, 9, stretch), Stretch(src, 8, 6, 5, 9, fresh));
}

}  // namespace
