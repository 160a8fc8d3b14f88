// The movie decoder behind the video library stand-in: container, palette chunks, the four
// 16-bit trees and the block decoder. No exports here: smackw32.cpp wraps it in the handle,
// and the dump tool, the fuzz target and the benchmark use it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace smk {

// Codes longer than this are refused: no encoder writes them and they would need a wider reader.
inline constexpr int kMaxCodeBits = 32;
inline constexpr int kFastBits = 12;
// Beyond these the file is taken for garbage rather than a movie.
inline constexpr uint32_t kMaxSide = 8192;
inline constexpr uint32_t kMaxChunks = 1u << 20;

// A tree's leaf is a literal (0..0xFFFF) or one of the three cache slots.
inline constexpr uint32_t kCacheSym = 0x10000;

// Least-significant-bit-first reader over a buffer padded with kBitPad zero bytes. Reads past
// the end give zeros; the position stops one bit past the end so Overrun() stays true.
inline constexpr size_t kBitPad = 16;  // at least the 8 bytes a refill reads
struct BitReader {
    const uint8_t* pbData;
    size_t nBitPos;
    size_t nBitEnd;
};

struct FastEntry {
    uint32_t dwSym;   // leaf symbol, or the node to walk on from when bWalk
    uint8_t nLen;     // bits this entry consumes
    uint8_t bWalk;
};

// One of MMAP, MCLR, FULL, TYPE. Nodes are pairs of child references: >= 0 a node, < 0 ~symbol.
struct Tree16 {
    int32_t* pnNodes;
    FastEntry* pFast;
    int32_t nRoot;
    int nFastBits;
};

enum TreeIndex { kTreeMmap, kTreeMclr, kTreeFull, kTreeType };

// Where the file's bytes come from: a block in memory, or an open file read chunk by chunk.
struct Source {
    const uint8_t* pbMemory;
    size_t cbMemory;
    FILE* pFile;
};

struct Movie {
    uint32_t dwSignature;
    bool bSmk4;
    uint32_t nWidth, nHeight;   // as stored: the interlace and double flags are the caller's
    uint32_t nFrames;           // without the ring frame
    uint32_t nChunks;           // with it
    int32_t nFrameRate;
    uint32_t dwFlags;
    Tree16 aTrees[4];
    uint32_t* pdwChunkSizes;    // bytes, low two bits cleared
    uint8_t* pbChunkTypes;
    Source source;
    uint64_t qwFirstChunk;      // file offset of chunk 0

    // Chunk state: the one loaded last, and where the next one starts.
    uint32_t nChunk;            // index of the loaded chunk; nChunks when none is loaded whole
    uint64_t qwNextOffset;
    uint32_t nNextChunk;
    uint8_t* pbChunk;           // capacity of the largest chunk plus kBitPad
    size_t cbVideo;             // the loaded chunk's video part
    size_t offVideo;
    bool bChunkPalette;         // the loaded chunk carried a palette

    uint8_t abPalette[768];     // 8-bit red, green, blue
    uint32_t nStride;           // bytes per frame row
    uint8_t* pbFrame;           // nStride x nHeight, zero before the first frame
};

// Each returns null on success or a one-line reason.
const char* OpenMemory(Movie* pMovie, const void* pvData, size_t cbData);
const char* OpenFile(Movie* pMovie, const char* pszName);
// Loads the next chunk in file order and applies its palette; video is decoded separately.
const char* LoadNextChunk(Movie* pMovie);
// Decodes the loaded chunk's video into pbFrame; blocks it does not reach keep their pixels.
const char* DecodeVideo(Movie* pMovie);
void Close(Movie* pMovie);

// Frame time in microseconds as the header gives it (0: ten frames a second).
uint64_t FrameMicroseconds(int32_t nFrameRate);

}  // namespace smk
