// The scene: colour bars, a checker band and a bar that moves with the frame, written straight
// into the back buffer; a converted figure drawn plain, lit, recoloured, translucent, clipped,
// with its shadow and in the ghost light of DrawMode 7, walking; a strip of lit tiles culled
// to the left half of the screen and one of plain tiles culled to the right half, drawn by the
// host's own block routines below; the marker of slot 52; and a caption.
//
// The sprite and tile files come through the loader operations of our VqCMP stand-in; their
// own palettes are mapped onto the palette in force at load.
#include "demoScene.h"
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include "demoTables.h"

namespace {

DemoLibraries gtLibs;
VqCmpSprite* gptHero;
VqCmpTileSet* gptGround;
int gnGroundTiles;
HostCallbacks gtSavedCallbacks;
HostCallbacks* gptHostCallbacks;
// Where the block routines draw: the back buffer of the frame being drawn.
DemoSurface gtTarget;

// Everything the sprite and tile parts call, or they are left out.
bool HaveApi(const DemoLibraries& t)
{
    return t.pfnLoadSprite && t.pfnFreeSprite && t.pfnSpritePalette && t.pfnRemapSprite &&
           t.pfnBindCel && t.pfnLoadTiles && t.pfnFreeTiles && t.pfnTilesPalette &&
           t.pfnRemapTiles && t.pfnBindTile && t.pfnTileCount && t.pfnDeclareBlend &&
           t.pfnForgetBlend && t.pfnNearest && t.pfnGetPalette && t.pfnGetBackBuffer &&
           t.pfnGetHostCallbacks;
}

int DrawTextf(int nX, int nY, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int nResult = gtLibs.pFuncs->gdiDrawText(nX, nY, pszFormat, args);
    va_end(args);
    return nResult;
}

void DrawTestPattern(const DemoSurface& s, int nFrame)
{
    for (int y = 0; y < s.nHeight; y++)
        for (int x = 0; x < s.nWidth; x++) {
            BYTE b;
            if (y < s.nHeight / 3)
                b = BYTE(x * 256 / s.nWidth);
            else if (y < s.nHeight / 2)
                b = ((x / 16) ^ (y / 16)) & 1 ? 63 : 0;
            else
                b = BYTE(64 + (y * 63 / s.nHeight));
            s.At(x, y) = b;
        }
    for (int y = s.nHeight / 3; y < s.nHeight / 2; y++)
        memset(&s.At((nFrame * 8) % (s.nWidth - 32), y), 200, 32);
}

// ---- the host's block routines: 32 x 32 indexes, 0 clear ----

// Across the block the light goes from the left corners' value to the right ones'.
void BlitBlock(const BYTE* pbBlock, int nX, int nY, DWORD dwLeft, DWORD dwRight,
               const BYTE* pbRemap)
{
    if (!gtTarget.pb)
        return;
    for (int y = 0; y < VQCMP_BLOCK_SIZE; y++)
        for (int x = 0; x < VQCMP_BLOCK_SIZE; x++) {
            BYTE b = pbBlock[y * VQCMP_BLOCK_SIZE + x];
            if (!b || !gtTarget.Contains(nX + x, nY + y))
                continue;
            if (pbRemap)
                b = pbRemap[b];
            else if (dwLeft != 255 || dwRight != 255)
                b = LightTable(dwLeft + (int(dwRight) - int(dwLeft)) * x / (VQCMP_BLOCK_SIZE - 1))[b];
            gtTarget.At(nX + x, nY + y) = b;
        }
}

void __cdecl OnDrawBlock(void* pData, int nX, int nY)
{
    BlitBlock(static_cast<const BYTE*>(pData), nX, nY, 255, 255, nullptr);
}

void __cdecl OnDrawBlockEx(void* pData, int nX, int nY, int nLevel)
{
    BlitBlock(static_cast<const BYTE*>(pData), nX, nY, 255, 255, LightTable(DWORD(nLevel)));
}

void __cdecl OnDrawBlockLit(void* pData, int nX, int nY, DWORD* pdwCorners)
{
    BlitBlock(static_cast<const BYTE*>(pData), nX, nY, pdwCorners[0], pdwCorners[1], nullptr);
}

void __cdecl OnDrawBlockLitEx(void* pData, int nX, int nY, DWORD* pdwCorners, int nValue)
{
    BlitBlock(static_cast<const BYTE*>(pData), nX, nY, pdwCorners[0], pdwCorners[1], nullptr);
}

int __cdecl OnDrawTileWhole(void* pTile, int nX, int nY, int nValue)
{
    const auto* ptTile = static_cast<const TileRecord*>(pTile);
    for (int i = 0; i < ptTile->nBlocks; i++)
        BlitBlock(static_cast<const BYTE*>(ptTile->pBlocks[i].pData),
                  nX + ptTile->pBlocks[i].nOffsetX, nY + ptTile->pBlocks[i].nOffsetY, 255, 255,
                  nullptr);
    return ptTile->nBlocks;
}

// Text on a darkened band, so that it reads over any background.
void Label(int nX, int nY, const char* pszText)
{
    const BYTE* pbDarken = DarkenTable();
    for (int y = nY - 1; y < nY + 11; y++)
        for (int x = nX - 2; x < nX + 6 * int(strlen(pszText)) + 2; x++)
            if (gtTarget.Contains(x, y))
                gtTarget.At(x, y) = pbDarken[pbDarken[gtTarget.At(x, y)]];
    DrawTextf(nX, nY, pszText);
}

// A frame just outside a clip rectangle, so that the cut shows.
void Frame(const ClipRect& tClip, BYTE bColor)
{
    for (int x = tClip.left - 1; x <= tClip.right; x++)
        for (int y = tClip.top - 1; y <= tClip.bottom + 1; y += tClip.bottom - tClip.top + 2)
            if (gtTarget.Contains(x, y))
                gtTarget.At(x, y) = bColor;
    for (int y = tClip.top - 1; y <= tClip.bottom + 1; y++)
        for (int x = tClip.left - 1; x <= tClip.right; x += tClip.right - tClip.left + 1)
            if (gtTarget.Contains(x, y))
                gtTarget.At(x, y) = bColor;
}

void DrawSpritesAndTiles(int nFrame)
{
    DriverFunctions& f = *gtLibs.pFuncs;
    gtLibs.pfnGetBackBuffer(&gtTarget.pb, &gtTarget.nHeight, &gtTarget.nWidth);
    if (!gtTarget.pb)
        return;
    const int nWidth = gtTarget.nWidth, nHeight = gtTarget.nHeight;
    const BYTE bWhite = NearestColor(255, 255, 255);

    // Two strips of ground: lit and culled to the left half, plain and culled to the right.
    const int nGround = nHeight / 2 + 20;
    TileRecord tTile = {};
    std::array<LightRow, 4> atLights = {};
    for (int x = -64, i = 0; x < nWidth + 64; x += 64, i++) {
        for (int k = 0; k < 4; k++)
            atLights[k].bLight = BYTE(128 + 120 * ((k + i + nFrame / 4) % 3 - 1));
        gtLibs.pfnBindTile(&tTile, gptGround, i % gnGroundTiles);
        f.gdiDrawTileLit(&tTile, x, nGround, atLights.data(), SCREEN_LEFT);
        f.gdiDrawTile(&tTile, x, nGround + 64, 0, SCREEN_RIGHT);
    }
    gtLibs.pfnBindTile(&tTile, gptGround, 0);
    f.gdiDrawTileWhole(&tTile, 0, nWidth / 2 + 80, nGround - 80, 0, 0, 0, SCREEN_WHOLE, 0);
    Label(8, nGround - 14, "tiles: lit, left half");
    Label(nWidth / 2 + 8, nGround + 130, "tiles: plain, right half");

    // The figure, once per effect, standing on the first strip.
    const int nStep = nWidth / 9, nBase = nGround;
    CelRef tCel;
    gtLibs.pfnBindCel(&tCel, gptHero, (nFrame / 6) % 2);
    static constexpr std::array<const char*, 8> apszEffects = {
        "plain", "lit 60", "recoloured", "translucent", "clipped", "shadow", "ghost",
        "rows, remap"};
    for (int i = 0; i < 8; i++) {
        const int nX = nStep / 2 + i * nStep;
        switch (i) {
        case 0: f.gdiDrawSprite(&tCel, nX, nBase, 255, 5, 0, nullptr); break;
        case 1: f.gdiDrawSpriteEx(&tCel, nX, nBase, 60, 5, nullptr); break;
        case 2: f.gdiDrawSpriteRecolored(&tCel, nX, nBase, 255, 5, 1); break;
        case 3: f.gdiDrawSpriteEx(&tCel, nX, nBase, 255, 2, nullptr); break;
        case 4: {
            const ClipRect tClip = {.left = nX - 8, .right = nX + 16, .top = nBase - 40,
                                    .bottom = nBase - 12};
            Frame(tClip, bWhite);
            f.gdiDrawSpriteClipped(&tCel, nX, nBase, &tClip, 5);
            break;
        }
        case 5:
            f.gdiDrawSpriteShadow(&tCel, nX, nBase);
            f.gdiDrawSprite(&tCel, nX, nBase, 255, 5, 0, nullptr);
            break;
        case 6: f.gdiDrawSpriteEx(&tCel, nX, nBase, 255, 7, nullptr); break;
        default: f.gdiDrawSpriteRows(&tCel, nX, nBase, 0, 24, 3); break;
        }
        Label(nX - 20, nBase - 64, apszEffects[i]);
    }
    // One walks across the screen, with its shadow; off-screen it is rejected.
    const int nWalk = (nFrame * 6) % (nWidth + 200) - 100;
    f.gdiDrawSpriteShadow(&tCel, nWalk, nGround + 120);
    f.gdiDrawSpriteEx(&tCel, nWalk, nGround + 120, 200, 5, nullptr);
    if (nWidth > 200 && nHeight > 200)
        f.gdiDrawAtPosition(nWidth - 120, 40);
}

} // namespace

