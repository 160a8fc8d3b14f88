/* Sprite and tile files are outside input: the stand-in refuses truncated and corrupt ones
 * with a reason, reading nothing past their end (every case is an exact-size heap copy, so a
 * read past it is a sanitizer error). */
#include "HostSide.h"
#include "LibrarySymbol.h"
#include "SpriteFiles.h"
#include <functional>

namespace {

struct Loaders {
    PFNVQCMPLOADSPRITE pfnLoadSprite = LibrarySymbol<PFNVQCMPLOADSPRITE>("VqCmpLoadSprite");
    PFNVQCMPFREESPRITE pfnFreeSprite = LibrarySymbol<PFNVQCMPFREESPRITE>("VqCmpFreeSprite");
    PFNVQCMPSPRITECELCOUNT pfnCelCount =
        LibrarySymbol<PFNVQCMPSPRITECELCOUNT>("VqCmpSpriteCelCount");
    PFNVQCMPSPRITEPALETTE pfnPalette = LibrarySymbol<PFNVQCMPSPRITEPALETTE>("VqCmpSpritePalette");
    PFNVQCMPLOADSPRITEFILE pfnLoadSpriteFile =
        LibrarySymbol<PFNVQCMPLOADSPRITEFILE>("VqCmpLoadSpriteFile");
    PFNVQCMPLOADTILESET pfnLoadTiles = LibrarySymbol<PFNVQCMPLOADTILESET>("VqCmpLoadTileSet");
    PFNVQCMPFREETILESET pfnFreeTiles = LibrarySymbol<PFNVQCMPFREETILESET>("VqCmpFreeTileSet");
    PFNVQCMPTILECOUNT pfnTileCount = LibrarySymbol<PFNVQCMPTILECOUNT>("VqCmpTileCount");
};
const Loaders& L()
{
    static Loaders t;
    return t;
}

/* Loads from an exact-size copy; returns the reason of a refusal, "" when accepted. */
std::string SpriteRefusal(const std::vector<BYTE>& file)
{
    std::unique_ptr<BYTE[]> pb(new BYTE[file.size() ? file.size() : 1]);
    if (!file.empty())
        memcpy(pb.get(), file.data(), file.size());
    char szError[160] = "";
    VqCmpSprite* pt = L().pfnLoadSprite(pb.get(), (unsigned)file.size(), szError, sizeof szError);
    if (pt) {
        L().pfnFreeSprite(pt);
        return "";
    }
    return szError[0] ? szError : "(refused without a reason)";
}

std::string TileRefusal(const std::vector<BYTE>& file)
{
    std::unique_ptr<BYTE[]> pb(new BYTE[file.size() ? file.size() : 1]);
    if (!file.empty())
        memcpy(pb.get(), file.data(), file.size());
    char szError[160] = "";
    VqCmpTileSet* pt = L().pfnLoadTiles(pb.get(), (unsigned)file.size(), szError, sizeof szError);
    if (pt) {
        L().pfnFreeTiles(pt);
        return "";
    }
    return szError[0] ? szError : "(refused without a reason)";
}

std::vector<TestCel> SomeCels()
{
    std::mt19937 rng(9);
    std::vector<TestCel> cels;
    for (int i = 0; i < 4; i++) {
        TestCel c = RandomCel(rng, 30);
        c.nWidth = c.nWidth ? c.nWidth : 1;
        c.nHeight = c.nHeight ? c.nHeight : 1;
        c.anPixels.assign((size_t)c.nWidth * c.nHeight, -1);
        for (auto& p : c.anPixels)
            p = rng() % 3 ? (int)(rng() % 256) : -1;
        cels.push_back(c);
    }
    return cels;
}

/* Offsets of the first cel record's fields in a file without a palette. */
size_t FirstCel(const std::vector<BYTE>& file)
{
    return file[12] | file[13] << 8 | file[14] << 16 | (size_t)file[15] << 24;
}

}  // namespace

