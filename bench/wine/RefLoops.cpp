/* The bench's reference loops. The plain ones are compiled for the plain i686 the game
 * runs on; the wide ones carry their instruction set as a target attribute and are only
 * called when cpuid found it, so the program still starts on an SSE2-only processor. */
#include "RefLoops.h"
#include <cpuid.h>
#include <cstring>
#include <immintrin.h>

/* ---- what the processor has ---- */

static uint64_t ReadXcr0()
{
    uint32_t uLow, uHigh;
    __asm__ volatile("xgetbv" : "=a"(uLow), "=d"(uHigh) : "c"(0));
    return (static_cast<uint64_t>(uHigh) << 32) | uLow;
}

CpuPaths DetectCpu()
{
    CpuPaths t = {};
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return t;
    t.bSse2 = d & (1u << 26);
    t.bSsse3 = c & (1u << 9);
    /* The wide registers count only when the system saves them: OSXSAVE, then XCR0. */
    bool bOsAvx = (c & (1u << 27)) && (c & (1u << 28)) && (ReadXcr0() & 0x6) == 0x6;
    bool bOsZmm = bOsAvx && (ReadXcr0() & 0xe6) == 0xe6;
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        t.bAvx2 = bOsAvx && (b & (1u << 5));
        t.bAvx512 = bOsZmm && (b & (1u << 16)) && (b & (1u << 30));
        t.bAvx512Vbmi = t.bAvx512 && (c & (1u << 1));
    }
    unsigned auBrand[12] = {};
    if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000004)
        for (unsigned i = 0; i < 3; i++)
            __cpuid(0x80000002 + i, auBrand[4 * i], auBrand[4 * i + 1], auBrand[4 * i + 2],
                    auBrand[4 * i + 3]);
    memcpy(t.szBrand, auBrand, 48);
    t.szBrand[48] = 0;
    return t;
}

/* ---- plain loops ---- */

/* Without this GCC turns the fill into a memset call, which is a different reference. */
#define PLAIN_LOOP __attribute__((noinline, optimize("no-tree-loop-distribute-patterns")))

PLAIN_LOOP void PlainFillRows(Rows r, BYTE bValue)
{
    BYTE* pb = r.pb;
    for (int y = 0; y < r.nHeight; y++, pb += r.nPitch)
        for (int x = 0; x < r.nWidth; x++)
            pb[x] = bValue;
}

PLAIN_LOOP void PlainRemapRows(Rows r, const BYTE* pbTable)
{
    BYTE* pb = r.pb;
    for (int y = 0; y < r.nHeight; y++, pb += r.nPitch)
        for (int x = 0; x < r.nWidth; x++)
            pb[x] = pbTable[pb[x]];
}

PLAIN_LOOP void PlainBlendRows(Rows r, const BYTE* pbTable, BYTE bColor)
{
    const BYTE* pbColumn = pbTable + bColor;
    BYTE* pb = r.pb;
    for (int y = 0; y < r.nHeight; y++, pb += r.nPitch)
        for (int x = 0; x < r.nWidth; x++)
            pb[x] = pbColumn[pb[x] * 256];
}

PLAIN_LOOP void PlainCapture(const BYTE* pbSrc, int nPixels, const RGBQUAD* pQuads, BYTE* pbRgb)
{
    for (int i = 0; i < nPixels; i++, pbRgb += 3) {
        const RGBQUAD& q = pQuads[pbSrc[i]];
        pbRgb[0] = q.rgbRed;
        pbRgb[1] = q.rgbGreen;
        pbRgb[2] = q.rgbBlue;
    }
}

static void* (*volatile gpfnMemset)(void*, int, size_t) = memset;

void MemsetRows(Rows r, BYTE bValue)
{
    void* (*pfnMemset)(void*, int, size_t) = gpfnMemset;
    BYTE* pb = r.pb;
    for (int y = 0; y < r.nHeight; y++, pb += r.nPitch)
        pfnMemset(pb, bValue, static_cast<size_t>(r.nWidth));
}

/* ---- wide stores: one loop, instantiated per vector width inside each target ---- */

template <int N> struct Vec {
    typedef char Type __attribute__((vector_size(N), aligned(N)));
};

