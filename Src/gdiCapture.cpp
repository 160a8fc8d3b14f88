/* Capture kernels: palette indexes to packed red, green, blue bytes.
 *
 * The frame's rows lie back to back with nothing between them, and so do the output's, so a
 * whole capture is one run of pixels. Each kernel works from tables built from the palette
 * at the start of the call; the widest one the processor runs is picked at the first capture
 * and kept. The vector kernel leaves the last few pixels to the plain one.
 *
 * Without byte permutes the plain loop is the fastest found: a gather from the packed table
 * (8 pixels per 32-byte gather) and an SSSE3 loop that squeezes four looked-up pixels into
 * 12 bytes both measured slower on the machines at hand, so neither is kept. */
#include <windows.h>
#include <array>
#include <atomic>
#include <string.h>
#include <immintrin.h>
#include "gdiCapture.h"

namespace {

/* Red in the low byte, then green, then blue: the output's byte order when stored. */
using PackedTable = std::array<DWORD, 256>;

void BuildPacked(PackedTable& adw, const RGBQUAD* aQuads) noexcept
{
    for (int p = 0; p < 256; p++)
        adw[p] = (DWORD)aQuads[p].rgbRed | (DWORD)aQuads[p].rgbGreen << 8 |
                 (DWORD)aQuads[p].rgbBlue << 16;
}

inline void Store32(BYTE* pb, DWORD dw) noexcept
{
    memcpy(pb, &dw, 4);
}

/* The packed colour shifted into place for each of the three words that four pixels make:
 * word 0 is t0 | t1 << 24, word 1 t1 >> 8 | t2 << 16, word 2 t2 >> 16 | t3 << 8, so each
 * word is two lookups and an or. */
struct ShiftedTables {
    DWORD adw0[256], adw1Lo[256], adw1Hi[256], adw2Lo[256], adw2Hi[256], adw3[256];
};

void BuildShifted(ShiftedTables& t, const PackedTable& adw) noexcept
{
    for (int p = 0; p < 256; p++) {
        t.adw0[p] = adw[p];
        t.adw1Lo[p] = adw[p] << 24;
        t.adw1Hi[p] = adw[p] >> 8;
        t.adw2Lo[p] = adw[p] << 16;
        t.adw2Hi[p] = adw[p] >> 16;
        t.adw3[p] = adw[p] << 8;
    }
}

/* Four pixels as three 32-bit stores, four such groups a turn; the rest a byte at a time. */
void CaptureTail(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels, const PackedTable& adw) noexcept
{
    ShiftedTables t;
    BuildShifted(t, adw);
    auto group = [&t](const BYTE* pb, BYTE* pbOut) {
        DWORD s;
        memcpy(&s, pb, 4);
        const unsigned p0 = s & 255, p1 = s >> 8 & 255, p2 = s >> 16 & 255, p3 = s >> 24;
        Store32(pbOut, t.adw0[p0] | t.adw1Lo[p1]);
        Store32(pbOut + 4, t.adw1Hi[p1] | t.adw2Lo[p2]);
        Store32(pbOut + 8, t.adw2Hi[p2] | t.adw3[p3]);
    };
    const BYTE* pbEnd = pbIndex + nPixels;
    for (; pbEnd - pbIndex >= 16; pbIndex += 16, pbRgb += 48) {
        group(pbIndex, pbRgb);
        group(pbIndex + 4, pbRgb + 12);
        group(pbIndex + 8, pbRgb + 24);
        group(pbIndex + 12, pbRgb + 36);
    }
    for (; pbEnd - pbIndex >= 4; pbIndex += 4, pbRgb += 12)
        group(pbIndex, pbRgb);
    for (; pbIndex < pbEnd; pbIndex++, pbRgb += 3) {
        const DWORD c = adw[*pbIndex];
        pbRgb[0] = (BYTE)c;
        pbRgb[1] = (BYTE)(c >> 8);
        pbRgb[2] = (BYTE)(c >> 16);
    }
}

void CapturePlain(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels, const RGBQUAD* aQuads) noexcept
{
    PackedTable adw;
    BuildPacked(adw, aQuads);
    CaptureTail(pbIndex, pbRgb, nPixels, adw);
}

/* Byte tables of one colour, 64 entries per register. */
struct ByteTables {
    BYTE abRed[256], abGreen[256], abBlue[256];
};

/* Output byte b of 64-byte block v is component b % 3 of pixel (64 v + b) / 3. The index
 * picks that pixel from red (0 to 63) or green (64 to 127); the blue bytes, marked in the
 * mask, take it from blue with the index's low six bits. */
struct Interleave {
    std::array<BYTE, 64> abIndex;
    unsigned long long nBlueMask;
};

constexpr std::array<Interleave, 3> MakeInterleave()
{
    std::array<Interleave, 3> a{};
    for (int v = 0; v < 3; v++)
        for (int b = 0; b < 64; b++) {
            const int j = 64 * v + b, p = j / 3, c = j % 3;
            a[v].abIndex[b] = (BYTE)(c == 1 ? 64 + p : p);
            if (c == 2)
                a[v].nBlueMask |= 1ULL << b;
        }
    return a;
}

constexpr std::array<Interleave, 3> gaInterleave = MakeInterleave();

#define VQ_TARGET_VBMI gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")

/* A 256-entry lookup of 64 indexes: the low seven bits within each half, bit 7 the half. */
[[VQ_TARGET_VBMI, gnu::always_inline]] inline __m512i
Look64(__m512i vIndex, const BYTE* pbTable)
{
    const __m512i vLow = _mm512_permutex2var_epi8(_mm512_loadu_si512(pbTable), vIndex,
                                                  _mm512_loadu_si512(pbTable + 64));
    const __m512i vHigh = _mm512_permutex2var_epi8(_mm512_loadu_si512(pbTable + 128), vIndex,
                                                   _mm512_loadu_si512(pbTable + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(vIndex), vLow, vHigh);
}

[[VQ_TARGET_VBMI, gnu::always_inline]] inline __m512i
Interleave64(const Interleave& t, __m512i vRed, __m512i vGreen, __m512i vBlue)
{
    const __m512i vIndex = _mm512_loadu_si512(t.abIndex.data());
    const __m512i vRedGreen = _mm512_permutex2var_epi8(vRed, vIndex, vGreen);
    return _mm512_mask_permutexvar_epi8(vRedGreen, (__mmask64)t.nBlueMask, vIndex, vBlue);
}

/* Per 64 pixels: three lookups of two two-register permutes and a blend each, and three
 * interleaving permutes with a masked one each for blue. */
[[VQ_TARGET_VBMI]]
void CaptureVbmi(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels, const RGBQUAD* aQuads) noexcept
{
    ByteTables t;
    for (int p = 0; p < 256; p++) {
        t.abRed[p] = aQuads[p].rgbRed;
        t.abGreen[p] = aQuads[p].rgbGreen;
        t.abBlue[p] = aQuads[p].rgbBlue;
    }
    size_t i = 0;
    for (; i + 64 <= nPixels; i += 64, pbRgb += 192) {
        const __m512i vIndex = _mm512_loadu_si512(pbIndex + i);
        const __m512i vRed = Look64(vIndex, t.abRed);
        const __m512i vGreen = Look64(vIndex, t.abGreen);
        const __m512i vBlue = Look64(vIndex, t.abBlue);
        for (int v = 0; v < 3; v++)
            _mm512_storeu_si512(pbRgb + 64 * v, Interleave64(gaInterleave[v], vRed, vGreen, vBlue));
    }
    PackedTable adw;
    BuildPacked(adw, aQuads);
    CaptureTail(pbIndex + i, pbRgb, nPixels - i, adw);
}

bool RunsAnywhere() noexcept
{
    return true;
}

/* The run-time library's check also asks the system whether it keeps the 512-bit state. */
bool RunsVbmi() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

constexpr CaptureKernel gaKernels[] = {
    {"plain", RunsAnywhere, CapturePlain},
    {"avx512vbmi", RunsVbmi, CaptureVbmi},
};

/* Null until the first capture picks; a pointer into gaKernels after. */
constinit std::atomic<const CaptureKernel*> gpCaptureKernel{nullptr};

const CaptureKernel& ChosenKernel() noexcept
{
    const CaptureKernel* p = gpCaptureKernel.load(std::memory_order_relaxed);
    if (!p) [[unlikely]] {
        p = &gaKernels[0];
        for (const CaptureKernel& k : gaKernels)
            if (k.pfnRuns())
                p = &k;
        gpCaptureKernel.store(p, std::memory_order_relaxed);
    }
    return *p;
}

}  // namespace

std::span<const CaptureKernel> gdiCaptureKernels() noexcept
{
    return gaKernels;
}

void gdiCaptureRun(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels, const RGBQUAD* aQuads) noexcept
{
    ChosenKernel().pfnCapture(pbIndex, pbRgb, nPixels, aQuads);
}

const char* gdiCaptureKernelName() noexcept
{
    return ChosenKernel().pszName;
}