bool DemoSceneInit(const DemoLibraries& tLibs, const char* pszAssetDir)
{
    gtLibs = tLibs;
    if (!HaveApi(tLibs)) {
        fprintf(stderr, "demo: the sprite library is not at hand\n");
        return false;
    }
    gptHero = tLibs.pfnLoadSprite((std::string(pszAssetDir) + "/hero.vqs").c_str());
    gptGround = tLibs.pfnLoadTiles((std::string(pszAssetDir) + "/ground.vqt").c_str());
    if (!gptHero || !gptGround) {
        DemoSceneShutdown();
        return false;
    }
    gnGroundTiles = tLibs.pfnTileCount(gptGround);

    const ColorTables& tTables = BuildColorTables(tLibs);
    std::array<BYTE, 256> abMap;
    MapAssetPalette(tLibs.pfnSpritePalette(gptHero), abMap);
    tLibs.pfnRemapSprite(gptHero, abMap.data());
    MapAssetPalette(tLibs.pfnTilesPalette(gptGround), abMap);
    tLibs.pfnRemapTiles(gptGround, abMap.data());
    tLibs.pFuncs->gdiSetColorTables(&tTables);
    tLibs.pfnDeclareBlend(BlendTable());

    gptHostCallbacks = tLibs.pfnGetHostCallbacks();
    if (gptHostCallbacks) {
        gtSavedCallbacks = *gptHostCallbacks;
        gptHostCallbacks->pfnDrawBlock = OnDrawBlock;
        gptHostCallbacks->pfnDrawTileWhole = OnDrawTileWhole;
        gptHostCallbacks->pfnDrawBlockLit = OnDrawBlockLit;
        gptHostCallbacks->pfnDrawBlockEx = OnDrawBlockEx;
        gptHostCallbacks->pfnDrawBlockLitEx = OnDrawBlockLitEx;
    }
    return true;
}

