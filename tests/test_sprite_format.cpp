/* Sprite and tile files are outside input: the stand-in refuses truncated and corrupt ones
 * with a reason, reading nothing past their end (every case is an exact-size heap copy, so a
 * read past it is a sanitizer error). */
#include "HostSide.h"
#include "SpriteLibrary.h"
#include "SpriteFiles.h"
#include "VqCMP.h"
#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {

/* Loads from an exact-size copy with one of the two decoders; returns the reason of a
 * refusal, "" when accepted. */
template <class T>
std::string Refusal(const std::vector<BYTE>& file,
                    T* (__cdecl* pfnLoad)(const void*, unsigned, char*, unsigned),
                    void (__cdecl* pfnFree)(T*))
{
    // An empty file still gets a block of one byte, so the decoder sees a valid pointer with size
    // 0 rather than the null case, which has its own test.
    std::unique_ptr<BYTE[]> pb(new BYTE[file.size() ? file.size() : 1]);
    std::copy(file.begin(), file.end(), pb.get());
    char szError[160] = "";
    T* pt = pfnLoad(pb.get(), (unsigned)file.size(), szError, sizeof szError);
    // An accepted object is freed at once, since callers need only the verdict.
    if (pt) {
        pfnFree(pt);
        return "";
    }
    // A refusal that leaves no message must not come back as "", which would read as acceptance.
    // The placeholder keeps the two apart and fails the cases that look for a particular word.
    return szError[0] ? szError : "(refused without a reason)";
}
std::string SpriteRefusal(const std::vector<BYTE>& file)
{
    // T is deduced from the two function pointers, so the load and free functions must belong to
    // the same type.
    return Refusal(file, SpriteLib().pfnLoadSprite, SpriteLib().pfnFreeSprite);
}
std::string TileRefusal(const std::vector<BYTE>& file)
{
    return Refusal(file, SpriteLib().pfnLoadTiles, SpriteLib().pfnFreeTiles);
}

std::vector<TestCel> SomeCels()
{
    // The seed is local, so each call returns the same four cels. The corruption cases rely on a
    // file that does not change between runs.
    std::mt19937 rng(9);
    std::vector<TestCel> cels;
    for (int i = 0; i < 4; i++) {
        TestCel c = RandomCel(rng, 30);
        // A cel without columns or rows would have no first row to corrupt, so both sizes are
        // raised to at least 1. The pixels are then made anew because the old array no longer fits
        // the size.
        c.nWidth = c.nWidth ? c.nWidth : 1;
        c.nHeight = c.nHeight ? c.nHeight : 1;
        c.anPixels.assign((size_t)c.nWidth * c.nHeight, -1);
        // About one pixel in three is transparent, which breaks the rows into several runs.
        for (auto& p : c.anPixels)
            p = rng() % 3 ? (int)(rng() % 256) : -1;
        cels.push_back(c);
    }
    return cels;
}

/* Offsets of the first cel record's fields in a file without a palette. */
size_t FirstCel(const std::vector<BYTE>& file)
{
    // The first entry of the cel table is a little-endian 32-bit offset at byte 12, so 10 00 00 00
    // in hex means 16. The top byte is widened before the shift because a value of 0x80 or more
    // would not fit a signed int.
    return file[12] | file[13] << 8 | file[14] << 16 | (size_t)file[15] << 24;
}

}  // namespace

TEST(SpriteFormat, WellFormedFileLoadsWithItsCelsAndPalette)
{
    BYTE abPalette[768];
    // Neighbouring bytes differ, so a palette read from a shifted position does not compare equal.
    for (int i = 0; i < 768; i++)
        abPalette[i] = (BYTE)(i * 5);
    std::vector<BYTE> file = SpriteFile(SomeCels(), abPalette);
    char szError[160] = "";
    VqCmpSprite* pt = SpriteLib().pfnLoadSprite(file.data(), (unsigned)file.size(), szError,
                                                 sizeof szError);
    // The calls below use pt, so a failed load has to end the test here.
    ASSERT_NE(nullptr, pt) << szError;
    EXPECT_EQ(4, SpriteLib().pfnCelCount(pt));
    ASSERT_NE(nullptr, SpriteLib().pfnPalette(pt));
    EXPECT_EQ(0, memcmp(abPalette, SpriteLib().pfnPalette(pt), 768));
    SpriteLib().pfnFreeSprite(pt);
}

