// Our stand-in of the video library: the handle the driver reads, frame stepping and timing,
// and the copy of each decoded frame into the caller's buffer.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "SmackDecode.h"
#include "SmackInternal.h"
#include "smack.h"

static_assert(sizeof(Smack) == 944, "the handle's public part ends at 944");
static_assert(offsetof(Smack, Width) == 4 && offsetof(Smack, Height) == 8 &&
              offsetof(Smack, Frames) == 12 && offsetof(Smack, FrameTime) == 16 &&
              offsetof(Smack, NewPalette) == 104 && offsetof(Smack, Palette) == 108 &&
              offsetof(Smack, FrameNum) == 884);

namespace {

enum class RowMode { Plain, Doubled, Interlaced };

// The destination SmackToBuffer gave; nothing is written outside pitch x height.
struct Destination {
    BYTE* pbBuffer;
    DWORD dwLeft, dwTop, dwPitch, dwHeight;
};

struct SmackHandle {
    Smack tPublic;  // first: the caller's Smack* is this record's address
    smk::Movie tMovie;
    RowMode eRows;
    Destination tDest;
    // Frame times in microseconds since dwBaseTick.
    DWORD dwBaseTick;
    uint64_t qwFrameUs;
    uint64_t qwDueUs;
};
static_assert(offsetof(SmackHandle, tMovie) >= 944, "private state follows the public part");

SmackHandle* FromPublic(Smack* pSmack) { return reinterpret_cast<SmackHandle*>(pSmack); }

uint64_t NowUs(const SmackHandle* h) { return uint64_t(GetTickCount() - h->dwBaseTick) * 1000; }

void PublishChunk(SmackHandle* h)
{
    h->tPublic.NewPalette = h->tMovie.bChunkPalette;
    memcpy(h->tPublic.Palette, h->tMovie.abPalette, 768);
}

// The movie stops where its file goes wrong: the caller sees its last frame.
void EndMovie(SmackHandle* h)
{
    h->tPublic.FrameNum = h->tPublic.Frames;
    h->tPublic.NewPalette = 0;
}

Smack* OpenHandle(SmackHandle* h)
{
    smk::Movie& m = h->tMovie;
    if (smk::LoadNextChunk(&m)) {
        smk::Close(&m);
        free(h);
        return nullptr;
    }
    h->eRows = m.dwFlags & 4 ? RowMode::Doubled : m.dwFlags & 2 ? RowMode::Interlaced : RowMode::Plain;
    Smack& s = h->tPublic;
    s.Version = m.dwSignature;
    s.Width = m.nWidth;
    s.Height = h->eRows == RowMode::Plain ? m.nHeight : 2 * m.nHeight;
    s.Frames = m.nFrames;
    s.FrameTime = m.nFrameRate ? m.nFrameRate : 100;
    s.FrameNum = 0;
    PublishChunk(h);
    h->qwFrameUs = smk::FrameMicroseconds(m.nFrameRate);
    h->dwBaseTick = GetTickCount();
    h->qwDueUs = 0;
    return &h->tPublic;
}

SmackHandle* NewHandle()
{
    return static_cast<SmackHandle*>(calloc(1, sizeof(SmackHandle)));
}

void CopyOut(const SmackHandle* h)
{
    const Destination& d = h->tDest;
    if (!d.pbBuffer || d.dwLeft >= d.dwPitch || d.dwTop >= d.dwHeight)
        return;
    const smk::Movie& m = h->tMovie;
    size_t nCols = std::min<uint64_t>(m.nWidth, uint64_t(d.dwPitch) - d.dwLeft);
    uint32_t nRows = uint32_t(std::min<uint64_t>(h->tPublic.Height, uint64_t(d.dwHeight) - d.dwTop));
    BYTE* pbRow = d.pbBuffer + size_t(d.dwTop) * d.dwPitch + d.dwLeft;
    for (uint32_t y = 0; y < nRows; y++, pbRow += d.dwPitch) {
        uint32_t nSource = y;
        if (h->eRows != RowMode::Plain) {
            if (h->eRows == RowMode::Interlaced && (y & 1))
                continue;
            nSource = y / 2;
        }
        memcpy(pbRow, m.pbFrame + size_t(nSource) * m.nStride, nCols);
    }
}

}  // namespace

Smack* SmackOpenMemory(const void* pvData, size_t cbData) noexcept
{
    SmackHandle* h = NewHandle();
    if (!h)
        return nullptr;
    if (smk::OpenMemory(&h->tMovie, pvData, cbData)) {
        free(h);
        return nullptr;
    }
    return OpenHandle(h);
}

// smack.h declares them without noexcept; the library is built without
// exceptions, so none can leave.
extern "C" {

// The flags choose audio tracks and the extra buffer is for sound: neither changes the video.
Smack* __stdcall SmackOpen(const char* pszName, DWORD dwFlags, DWORD dwExtraBuffer)
{
    SmackHandle* h = NewHandle();
    if (!h)
        return nullptr;
    if (smk::OpenFile(&h->tMovie, pszName)) {
        free(h);
        return nullptr;
    }
    return OpenHandle(h);
}

// Rows are always 8-bit and top-down; the flags are recorded nowhere.
void __stdcall SmackToBuffer(Smack* pSmack, DWORD dwLeft, DWORD dwTop, DWORD dwPitch,
                             DWORD dwDestHeight, void* pBuffer, DWORD dwFlags)
{
    if (!pSmack)
        return;
    FromPublic(pSmack)->tDest = {static_cast<BYTE*>(pBuffer), dwLeft, dwTop, dwPitch, dwDestHeight};
}

DWORD __stdcall SmackWait(Smack* pSmack)
{
    if (!pSmack)
        return 0;
    SmackHandle* h = FromPublic(pSmack);
    return NowUs(h) < h->qwDueUs ? 1 : 0;
}

// 0 when the current frame was decoded; nonzero past the end or on a broken frame, which ends
// the movie there.
DWORD __stdcall SmackDoFrame(Smack* pSmack)
{
    if (!pSmack)
        return 1;
    SmackHandle* h = FromPublic(pSmack);
    if (h->tPublic.FrameNum >= h->tPublic.Frames)
        return 1;
    const char* pszError = smk::DecodeVideo(&h->tMovie);
    CopyOut(h);
    if (pszError) {
        EndMovie(h);
        return 1;
    }
    return 0;
}

void __stdcall SmackNextFrame(Smack* pSmack)
{
    if (!pSmack)
        return;
    SmackHandle* h = FromPublic(pSmack);
    Smack& s = h->tPublic;
    if (s.FrameNum >= s.Frames)
        return;
    // Due one frame time after the last; a caller that fell behind (a pause) starts afresh.
    h->qwDueUs += h->qwFrameUs;
    uint64_t qwNow = NowUs(h);
    if (qwNow > h->qwDueUs + h->qwFrameUs)
        h->qwDueUs = qwNow;
    if (++s.FrameNum == s.Frames) {
        s.NewPalette = 0;
        return;
    }
    if (smk::LoadNextChunk(&h->tMovie))
        EndMovie(h);
    else
        PublishChunk(h);
}

void __stdcall SmackClose(Smack* pSmack)
{
    if (!pSmack)
        return;
    SmackHandle* h = FromPublic(pSmack);
    smk::Close(&h->tMovie);
    free(h);
}

}  // extern "C"
