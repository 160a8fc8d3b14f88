/* What a long run must give back: the process's live GDI objects and its private memory. */
#ifndef VQ_PROCESSCOUNTS_H
#define VQ_PROCESSCOUNTS_H

#include <cstdint>

/* Device contexts, bitmaps, palettes and fonts the process holds. */
unsigned GdiObjectCount();
/* Bytes of private memory the process has taken (heap, mappings); 0 where it cannot be told. */
uint64_t PrivateBytes();

#endif
