/* The capture's kernels: palette indexes to red, green, blue bytes. Internal to the driver
 * and its unit tests, which run every kernel the processor can run. */
#ifndef VQ_GDICAPTURE_H
#define VQ_GDICAPTURE_H

#include <windows.h>
#include <span>

/* Writes nPixels pixels of pbIndex as three bytes each to pbRgb: red, green and blue of the
 * pixel's record in aQuads. */
using CaptureFn = void (*)(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels,
                           const RGBQUAD* aQuads) noexcept;

struct CaptureKernel {
    const char* pszName;
    bool (*pfnRuns)() noexcept;  /* whether this processor has the instructions it needs */
    CaptureFn pfnCapture;
};

/* Every kernel, the plain one first, the widest last. */
std::span<const CaptureKernel> gdiCaptureKernels() noexcept;

/* The widest kernel this processor runs, chosen at the first call and kept. */
void gdiCaptureRun(const BYTE* pbIndex, BYTE* pbRgb, size_t nPixels,
                   const RGBQUAD* aQuads) noexcept;
/* The name of the kernel gdiCaptureRun uses. */
const char* gdiCaptureKernelName() noexcept;

#endif
