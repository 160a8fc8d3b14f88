/* Row kernels for the fills, the clear and the movie copy, one set per instruction level.
 *
 * A 256-entry byte lookup is the costly part: the plain loop does one load per pixel, AVX2
 * looks 32 pixels up through sixteen in-lane shuffles and a tree of blends, and the
 * byte permutes of AVX-512 VBMI look 64 up in two permutes and a blend on bit 7. SSE2 has
 * no byte shuffle, so its set keeps the plain lookup and only widens the stores; SSSE3's
 * 16-byte shuffle would need sixteen of them and as many masks per 16 pixels, which loses
 * to the plain lookup (a third slower, measured), so that level has no set of its own.
 *
 * The driver is entered on stacks that may hold only 4-byte alignment on 32-bit Windows, so
 * every vector kernel realigns its own frame, and loads and stores make no assumption about
 * the pixels' alignment beyond what the fills work out themselves. */
#include <windows.h>
#include <atomic>
#include <array>
#include <stdint.h>
#include <string.h>
#include <immintrin.h>
#include "gdiCpu.h"
#include "gdiKernels.h"

namespace {

/* ---- plain ---- */

/* Four lookups per step keep both load ports busy; all four are read before any is
 * written, which keeps the in-place case right. */
void RemapPlain(const Surface8& t, const BYTE* pbSrc, int nSrcPitch, const BYTE* pbTable) noexcept
{
    const int w = t.nWidth;
    for (int y = 0; y < t.nHeight; y++) {
        const BYTE* ps = pbSrc + (ptrdiff_t)y * nSrcPitch;
        BYTE* pd = t.Row(y);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const BYTE b0 = pbTable[ps[x]], b1 = pbTable[ps[x + 1]];
            const BYTE b2 = pbTable[ps[x + 2]], b3 = pbTable[ps[x + 3]];
            pd[x] = b0;
            pd[x + 1] = b1;
            pd[x + 2] = b2;
            pd[x + 3] = b3;
        }
        for (; x < w; x++)
            pd[x] = pbTable[ps[x]];
    }
}

void FillPlain(const Surface8& t, BYTE bColor) noexcept
{
    if (t.nPitch == t.nWidth) {
        memset(t.pbFirst, bColor, (size_t)t.nWidth * (size_t)t.nHeight);
        return;
    }
    for (int y = 0; y < t.nHeight; y++)
        memset(t.Row(y), bColor, (size_t)t.nWidth);
}

/* Fewer than 16 bytes: two stores of the widest size that fits, overlapping in the middle. */
[[gnu::always_inline]] inline void FillShort(BYTE* pb, size_t n, BYTE bColor) noexcept
{
    const uint64_t q = 0x0101010101010101ULL * bColor;
    const uint32_t d = (uint32_t)q;
    const uint16_t w = (uint16_t)q;
    if (n >= 8) {
        __builtin_memcpy(pb, &q, 8);
        __builtin_memcpy(pb + n - 8, &q, 8);
    } else if (n >= 4) {
        __builtin_memcpy(pb, &d, 4);
        __builtin_memcpy(pb + n - 4, &d, 4);
    } else if (n >= 2) {
        __builtin_memcpy(pb, &w, 2);
        __builtin_memcpy(pb + n - 2, &w, 2);
    } else if (n) {
        *pb = bColor;
    }
}

/* The first aligned address after pb. */
inline BYTE* AlignedAfter(BYTE* pb, uintptr_t uAlign) noexcept
{
    return pb + (uAlign - ((uintptr_t)pb & (uAlign - 1)));
}

/* ---- SSE2: wider stores ---- */

/* A run of n bytes: an unaligned first vector, aligned ones, and a last one that may
 * overlap the one before it. */
[[gnu::target("sse2"), gnu::always_inline]] inline void
FillRunSse2(BYTE* pb, size_t n, __m128i v, BYTE bColor) noexcept
{
    if (n < 16) {
        FillShort(pb, n, bColor);
        return;
    }
    BYTE* const pbEnd = pb + n;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pb), v);
    BYTE* p = AlignedAfter(pb, 16);
    for (; pbEnd - p >= 64; p += 64) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), v);
    }
    for (; pbEnd - p >= 16; p += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pbEnd - 16), v);
}

[[gnu::target("sse2"), gnu::force_align_arg_pointer]] void
FillSse2(const Surface8& t, BYTE bColor) noexcept
{
    const __m128i v = _mm_set1_epi8((char)bColor);
    if (t.nPitch == t.nWidth) {
        FillRunSse2(t.pbFirst, (size_t)t.nWidth * (size_t)t.nHeight, v, bColor);
        return;
    }
    for (int y = 0; y < t.nHeight; y++)
        FillRunSse2(t.Row(y), (size_t)t.nWidth, v, bColor);
}