template <int N>
__attribute__((always_inline)) static inline void StoreRowsWide(Rows r, BYTE bValue)
{
    typedef typename Vec<N>::Type V;
    V v;
    for (int i = 0; i < N; i++)
        v[i] = static_cast<char>(bValue);
    BYTE* pbRow = r.pb;
    for (int y = 0; y < r.nHeight; y++, pbRow += r.nPitch) {
        BYTE* pbEnd = pbRow + r.nWidth;
        if (r.nWidth < N) {
            for (BYTE* pb = pbRow; pb < pbEnd; pb++)
                *pb = bValue;
            continue;
        }
        /* Unaligned first and last vectors; aligned ones in between, four at a time. */
        __builtin_memcpy(pbRow, &v, N);
        BYTE* pb = reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(pbRow) + N) &
                                           ~static_cast<uintptr_t>(N - 1));
        for (; pb + 4 * N <= pbEnd; pb += 4 * N) {
            reinterpret_cast<V*>(pb)[0] = v;
            reinterpret_cast<V*>(pb)[1] = v;
            reinterpret_cast<V*>(pb)[2] = v;
            reinterpret_cast<V*>(pb)[3] = v;
        }
        for (; pb + N <= pbEnd; pb += N)
            *reinterpret_cast<V*>(pb) = v;
        __builtin_memcpy(pbEnd - N, &v, N);
    }
}

__attribute__((target("sse2"), force_align_arg_pointer)) void StoreRowsSse2(Rows r, BYTE bValue)
{
    StoreRowsWide<16>(r, bValue);
}

__attribute__((target("avx2"), force_align_arg_pointer)) void StoreRowsAvx2(Rows r, BYTE bValue)
{
    StoreRowsWide<32>(r, bValue);
}

__attribute__((target("avx512f,avx512bw,prefer-vector-width=512"), force_align_arg_pointer))
void StoreRowsAvx512(Rows r, BYTE bValue)
{
    StoreRowsWide<64>(r, bValue);
}

/* ---- the byte-permute lookup ---- */

#define VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

/* Bits 0-5 of each byte pick the entry, bit 6 the table of a pair, bit 7 the pair. */
VBMI_TARGET static inline __m512i Lookup256(__m512i p, __m512i t0, __m512i t1, __m512i t2,
                                            __m512i t3)
{
    __m512i lo = _mm512_permutex2var_epi8(t0, p, t1);
    __m512i hi = _mm512_permutex2var_epi8(t2, p, t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(p), lo, hi);
}

VBMI_TARGET __attribute__((force_align_arg_pointer)) void RemapRowsVbmi(Rows r,
                                                                         const BYTE* pbTable)
{
    const __m512i t0 = _mm512_loadu_si512(pbTable);
    const __m512i t1 = _mm512_loadu_si512(pbTable + 64);
    const __m512i t2 = _mm512_loadu_si512(pbTable + 128);
    const __m512i t3 = _mm512_loadu_si512(pbTable + 192);
    BYTE* pbRow = r.pb;
    for (int y = 0; y < r.nHeight; y++, pbRow += r.nPitch) {
        int x = 0;
        for (; x + 64 <= r.nWidth; x += 64)
            _mm512_storeu_si512(pbRow + x, Lookup256(_mm512_loadu_si512(pbRow + x), t0, t1, t2, t3));
        /* The tail goes through a mask: a second pass over a byte would remap it twice. */
        if (x < r.nWidth) {
            __mmask64 k = _cvtu64_mask64((1ull << (r.nWidth - x)) - 1);
            __m512i p = _mm512_maskz_loadu_epi8(k, pbRow + x);
            _mm512_mask_storeu_epi8(pbRow + x, k, Lookup256(p, t0, t1, t2, t3));
        }
    }
}

/* A 256-entry table held in memory, for loops that need more tables than registers. */
VBMI_TARGET static inline __m512i Lookup256At(__m512i p, const BYTE* pbTable)
{
    return Lookup256(p, _mm512_loadu_si512(pbTable), _mm512_loadu_si512(pbTable + 64),
                     _mm512_loadu_si512(pbTable + 128), _mm512_loadu_si512(pbTable + 192));
}

