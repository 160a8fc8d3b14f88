/* What the movie suites share: the doubles' log as comparable records, their scripts, the
 * game palette and movie palettes with known remaps, and a per-pixel oracle of the copy. */
#ifndef VQ_MOVIESIDE_H
#define VQ_MOVIESIDE_H

#include "CallLog.h"
#include "HostSide.h"
#include "MovieDoubles.h"
#include "smack.h"
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

/* One logged call. File-name arguments of the utility and file libraries are compared by
 * their text (szText), not their address, which is zeroed here. */
struct Call {
    int nOp;
    std::vector<long long> anArgs;
    std::string text;
    bool operator==(const Call& o) const { return nOp == o.nOp && anArgs == o.anArgs && text == o.text; }
};
void PrintTo(const Call& c, std::ostream* os);
Call MakeCall(int nOp, std::initializer_list<long long> args, const char* pszText = "");

/* Everything logged since the last reset; a call the doubles flagged as bad fails the test. */
std::vector<Call> Calls();
std::vector<int> Ops();
void ResetCalls();

void SetSmackScript(const SmackScript& tScript);
void SetOskelScript(const OskelScript& tScript);
int SmackOpenHandles();
int OskelLiveBlocks();

/* The game palette: entry i is (i, 3i, 255 - i), all distinct, shifted by nRotate entries. */
std::vector<PALETTEENTRY> GamePalette(int nRotate = 0);
/* A picture palette whose colour j is the game colour of f(j): the remap is f. nStride 3
 * for a movie, 4 for a picture (the fourth byte is junk the driver must ignore). */
using Remap = std::function<int(int)>;
std::vector<BYTE> PicturePalette(const Remap& f, int nStride, int nRotate = 0);

/* Every pixel of the back buffer: the picture's remapped pixel where the picture at nLeft,
 * nBottom covers it, bBackground elsewhere. */
void ExpectShown(const BYTE* pbBuffer, int nBufferWidth, int nBufferHeight, const BYTE* pbPicture,
                 int nWidth, int nHeight, long long nLeft, long long nBottom, const Remap& f,
                 BYTE bBackground);
void ExpectUntouched(const BYTE* pbBuffer, int nBufferWidth, int nBufferHeight, BYTE bBackground);

/* Frames of a movie: pixel (r, c) of frame n is (n * 37 + r * 11 + c * 5) & 255. */
std::vector<BYTE> MovieFrames(int nWidth, int nHeight, int nFrames);

constexpr BYTE SENTINEL = 0xEE;

class MovieDoubles : public DriverTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void SetGamePalette(int nRotate = 0);
    /* Refills the back buffer with SENTINEL. */
    void Clear() { FillBuffer(SENTINEL); }
    int nBaseBlocks = 0;
};

#endif