/* ---- AVX2 ---- */

[[gnu::target("avx2"), gnu::always_inline]] inline void
FillRunAvx2(BYTE* pb, size_t n, __m256i v, BYTE bColor) noexcept
{
    if (n < 32) {
        if (n >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pb), _mm256_castsi256_si128(v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pb + n - 16), _mm256_castsi256_si128(v));
        } else {
            FillShort(pb, n, bColor);
        }
        return;
    }
    BYTE* const pbEnd = pb + n;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pb), v);
    BYTE* p = AlignedAfter(pb, 32);
    for (; pbEnd - p >= 128; p += 128) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 32), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 64), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 96), v);
    }
    for (; pbEnd - p >= 32; p += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pbEnd - 32), v);
}

[[gnu::target("avx2"), gnu::force_align_arg_pointer]] void
FillAvx2(const Surface8& t, BYTE bColor) noexcept
{
    const __m256i v = _mm256_set1_epi8((char)bColor);
    if (t.nPitch == t.nWidth) {
        FillRunAvx2(t.pbFirst, (size_t)t.nWidth * (size_t)t.nHeight, v, bColor);
        return;
    }
    for (int y = 0; y < t.nHeight; y++)
        FillRunAvx2(t.Row(y), (size_t)t.nWidth, v, bColor);
}

/* Looks 32 pixels up among the 2^N consecutive 16-byte pieces of the table from pbPiece:
 * avBit[k] carries bit 4 + k of each pixel in the top bit of its byte and picks the upper
 * or the lower half at level k + 1. The pieces are loaded where they are used: the table
 * does not fit the registers on either target, and no copy of it goes on the stack. */
template <int N>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
LookPieces(const BYTE* pbPiece, __m256i vIndex, const __m256i* avBit)
{
    if constexpr (N == 0)
        return _mm256_shuffle_epi8(
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pbPiece))),
            vIndex);
    else
        return _mm256_blendv_epi8(LookPieces<N - 1>(pbPiece, vIndex, avBit),
                                  LookPieces<N - 1>(pbPiece + 16 * (1 << (N - 1)), vIndex, avBit),
                                  avBit[N - 1]);
}

/* A 256-entry lookup of 32 pixels: the low nibble indexes the sixteen 16-byte pieces of the
 * table, bits 4 to 6 choose among eight of them, and bit 7 picks the half through the
 * shuffle's own zeroing of indexes with the top bit set. */
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Remap32(__m256i v, const BYTE* pbTable)
{
    const __m256i vLow = _mm256_and_si256(v, _mm256_set1_epi8((char)0x8F));
    const __m256i vHigh = _mm256_xor_si256(vLow, _mm256_set1_epi8((char)0x80));
    const __m256i avBit[3] = {_mm256_slli_epi16(v, 3), _mm256_slli_epi16(v, 2),
                              _mm256_slli_epi16(v, 1)};
    return _mm256_or_si256(LookPieces<3>(pbTable, vLow, avBit),
                           LookPieces<3>(pbTable + 128, vHigh, avBit));
}

[[gnu::target("avx2"), gnu::force_align_arg_pointer]] void
RemapAvx2(const Surface8& t, const BYTE* pbSrc, int nSrcPitch, const BYTE* pbTable) noexcept
{
    const int w = t.nWidth;
    if (w < 32) {
        RemapPlain(t, pbSrc, nSrcPitch, pbTable);
        return;
    }
    for (int y = 0; y < t.nHeight; y++) {
        const BYTE* ps = pbSrc + (ptrdiff_t)y * nSrcPitch;
        BYTE* pd = t.Row(y);
        /* The row's last 32 pixels are read before anything is written, so the final
         * vector may overlap the one before it and still see the old values in place. */
        const __m256i vTail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ps + w - 32));
        int x = 0;
        for (; x + 32 <= w; x += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pd + x),
                                Remap32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ps + x)),
                                        pbTable));
        if (x < w)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pd + w - 32), Remap32(vTail, pbTable));
    }
}

/* ---- AVX-512 with byte permutes ---- */