VBMI_TARGET __attribute__((force_align_arg_pointer)) void CaptureVbmi(const BYTE* pbSrc,
                                                                       int nPixels,
                                                                       const RGBQUAD* pQuads,
                                                                       BYTE* pbRgb)
{
    /* One plane per colour, so that each is a plain 256-entry lookup. */
    alignas(64) BYTE abPlanes[3][256];
    for (int i = 0; i < 256; i++) {
        abPlanes[0][i] = pQuads[i].rgbRed;
        abPlanes[1][i] = pQuads[i].rgbGreen;
        abPlanes[2][i] = pQuads[i].rgbBlue;
    }
    /* Output byte g of a 64-pixel block is colour g % 3 of pixel g / 3: red and green come
     * from a two-table permute, blue is laid over them through a mask. */
    alignas(64) BYTE abPickRg[3][64], abPickB[3][64];
    uint64_t auBlue[3] = {};
    for (int o = 0; o < 3; o++)
        for (int j = 0; j < 64; j++) {
            int g = 64 * o + j, nPixel = g / 3, nColour = g % 3;
            abPickRg[o][j] = static_cast<BYTE>(nColour == 1 ? 64 + nPixel : nPixel);
            abPickB[o][j] = static_cast<BYTE>(nPixel);
            if (nColour == 2)
                auBlue[o] |= 1ull << j;
        }
    const __mmask64 k0 = _cvtu64_mask64(auBlue[0]), k1 = _cvtu64_mask64(auBlue[1]),
                    k2 = _cvtu64_mask64(auBlue[2]);
    int i = 0;
    for (; i + 64 <= nPixels; i += 64, pbRgb += 192) {
        __m512i p = _mm512_loadu_si512(pbSrc + i);
        __m512i r = Lookup256At(p, abPlanes[0]);
        __m512i g = Lookup256At(p, abPlanes[1]);
        __m512i b = Lookup256At(p, abPlanes[2]);
        __m512i o0 = _mm512_permutex2var_epi8(r, _mm512_load_si512(abPickRg[0]), g);
        _mm512_storeu_si512(pbRgb,
                            _mm512_mask_permutexvar_epi8(o0, k0, _mm512_load_si512(abPickB[0]), b));
        __m512i o1 = _mm512_permutex2var_epi8(r, _mm512_load_si512(abPickRg[1]), g);
        _mm512_storeu_si512(pbRgb + 64,
                            _mm512_mask_permutexvar_epi8(o1, k1, _mm512_load_si512(abPickB[1]), b));
        __m512i o2 = _mm512_permutex2var_epi8(r, _mm512_load_si512(abPickRg[2]), g);
        _mm512_storeu_si512(pbRgb + 128,
                            _mm512_mask_permutexvar_epi8(o2, k2, _mm512_load_si512(abPickB[2]), b));
    }
    PlainCapture(pbSrc + i, nPixels - i, pQuads, pbRgb);
}

/* ---- lines ---- */

template <bool bCount>
static int StepLine(BYTE* pbBuffer, int nWidth, int nHeight, int nX1, int nY1, int nX2, int nY2,
                    BYTE bColor)
{
    int nInside = 0;
    auto Put = [&](int x, int y) {
        if (x >= 0 && x < nWidth && y >= 0 && y < nHeight) {
            pbBuffer[y * nWidth + x] = bColor;
            if (bCount)
                nInside++;
        }
    };
    /* One loop for both slopes: it steps the major axis every pixel, the minor one when
     * the error passes the major length. */
    int dx = nX2 - nX1, dy = nY2 - nY1;
    int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    int x = nX1, y = nY1, e = 0;
    const bool bXMajor = ax >= ay;
    int& nMajor = bXMajor ? x : y;
    int& nMinor = bXMajor ? y : x;
    const int nLong = bXMajor ? ax : ay, nShort = bXMajor ? ay : ax;
    const int sMajor = (bXMajor ? dx : dy) >= 0 ? 1 : -1;
    const int sMinor = (bXMajor ? dy : dx) >= 0 ? 1 : -1;
    Put(x, y);
    for (int i = 0; i < nLong; i++) {
        e += nShort;
        nMajor += sMajor;
        if (e > nLong) {
            nMinor += sMinor;
            e -= nLong;
        }
        Put(x, y);
    }
    return nInside;
}

int CountLinePixels(BYTE* pbBuffer, int nWidth, int nHeight, int nX1, int nY1, int nX2, int nY2,
                    BYTE bColor)
{
    return StepLine<true>(pbBuffer, nWidth, nHeight, nX1, nY1, nX2, nY2, bColor);
}

void StepLinePlain(BYTE* pbBuffer, int nWidth, int nHeight, int nX1, int nY1, int nX2, int nY2,
                   BYTE bColor)
{
    StepLine<false>(pbBuffer, nWidth, nHeight, nX1, nY1, nX2, nY2, bColor);
}
