/* What the suites that link the driver's code share: the driver's back buffer pointed at a
 * block of the test's own, and the kernels of a list this processor can run. */
#ifndef VQ_UNITBUFFERS_H
#define VQ_UNITBUFFERS_H

#include <windows.h>
#include <iterator>
#include <type_traits>
#include <vector>
#include "gdiInternal.h"

/* Points the driver's back buffer at a block of the test's for the life of the object. */
class OwnBuffer {
public:
    OwnBuffer(int nWidth, int nHeight, BYTE bFill)
        : ab((size_t)nWidth * nHeight, bFill), pbSaved(gpbOffscreenBuffer),
          nSavedWidth(gnBufferWidth), nSavedHeight(gnBufferHeight)
    {
        gpbOffscreenBuffer = ab.data();
        gnBufferWidth = nWidth;
        gnBufferHeight = nHeight;
    }
    ~OwnBuffer()
    {
        gpbOffscreenBuffer = pbSaved;
        gnBufferWidth = nSavedWidth;
        gnBufferHeight = nSavedHeight;
    }
    OwnBuffer(const OwnBuffer&) = delete;
    OwnBuffer& operator=(const OwnBuffer&) = delete;
    BYTE* Data() { return ab.data(); }
    int Width() const { return gnBufferWidth; }
    int Height() const { return gnBufferHeight; }
    std::vector<BYTE> ab;

private:
    BYTE* pbSaved;
    int nSavedWidth, nSavedHeight;
};

/* The entries of a kernel list (each with its pfnRuns check) this processor runs, in order. */
template <class List> auto RunnableOf(const List& list)
{
    std::vector<const std::remove_cvref_t<decltype(*std::begin(list))>*> a;
    for (const auto& k : list)
        if (k.pfnRuns())
            a.push_back(&k);
    return a;
}

#endif