void DemoSceneDraw(const DemoSurface& tSurface, int nFrame, int nFrames)
{
    DrawTestPattern(tSurface, nFrame);
    if (gptHero && gptGround)
        DrawSpritesAndTiles(nFrame);
    DrawTextf(8, tSurface.nHeight - 40, "VqGdi demo, %dx%d, frame %d of %d", tSurface.nWidth,
              tSurface.nHeight, nFrame + 1, nFrames);
}

void DemoSceneShutdown()
{
    if (gptHostCallbacks) {
        gptHostCallbacks->pfnDrawBlock = gtSavedCallbacks.pfnDrawBlock;
        gptHostCallbacks->pfnDrawTileWhole = gtSavedCallbacks.pfnDrawTileWhole;
        gptHostCallbacks->pfnDrawBlockLit = gtSavedCallbacks.pfnDrawBlockLit;
        gptHostCallbacks->pfnDrawBlockEx = gtSavedCallbacks.pfnDrawBlockEx;
        gptHostCallbacks->pfnDrawBlockLitEx = gtSavedCallbacks.pfnDrawBlockLitEx;
        gptHostCallbacks = nullptr;
    }
    if (gtLibs.pfnForgetBlend)
        gtLibs.pfnForgetBlend();
    if (gptHero)
        gtLibs.pfnFreeSprite(gptHero);
    if (gptGround)
        gtLibs.pfnFreeTiles(gptGround);
    gptHero = nullptr;
    gptGround = nullptr;
}
