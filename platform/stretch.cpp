#include "platform/stretch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/raster.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr int Whole = 1 << LinearStretch::WeightBits;
constexpr int Half = Whole / 2;

// One channel of a + (b - a) * weight, rounded; in SSE2 the same sums in 16-bit lanes.
inline uint32_t Mix(uint32_t a, uint32_t b, int weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int x = static_cast<int>((a >> shift) & 0xFF);
        int y = static_cast<int>((b >> shift) & 0xFF);
        int mixed = x + (((y - x) * weight + Half) >> LinearStretch::WeightBits);
        out |= static_cast<uint32_t>(mixed) << shift;
    }
    return out;
}

#ifdef __SSE2__
inline __m128i MixLanes(__m128i a, __m128i b, __m128i weights) {
    __m128i product = _mm_mullo_epi16(_mm_sub_epi16(b, a), weights);
    product = _mm_add_epi16(product, _mm_set1_epi16(Half));
    return _mm_add_epi16(a, _mm_srai_epi16(product, LinearStretch::WeightBits));
}

// Two output pixels from the pairs of samples at first[0] and first[1].
inline __m128i TwoAcross(const uint32_t* row, int first0, int first1, const int16_t* weights) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first0));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first1));
    __m128i pairs = _mm_unpacklo_epi32(a, b);  // a0 b0 a1 b1
    __m128i left = _mm_unpacklo_epi8(pairs, zero);
    __m128i right = _mm_unpackhi_epi8(pairs, zero);
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
    return MixLanes(left, right, w);
}
#endif

// Where the centre of each of `to` pixels falls among `from` pixels, in 1/128 of a pixel.
void MakeTaps(int from, int to, std::vector<LinearStretch::Tap>* taps) {
    taps->resize(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        int64_t position = (int64_t{2 * i + 1} * from * Whole) / (int64_t{2} * to) - Half;
        position = std::max<int64_t>(position, 0);
        int first = static_cast<int>(position >> LinearStretch::WeightBits);
        int weight = static_cast<int>(position & (Whole - 1));
        // The pair always lies inside, so that the vector loads never read past the row.
        if (first >= from - 1) {
            first = std::max(from - 2, 0);
            weight = from >= 2 ? Whole : 0;
        }
        (*taps)[static_cast<size_t>(i)] = LinearStretch::Tap{first, weight};
    }
}

}  // namespace

void LinearStretch::Plan(int sw, int sh, int dw, int dh) {
    if (sw == srcWidth && sh == srcHeight && dw == dstWidth && dh == dstHeight) return;
    srcWidth = sw;
    srcHeight = sh;
    dstWidth = dw;
    dstHeight = dh;
    MakeTaps(sw, dw, &columns);
    MakeTaps(sh, dh, &rows);
    columnWeights.assign(static_cast<size_t>(dw) * 4, 0);
    for (size_t x = 0; x < columns.size(); ++x) {
        std::fill_n(columnWeights.begin() + static_cast<ptrdiff_t>(x * 4), 4,
                    static_cast<int16_t>(columns[x].weight));
    }
    for (auto& row : scaled) row.assign(static_cast<size_t>(dw), 0);
    scaledRow[0] = scaledRow[1] = -1;
}

const uint32_t* LinearStretch::ScaledRow(const uint32_t* src, int srcPitch, int row, int keep) {
    for (int slot = 0; slot < 2; ++slot) {
        if (scaledRow[slot] == row) return scaled[slot].data();
    }
    // Rows go downwards: of what is kept, only the other row of this pair can still be wanted.
    int slot = scaledRow[0] == keep ? 1 : 0;
    scaledRow[slot] = row;
    uint32_t* out = scaled[slot].data();
    const uint32_t* in = src + static_cast<size_t>(row) * srcPitch;
    int x = 0;
#ifdef __SSE2__
    if (raster::SimdOn() && srcWidth >= 2) {
        for (; x + 4 <= dstWidth; x += 4) {
            const int16_t* w = columnWeights.data() + static_cast<size_t>(x) * 4;
            __m128i low = TwoAcross(in, columns[x].first, columns[x + 1].first, w);
            __m128i high = TwoAcross(in, columns[x + 2].first, columns[x + 3].first, w + 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
        }
    }
#endif
    for (; x < dstWidth; ++x) {
        const Tap& tap = columns[static_cast<size_t>(x)];
        int second = std::min(tap.first + 1, srcWidth - 1);
        out[x] = Mix(in[tap.first], in[second], tap.weight);
    }
    return out;
}

void LinearStretch::Run(const uint32_t* src, int sw, int sh, int srcPitch, uint32_t* dst, int dw,
                        int dh, int dstPitch) {
    if (src == nullptr || dst == nullptr || sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
    Plan(sw, sh, dw, dh);
    // Rows are scaled across once each and kept while the rows below need them.
    scaledRow[0] = scaledRow[1] = -1;
    for (int y = 0; y < dh; ++y) {
        const Tap& tap = rows[static_cast<size_t>(y)];
        int second = std::min(tap.first + 1, sh - 1);
        const uint32_t* upper = ScaledRow(src, srcPitch, tap.first, second);
        uint32_t* out = dst + static_cast<size_t>(y) * dstPitch;
        if (tap.weight == 0) {
            std::memcpy(out, upper, static_cast<size_t>(dw) * 4);
            continue;
        }
        const uint32_t* lower = ScaledRow(src, srcPitch, second, tap.first);
        int x = 0;
#ifdef __SSE2__
        if (raster::SimdOn()) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i weights = _mm_set1_epi16(static_cast<int16_t>(tap.weight));
            for (; x + 4 <= dw; x += 4) {
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
                __m128i low =
                    MixLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), weights);
                __m128i high =
                    MixLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), weights);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
            }
        }
#endif
        for (; x < dw; ++x) out[x] = Mix(upper[x], lower[x], tap.weight);
    }
}

}  // namespace platform