TEST(SpriteFormat, EveryTruncationIsRefused)
{
    // Both layouts are cut, since the palette adds a section that can itself be incomplete.
    for (bool bPalette : {false, true}) {
        BYTE abPalette[768] = {};
        std::vector<BYTE> file = SpriteFile(SomeCels(), bPalette ? abPalette : nullptr);
        // The whole file must load first; otherwise every cut could be refused for an unrelated
        // fault and the loop would prove nothing.
        ASSERT_EQ("", SpriteRefusal(file));
        // Starts with the empty file and ends one byte short of the full one.
        for (size_t n = 0; n < file.size(); n++) {
            std::vector<BYTE> cut(file.begin(), file.begin() + n);
            EXPECT_NE("", SpriteRefusal(cut)) << "cut at " << n << " of " << file.size();
        }
    }
}

TEST(SpriteFormat, CorruptFieldsAreRefusedWithTheirReason)
{
    // fnBreak edits a copy of a good file in place. With the default reason any message will do,
    // because searching for "" always succeeds, but the file must still be refused.
    struct Case {
        const char* pszWhat;
        std::function<void(std::vector<BYTE>&)> fnBreak;
        const char* pszReason = "";  /* part of the message */
    };
    using File = std::vector<BYTE>;
    /* The first row's runs, in a file without a palette. */
    auto FirstRow = [](const File& f) {
        // A cel record has width and height in two bytes each, four bytes of offsets, then the row
        // table at byte 8. Row offsets count from the start of the record. Only the low half of
        // the offset is read, which is enough for these small cels.
        return FirstCel(f) + (f[FirstCel(f) + 8] | f[FirstCel(f) + 9] << 8);
    };
    // The fields hit are the version at byte 4, flags at 6, cel count at 8, reserved at 10 and the
    // cel table at 12. Setting a width's high byte to 0x40 makes it at least 16384, and FF 07
    // makes a height of 2047. An offset of all FF tests the bounds check itself: in 32 bits,
    // adding 8 to it gives 7, which would look like a valid position.
    const Case aCases[] = {
        {.pszWhat = "magic", .fnBreak = [](File& f) { f[0] = 'X'; }, .pszReason = "magic"},
        {.pszWhat = "version", .fnBreak = [](File& f) { f[4] = 2; }, .pszReason = "version"},
        {.pszWhat = "unknown flag", .fnBreak = [](File& f) { f[6] = 2; }, .pszReason = "flags"},
        {.pszWhat = "palette flag without a palette", .fnBreak = [](File& f) { f[6] = 1; }},
        {.pszWhat = "no cels", .fnBreak = [](File& f) { f[8] = f[9] = 0; }, .pszReason = "cels"},
        {.pszWhat = "more cels than the table holds",
         .fnBreak = [](File& f) { f[8] = f[9] = 0xFF; }},
        {.pszWhat = "reserved", .fnBreak = [](File& f) { f[10] = 1; }, .pszReason = "reserved"},
        {.pszWhat = "cel offset past the end",
         .fnBreak = [](File& f) { f[15] = 0x7F; },
         .pszReason = "cel 0"},
        {.pszWhat = "cel offset wraps",
         .fnBreak = [](File& f) { f[12] = f[13] = f[14] = f[15] = 0xFF; },
         .pszReason = "cel 0"},
        {.pszWhat = "width too large", .fnBreak = [](File& f) { f[FirstCel(f) + 1] = 0x40; }},
        {.pszWhat = "height past the row table",
         .fnBreak = [](File& f) { f[FirstCel(f) + 2] = 0xFF; f[FirstCel(f) + 3] = 0x07; }},
        {.pszWhat = "row offset past the end",
         .fnBreak = [](File& f) { f[FirstCel(f) + 8 + 3] = 0x7F; },
         .pszReason = "row 0"},
        {.pszWhat = "row offset wraps",
         .fnBreak = [](File& f) { std::fill_n(f.begin() + FirstCel(f) + 8, 4, 0xFF); },
         .pszReason = "row 0"},
        {.pszWhat = "empty run",
         .fnBreak = [&](File& f) { f[FirstRow(f)] = f[FirstRow(f) + 1] = 0; },
         .pszReason = "empty run"},
        {.pszWhat = "run wider than the cel",
         .fnBreak = [&](File& f) { f[FirstRow(f)] = 255; },
         .pszReason = "width"},
    };
    std::vector<BYTE> good = SpriteFile(SomeCels());
    // Shows that a refusal below comes from the one edit and not from the file it started with.
    ASSERT_EQ("", SpriteRefusal(good));
    for (const Case& c : aCases) {
        // Each case starts from a fresh copy, so the damage does not add up.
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
        // The limit is drawn again at every check of the condition. The first flip always happens
        // and a fifth never does, so a file gets one to four flips.
        for (int k = 0; k < 1 + (int)(rng() % 4); k++)
            file[rng() % file.size()] ^= (BYTE)(1 << (rng() % 8));
        // The verdict is not compared, because a flip inside a pixel can leave a well-formed file.
        // What counts is that the decoder returns without reading outside the block.
        SpriteRefusal(file);
    }
}

