#include "platform/stretch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/raster.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#define STRETCH_AVX2 1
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

// Two output pixels from the sample pairs of two taps, as 16-bit lanes.
inline __m128i TwoAcross(const uint32_t* row, const LinearStretch::Tap* taps,
                         const int16_t* weights) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[0].first));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[1].first));
    __m128i pairs = _mm_unpacklo_epi32(a, b);  // a0 b0 a1 b1
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
    return MixLanes(_mm_unpacklo_epi8(pairs, zero), _mm_unpackhi_epi8(pairs, zero), w);
}

// Each function does what it can of a row and returns how many pixels that was.
int AcrossSse2(const uint32_t* in, const LinearStretch::Tap* taps, const int16_t* weights,
               uint32_t* out, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const int16_t* w = weights + static_cast<size_t>(x) * 4;
        __m128i low = TwoAcross(in, taps + x, w);
        __m128i high = TwoAcross(in, taps + x + 2, w + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    return x;
}

int DownSse2(const uint32_t* upper, const uint32_t* lower, uint32_t* out, int width, int weight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_set1_epi16(static_cast<int16_t>(weight));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        __m128i low = MixLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), weights);
        __m128i high = MixLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), weights);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    return x;
}
#endif

#ifdef STRETCH_AVX2
// The same sums in 256-bit registers, for machines that have AVX2 (checked at run time).
#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i MixLanes(__m256i a, __m256i b, __m256i weights) {
    __m256i product = _mm256_mullo_epi16(_mm256_sub_epi16(b, a), weights);
    product = _mm256_add_epi16(product, _mm256_set1_epi16(Half));
    return _mm256_add_epi16(a, _mm256_srai_epi16(product, LinearStretch::WeightBits));
}

AVX2 inline __m256i FourAcross(const uint32_t* row, const LinearStretch::Tap* taps,
                               const int16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[0].first));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[1].first));
    __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[2].first));
    __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps[3].first));
    // Each 128-bit half unpacks on its own: a and b in the low one, c and d in the high one.
    __m256i pairs = _mm256_set_m128i(_mm_unpacklo_epi32(c, d), _mm_unpacklo_epi32(a, b));
    __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
    return MixLanes(_mm256_unpacklo_epi8(pairs, zero), _mm256_unpackhi_epi8(pairs, zero), w);
}

AVX2 int AcrossAvx2(const uint32_t* in, const LinearStretch::Tap* taps, const int16_t* weights,
                    uint32_t* out, int width) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const int16_t* w = weights + static_cast<size_t>(x) * 4;
        __m256i low = FourAcross(in, taps + x, w);
        __m256i high = FourAcross(in, taps + x + 4, w + 16);
        // The pack interleaves the halves: a b e f | c d g h, put back in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
    }
    return x;
}

AVX2 int DownAvx2(const uint32_t* upper, const uint32_t* lower, uint32_t* out, int width,
                  int weight) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights = _mm256_set1_epi16(static_cast<int16_t>(weight));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + x));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x));
        __m256i low =
            MixLanes(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), weights);
        __m256i high =
            MixLanes(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), weights);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    return x;
}

#undef AVX2

bool avx2Wanted = true;

bool Avx2() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present && avx2Wanted;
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

void LinearStretch::UseAvx2(bool on) {
#ifdef STRETCH_AVX2
    avx2Wanted = on;
#else
    (void)on;
#endif
}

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
    // The vector loads take each tap's pair as one: a single-pixel row has no pair.
    if (raster::SimdOn() && srcWidth >= 2) {
#ifdef STRETCH_AVX2
        if (Avx2()) x = AcrossAvx2(in, columns.data(), columnWeights.data(), out, dstWidth);
#endif
        x += AcrossSse2(in, columns.data() + x, columnWeights.data() + static_cast<size_t>(x) * 4,
                        out + x, dstWidth - x);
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
#ifdef STRETCH_AVX2
            if (Avx2()) x = DownAvx2(upper, lower, out, dw, tap.weight);
#endif
            x += DownSse2(upper + x, lower + x, out + x, dw - x, tap.weight);
        }
#endif
        for (; x < dw; ++x) out[x] = Mix(upper[x], lower[x], tap.weight);
    }
}

}  // namespace platform
