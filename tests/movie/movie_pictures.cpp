/* The movie suites' pictures and palettes, whose remaps are known, and the per-pixel oracle
 * of the driver's copy into the back buffer. */
#include "MovieSide.h"

// Makes the test colours and frames and judges what the driver drew from them. Red alone tells the
// 256 game colours apart, so a picture palette copied from them through f has one exact match per
// entry, and f is the remap to expect. The oracle then applies f to the source picture and
// compares each back buffer pixel with the result.
std::vector<PALETTEENTRY> GamePalette(int nRotate)
{
    std::vector<PALETTEENTRY> pal(256);
    for (int i = 0; i < 256; i++) {
        const int k = (i + nRotate) & 255;
        pal[i] = {static_cast<BYTE>(k), static_cast<BYTE>(k * 3), static_cast<BYTE>(255 - k), 0};
    }
    return pal;
}

// The match is exact only against a game palette of the same nRotate. nStride is the bytes per
// entry, 3 or 4.
std::vector<BYTE> PicturePalette(const Remap& f, int nStride, int nRotate)
{
    const std::vector<PALETTEENTRY> game = GamePalette(nRotate);
    std::vector<BYTE> pal(256 * static_cast<size_t>(nStride), 0);
    for (int j = 0; j < 256; j++) {
        const PALETTEENTRY& e = game[f(j) & 255];
        pal[j * nStride + 0] = e.peRed;
        pal[j * nStride + 1] = e.peGreen;
        pal[j * nStride + 2] = e.peBlue;
        // A varying fourth byte would show up if it were read as a colour.
        if (nStride == 4)
            pal[j * nStride + 3] = static_cast<BYTE>(0x5A ^ j);
    }
    return pal;
}

void ExpectShown(const BYTE* pbBuffer, int nBufferWidth, int nBufferHeight, const BYTE* pbPicture,
                 int nWidth, int nHeight, long long nLeft, long long nBottom, const Remap& f,
                 BYTE bBackground)
{
    ASSERT_NE(nullptr, pbBuffer);
    long long nWrong = 0;
    for (long long y = 0; y < nBufferHeight; y++)
        for (long long x = 0; x < nBufferWidth; x++) {
            // With nBottom 50 and nHeight 8 the picture's top row is y = 42, where r is 0. In 64
            // bits, nBottom near INT_MIN cannot overflow.
            const long long c = x - nLeft, r = y - (nBottom - nHeight);
            const bool bCovered = c >= 0 && c < nWidth && r >= 0 && r < nHeight;
            // Picture and f are used only for covered pixels, so ExpectUntouched may pass null for
            // both. The mask turns a remap of -1 into 255.
            const int nWant = bCovered ? f(pbPicture[r * nWidth + c]) & 255 : bBackground;
            const int nHave = pbBuffer[y * nBufferWidth + x];
            if (nHave != nWant && nWrong++ == 0)
                ADD_FAILURE() << "first wrong pixel at column " << x << ", row " << y << ": "
                              << nHave << " instead of " << nWant
                              << (bCovered ? " (picture)" : " (outside the picture)");
        }
    EXPECT_EQ(0, nWrong) << "wrong pixels in all";
}

void ExpectUntouched(const BYTE* pbBuffer, int nBufferWidth, int nBufferHeight, BYTE bBackground)
{
    ExpectShown(pbBuffer, nBufferWidth, nBufferHeight, nullptr, 0, 0, 0, 0, nullptr, bBackground);
}

std::vector<BYTE> MovieFrames(int nWidth, int nHeight, int nFrames)
{
    std::vector<BYTE> frames(static_cast<size_t>(nWidth) * nHeight * nFrames);
    size_t i = 0;
    // Frame 1, row 2, column 3 holds 37 + 22 + 15 = 74; larger sums wrap at 256.
    for (int n = 0; n < nFrames; n++)
        for (int r = 0; r < nHeight; r++)
            for (int c = 0; c < nWidth; c++)
                frames[i++] = static_cast<BYTE>(n * 37 + r * 11 + c * 5);
    return frames;
}