TEST(SpriteFormat, MissingFileIsReportedAndRefused)
{
    // Capturing has to start before the load, as the reason goes to stderr here and not into a
    // caller's buffer. The message must name the file.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, SpriteLib().pfnLoadSpriteFile(TempPath("no-such-sprite.vqs").c_str()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no-such-sprite"));
}

TEST(SpriteFormat, NullDataIsRefused)
{
    char szError[160] = "";
    // The size claims 100 bytes, so the pointer must be checked by itself and not only the length.
    EXPECT_EQ(nullptr, SpriteLib().pfnLoadSprite(nullptr, 100, szError, sizeof szError));
    EXPECT_STRNE("", szError);
    // szError still holds the message of the first call, so only the returned pointer is checked
    // here.
    EXPECT_EQ(nullptr, SpriteLib().pfnLoadTiles(nullptr, 100, szError, sizeof szError));
}

std::vector<BYTE> SomeTiles()
{
    // Three tiles with two, no and one block, sharing a table of three blocks, and two images. The
    // empty middle tile is part of the case: it must be accepted.
    return TileFile({{{0, 0, 0}, {32, 0, 1}}, {}, {{-32, 64, 1}}}, 2, 5);
}

TEST(TileFormat, EveryTruncationAndAnyTrailingByteIsRefused)
{
    std::vector<BYTE> file = SomeTiles();
    // As with sprites, the unchanged file has to pass before the cuts mean anything.
    ASSERT_EQ("", TileRefusal(file));
    for (size_t n = 0; n < file.size(); n++)
        EXPECT_NE("", TileRefusal(std::vector<BYTE>(file.begin(), file.begin() + n)))
            << "cut at " << n;
    // The decoder must account for the whole file, so a single extra byte is already an error.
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
    // Nine blocks would need 72 bytes where 24 are stored. Tile 2 starts at block 2, so a count of
    // 2 reaches past the three blocks. Tile 1 is empty, yet a first block of 4 is still refused.
    // With two images the highest valid index is 1, so block 1 naming image 2 fails.
    const Case aCases[] = {
        {.pszWhat = "magic", .nAt = 3, .bValue = 'X', .pszReason = "magic"},
        {.pszWhat = "version", .nAt = 4, .bValue = 0, .pszReason = "version"},
        {.pszWhat = "flags", .nAt = 7, .bValue = 0x80, .pszReason = "flags"},
        {.pszWhat = "no tiles", .nAt = 8, .bValue = 0, .pszReason = "tiles"},
        {.pszWhat = "more blocks than the file holds", .nAt = 10, .bValue = 9,
         .pszReason = "truncated"},
        {.pszWhat = "fewer images than the file holds", .nAt = 12, .bValue = 1,
         .pszReason = "after its last image"},
        {.pszWhat = "reserved", .nAt = 14, .bValue = 1, .pszReason = "reserved"},
        {.pszWhat = "tile's blocks past the block table", .nAt = 16 + 8 + 2, .bValue = 2,
         .pszReason = "tile 2"},
        {.pszWhat = "tile's first block past the table", .nAt = 16 + 4, .bValue = 4,
         .pszReason = "tile 1"},
        {.pszWhat = "block image past the images", .nAt = 28 + 8 + 4, .bValue = 2,
         .pszReason = "block 1"},
        {.pszWhat = "block reserved", .nAt = 28 + 7, .bValue = 1, .pszReason = "block 0"},
    };
    for (const Case& c : aCases) {
        std::vector<BYTE> file = SomeTiles();
        file[c.nAt] = c.bValue;
        // The tile count takes two bytes, and both must be zero for the file to claim no tiles.
        if (c.nAt == 8)
            file[9] = 0;
        std::string reason = TileRefusal(file);
        EXPECT_NE(std::string::npos, reason.find(c.pszReason)) << c.pszWhat << ": " << reason;
        EXPECT_NE("", reason) << c.pszWhat;
    }
}

