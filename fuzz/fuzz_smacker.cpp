// Arbitrary bytes as a movie file: opened from memory, every frame played through the
// library's handle into a destination smaller than the movie (so the copy clips), and every
// chunk, the ring frame included, decoded straight by the decoder.
#include <cstdint>
#include <vector>

#include "SmackDecode.h"
#include "SmackInternal.h"

namespace {

// Pixels written per input, beyond which a movie is opened but not played: a tiny file may
// describe a huge, long movie of solid blocks.
constexpr uint64_t kPixelBudget = 1u << 24;

void PlayHandle(const uint8_t* pbData, size_t cbData)
{
    Smack* h = SmackOpenMemory(pbData, cbData);
    if (!h)
        return;
    if (uint64_t(h->Width) * h->Height * h->Frames <= kPixelBudget) {
        DWORD dwPitch = h->Width / 2 + 3, dwHeight = h->Height / 2 + 1;
        std::vector<uint8_t> abDest(size_t(dwPitch) * dwHeight);
        SmackToBuffer(h, 2, 1, dwPitch, dwHeight, abDest.data(), 0);
        for (DWORD n = 0; n <= h->Frames && h->FrameNum < h->Frames; n++) {
            SmackWait(h);
            SmackDoFrame(h);
            SmackNextFrame(h);
        }
        SmackDoFrame(h);
    }
    SmackClose(h);
}

void DecodeChunks(const uint8_t* pbData, size_t cbData)
{
    smk::Movie tMovie;
    if (smk::OpenMemory(&tMovie, pbData, cbData))
        return;
    if (uint64_t(tMovie.nWidth) * tMovie.nHeight * tMovie.nChunks <= kPixelBudget)
        while (!smk::LoadNextChunk(&tMovie) && !smk::DecodeVideo(&tMovie)) {
        }
    smk::Close(&tMovie);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t cbData)
{
    PlayHandle(pbData, cbData);
    DecodeChunks(pbData, cbData);
    return 0;
}
