// smkdump: decodes a movie and writes every frame as raw palette indices followed by its
// palette of 256 x (blue, green, red, 0xFF), the layout of FFmpeg's pal8 raw video.
//
//   smkdump IN.smk OUT.raw           frames as the library shows them: the reported height
//                                    (interlaced and doubled movies twice the stored one),
//                                    the movie's frames only
//   smkdump --ffmpeg IN.smk OUT.raw  frames as FFmpeg gives them: the stored height, the ring
//                                    frame as one more frame at the end
//
// Exit status 0 on success; otherwise 1 with a one-line reason on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SmackDecode.h"
#include "smack.h"

namespace {

int Fail(const char* pszFile, const char* pszReason)
{
    fprintf(stderr, "smkdump: %s: %s\n", pszFile, pszReason);
    return 1;
}

bool WriteFrame(FILE* pOut, const uint8_t* pbPixels, size_t cbPixels, const uint8_t* pbRgb)
{
    uint8_t abPalette[1024];
    for (int i = 0; i < 256; i++) {
        abPalette[4 * i] = pbRgb[3 * i + 2];
        abPalette[4 * i + 1] = pbRgb[3 * i + 1];
        abPalette[4 * i + 2] = pbRgb[3 * i];
        abPalette[4 * i + 3] = 0xFF;
    }
    return fwrite(pbPixels, 1, cbPixels, pOut) == cbPixels &&
           fwrite(abPalette, 1, sizeof(abPalette), pOut) == sizeof(abPalette);
}

int DumpAsFfmpeg(const char* pszIn, FILE* pOut)
{
    smk::Movie tMovie;
    if (const char* pszError = smk::OpenFile(&tMovie, pszIn))
        return Fail(pszIn, pszError);
    std::vector<uint8_t> abFrame(size_t(tMovie.nWidth) * tMovie.nHeight);
    int nStatus = 0;
    for (uint32_t i = 0; i < tMovie.nChunks && nStatus == 0; i++) {
        const char* pszError = smk::LoadNextChunk(&tMovie);
        if (!pszError)
            pszError = smk::DecodeVideo(&tMovie);
        if (pszError) {
            fprintf(stderr, "smkdump: %s: frame %u: %s\n", pszIn, unsigned(i), pszError);
            nStatus = 1;
            break;
        }
        for (uint32_t y = 0; y < tMovie.nHeight; y++)
            memcpy(&abFrame[size_t(y) * tMovie.nWidth], tMovie.pbFrame + size_t(y) * tMovie.nStride,
                   tMovie.nWidth);
        if (!WriteFrame(pOut, abFrame.data(), abFrame.size(), tMovie.abPalette))
            nStatus = Fail(pszIn, "cannot write the output");
    }
    smk::Close(&tMovie);
    return nStatus;
}

int DumpAsLibrary(const char* pszIn, FILE* pOut)
{
    Smack* pSmack = SmackOpen(pszIn, SMACKTRACKS, SMACKAUTOEXTRA);
    if (!pSmack) {
        // The library says only no; the decoder says why.
        smk::Movie tMovie;
        const char* pszError = smk::OpenFile(&tMovie, pszIn);
        if (!pszError) {
            pszError = smk::LoadNextChunk(&tMovie);
            smk::Close(&tMovie);
        }
        return Fail(pszIn, pszError ? pszError : "refused");
    }
    std::vector<uint8_t> abFrame(size_t(pSmack->Width) * pSmack->Height);
    SmackToBuffer(pSmack, 0, 0, pSmack->Width, pSmack->Height, abFrame.data(), 0);
    int nStatus = 0;
    while (pSmack->FrameNum < pSmack->Frames && nStatus == 0) {
        if (SmackDoFrame(pSmack) != 0) {
            fprintf(stderr, "smkdump: %s: frame %u is corrupt\n", pszIn, unsigned(pSmack->FrameNum));
            nStatus = 1;
            break;
        }
        if (!WriteFrame(pOut, abFrame.data(), abFrame.size(), pSmack->Palette))
            nStatus = Fail(pszIn, "cannot write the output");
        SmackNextFrame(pSmack);
    }
    SmackClose(pSmack);
    return nStatus;
}

}  // namespace

int main(int argc, char** argv)
{
    bool bFfmpeg = argc == 4 && strcmp(argv[1], "--ffmpeg") == 0;
    if (argc != 3 && !bFfmpeg) {
        fprintf(stderr, "usage: smkdump [--ffmpeg] IN.smk OUT.raw\n");
        return 2;
    }
    const char* pszIn = argv[argc - 2];
    const char* pszOut = argv[argc - 1];
    FILE* pOut = fopen(pszOut, "wb");
    if (!pOut)
        return Fail(pszOut, "cannot create the output");
    int nStatus = bFfmpeg ? DumpAsFfmpeg(pszIn, pOut) : DumpAsLibrary(pszIn, pOut);
    if (fclose(pOut) != 0 && nStatus == 0)
        nStatus = Fail(pszOut, "cannot write the output");
    return nStatus;
}