/* One 2 x 2 cel whose rows share bytes, drawn at (1, 3) into a 4 x 4 buffer of 0xEE: the cel
 * covers columns 1 and 2 of rows 1 and 2. */
std::vector<BYTE> SharedRowSprite(unsigned nSecondRow, std::initializer_list<BYTE> runs)
{
    // The header takes 12 bytes and the single table entry puts the record at 16. Its row table
    // starts at 24 and the runs at 32, which is 16 bytes into the record.
    std::vector<BYTE> file = {'V', 'Q', 'S', 'P', 1, 0, 0, 0, 1, 0, 0, 0};
    Put32(file, 16);                   /* the cel record */
    Put16(file, 2);
    Put16(file, 2);
    Put32(file, 0);                    /* offsets 0, 0 */
    Put32(file, 16);                   /* row 0: right after the row table */
    // nSecondRow counts bytes into the runs. A run is a skip, a count and then its pixels, so in a
    // two-pixel row 4 starts after row 0, 0 reuses row 0 and 2 starts at its pixels.
    Put32(file, 16 + nSecondRow);
    file.insert(file.end(), runs);
    return file;
}

std::vector<BYTE> RemappedAndDrawn(const std::vector<BYTE>& file, const BYTE* pbMap)
{
    char szError[160] = "";
    VqCmpSprite* pt = SpriteLib().pfnLoadSprite(file.data(), (unsigned)file.size(), szError,
                                        sizeof szError);
    EXPECT_NE(nullptr, pt) << szError;
    std::vector<BYTE> buffer(16, 0xEE);
    // After a failed load the untouched buffer is returned, which differs from every expected
    // picture.
    if (!pt)
        return buffer;
    // The remap changes the sprite itself and so comes before the cel is bound, prepared and
    // drawn. No tables are passed to the draw, so the buffer shows the stored values as remapped.
    SpriteLib().pfnRemapSprite(pt, pbMap);
    CelRef tCel;
    EXPECT_EQ(1, SpriteLib().pfnBindCel(&tCel, pt, 0));
    EXPECT_EQ(1, SpriteLib().pfnPrepareCel(&tCel, 0, 1));
    EXPECT_EQ(1, SpriteLib().pfnDrawCel(&tCel, 1, 3, 0, 4, buffer.data(), 4, 4, nullptr, nullptr,
                                nullptr));
    // The cel reference belongs to this sprite, so the sprite is freed only after the draw.
    SpriteLib().pfnFreeSprite(pt);
    return buffer;
}

TEST(SpriteFormat, RemapMapsEachStoredPixelOnceAndKeepsEveryRowWhole)
{
    BYTE abMap[256];
    // Adding 100 makes the number of passes visible: pixel 1 becomes 101 after one and 201 after
    // two.
    for (int i = 0; i < 256; i++)
        abMap[i] = (BYTE)(i + 100);
    const BYTE E = 0xEE;
    struct Case {
        const char* pszWhat;
        std::vector<BYTE> file;
        std::vector<BYTE> expected;
    };
    // The pictures are four pixels wide, so entries 5 and 6 are row 0 of the cel and entries 9 and
    // 10 are row 1. In the last case row 0 holds pixels 0 and 2, giving 100 and 102, while row 1
    // reads the same two bytes as skip 0 and count 2 and draws 7 and 9 as 107 and 109.
    const Case aCases[] = {
        {.pszWhat = "rows of their own",
         .file = SharedRowSprite(4, {0, 2, 1, 2, 0, 2, 3, 4}),
         .expected = {E, E, E, E, E, 101, 102, E, E, 103, 104, E, E, E, E, E}},
        /* Mapped twice, the shared pixels would come out 201 and 202. */
        {.pszWhat = "both rows on one set of bytes",
         .file = SharedRowSprite(0, {0, 2, 1, 2}),
         .expected = {E, E, E, E, E, 101, 102, E, E, 101, 102, E, E, E, E, E}},
        /* Row 1's runs are row 0's pixels: remapped in place they would read as a skip of
         * 100 and a count of 102, far past the cel. */
        {.pszWhat = "one row's pixels are the next row's runs",
         .file = SharedRowSprite(2, {0, 2, 0, 2, 7, 9}),
         .expected = {E, E, E, E, E, 100, 102, E, E, 107, 109, E, E, E, E, E}},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.expected, RemappedAndDrawn(c.file, abMap)) << c.pszWhat;
}