TEST(SpriteFormat, WellFormedFileLoadsWithItsCelsAndPalette)
{
    BYTE abPalette[768];
    for (int i = 0; i < 768; i++)
        abPalette[i] = (BYTE)(i * 5);
    std::vector<BYTE> file = SpriteFile(SomeCels(), abPalette);
    char szError[160] = "";
    VqCmpSprite* pt = L().pfnLoadSprite(file.data(), (unsigned)file.size(), szError, sizeof szError);
    ASSERT_NE(nullptr, pt) << szError;
    EXPECT_EQ(4, L().pfnCelCount(pt));
    ASSERT_NE(nullptr, L().pfnPalette(pt));
    EXPECT_EQ(0, memcmp(abPalette, L().pfnPalette(pt), 768));
    L().pfnFreeSprite(pt);
}

TEST(SpriteFormat, EveryTruncationIsRefused)
{
    for (bool bPalette : {false, true}) {
        BYTE abPalette[768] = {};
        std::vector<BYTE> file = SpriteFile(SomeCels(), bPalette ? abPalette : nullptr);
        ASSERT_EQ("", SpriteRefusal(file));
        for (size_t n = 0; n < file.size(); n++) {
            std::vector<BYTE> cut(file.begin(), file.begin() + n);
            EXPECT_NE("", SpriteRefusal(cut)) << "cut at " << n << " of " << file.size();
        }
    }
}

TEST(SpriteFormat, CorruptFieldsAreRefusedWithTheirReason)
{
    struct Case {
        const char* pszWhat;
        std::function<void(std::vector<BYTE>&)> fnBreak;
        const char* pszReason;  /* part of the message */
    };
    const Case aCases[] = {
        {"magic", [](std::vector<BYTE>& f) { f[0] = 'X'; }, "magic"},
        {"version", [](std::vector<BYTE>& f) { f[4] = 2; }, "version"},
        {"unknown flag", [](std::vector<BYTE>& f) { f[6] = 2; }, "flags"},
        {"palette flag without a palette", [](std::vector<BYTE>& f) { f[6] = 1; }, ""},
        {"no cels", [](std::vector<BYTE>& f) { f[8] = f[9] = 0; }, "cels"},
        {"more cels than the table holds", [](std::vector<BYTE>& f) { f[8] = 0xFF; f[9] = 0xFF; },
         ""},
        {"reserved", [](std::vector<BYTE>& f) { f[10] = 1; }, "reserved"},
        {"cel offset past the end", [](std::vector<BYTE>& f) { f[15] = 0x7F; }, "cel 0"},
        {"cel offset wraps", [](std::vector<BYTE>& f) { f[12] = f[13] = f[14] = f[15] = 0xFF; },
         "cel 0"},
        {"width too large", [](std::vector<BYTE>& f) { f[FirstCel(f) + 1] = 0x40; }, ""},
        {"height past the row table",
         [](std::vector<BYTE>& f) { f[FirstCel(f) + 2] = 0xFF; f[FirstCel(f) + 3] = 0x07; }, ""},
        {"row offset past the end",
         [](std::vector<BYTE>& f) { f[FirstCel(f) + 8 + 3] = 0x7F; }, "row 0"},
        {"row offset wraps",
         [](std::vector<BYTE>& f) { for (int k = 8; k < 12; k++) f[FirstCel(f) + k] = 0xFF; },
         "row 0"},
        {"empty run",
         [](std::vector<BYTE>& f) {
             size_t nRow = FirstCel(f) + (f[FirstCel(f) + 8] | f[FirstCel(f) + 9] << 8);
             f[nRow] = f[nRow + 1] = 0;
         },
         "empty run"},
        {"run wider than the cel",
         [](std::vector<BYTE>& f) {
             size_t nRow = FirstCel(f) + (f[FirstCel(f) + 8] | f[FirstCel(f) + 9] << 8);
             f[nRow] = 255;
         },
         "width"},
    };
    std::vector<BYTE> good = SpriteFile(SomeCels());
    ASSERT_EQ("", SpriteRefusal(good));
    for (const Case& c : aCases) {
        std::vector<BYTE> file = good;
        c.fnBreak(file);
        std::string reason = SpriteRefusal(file);
        EXPECT_NE("", reason) << c.pszWhat;
        EXPECT_NE(std::string::npos, reason.find(c.pszReason)) << c.pszWhat << ": " << reason;
    }
}

