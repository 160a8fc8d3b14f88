/* What the processor and the system under it let the driver's kernels use, read through
 * CPUID and XGETBV: a vector width is usable only when the system also saves its registers. */
#ifndef VQ_GDICPU_H
#define VQ_GDICPU_H

#include <cpuid.h>

struct CpuFeatures {
    bool bSse2;
    bool bSsse3;
    bool bAvx2;
    bool bAvx512Vbmi;   /* with AVX-512 F, BW and VL: byte permutes and byte masks */
};

inline unsigned long long CpuEnabledState() noexcept
{
    unsigned int uLow, uHigh;
    __asm__ volatile("xgetbv" : "=a"(uLow), "=d"(uHigh) : "c"(0));
    return ((unsigned long long)uHigh << 32) | uLow;
}

/* Cheap enough to call once per choice; a processor without CPUID has none of these. */
inline CpuFeatures gdiCpuFeatures() noexcept
{
    CpuFeatures t = {};
    unsigned int a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return t;
    t.bSse2 = (d >> 26) & 1;
    t.bSsse3 = t.bSse2 && ((c >> 9) & 1);
    const bool bOsSaves = (c >> 27) & 1;
    const bool bAvx = (c >> 28) & 1;
    if (!bOsSaves || !bAvx)
        return t;
    const unsigned long long uState = CpuEnabledState();
    const bool bYmm = (uState & 0x6) == 0x6;
    const bool bZmm = bYmm && (uState & 0xE0) == 0xE0;   /* opmasks and all of each zmm */
    if (!bYmm || __get_cpuid_max(0, nullptr) < 7)
        return t;
    __cpuid_count(7, 0, a, b, c, d);
    t.bAvx2 = (b >> 5) & 1;
    const bool bF = (b >> 16) & 1, bBw = (b >> 30) & 1, bVl = (b >> 31) & 1;
    t.bAvx512Vbmi = bZmm && t.bAvx2 && bF && bBw && bVl && ((c >> 1) & 1);
    return t;
}

#endif
