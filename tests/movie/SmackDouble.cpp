/* The video double (see MovieDoubles.h). */
#include <windows.h>
#include <cstddef>
#include <cstring>
#include "smack.h"
#include "DoubleLog.h"

namespace {

// Plays a scripted movie through a fixed table of handles. An open fills in the public record,
// SmackToBuffer stores a destination, SmackDoFrame copies the current picture there, and
// SmackNextFrame moves on and refreshes the palette. The script is shared by the handles, so it
// must be set before the open and its arrays must outlive the playing.
constexpr int MAX_HANDLES = 4;

SmackScript gtScript;
// Index of the next scripted wait result, shared by the handles and set back to 0 with each new
// script.
int gnWaitsGiven;

/* The public record first, as the driver reads it; the double's own state after it. */
struct Destination {
    BYTE* pbBuffer;
    DWORD dwLeft, dwTop, dwPitch, dwHeight;
};
struct DoubleHandle {
    Smack tPublic;
    bool bOpen;
    Destination tDest;  /* as SmackToBuffer gave it */
};
// The driver reads these fields at fixed offsets, so a change in packing or types must stop the
// build here.
static_assert(sizeof(Smack) == 944, "the handle's private part starts at byte 944");
static_assert(offsetof(Smack, FrameNum) == 884 && offsetof(Smack, NewPalette) == 104 &&
              offsetof(Smack, Palette) == 108, "handle layout");

DoubleHandle gatHandles[MAX_HANDLES];

/* The handle's record, or null after logging the fault. */
DoubleHandle* Known(Smack* pSmack, int nOp)
{
    // Only addresses are compared, so null or a closed handle is recognised here without being
    // read.
    for (DoubleHandle& t : gatHandles)
        if (&t.tPublic == pSmack && t.bOpen)
            return &t;
    Log(MOV_BAD_HANDLE, {nOp, P(pSmack)});
    return nullptr;
}

/* The handle shows the palette of the frame it stands on, if that frame brings one. */
void EnterFrame(DoubleHandle* ptHandle)
{
    Smack& t = ptHandle->tPublic;
    const DWORD n = t.FrameNum;
    // After the last frame FrameNum equals Frames, and the bound keeps the flag array from being
    // read there: with 3 frames, n = 3 gives no new palette.
    t.NewPalette = n < t.Frames && gtScript.pbNewPalette && gtScript.pbNewPalette[n];
    // Frame 2's colours start at byte 1536. A frame without a palette leaves the earlier colours
    // in the handle.
    if (t.NewPalette && gtScript.pbPalettes)
        memcpy(t.Palette, gtScript.pbPalettes + 768 * static_cast<size_t>(n), 768);
}

}  // namespace

extern "C" {

void __cdecl MovSetSmackScript(const SmackScript* ptScript)
{
    TakeScript(gtScript, ptScript);
    gnWaitsGiven = 0;
}

int __cdecl MovSmackOpenHandles(void)
{
    int n = 0;
    for (const DoubleHandle& t : gatHandles)
        n += t.bOpen;
    return n;
}

Smack* __stdcall SmackOpen(const char* pszName, DWORD dwFlags, DWORD dwExtraBuffer)
{
    Log(MOV_SMACK_OPEN, {P(pszName), dwFlags, dwExtraBuffer}, pszName);
    if (gtScript.bOpenFails)
        return nullptr;
    for (DoubleHandle& t : gatHandles) {
        if (t.bOpen)
            continue;
        // Clearing a reused slot also drops its old destination, so SmackDoFrame writes nothing
        // until SmackToBuffer is called.
        memset(&t, 0, sizeof t);
        t.bOpen = true;
        t.tPublic.Width = gtScript.dwWidth;
        t.tPublic.Height = gtScript.dwHeight;
        t.tPublic.Frames = gtScript.dwFrames;
        t.tPublic.FrameTime = 100;
        // Frame 0 may bring a palette, so it must show before any SmackNextFrame. Frames has to be
        // set first, because EnterFrame tests against it.
        EnterFrame(&t);
        return &t.tPublic;
    }
    // With every slot taken, the caller sees the same null as for a scripted failure.
    return nullptr;
}

void __stdcall SmackToBuffer(Smack* pSmack, DWORD dwLeft, DWORD dwTop, DWORD dwPitch,
                             DWORD dwDestHeight, void* pBuffer, DWORD dwFlags)
{
    Log(MOV_SMACK_TO_BUFFER, {P(pSmack), dwLeft, dwTop, dwPitch, dwDestHeight, P(pBuffer), dwFlags});
    if (DoubleHandle* pt = Known(pSmack, MOV_SMACK_TO_BUFFER))
        pt->tDest = {static_cast<BYTE*>(pBuffer), dwLeft, dwTop, dwPitch, dwDestHeight};
}

DWORD __stdcall SmackWait(Smack* pSmack)
{
    Log(MOV_SMACK_WAIT, {P(pSmack)});
    // The result is ignored: an unknown handle is logged, yet the wait still uses up a scripted
    // answer.
    Known(pSmack, MOV_SMACK_WAIT);
    if (gtScript.pdwWaits && gnWaitsGiven < gtScript.nWaits)
        return gtScript.pdwWaits[gnWaitsGiven++];
    return 0;
}

/* Writes the current frame where SmackToBuffer said, as the library would: width bytes per
 * row, pitch apart, rows past the destination height left out. */
DWORD __stdcall SmackDoFrame(Smack* pSmack)
{
    Log(MOV_SMACK_DO_FRAME, {P(pSmack), pSmack ? static_cast<long long>(pSmack->FrameNum) : -1});
    DoubleHandle* pt = Known(pSmack, MOV_SMACK_DO_FRAME);
    if (!pt || !pt->tDest.pbBuffer || !gtScript.pbFrames || pSmack->FrameNum >= pSmack->Frames)
        return 0;
    const Destination& d = pt->tDest;
    const size_t nW = pSmack->Width, nH = pSmack->Height;
    const BYTE* pbFrame = gtScript.pbFrames + nW * nH * pSmack->FrameNum;
    // With dwTop 10, dwDestHeight 12 and a 4-row picture, only rows 0 and 1 are written, at buffer
    // rows 10 and 11.
    for (size_t r = 0; r < nH && d.dwTop + r < d.dwHeight; r++)
        memcpy(d.pbBuffer + (d.dwTop + r) * d.dwPitch + d.dwLeft, pbFrame + r * nW, nW);
    return 0;
}

void __stdcall SmackNextFrame(Smack* pSmack)
{
    Log(MOV_SMACK_NEXT_FRAME, {P(pSmack), pSmack ? static_cast<long long>(pSmack->FrameNum) : -1});
    if (DoubleHandle* pt = Known(pSmack, MOV_SMACK_NEXT_FRAME)) {
        // FrameNum stops at Frames, one past the last picture, where SmackDoFrame writes nothing.
        if (pSmack->FrameNum < pSmack->Frames)
            pSmack->FrameNum++;
        EnterFrame(pt);
    }
}

void __stdcall SmackClose(Smack* pSmack)
{
    Log(MOV_SMACK_CLOSE, {P(pSmack)});
    // The slot becomes free for the next open, and a second close of the same handle is logged as
    // bad.
    if (DoubleHandle* pt = Known(pSmack, MOV_SMACK_CLOSE))
        pt->bOpen = false;
}

}  // extern "C"