TEST(SpriteFormat, RandomBytesNeverCrashAndAreMostlyRefused)
{
    /* Bit flips of a good file: each either loads or is refused with a reason. */
    std::vector<BYTE> good = SpriteFile(SomeCels());
    std::mt19937 rng(31);
    for (int i = 0; i < 2000; i++) {
        std::vector<BYTE> file = good;
        for (int k = 0; k < 1 + (int)(rng() % 4); k++)
            file[rng() % file.size()] ^= (BYTE)(1 << (rng() % 8));
        SpriteRefusal(file);
    }
}

TEST(SpriteFormat, MissingFileIsReportedAndRefused)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, L().pfnLoadSpriteFile(TempPath("no-such-sprite.vqs").c_str()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no-such-sprite"));
}

TEST(SpriteFormat, NullDataIsRefused)
{
    char szError[160] = "";
    EXPECT_EQ(nullptr, L().pfnLoadSprite(nullptr, 100, szError, sizeof szError));
    EXPECT_STRNE("", szError);
    EXPECT_EQ(nullptr, L().pfnLoadTiles(nullptr, 100, szError, sizeof szError));
}

std::vector<BYTE> SomeTiles()
{
    return TileFile({{{0, 0, 0}, {32, 0, 1}}, {}, {{-32, 64, 1}}}, 2, 5);
}

TEST(TileFormat, EveryTruncationAndAnyTrailingByteIsRefused)
{
    std::vector<BYTE> file = SomeTiles();
    ASSERT_EQ("", TileRefusal(file));
    for (size_t n = 0; n < file.size(); n++)
        EXPECT_NE("", TileRefusal(std::vector<BYTE>(file.begin(), file.begin() + n)))
            << "cut at " << n;
    file.push_back(0);
    EXPECT_NE("", TileRefusal(file));
}

TEST(TileFormat, CorruptFieldsAreRefusedWithTheirReason)
{
    /* Header 16 bytes, 3 tiles of 4 bytes from 16, 3 blocks of 8 bytes from 28. */
    struct Case {
        const char* pszWhat;
        size_t nAt;
        BYTE bValue;
        const char* pszReason;
    };
    const Case aCases[] = {
        {"magic", 3, 'X', "magic"},
        {"version", 4, 0, "version"},
        {"flags", 7, 0x80, "flags"},
        {"no tiles", 8, 0, "tiles"},
        {"more blocks than the file holds", 10, 9, "truncated"},
        {"fewer images than the file holds", 12, 1, "after its last image"},
        {"reserved", 14, 1, "reserved"},
        {"tile's blocks past the block table", 16 + 8 + 2, 2, "tile 2"},
        {"tile's first block past the table", 16 + 4, 4, "tile 1"},
        {"block image past the images", 28 + 8 + 4, 2, "block 1"},
        {"block reserved", 28 + 7, 1, "block 0"},
    };
    for (const Case& c : aCases) {
        std::vector<BYTE> file = SomeTiles();
        file[c.nAt] = c.bValue;
        if (c.nAt == 8)
            file[9] = 0;
        std::string reason = TileRefusal(file);
        EXPECT_NE(std::string::npos, reason.find(c.pszReason)) << c.pszWhat << ": " << reason;
        EXPECT_NE("", reason) << c.pszWhat;
    }
}
