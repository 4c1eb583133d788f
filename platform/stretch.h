// Linear stretch of a 32-bit picture of four 8-bit channels into another size, for Present. Each
// channel is filtered on its own, so any channel order will do. Pixel centres map onto pixel
// centres; samples beyond the edge repeat the edge.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class LinearStretch {
public:
    // The whole of src (srcWidth x srcHeight, rows srcPitch pixels apart) over the whole of dst.
    // Both at least 1 x 1. The tables are kept while the sizes stay, so that a frame allocates
    // nothing.
    void Run(const uint32_t* src, int srcWidth, int srcHeight, int srcPitch, uint32_t* dst,
             int dstWidth, int dstHeight, int dstPitch);

    // Turns the AVX2 paths off or on (they are on where the machine has them; raster::UseSimd
    // turns every vector path off). All paths give the same pixels. For tests and benchmarks.
    static void UseAvx2(bool on);

    // Weights are in 1/128: the difference of two 8-bit values times one fits 16 bits.
    static constexpr int WeightBits = 7;
    struct Tap {
        int first = 0;   // the left or upper sample; the other is the next one
        int weight = 0;  // of the other, 0 to 128
    };

private:
    void Plan(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    // The row scaled across, made unless kept; never in place of the row `keep`.
    const uint32_t* ScaledRow(const uint32_t* src, int srcPitch, int row, int keep);

    int srcWidth = 0;
    int srcHeight = 0;
    int dstWidth = 0;
    int dstHeight = 0;
    std::vector<Tap> columns;
    std::vector<Tap> rows;
    std::vector<int16_t> columnWeights;  // two columns a group of eight lanes, for SSE2
    // The source rows last scaled across, by source row number.
    std::vector<uint32_t> scaled[2];
    int scaledRow[2] = {-1, -1};
};

}  // namespace platform
