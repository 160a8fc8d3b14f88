/* The bench's own loops that the driver is measured against: plain loops as any compiler
 * writes them, and wide store loops that show how fast this processor can write the bytes.
 * They are the bench's, not the driver's: nothing here is linked into VqGdi.dll. */
#ifndef VQ_BENCH_REFLOOPS_H
#define VQ_BENCH_REFLOOPS_H

#include <windows.h>
#include <cstdint>

/* What the processor offers and the system has enabled, found with cpuid and xgetbv. */
struct CpuPaths {
    bool bSse2;
    bool bSsse3;
    bool bAvx2;
    bool bAvx512;     /* F and BW, with the ZMM state enabled */
    bool bAvx512Vbmi; /* the byte permutes */
    char szBrand[49];
};
CpuPaths DetectCpu();

/* A rectangle of bytes: nWidth bytes in each of nHeight rows, nPitch apart. */
struct Rows {
    BYTE* pb;
    int nWidth;
    int nHeight;
    int nPitch;
};

/* Plain loops, kept from being turned into library calls or vectors by the compiler. */
void PlainFillRows(Rows r, BYTE bValue);
void PlainRemapRows(Rows r, const BYTE* pbTable);
void PlainBlendRows(Rows r, const BYTE* pbTable, BYTE bColor);
void PlainCapture(const BYTE* pbSrc, int nPixels, const RGBQUAD* pQuads, BYTE* pbRgb);

/* The C runtime's memset, row by row, called through a pointer so that it stays a call. */
void MemsetRows(Rows r, BYTE bValue);

/* Wide stores of one value over the rows, unaligned head and tail, aligned body. Each needs
 * its instruction set: call only what DetectCpu reported. */
void StoreRowsSse2(Rows r, BYTE bValue);
void StoreRowsAvx2(Rows r, BYTE bValue);
void StoreRowsAvx512(Rows r, BYTE bValue);

/* A 256-entry lookup per byte with the AVX-512 byte permutes: two vpermi2b and a mask blend
 * per 64 bytes. The limit a remap fill can reach here. */
void RemapRowsVbmi(Rows r, const BYTE* pbTable);

/* Capture to RGB with the same permutes: three lookups and an interleave per 64 pixels. */
void CaptureVbmi(const BYTE* pbSrc, int nPixels, const RGBQUAD* pQuads, BYTE* pbRgb);

/* The line stepper, every pixel clipped on its own: the pixels a line of the driver must
 * write. The counting one returns how many of its writes fell inside the buffer. */
void StepLinePlain(BYTE* pbBuffer, int nWidth, int nHeight, int nX1, int nY1, int nX2, int nY2,
                   BYTE bColor);
int CountLinePixels(BYTE* pbBuffer, int nWidth, int nHeight, int nX1, int nY1, int nX2, int nY2,
                    BYTE bColor);

#endif
