// The movie decoder: container and chunks, palette chunks, the trees, the 4 x 4 blocks.
// Every length in the file is checked against what was read before it is used; the bit reader
// never leaves its padded buffer, and blocks are written only inside the padded frame.
#include "SmackDecode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

// Opens a movie held in a file or in memory and turns its chunks, in order, into palettes and
// 8-bit frames. Opening reads the header, the chunk tables and four Huffman trees into a Movie.
// After that LoadNextChunk brings in one chunk, applies its palette and locates its video bytes,
// and DecodeVideo paints those over the frame already in pbFrame. Palettes and skipped blocks
// build on what came before, so chunks are taken in sequence. Functions that can fail return null
// for success or a fixed message. Both bit readers also load eight bytes as one word, which needs
// little-endian order too.
static_assert(std::endian::native == std::endian::little, "rows are stored as little-endian words");

namespace smk {
namespace {

constexpr size_t kHeaderSize = 104;

constexpr uint32_t Tag(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// Assembles the value from single bytes, so pb needs no alignment, but four bytes must be readable
// there.
uint32_t Le32(const uint8_t* pb)
{
    return uint32_t(pb[0]) | uint32_t(pb[1]) << 8 | uint32_t(pb[2]) << 16 | uint32_t(pb[3]) << 24;
}

// 6-bit palette values to 8 bits.
constexpr std::array<uint8_t, 64> kPaletteScale = [] {
    std::array<uint8_t, 64> a{};
    // The top two bits are repeated at the bottom so the range stretches to both ends: 0 stays 0,
    // 32 becomes 130 and 63 becomes 255.
    for (int i = 0; i < 64; i++)
        a[i] = uint8_t(i << 2 | i >> 4);
    return a;
}();

// Run lengths of a TYPE value's six middle bits.
constexpr std::array<uint16_t, 64> kRunLength = [] {
    std::array<uint16_t, 64> a{};
    // Indexes 0 to 58 mean runs of 1 to 59 blocks; the last five jump to 128, 256, 512, 1024 and
    // 2048.
    for (int i = 0; i < 59; i++)
        a[i] = uint16_t(i + 1);
    for (int i = 59; i < 64; i++)
        a[i] = uint16_t(128 << (i - 59));
    return a;
}();

// A row's four bytes chosen by a nibble of a mono map: bit 0 is the leftmost pixel.
constexpr std::array<uint32_t, 16> kNibbleMask = [] {
    std::array<uint32_t, 16> a{};
    // Nibble 5 has bits 0 and 2 set and gives 0x00FF00FF, which selects the first and third pixels
    // of the row.
    for (int n = 0; n < 16; n++)
        for (int b = 0; b < 4; b++)
            if (n >> b & 1)
                a[n] |= 0xFFu << (8 * b);
    return a;
}();

// ---- bits -----------------------------------------------------------------------------------

inline uint64_t Peek(const BitReader& br)
{
    // Loads eight bytes from the byte holding the current bit. After the shift at least 57 bits
    // are valid, enough for any read here. The load may start at the very end of the data, so the
    // buffer's padding has to cover it.
    uint64_t v;
    memcpy(&v, br.pbData + (br.nBitPos >> 3), 8);
    return v >> (br.nBitPos & 7);
}

inline void Skip(BitReader& br, unsigned n)
{
    // The position stops one bit past the end, the one value Overrun reports. An overrun therefore
    // sticks, and callers may read several fields before checking once.
    br.nBitPos = std::min(br.nBitPos + n, br.nBitEnd + 1);
}

inline bool Overrun(const BitReader& br) { return br.nBitPos > br.nBitEnd; }

inline uint32_t GetBits(BitReader& br, unsigned n)
{
    uint32_t v = uint32_t(Peek(br) & ((uint64_t(1) << n) - 1));
    Skip(br, n);
    return v;
}

// ---- trees ----------------------------------------------------------------------------------

// Reads a tree body in preorder (1: node, left then right; 0: a leaf for fnLeaf to read).
// pnNodes holds 2 x nMaxLeaves child references; *pnMaxLen gets the longest code.
template <class LeafFn>
bool ParseBody(BitReader& br, int32_t* pnNodes, uint32_t nMaxLeaves, int32_t* pnRoot,
               int* pnMaxLen, LeafFn fnLeaf)
{
    struct Pending {
        uint32_t nNode;
        int nDepth;
    };
    // Nodes whose right child is still to be read. They all lie on the path to the current slot,
    // so the depth check below also keeps this stack within its array.
    std::array<Pending, kMaxCodeBits> aStack;
    int nStack = 0;
    // Where the next reference read is stored: the root first, then a child slot of some node.
    int32_t* pnSlot = pnRoot;
    int nDepth = 0;
    uint32_t nNodes = 0, nLeaves = 0;
    int nMaxLen = 0;
    for (;;) {
        if (Overrun(br))
            return false;
        if (GetBits(br, 1)) {
            // A full binary tree has one node fewer than it has leaves. Holding nodes to
            // nMaxLeaves - 1 keeps both child slots inside pnNodes.
            if (nDepth == kMaxCodeBits || nNodes + 1 >= nMaxLeaves)
                return false;
            uint32_t n = nNodes++;
            *pnSlot = int32_t(n);
            aStack[nStack++] = {n, nDepth};
            pnSlot = &pnNodes[2 * n];
            nDepth++;
            continue;
        }
        if (nLeaves++ == nMaxLeaves)
            return false;
        // A leaf is stored as the complement of its symbol, so symbol 0 becomes -1. References
        // below zero are leaves and the others are node numbers, which lets a walk stop on the
        // sign alone.
        uint32_t dwSym;
        if (!fnLeaf(&dwSym))
            return false;
        *pnSlot = ~int32_t(dwSym);
        nMaxLen = std::max(nMaxLen, nDepth);
        if (nStack == 0)
            break;
        // The left side of the most recent waiting node is complete, so its right child comes
        // next. Bits 1, 0 (leaf A), 0 (leaf B) make node 0 with A on the left and B on the right,
        // each with a one-bit code.
        Pending p = aStack[--nStack];
        pnSlot = &pnNodes[2 * p.nNode + 1];
        nDepth = p.nDepth + 1;
    }
    *pnMaxLen = nMaxLen;
    // The last leaf may itself have run off the data, after the check at the top of the loop.
    return !Overrun(br);
}

// The byte trees only serve to read the 16-bit tree's leaves, so a plain walk is enough.
struct Tree8 {
    std::array<int32_t, 2 * 256> anNodes;
    int32_t nRoot;
};

bool ParseTree8(BitReader& br, Tree8* pTree)
{
    pTree->nRoot = ~0;  // absent: every read gives 0 and takes no bits
    if (!GetBits(br, 1))
        return !Overrun(br);
    int nMaxLen;
    if (!ParseBody(br, pTree->anNodes.data(), 256, &pTree->nRoot, &nMaxLen, [&](uint32_t* p) {
            *p = GetBits(br, 8);
            return true;
        }))
        return false;
    // One more bit follows the body. It has to be taken for the next tree to start at the right
    // position.
    GetBits(br, 1);
    return !Overrun(br);
}

// Follows one bit per node, 0 to the left and 1 to the right. A root that is already a leaf costs
// no bits. Overrun is not tested here; ParseBody notices it.
uint32_t Decode8(const Tree8& t, BitReader& br)
{
    int32_t n = t.nRoot;
    while (n >= 0)
        n = t.anNodes[2 * n + GetBits(br, 1)];
    return uint32_t(~n);
}

// Fills the lookup table for the subtree nRef, reached by the nLen bits of dwCode, whose first bit
// read is bit 0. Codes longer than the table's index leave an entry with the walk mark and the
// node from which Decode16 continues bit by bit.
void FillFast(Tree16* pTree, int32_t nRef, uint32_t dwCode, int nLen)
{
    uint32_t nSize = 1u << pTree->nFastBits;
    if (nRef < 0) {
        // A short code owns every index that ends in its bits. With a three-bit table, code 1 of
        // length 2 fills entries 1 and 5. A lone root leaf has length 0 and fills the whole table.
        for (uint32_t i = dwCode; i < nSize; i += 1u << nLen)
            pTree->pFast[i] = {uint32_t(~nRef), uint8_t(nLen), 0};
    } else if (nLen == pTree->nFastBits) {
        pTree->pFast[dwCode] = {uint32_t(nRef), uint8_t(nLen), 1};
    } else {
        FillFast(pTree, pTree->pnNodes[2 * nRef], dwCode, nLen + 1);
        FillFast(pTree, pTree->pnNodes[2 * nRef + 1], dwCode | 1u << nLen, nLen + 1);
    }
}

// Reads one 16-bit tree: two byte trees, three escape values, then the body. After a refusal the
// allocations already made stay in pTree, where Close frees them.
const char* ParseTree16(BitReader& br, uint32_t cbTable, Tree16* pTree)
{
    // An absent tree is a single leaf of value 0, so decoding from it takes no bits.
    pTree->nRoot = ~0;
    int nMaxLen = 0;
    if (GetBits(br, 1)) {
        Tree8 tLow, tHigh;
        if (!ParseTree8(br, &tLow) || !ParseTree8(br, &tHigh))
            return "a byte tree is corrupt";
        uint32_t adwEscape[3];
        for (uint32_t& e : adwEscape)
            e = GetBits(br, 16);
        // The table size counts the leaves and the three cache slots, four bytes each; no tree
        // needs more leaves than there are distinct values, and each leaf takes a bit.
        uint64_t nLimit = std::min<uint64_t>({cbTable / 4, 0x10000 + 3,
                                              (br.nBitEnd - std::min(br.nBitPos, br.nBitEnd)) + 1});
        // At least one leaf is allowed even when the file gives a table size of 0, so a tree of
        // one leaf still parses and the allocation is not empty.
        uint32_t nMaxLeaves = uint32_t(std::max<uint64_t>(nLimit, 1));
        pTree->pnNodes = static_cast<int32_t*>(malloc(sizeof(int32_t) * 2 * nMaxLeaves));
        if (!pTree->pnNodes)
            return "out of memory";
        if (!ParseBody(br, pTree->pnNodes, nMaxLeaves, &pTree->nRoot, &nMaxLen, [&](uint32_t* p) {
                uint32_t v = Decode8(tLow, br) | Decode8(tHigh, br) << 8;
                *p = v;
                // A leaf equal to an escape value stands for a cache slot rather than for itself.
                // If two escapes are equal, the lower slot wins.
                for (uint32_t i = 0; i < 3; i++)
                    if (v == adwEscape[i]) {
                        *p = kCacheSym + i;
                        break;
                    }
                return true;
            }))
            return "a video tree is corrupt";
        GetBits(br, 1);
        if (Overrun(br))
            return "the trees are truncated";
    }
    // The table need not be wider than the longest code; a lone leaf gives 0 bits and one entry.
    pTree->nFastBits = std::min(nMaxLen, kFastBits);
    pTree->pFast = static_cast<FastEntry*>(malloc(sizeof(FastEntry) << pTree->nFastBits));
    if (!pTree->pFast)
        return "out of memory";
    FillFast(pTree, pTree->nRoot, 0, 0);
    return nullptr;
}

// The video's reader: a window of at least 32 bits refilled eight bytes at a time from the
// padded chunk. Past the end it reads the padding's zeros; nUsed says whether it got there.
struct VideoBits {
    // First byte not yet counted in nAvail.
    const uint8_t* pbNext;
    // Start of the zero padding; pbNext never moves beyond it, so refills there keep yielding
    // zeros.
    const uint8_t* pbEnd;
    // The next bit of the stream is bit 0.
    uint64_t qwWindow;
    unsigned nAvail;
    // Bits consumed, including those taken from the padding; comparing it with nTotal reveals a
    // short chunk.
    uint64_t nUsed;
    uint64_t nTotal;
};

// Tops the window up to 56 to 63 valid bits without a loop. With 20 bits left, 43 >> 3 advances
// five bytes and 20 | 56 gives 60. Bits loaded above nAvail are not counted; the next refill ORs
// the same bits over them, which changes nothing. nAvail must be below 64 for the shift.
inline void Refill(VideoBits& b)
{
    uint64_t v;
    memcpy(&v, b.pbNext, 8);
    b.qwWindow |= v << b.nAvail;
    b.pbNext = std::min(b.pbNext + ((63 - b.nAvail) >> 3), b.pbEnd);
    b.nAvail |= 56;
}

inline void Consume(VideoBits& b, unsigned n)
{
    b.qwWindow >>= n;
    b.nAvail -= n;
    b.nUsed += n;
}

inline uint32_t GetBit(VideoBits& b)
{
    if (b.nAvail < 32)
        Refill(b);
    uint32_t v = uint32_t(b.qwWindow & 1);
    Consume(b, 1);
    return v;
}

// One value from a 16-bit tree, through its three-slot cache.
inline uint32_t Decode16(const Tree16& t, uint16_t* pwCache, VideoBits& b)
{
    if (b.nAvail < 32)
        Refill(b);
    uint64_t qwBits = b.qwWindow;
    // The low bits of the window pick the entry, which holds either the finished symbol and its
    // length or the node to go on from.
    const FastEntry& e = t.pFast[qwBits & ((1u << t.nFastBits) - 1)];
    uint32_t dwSym = e.dwSym;
    unsigned nLen = e.nLen;
    if (e.bWalk) {
        // Codes are at most kMaxCodeBits long, and the window holds that many.
        qwBits >>= nLen;
        int32_t n = int32_t(dwSym);
        while (n >= 0) {
            n = t.pnNodes[2 * n + (qwBits & 1)];
            qwBits >>= 1;
            nLen++;
        }
        dwSym = uint32_t(~n);
    }
    Consume(b, nLen);
    uint16_t v = dwSym >= kCacheSym ? pwCache[dwSym - kCacheSym] : uint16_t(dwSym);
    // A new value pushes the others down and the oldest drops out; a repeat of slot 0 changes
    // nothing. This is a shift, not a swap: with A, B, C cached, reading B leaves B, A, B. The
    // file's later cache references count on exactly this order.
    if (v != pwCache[0]) {
        pwCache[2] = pwCache[1];
        pwCache[1] = pwCache[0];
        pwCache[0] = v;
    }
    return v;
}

// ---- source ---------------------------------------------------------------------------------

bool ReadAt(const Source& src, uint64_t qwOffset, void* pv, size_t cb)
{
    // A file offset must fit a long, which has 32 bits on Windows, so positions beyond that are
    // refused. A short read fails as a whole.
    if (src.pFile) {
        if (qwOffset > uint64_t(LONG_MAX) || fseek(src.pFile, long(qwOffset), SEEK_SET) != 0)
            return false;
        return fread(pv, 1, cb, src.pFile) == cb;
    }
    // Compared by subtraction so that a large offset plus cb cannot wrap round.
    if (qwOffset > src.cbMemory || cb > src.cbMemory - qwOffset)
        return false;
    memcpy(pv, src.pbMemory + qwOffset, cb);
    return true;
}

// Fills pMovie step by step and returns at the first problem without undoing anything; OpenMemory
// and OpenFile call Close on failure.
const char* OpenSource(Movie* pMovie, uint64_t qwSize)
{
    uint8_t abHeader[kHeaderSize];
    if (qwSize < kHeaderSize || !ReadAt(pMovie->source, 0, abHeader, kHeaderSize))
        return "the file is shorter than a movie header";
    pMovie->dwSignature = Le32(abHeader);
    if (pMovie->dwSignature != Tag('S', 'M', 'K', '2') && pMovie->dwSignature != Tag('S', 'M', 'K', '4'))
        return "not a movie (no SMK2 or SMK4 signature)";
    pMovie->bSmk4 = pMovie->dwSignature == Tag('S', 'M', 'K', '4');
    pMovie->nWidth = Le32(abHeader + 4);
    pMovie->nHeight = Le32(abHeader + 8);
    pMovie->nFrames = Le32(abHeader + 12);
    pMovie->nFrameRate = int32_t(Le32(abHeader + 16));
    pMovie->dwFlags = Le32(abHeader + 20);
    if (pMovie->nWidth == 0 || pMovie->nHeight == 0 || pMovie->nWidth > kMaxSide ||
        pMovie->nHeight > kMaxSide)
        return "the frame size is 0 or too large";
    // The limit itself is refused because the flag below can add one more chunk.
    if (pMovie->nFrames == 0 || pMovie->nFrames >= kMaxChunks)
        return "the frame count is 0 or too large";
    pMovie->nChunks = pMovie->nFrames + (pMovie->dwFlags & 1);
    uint32_t cbTrees = Le32(abHeader + 52);

    // Each chunk has a four-byte size and a one-byte type, all sizes first. With 100 chunks the
    // trees start at 104 + 500 = 604. Checking the 64-bit sum against the file size comes before
    // the allocations, so those stay in proportion to the file.
    uint64_t qwTables = kHeaderSize + uint64_t(pMovie->nChunks) * 5;
    pMovie->qwFirstChunk = qwTables + cbTrees;
    if (pMovie->qwFirstChunk > qwSize)
        return "the file is truncated before its frames";

    size_t n = pMovie->nChunks;
    pMovie->pdwChunkSizes = static_cast<uint32_t*>(malloc(n * sizeof(uint32_t)));
    pMovie->pbChunkTypes = static_cast<uint8_t*>(malloc(n));
    uint8_t* pbTables = static_cast<uint8_t*>(malloc(n * 5));
    uint8_t* pbTrees = static_cast<uint8_t*>(calloc(size_t(cbTrees) + kBitPad, 1));
    // Releases both temporary buffers on every return below, including the out-of-memory one,
    // since free accepts null.
    struct FreeOnExit {
        uint8_t* pb1;
        uint8_t* pb2;
        ~FreeOnExit() { free(pb1), free(pb2); }
    } tTemp{pbTables, pbTrees};
    if (!pMovie->pdwChunkSizes || !pMovie->pbChunkTypes || !pbTables || !pbTrees)
        return "out of memory";
    if (!ReadAt(pMovie->source, kHeaderSize, pbTables, n * 5) ||
        !ReadAt(pMovie->source, qwTables, pbTrees, cbTrees))
        return "the file is truncated before its frames";

    uint64_t qwTotal = 0;
    uint32_t cbLargest = 0;
    for (size_t i = 0; i < n; i++) {
        // The two low bits are not part of the size: 0x1005 means 0x1004 bytes.
        uint32_t cb = Le32(pbTables + 4 * i) & ~3u;
        pMovie->pdwChunkSizes[i] = cb;
        pMovie->pbChunkTypes[i] = pbTables[4 * n + i];
        qwTotal += cb;
        cbLargest = std::max(cbLargest, cb);
    }
    if (qwTotal > qwSize - pMovie->qwFirstChunk)
        return "the file is truncated (its frames run past its end)";

    // The four trees lie end to end in one bit stream, so a single reader runs through them all.
    // Their table sizes are at header offsets 56, 60, 64 and 68.
    BitReader br{pbTrees, 0, size_t(cbTrees) * 8};
    for (int i = 0; i < 4; i++)
        if (const char* pszError = ParseTree16(br, Le32(abHeader + 56 + 4 * i), &pMovie->aTrees[i]))
            return pszError;

    // One buffer serves all chunks, so it is sized for the largest plus the padding the bit reader
    // needs.
    pMovie->pbChunk = static_cast<uint8_t*>(malloc(size_t(cbLargest) + kBitPad));
    pMovie->nStride = pMovie->nWidth;
    // Zeroed, because blocks skipped in the first frame show whatever is already here.
    pMovie->pbFrame = static_cast<uint8_t*>(calloc(size_t(pMovie->nWidth) * pMovie->nHeight, 1));
    if (!pMovie->pbChunk || !pMovie->pbFrame)
        return "out of memory";
    // nChunk equal to nChunks means that no chunk is loaded; DecodeVideo refuses in that state.
    pMovie->nChunk = pMovie->nChunks;
    pMovie->qwNextOffset = pMovie->qwFirstChunk;
    pMovie->nNextChunk = 0;
    return nullptr;
}

// Palette chunk: entries built from the previous palette (keep, copy) or given as 6-bit values.
const char* ApplyPalette(Movie* pMovie, const uint8_t* pb, const uint8_t* pbEnd)
{
    // Copies must take the old colours, and the live palette may already have been overwritten at
    // the source entries.
    std::array<uint8_t, 768> abPrevious;
    memcpy(abPrevious.data(), pMovie->abPalette, 768);
    uint8_t* pbPal = pMovie->abPalette;
    uint32_t i = 0;
    while (i < 256) {
        if (pb >= pbEnd)
            return "a palette chunk ends before its 256 entries";
        uint32_t b = *pb++;
        if (b & 0x80) {
            i += std::min((b & 0x7F) + 1, 256 - i);  // already there: the palette is built in place
        } else if (b & 0x40) {
            if (pb >= pbEnd)
                return "a palette chunk ends before its 256 entries";
            // 0x41 followed by 10 copies old entries 10 and 11 to the current position. The count
            // is first cut to the entries still missing.
            uint32_t nCount = std::min((b & 0x3F) + 1, 256 - i);
            uint32_t nFrom = *pb++;
            if (nFrom + nCount > 256)
                return "a palette copy reaches past entry 255";
            memcpy(pbPal + 3 * i, abPrevious.data() + 3 * nFrom, 3 * nCount);
            i += nCount;
        } else {
            if (pbEnd - pb < 2)
                return "a palette chunk ends before its 256 entries";
            // With both top bits clear, the byte just read is itself the red value; green and blue
            // follow.
            pbPal[3 * i] = kPaletteScale[b & 0x3F];
            pbPal[3 * i + 1] = kPaletteScale[pb[0] & 0x3F];
            pbPal[3 * i + 2] = kPaletteScale[pb[1] & 0x3F];
            pb += 2;
            i++;
        }
    }
    return nullptr;
}

// ---- blocks ---------------------------------------------------------------------------------

inline void Store32(uint8_t* pb, uint32_t v) { memcpy(pb, &v, 4); }

// Repeats one byte across a row: 0x12 gives 0x12121212. b must not exceed 255, or the copies would
// run into each other.
inline uint32_t Splat(uint32_t b) { return b * 0x01010101u; }

}  // namespace

uint64_t FrameMicroseconds(int32_t nFrameRate)
{
    if (nFrameRate > 0)
        return uint64_t(nFrameRate) * 1000;
    // Positive rates are milliseconds per frame and negative ones units of 10 microseconds: 40
    // gives 40000 and -4170 gives 41700. Widening before the negation keeps the lowest int32_t
    // value valid.
    if (nFrameRate < 0)
        return uint64_t(-int64_t(nFrameRate)) * 10;
    return 100000;
}

// Keeps a pointer to pvData, not a copy, so the memory must stay valid until Close. The Movie is
// cleared without freeing anything, so it must not be one that is still open.
const char* OpenMemory(Movie* pMovie, const void* pvData, size_t cbData)
{
    memset(pMovie, 0, sizeof(*pMovie));
    pMovie->source.pbMemory = static_cast<const uint8_t*>(pvData);
    pMovie->source.cbMemory = cbData;
    const char* pszError = OpenSource(pMovie, cbData);
    if (pszError)
        Close(pMovie);
    return pszError;
}

const char* OpenFile(Movie* pMovie, const char* pszName)
{
    memset(pMovie, 0, sizeof(*pMovie));
    FILE* pFile = pszName ? fopen(pszName, "rb") : nullptr;
    if (!pFile)
        return "cannot open the file";
    // Stored before anything else can fail, so that Close also closes the file.
    pMovie->source.pFile = pFile;
    long nSize = -1;
    if (fseek(pFile, 0, SEEK_END) == 0)
        nSize = ftell(pFile);
    const char* pszError = nSize < 0 ? "cannot read the file" : OpenSource(pMovie, uint64_t(nSize));
    if (pszError)
        Close(pMovie);
    return pszError;
}

// Works on a partly opened Movie, since unset pointers are null. Clearing it at the end makes a
// second call harmless.
void Close(Movie* pMovie)
{
    for (Tree16& t : pMovie->aTrees) {
        free(t.pnNodes);
        free(t.pFast);
    }
    free(pMovie->pdwChunkSizes);
    free(pMovie->pbChunkTypes);
    free(pMovie->pbChunk);
    free(pMovie->pbFrame);
    if (pMovie->source.pFile)
        fclose(pMovie->source.pFile);
    memset(pMovie, 0, sizeof(*pMovie));
}

const char* LoadNextChunk(Movie* pMovie)
{
    if (pMovie->nNextChunk >= pMovie->nChunks)
        return "no frame left";
    uint32_t nChunk = pMovie->nNextChunk++;
    uint32_t cb = pMovie->pdwChunkSizes[nChunk];
    uint8_t* pb = pMovie->pbChunk;
    pMovie->nChunk = pMovie->nChunks;  // nothing to decode until the chunk proves whole
    pMovie->cbVideo = 0;
    pMovie->offVideo = 0;
    if (!ReadAt(pMovie->source, pMovie->qwNextOffset, pb, cb))
        return "cannot read a frame";
    // The buffer still holds bytes of earlier chunks; without these zeros the bit reader would
    // take them for data past the end.
    memset(pb + cb, 0, kBitPad);
    pMovie->qwNextOffset += cb;

    uint32_t dwType = pMovie->pbChunkTypes[nChunk];
    const uint8_t* pbEnd = pb + cb;
    const uint8_t* p = pb;
    pMovie->bChunkPalette = dwType & 1;
    if (dwType & 1) {
        // The length byte counts units of four: 3 means 12 bytes, of which 11 are palette data.
        // For an empty chunk this reads a padding zero, which the next check refuses.
        size_t cbPalette = size_t(p[0]) * 4;  // counts its own length byte
        if (cb == 0 || cbPalette == 0 || cbPalette > cb)
            return "a palette chunk's length is 0 or runs past its frame";
        if (const char* pszError = ApplyPalette(pMovie, p + 1, p + cbPalette))
            return pszError;
        p += cbPalette;
    }
    // Audio tracks 0 to 6: each chunk's length counts itself.
    for (int nTrack = 0; nTrack < 7; nTrack++) {
        // Bit 0 of the type is the palette, so track n has bit n + 1.
        if (!(dwType >> (nTrack + 1) & 1))
            continue;
        if (pbEnd - p < 4)
            return "an audio chunk runs past its frame";
        uint32_t cbAudio = Le32(p);
        if (cbAudio < 4 || cbAudio > size_t(pbEnd - p))
            return "an audio chunk runs past its frame";
        // Sound is stepped over, not decoded; only its length is needed to find the video.
        p += cbAudio;
    }
    // Published only after every part has passed its checks; whatever remains of the chunk is
    // video.
    pMovie->nChunk = nChunk;
    pMovie->offVideo = size_t(p - pb);
    pMovie->cbVideo = size_t(pbEnd - p);
    return nullptr;
}

const char* DecodeVideo(Movie* pMovie)
{
    if (pMovie->nChunk >= pMovie->nChunks)
        return "no frame loaded";
    const uint8_t* pbVideo = pMovie->pbChunk + pMovie->offVideo;
    VideoBits br{pbVideo, pbVideo + pMovie->cbVideo, 0, 0, 0, uint64_t(pMovie->cbVideo) * 8};
    // The caches start at zero for each frame and are separate for each tree.
    uint16_t awCache[4][3] = {};
    const Tree16& tMmap = pMovie->aTrees[kTreeMmap];
    const Tree16& tMclr = pMovie->aTrees[kTreeMclr];
    const Tree16& tFull = pMovie->aTrees[kTreeFull];
    const Tree16& tType = pMovie->aTrees[kTreeType];

    const size_t nStride = pMovie->nStride;
    // Only whole blocks are stored: columns and rows past the last one stay as they are.
    const uint32_t nBlocksWide = pMovie->nWidth / 4;
    // A frame narrower or lower than 4 pixels has no blocks, so the loop below does not run.
    const uint32_t nBlocks = nBlocksWide * (pMovie->nHeight / 4);
    uint8_t* const pbFrame = pMovie->pbFrame;
    uint32_t nBlock = 0;

    // The next block's top-left pixel; runs continue onto the next row of blocks.
    uint32_t nColumn = 0;
    uint8_t* pbRow = pbFrame;
    auto fnNext = [&]() -> uint8_t* {
        // Each call claims one block, so every case must call it once per block, even when it
        // draws nothing.
        uint8_t* pb = pbRow + 4 * nColumn;
        if (++nColumn == nBlocksWide) {
            nColumn = 0;
            pbRow += 4 * nStride;
        }
        nBlock++;
        return pb;
    };

    while (nBlock < nBlocks) {
        // The low two bits choose the kind, the next six the run length, and the high byte is the
        // solid colour. 0x2A07 is kind 3 with run index 1: two blocks of colour 0x2A.
        uint32_t dwType = Decode16(tType, awCache[kTreeType], br);
        // Cut to the blocks left, so no run can write below the last block row.
        uint32_t nRun = std::min<uint32_t>(kRunLength[(dwType >> 2) & 63], nBlocks - nBlock);
        switch (dwType & 3) {
        case 0:  // mono
            while (nRun--) {
                uint8_t* pb = fnNext();
                uint32_t dwColours = Decode16(tMclr, awCache[kTreeMclr], br);
                uint32_t dwMap = Decode16(tMmap, awCache[kTreeMmap], br);
                uint32_t dwClear = Splat(dwColours & 0xFF);
                // XOR with the masked difference turns the low-byte colour into the high-byte one
                // where the map has a 1. Colours 0x0501 with map nibble 5 give the pixels 5, 1, 5,
                // 1.
                uint32_t dwFlip = dwClear ^ Splat(dwColours >> 8);
                for (int y = 0; y < 4; y++, dwMap >>= 4)
                    Store32(pb + y * nStride, dwClear ^ (dwFlip & kNibbleMask[dwMap & 15]));
            }
            break;
        case 1: {  // full, with the sub-type once per run in SMK4
            int nMode = 0;
            // A first bit of 1 means double, 01 half and 00 full. SMK2 stores no such bits, and
            // reading them there would shift everything after.
            if (pMovie->bSmk4)
                nMode = GetBit(br) ? 1 : GetBit(br) ? 2 : 0;
            if (nMode == 0) {
                while (nRun--) {
                    uint8_t* pb = fnNext();
                    for (int y = 0; y < 4; y++) {
                        // The right pair of pixels comes first in the stream, so these two reads
                        // must keep their order.
                        uint32_t dwRight = Decode16(tFull, awCache[kTreeFull], br);
                        uint32_t dwLeft = Decode16(tFull, awCache[kTreeFull], br);
                        Store32(pb + y * nStride, dwLeft | dwRight << 16);
                    }
                }
            } else if (nMode == 1) {  // double: 2 x 2 pixels per colour
                while (nRun--) {
                    uint8_t* pb = fnNext();
                    for (int y = 0; y < 4; y += 2) {
                        uint32_t v = Decode16(tFull, awCache[kTreeFull], br);
                        // The low byte colours the left two pixels and the high byte the right
                        // two: 0x0201 gives 1, 1, 2, 2.
                        uint32_t dwRow = (v & 0xFF) * 0x0101u | (v >> 8) * 0x01010000u;
                        Store32(pb + y * nStride, dwRow);
                        Store32(pb + (y + 1) * nStride, dwRow);
                    }
                }
            } else {  // half: each row twice
                while (nRun--) {
                    uint8_t* pb = fnNext();
                    for (int y = 0; y < 4; y += 2) {
                        uint32_t dwRight = Decode16(tFull, awCache[kTreeFull], br);
                        uint32_t dwLeft = Decode16(tFull, awCache[kTreeFull], br);
                        Store32(pb + y * nStride, dwLeft | dwRight << 16);
                        Store32(pb + (y + 1) * nStride, dwLeft | dwRight << 16);
                    }
                }
            }
            break;
        }
        case 2:  // void: the previous frame shows through
            while (nRun--)
                fnNext();
            break;
        case 3: {  // solid
            uint32_t dwRow = Splat(dwType >> 8);
            while (nRun--) {
                uint8_t* pb = fnNext();
                for (int y = 0; y < 4; y++)
                    Store32(pb + y * nStride, dwRow);
            }
            break;
        }
        }
        // Checked once per run. Until then reads past the end yield padding zeros, and the run is
        // already limited to the frame, so nothing outside the buffers is touched. Ending exactly
        // on the last bit is accepted.
        if (br.nUsed > br.nTotal)
            return "a frame's video data ends early";
    }
    return nullptr;
}

}  // namespace smk
