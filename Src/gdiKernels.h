/* The row kernels under the fills, the clear and the movie copy: one set per instruction
 * level, the widest this processor runs chosen on first use. */
#ifndef VQ_GDIKERNELS_H
#define VQ_GDIKERNELS_H

#include <span>
#include "gdiInternal.h"

/* Every pixel of tDst becomes pbTable[] of the source pixel at the same place; source rows
 * are nSrcPitch apart. The source is tDst itself or lies wholly apart from it. */
using RemapKernel = void (*)(const Surface8& tDst, const BYTE* pbSrc, int nSrcPitch,
                             const BYTE* pbTable) noexcept;
/* Every pixel of tDst becomes bColor. */
using FillKernel = void (*)(const Surface8& tDst, BYTE bColor) noexcept;

struct KernelSet {
    const char* pszName;
    bool (*pfnRuns)() noexcept;   /* this processor and system can run the set */
    RemapKernel pfnRemap;
    FillKernel pfnFill;
};

/* All sets built in, the plain one first, each later one wider than the one before. */
std::span<const KernelSet> gdiKernelSets() noexcept;
/* The set in use: the widest that runs here, unless gdiUseKernels chose another. */
const KernelSet& gdiKernels() noexcept;
/* Makes the driver use *ptSet (which must run here), or choose again for null; for the
 * tests and benchmarks, which measure and check every set. */
void gdiUseKernels(const KernelSet* ptSet) noexcept;

#endif