/* The first n bytes of a vector, n below 64. */
inline __mmask64 FirstBytes(size_t n) noexcept
{
    return ((__mmask64)1 << n) - 1;
}

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline void
FillRunAvx512(BYTE* pb, size_t n, __m512i v) noexcept
{
    if (n < 64) {
        _mm512_mask_storeu_epi8(pb, FirstBytes(n), v);
        return;
    }
    BYTE* const pbEnd = pb + n;
    _mm512_storeu_si512(pb, v);
    BYTE* p = AlignedAfter(pb, 64);
    for (; pbEnd - p >= 256; p += 256) {
        _mm512_store_si512(p, v);
        _mm512_store_si512(p + 64, v);
        _mm512_store_si512(p + 128, v);
        _mm512_store_si512(p + 192, v);
    }
    for (; pbEnd - p >= 64; p += 64)
        _mm512_store_si512(p, v);
    _mm512_storeu_si512(pbEnd - 64, v);
}

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::force_align_arg_pointer]] void
FillAvx512(const Surface8& t, BYTE bColor) noexcept
{
    const __m512i v = _mm512_set1_epi8((char)bColor);
    if (t.nPitch == t.nWidth) {
        FillRunAvx512(t.pbFirst, (size_t)t.nWidth * (size_t)t.nHeight, v);
        return;
    }
    for (int y = 0; y < t.nHeight; y++)
        FillRunAvx512(t.Row(y), (size_t)t.nWidth, v);
}

/* Each permute looks the low seven bits up in 128 entries; bit 7 picks which. */
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::always_inline]] inline __m512i
Remap64(__m512i v, __m512i vT0, __m512i vT1, __m512i vT2, __m512i vT3)
{
    const __m512i vLow = _mm512_permutex2var_epi8(vT0, v, vT1);
    const __m512i vHigh = _mm512_permutex2var_epi8(vT2, v, vT3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), vLow, vHigh);
}

/* The short end of a row goes through byte masks: nothing outside the row is read or
 * written, at any width. */
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"), gnu::force_align_arg_pointer]] void
RemapAvx512(const Surface8& t, const BYTE* pbSrc, int nSrcPitch, const BYTE* pbTable) noexcept
{
    const __m512i vT0 = _mm512_loadu_si512(pbTable), vT1 = _mm512_loadu_si512(pbTable + 64);
    const __m512i vT2 = _mm512_loadu_si512(pbTable + 128), vT3 = _mm512_loadu_si512(pbTable + 192);
    const int w = t.nWidth;
    const int nWhole = w & ~63;
    const __mmask64 mTail = FirstBytes((size_t)(w & 63));
    for (int y = 0; y < t.nHeight; y++) {
        const BYTE* ps = pbSrc + (ptrdiff_t)y * nSrcPitch;
        BYTE* pd = t.Row(y);
        for (int x = 0; x < nWhole; x += 64)
            _mm512_storeu_si512(pd + x, Remap64(_mm512_loadu_si512(ps + x), vT0, vT1, vT2, vT3));
        if (mTail)
            _mm512_mask_storeu_epi8(pd + nWhole, mTail,
                                    Remap64(_mm512_maskz_loadu_epi8(mTail, ps + nWhole),
                                            vT0, vT1, vT2, vT3));
    }
}

/* ---- the choice ---- */

bool RunsAlways() noexcept { return true; }
bool RunsSse2() noexcept { return gdiCpuFeatures().bSse2; }
bool RunsAvx2() noexcept { return gdiCpuFeatures().bAvx2; }
bool RunsAvx512Vbmi() noexcept { return gdiCpuFeatures().bAvx512Vbmi; }

constexpr std::array<KernelSet, 4> gaKernelSets = {{
    {"plain", RunsAlways, RemapPlain, FillPlain},
    {"sse2", RunsSse2, RemapPlain, FillSse2},
    {"avx2", RunsAvx2, RemapAvx2, FillAvx2},
    {"avx512vbmi", RunsAvx512Vbmi, RemapAvx512, FillAvx512},
}};

/* Null until the first use; any thread that races there stores the same set. */
constinit std::atomic<const KernelSet*> gptKernels{nullptr};

const KernelSet* WidestThatRuns() noexcept
{
    for (size_t i = gaKernelSets.size() - 1; i > 0; i--)
        if (gaKernelSets[i].pfnRuns())
            return &gaKernelSets[i];
    return &gaKernelSets[0];
}

}  // namespace

std::span<const KernelSet> gdiKernelSets() noexcept
{
    return gaKernelSets;
}

const KernelSet& gdiKernels() noexcept
{
    const KernelSet* pt = gptKernels.load(std::memory_order_acquire);
    if (!pt) [[unlikely]] {
        pt = WidestThatRuns();
        gptKernels.store(pt, std::memory_order_release);
    }
    return *pt;
}

void gdiUseKernels(const KernelSet* ptSet) noexcept
{
    gptKernels.store(ptSet, std::memory_order_release);
}
