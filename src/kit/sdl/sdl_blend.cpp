// The kit's pixel blender: SDL's software blending arithmetic, reproduced bit for bit, in loops
// that handle four pixels at once.
//
// SDL 2 blends a picture drawn at full strength as (s * a >> 8) + (d * (255 - a) >> 8), with
// fully clear and fully opaque pixels taken as they are; with an alpha modulation it scales
// alpha first (a * m / 255), premultiplies the colour (s * a / 255) and adds
// d * (255 - a) / 255. Additive drawing is the premultiplied colour plus the destination,
// clamped at 255. Every product fits 16 bits, so the vector loops run on 16-bit lanes.
// SPDX-License-Identifier: MIT
#include "kit/sdl/sdl_blend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace sdlkit {
namespace {

// The part of each row worth blending: clear pixels change nothing unless copied.
struct Spans {
    const uint16_t* rows;  // begin and end of row y at 2y and 2y + 1; null: whole rows
    int shift;             // where the block starts in the spans' coordinates
    const uint32_t* at;    // where each packed row starts; null: rows a pitch apart
    void Cut(int y, int* begin, int* end) const {
        if (!rows) return;
        *begin = std::max(*begin, int(rows[2 * y]) - shift);
        *end = std::min(*end, int(rows[2 * y + 1]) - shift);
    }
    // The source pixel under the block's pixel x of row y (x within the row's cut).
    const uint32_t* Source(const uint32_t* src, int srcPitch, int y, int x) const {
        if (at) return src + (ptrdiff_t(at[y]) + x + shift - int(rows[2 * y]));
        return src + ptrdiff_t(y) * srcPitch + x;
    }
};

inline int Div255(int x) { return (x + 1 + (x >> 8)) >> 8; }  // exact for 0..65279

inline int Channel(int s, int d, int a, BlendOp op, int alphaMod) {
    if (op == BlendOp::Alpha && alphaMod == 255) {
        if (a == 0) return d;
        if (a == 255) return s;
        return ((s * a) >> 8) + ((d * (255 - a)) >> 8);
    }
    const int ea = alphaMod == 255 ? a : Div255(a * alphaMod);
    const int ps = Div255(s * ea);
    if (op == BlendOp::Alpha) return ps + Div255((255 - ea) * d);
    const int sum = ps + d;
    return sum > 255 ? 255 : sum;
}

#if !defined(__SSE2__)
void BlendRowScalar(uint32_t* dst, const uint32_t* src, int w, BlendOp op, int alphaMod) {
    for (int x = 0; x < w; ++x) dst[x] = BlendOnePixel(dst[x], src[x], op, alphaMod);
}
#endif

#if defined(__SSE2__)

// SSE2, which every x86-64 processor has: two pixels a register.
namespace sse2 {
#define KIT_LANE inline __attribute__((always_inline))
KIT_LANE __m128i Set16(__m128i, int v) { return _mm_set1_epi16(short(v)); }
KIT_LANE __m128i Zero(__m128i) { return _mm_setzero_si128(); }
KIT_LANE __m128i Add16(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
KIT_LANE __m128i Sub16(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
KIT_LANE __m128i Mul16(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
KIT_LANE __m128i Shr8(__m128i a) { return _mm_srli_epi16(a, 8); }
KIT_LANE __m128i Eq16(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
KIT_LANE __m128i Select(__m128i m, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(m, yes), _mm_andnot_si128(m, no));
}
KIT_LANE __m128i SpreadAlpha(__m128i px16) {  // each pixel's alpha in all four of its lanes
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}
KIT_LANE __m128i Low8(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
KIT_LANE __m128i High8(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
KIT_LANE __m128i Pack(__m128i lo, __m128i hi) { return _mm_packus_epi16(lo, hi); }
KIT_LANE __m128i Load(const uint32_t* p, __m128i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
KIT_LANE void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#include "kit/sdl/sdl_blend_lanes.inc"
#undef KIT_LANE

// The last pixels of a row, fewer than a register holds, go through a register's worth of
// scratch.
template <int kKind>
void BlendTail(uint32_t* dst, const uint32_t* src, int n, int alphaMod) {
    uint32_t s[4] = {}, d[4] = {};
    std::memcpy(s, src, size_t(n) * 4);
    std::memcpy(d, dst, size_t(n) * 4);
    BlendGroup<kKind>(d, s, _mm_set1_epi16(short(alphaMod)));
    std::memcpy(dst, d, size_t(n) * 4);
}

template <int kKind>
void BlendRows(uint32_t* dst, int dstPitch, const uint32_t* src, int srcPitch, int w, int h,
               int alphaMod, const Spans& spans) {
    const __m128i mod = _mm_set1_epi16(short(alphaMod));
    for (int y = 0; y < h; ++y, dst += dstPitch) {
        int x = 0, end = w;
        spans.Cut(y, &x, &end);
        if (x >= end) continue;
        const uint32_t* s = spans.Source(src, srcPitch, y, x);
        uint32_t* d = dst + x;
        int n = end - x;
        for (; n >= 4; n -= 4, d += 4, s += 4) BlendGroup<kKind>(d, s, mod);
        if (n > 0) BlendTail<kKind>(d, s, n, alphaMod);
    }
}
}  // namespace sse2

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIT_HAVE_AVX2 1
// AVX2, where the processor has it: four pixels a register, the same results.
namespace avx2 {
#define KIT_LANE __attribute__((target("avx2"))) inline __attribute__((always_inline))
KIT_LANE __m256i Set16(__m256i, int v) { return _mm256_set1_epi16(short(v)); }
KIT_LANE __m256i Zero(__m256i) { return _mm256_setzero_si256(); }
KIT_LANE __m256i Add16(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
KIT_LANE __m256i Sub16(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
KIT_LANE __m256i Mul16(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
KIT_LANE __m256i Shr8(__m256i a) { return _mm256_srli_epi16(a, 8); }
KIT_LANE __m256i Eq16(__m256i a, __m256i b) { return _mm256_cmpeq_epi16(a, b); }
KIT_LANE __m256i Select(__m256i m, __m256i yes, __m256i no) {
    return _mm256_blendv_epi8(no, yes, m);
}
KIT_LANE __m256i SpreadAlpha(__m256i px16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xFF), 0xFF);
}
// Unpacking and packing work within each 128-bit half, as SSE2's do, so the pixels come back
// in their order.
KIT_LANE __m256i Low8(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
KIT_LANE __m256i High8(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
KIT_LANE __m256i Pack(__m256i lo, __m256i hi) { return _mm256_packus_epi16(lo, hi); }
KIT_LANE __m256i Load(const uint32_t* p, __m256i) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KIT_LANE void Store(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
#include "kit/sdl/sdl_blend_lanes.inc"
#undef KIT_LANE

// The last one to seven pixels of a row: lanes past the row's end are neither read nor
// written.
__attribute__((target("avx2"))) inline __m256i TailMask(int n) {
    static const int32_t kRamp[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRamp + 8 - n));
}

template <int kKind>
__attribute__((target("avx2"))) void BlendRows(uint32_t* dst, int dstPitch, const uint32_t* src,
                                               int srcPitch, int w, int h, int alphaMod,
                                               const Spans& spans) {
    const __m256i mod = _mm256_set1_epi16(short(alphaMod));
    for (int y = 0; y < h; ++y, dst += dstPitch) {
        int x = 0, end = w;
        spans.Cut(y, &x, &end);
        if (x >= end) continue;
        const uint32_t* s = spans.Source(src, srcPitch, y, x);
        uint32_t* dp = dst + x;
        int n = end - x;
        for (; n >= 8; n -= 8, dp += 8, s += 8) BlendGroup<kKind>(dp, s, mod);
        if (n <= 0) continue;
        const __m256i mask = TailMask(n);
        auto* d = reinterpret_cast<int*>(dp);
        const auto* sp = reinterpret_cast<const int*>(s);
        const __m256i sv = _mm256_maskload_epi32(sp, mask);
        const __m256i dv = _mm256_maskload_epi32(d, mask);
        const __m256i out = Pack(BlendLanes<kKind>(Low8(sv), Low8(dv), mod),
                                 BlendLanes<kKind>(High8(sv), High8(dv), mod));
        _mm256_maskstore_epi32(d, mask, out);
    }
}

bool Supported() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
}  // namespace avx2
#endif

template <int kKind>
void BlendRows(uint32_t* dst, int dstPitch, const uint32_t* src, int srcPitch, int w, int h,
               int alphaMod, const Spans& spans) {
#if defined(KIT_HAVE_AVX2)
    if (avx2::Supported())
        return avx2::BlendRows<kKind>(dst, dstPitch, src, srcPitch, w, h, alphaMod, spans);
#endif
    sse2::BlendRows<kKind>(dst, dstPitch, src, srcPitch, w, h, alphaMod, spans);
}

#endif

}  // namespace

const char* BlendPath() {
#if defined(KIT_HAVE_AVX2)
    if (avx2::Supported()) return "avx2";
#endif
#if defined(__SSE2__)
    return "sse2";
#else
    return "plain";
#endif
}

void FindSpans(const uint32_t* pixels, int pitch, int w, int h, uint16_t* spans) {
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = pixels + ptrdiff_t(y) * pitch;
        int begin = 0, end = w;
        while (begin < end && !(row[begin] >> 24)) ++begin;
        while (end > begin && !(row[end - 1] >> 24)) --end;
        spans[2 * y] = uint16_t(begin);
        spans[2 * y + 1] = uint16_t(end);
    }
}

uint32_t BlendOnePixel(uint32_t dst, uint32_t src, BlendOp op, int alphaMod) {
    if (op == BlendOp::Copy) return src;
    const int a = int(src >> 24);
    uint32_t out = dst & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c =
            Channel(int((src >> shift) & 255), int((dst >> shift) & 255), a, op, alphaMod);
        out |= uint32_t(c) << shift;
    }
    return out;
}

void BlendPixels(uint32_t* dst, int dstPitch, const uint32_t* src, int srcPitch, int w, int h,
                 BlendOp op, int alphaMod, const uint16_t* spans, int spanShift,
                 const uint32_t* rowAt) {
    if (w <= 0 || h <= 0) return;
    if (!spans) rowAt = nullptr;
    const Spans cut{spans, spanShift, rowAt};
    alphaMod = alphaMod < 0 ? 0 : alphaMod > 255 ? 255 : alphaMod;
    if (op == BlendOp::Copy) {
        for (int y = 0; y < h; ++y, dst += dstPitch) {
            int x = 0, end = w;
            if (rowAt) cut.Cut(y, &x, &end);
            if (x < end)
                std::memcpy(dst + x, cut.Source(src, srcPitch, y, x),
                            size_t(end - x) * sizeof(uint32_t));
        }
        return;
    }
#if defined(__SSE2__)
    if (op == BlendOp::Alpha && alphaMod == 255)
        BlendRows<0>(dst, dstPitch, src, srcPitch, w, h, alphaMod, cut);
    else if (op == BlendOp::Alpha)
        BlendRows<1>(dst, dstPitch, src, srcPitch, w, h, alphaMod, cut);
    else if (alphaMod == 255)
        BlendRows<3>(dst, dstPitch, src, srcPitch, w, h, alphaMod, cut);
    else
        BlendRows<2>(dst, dstPitch, src, srcPitch, w, h, alphaMod, cut);
#else
    for (int y = 0; y < h; ++y, dst += dstPitch) {
        int x = 0, end = w;
        cut.Cut(y, &x, &end);
        if (x < end)
            BlendRowScalar(dst + x, cut.Source(src, srcPitch, y, x), end - x, op, alphaMod);
    }
#endif
}

}  // namespace sdlkit
