// An indexed picture read back as indexes: stb_image decodes the pixels as colours, and the
// file's own palette, read here, maps each colour back to its entry.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#include "stb_image.h"

#include "Picture.h"

namespace {

struct FileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(FILE* pFile) const { fclose(pFile); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Finds the length by seeking to the end, then reads the whole file in one go. An empty file gives
// an empty buffer, which ReadPalette turns down because its size checks come before it looks at a
// byte.
Bytes ReadFile(const char* pszPath)
{
    const File pFile(fopen(pszPath, "rb"));
    if (!pFile)
        Die("cannot open %s", pszPath);
    fseek(pFile.get(), 0, SEEK_END);
    const long n = ftell(pFile.get());
    fseek(pFile.get(), 0, SEEK_SET);
    if (n < 0)
        Die("cannot read %s", pszPath);
    Bytes ab(static_cast<size_t>(n));
    if (fread(ab.data(), 1, ab.size(), pFile.get()) != ab.size())
        Die("cannot read %s", pszPath);
    return ab;
}

// Big-endian, as PNG stores its numbers. Each byte becomes unsigned before the shift, since a
// plain int would take a high first byte into its sign bit. Bytes 00 00 03 00 give 768.
unsigned Be32(const BYTE* pb)
{
    return unsigned{pb[0]} << 24 | unsigned{pb[1]} << 16 | unsigned{pb[2]} << 8 | pb[3];
}
unsigned Le32(const BYTE* pb)
{
    return pb[0] | unsigned{pb[1]} << 8 | unsigned{pb[2]} << 16 | unsigned{pb[3]} << 24;
}

void PutBe32(BYTE* pb, unsigned n)
{
    pb[0] = static_cast<BYTE>(n >> 24);
    pb[1] = static_cast<BYTE>(n >> 16);
    pb[2] = static_cast<BYTE>(n >> 8);
    pb[3] = static_cast<BYTE>(n);
}
// Overwrites four bytes in place, low byte first as BMP headers need; the caller makes sure they
// exist.
void PutLe32(BYTE* pb, unsigned n)
{
    pb[0] = static_cast<BYTE>(n);
    pb[1] = static_cast<BYTE>(n >> 8);
    pb[2] = static_cast<BYTE>(n >> 16);
    pb[3] = static_cast<BYTE>(n >> 24);
}

// Where the palette sits in the file: the PLTE chunk's first byte, or the BMP colour table's.
struct PaletteSpot {
    bool bPng = false;
    // For a PNG this is the chunk's length field, so the colours start 8 bytes further on; for a
    // BMP it is the first colour itself.
    size_t nAt = 0;
};

// The palette's entries as RGB, and how many there are; 0 when the file has none.
int ReadPalette(const char* pszPath, const Bytes& abFile, std::array<BYTE, 768>& abPalette,
                PaletteSpot& tSpot)
{
    static constexpr BYTE abPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const BYTE* pb = abFile.data();
    const size_t nSize = abFile.size();
    // Entries past the returned count stay zero, so the count alone tells a real black from an
    // unused slot.
    abPalette.fill(0);
    if (nSize >= 8 && !memcmp(pb, abPng, 8)) {
        // Walks the chunks from just after the signature. The 12 bytes are the length, type and
        // checksum fields around each chunk's data, and the loop condition keeps the subtraction
        // below from wrapping.
        for (size_t nAt = 8; nAt + 12 <= nSize;) {
            const unsigned nLength = Be32(pb + nAt);
            if (nLength > nSize - nAt - 12)
                Die("%s: PNG chunk runs past the end", pszPath);
            if (!memcmp(pb + nAt + 4, "PLTE", 4)) {
                if (nLength % 3 || nLength > 768)
                    Die("%s: bad PLTE chunk", pszPath);
                memcpy(abPalette.data(), pb + nAt + 8, nLength);
                tSpot = {.bPng = true, .nAt = nAt};
                return static_cast<int>(nLength / 3);
            }
            nAt += 12 + nLength;
        }
        return 0;
    }
    if (nSize >= 54 && pb[0] == 'B' && pb[1] == 'M') {
        const unsigned nHeader = Le32(pb + 14), nBits = pb[28] | pb[29] << 8;
        const unsigned nUsed = Le32(pb + 46);
        if (nBits > 8)
            return 0;
        if (nHeader < 40)
            Die("%s: only BMP pictures with a header of 40 bytes or more are read", pszPath);
        // A zero count in the header means the full table for the bit depth: 4 bits give 16
        // entries.
        const unsigned nCount = nUsed ? nUsed : 1u << nBits;
        if (nCount > 256 || 14 + size_t{nHeader} + 4 * size_t{nCount} > nSize)
            Die("%s: bad BMP colour table", pszPath);
        for (unsigned i = 0; i < nCount; i++) {
            const BYTE* pbQuad = pb + 14 + nHeader + 4 * i;
            // BMP stores blue, green, red and a spare byte, so the order is turned round to RGB
            // here.
            abPalette[3 * i] = pbQuad[2];
            abPalette[3 * i + 1] = pbQuad[1];
            abPalette[3 * i + 2] = pbQuad[0];
        }
        tSpot = {.bPng = false, .nAt = 14 + size_t{nHeader}};
        return static_cast<int>(nCount);
    }
    Die("%s: not a PNG or BMP picture", pszPath);
}

// The decoder hands out colours, and an index past a short palette would give whatever its
// own table held there. A copy of the file with the palette widened to 256 entries, the new
// ones all of a colour the real entries do not have, lets such pixels be told apart.
Bytes WidenPalette(const Bytes& abFile, int nEntries, const PaletteSpot& tSpot,
                   const std::array<BYTE, 3>& abSentinel)
{
    const size_t nEntrySize = tSpot.bPng ? 3 : 4;
    // With 16 entries, 240 are added: 720 bytes in a PNG, 960 in a BMP.
    const size_t nAdded = static_cast<size_t>(256 - nEntries) * nEntrySize;
    const size_t nTableEnd = tSpot.bPng ? tSpot.nAt + 8 + 3 * static_cast<size_t>(nEntries)
                                        : tSpot.nAt + 4 * static_cast<size_t>(nEntries);
    Bytes abWide(abFile.begin(), abFile.begin() + static_cast<ptrdiff_t>(nTableEnd));
    for (int i = nEntries; i < 256; i++) {
        if (tSpot.bPng)
            abWide.insert(abWide.end(), abSentinel.begin(), abSentinel.end());
        else
            abWide.insert(abWide.end(), {abSentinel[2], abSentinel[1], abSentinel[0], 0});
    }
    // The rest follows unchanged, in a PNG starting with the chunk's old checksum.
    abWide.insert(abWide.end(), abFile.begin() + static_cast<ptrdiff_t>(nTableEnd), abFile.end());
    if (tSpot.bPng) {
        PutBe32(abWide.data() + tSpot.nAt, 768);  // the decoder does not check chunk sums
    } else {
        // The pixels have moved by the added bytes, so their offset must move too: 16 entries
        // after a 40-byte header end at 118, and an offset of 118 becomes 1078.
        const unsigned nOffBits = Le32(abFile.data() + 10);
        PutLe32(abWide.data() + 2, static_cast<unsigned>(abWide.size()));
        if (nOffBits >= nTableEnd)
            PutLe32(abWide.data() + 10, nOffBits + static_cast<unsigned>(nAdded));
        PutLe32(abWide.data() + 46, 256);
    }
    return abWide;
}

struct PixelsFree {
    void operator()(BYTE* pb) const { stbi_image_free(pb); }
};

}  // namespace

Picture LoadPicture(const char* pszPath, int nKey)
{
    const Bytes abFile = ReadFile(pszPath);
    Picture tPicture;
    PaletteSpot tSpot;
    const int nEntries = ReadPalette(pszPath, abFile, tPicture.abPalette, tSpot);
    if (!nEntries)
        Die("%s: the picture has no palette (save it as an indexed picture)", pszPath);
    // The first colour, counting up from (1, 2, 3), that no entry has.
    std::array<BYTE, 3> abSentinel = {1, 2, 3};
    // Captures by reference, so each call tests the sentinel as it stands after the last step.
    const auto Used = [&] {
        for (int i = 0; i < nEntries; i++)
            if (!memcmp(tPicture.abPalette.data() + 3 * i, abSentinel.data(), 3))
                return true;
        return false;
    };
    // Ends because there are at most 256 entries and far more colours to try; the carry takes (1,
    // 2, 255) to (1, 3, 0).
    while (Used()) {
        abSentinel[2]++;
        if (!abSentinel[2])
            abSentinel[1]++;
    }
    const Bytes abWide = WidenPalette(abFile, nEntries, tSpot, abSentinel);
    int nChannels;
    // Asking for 4 channels fixes the layout at RGBA whatever the file holds, which the 4 * i step
    // below relies on.
    const std::unique_ptr<BYTE, PixelsFree> pbPixels(
        stbi_load_from_memory(abWide.data(), static_cast<int>(abWide.size()), &tPicture.nWidth,
                              &tPicture.nHeight, &nChannels, 4));
    if (!pbPixels)
        Die("%s: cannot decode the picture", pszPath);
    tPicture.anIndex.resize(static_cast<size_t>(tPicture.nWidth) * tPicture.nHeight);
    for (size_t i = 0; i < tPicture.anIndex.size(); i++) {
        const BYTE* pbRgba = pbPixels.get() + 4 * i;
        // Tested before the lookup, so a fully transparent pixel becomes -1 whatever its colour,
        // even one that is missing from the palette or shared.
        if (pbRgba[3] == 0) {
            tPicture.anIndex[i] = -1;
            continue;
        }
        // The search runs on past the first match to count duplicates. The sentinel equals no real
        // entry, so a pixel with that colour always ends with nFound at -1.
        int nFound = -1, nMatches = 0;
        for (int k = 0; k < nEntries; k++) {
            if (!memcmp(tPicture.abPalette.data() + 3 * k, pbRgba, 3)) {
                if (nFound < 0)
                    nFound = k;
                nMatches++;
            }
        }
        if (nFound < 0 && !memcmp(pbRgba, abSentinel.data(), 3))
            Die("%s: a pixel's index lies past the end of the palette", pszPath);
        if (nFound < 0)
            Die("%s: a pixel's colour is not in the palette", pszPath);
        // Two entries of one colour leave the index unknowable, so the load stops. Duplicates that
        // no visible pixel uses do no harm.
        if (nMatches > 1) {
            fprintf(stderr, "spriteconv: %s: pixel (%d, %d): palette entries share its colour\n",
                    pszPath, static_cast<int>(i % tPicture.nWidth),
                    static_cast<int>(i / tPicture.nWidth));
            exit(1);
        }
        // The key entry becomes -1 just like a transparent pixel. nFound is 0 or more here, so a
        // negative nKey turns keying off.
        tPicture.anIndex[i] = nFound == nKey ? -1 : nFound;
    }
    return tPicture;
}
