/* Tiles from a tile file through the table, end to end: the stand-in fills the record from
 * the tile the host bound, and the host's routines get each visible block's own image. */
#include "HostSide.h"
#include "SpriteLibrary.h"
#include "SpriteFiles.h"

namespace {

// One block as the host routine received it. The image is a copy, so a comparison made after the
// draw doesn't depend on the driver's pointer still being good; adwLights stays zero for blocks
// drawn without light.
struct Seen {
    int nX, nY;
    std::vector<BYTE> image;
    DWORD adwLights[4];
};
// Shared by the callbacks and the tests, since the callbacks get no context pointer. Blocks pile
// up in call order until a test or SetUp clears it.
std::vector<Seen> gSeen;

void __cdecl OnBlock(void* pData, int nX, int nY)
{
    // 1024 bytes is one 32 by 32 block at a byte a pixel.
    const BYTE* pb = static_cast<const BYTE*>(pData);
    gSeen.push_back({nX, nY, std::vector<BYTE>(pb, pb + 1024), {}});
}
void __cdecl OnBlockLit(void* pData, int nX, int nY, DWORD* pdw)
{
    // OnBlock must run first: it appends the entry that back() then fills with the four lights.
    OnBlock(pData, nX, nY);
    memcpy(gSeen.back().adwLights, pdw, sizeof gSeen.back().adwLights);
}

class TileDraw : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        Open(1);
        gSeen.clear();
        gTestHostCallbacks.pfnDrawBlock = OnBlock;
        gTestHostCallbacks.pfnDrawBlockLit = OnBlockLit;
    }
};

}  // namespace

TEST_F(TileDraw, BoundTileHandsEachVisibleBlockItsImage)
{
    std::vector<std::vector<TestBlock>> tiles = {
        {{0, 0, 2}, {32, 0, 0}, {0, 32, 1}},
        {},
        {{-32, -16, 1}, {500, 0, 2}}};
    std::vector<BYTE> file = TileFile(tiles, 3, 17);
    // The images are the last 3 * 1024 bytes of the file, so image 2 is its final 1024 bytes.
    size_t nImages = file.size() - 3 * 1024;
    char szError[160] = "";
    VqCmpTileSet* ptSet =
        SpriteLib().pfnLoadTiles(file.data(), (unsigned)file.size(), szError, sizeof szError);
    ASSERT_NE(nullptr, ptSet) << szError;
    EXPECT_EQ(3, SpriteLib().pfnTileCount(ptSet));
    auto Image = [&](int n) {
        return std::vector<BYTE>(file.begin() + nImages + 1024 * n,
                                 file.begin() + nImages + 1024 * (n + 1));
    };

    TileRecord tTile = {};
    ASSERT_EQ(1, SpriteLib().pfnBindTile(&tTile, ptSet, 0));
    EXPECT_EQ(1, Table().gdiDrawTile(&tTile, 100, 200, 0, 0));
    // An assertion, not an expectation, because the loop below indexes three entries.
    ASSERT_EQ(3u, gSeen.size());
    EXPECT_EQ(3, tTile.nBlocks);
    // Block offsets added to (100, 200), in the tile's own order: {32, 0, 0} lands at (132, 200)
    // with image 0.
    const int anX[] = {100, 132, 100}, anY[] = {200, 200, 232}, anImage[] = {2, 0, 1};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(anX[i], gSeen[i].nX);
        EXPECT_EQ(anY[i], gSeen[i].nY);
        EXPECT_EQ(Image(anImage[i]), gSeen[i].image) << "block " << i;
    }

    /* Tile 1 has no blocks; of tile 2 only the second block lies in the right half. */
    gSeen.clear();
    ASSERT_EQ(1, SpriteLib().pfnBindTile(&tTile, ptSet, 1));
    EXPECT_EQ(0, Table().gdiDrawTile(&tTile, 100, 200, 0, 0));
    ASSERT_EQ(1, SpriteLib().pfnBindTile(&tTile, ptSet, 2));
    LightRow atRow[40] = {};
    for (int i = 0; i < 40; i++)
        atRow[i].bLight = (BYTE)(10 * i);
    // The blocks fall at x = -132 and x = 400. The row pointer starts two entries in, so column 15
    // reads atRow[17], which holds 170, and the next light is 180.
    EXPECT_EQ(1, Table().gdiDrawTileLit(&tTile, -100, 300, atRow + 2, 2));
    ASSERT_EQ(1u, gSeen.size());
    EXPECT_EQ(400, gSeen[0].nX);
    EXPECT_EQ(Image(2), gSeen[0].image);
    /* Offset 500 is column 15 of the row. */
    EXPECT_EQ(170u, gSeen[0].adwLights[0]);
    EXPECT_EQ(180u, gSeen[0].adwLights[1]);
    SpriteLib().pfnFreeTiles(ptSet);
}

TEST_F(TileDraw, UnboundOrOutOfRangeTileIsNotReady)
{
    std::vector<BYTE> file = TileFile({{{0, 0, 0}}}, 1, 3);
    VqCmpTileSet* ptSet = SpriteLib().pfnLoadTiles(file.data(), (unsigned)file.size(), nullptr, 0);
    ASSERT_NE(nullptr, ptSet);
    TileRecord tNone = {};
    TileRecord tPast = {};
    // The file holds one tile, so index 1 is the first one past the end. The refused bind must
    // leave a record that draws nothing, just like the zeroed tNone.
    EXPECT_EQ(0, SpriteLib().pfnBindTile(&tPast, ptSet, 1));
    LightRow atRow[4] = {};
    for (TileRecord* pt : {&tNone, &tPast}) {
        EXPECT_EQ(0, Table().gdiDrawTile(pt, 100, 100, 0, 0));
        EXPECT_EQ(0, Table().gdiDrawTileLit(pt, 100, 100, atRow, 0));
    }
    EXPECT_TRUE(gSeen.empty());
    SpriteLib().pfnFreeTiles(ptSet);
}
