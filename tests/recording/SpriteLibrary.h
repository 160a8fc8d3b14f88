/* The sprite library's exports the host-side sprite, tile and soak suites call themselves,
 * looked up once. */
#ifndef VQ_SPRITELIBRARY_H
#define VQ_SPRITELIBRARY_H

#include "LibrarySymbol.h"
#include "VqCMP.h"
#include "VqCmpLoad.h"

/* Every lookup is a default member initializer, so creating one object resolves the whole set in
   order of declaration. Pointer type and export name are paired by hand on each member, and the
   compiler cannot tell whether the two belong together. */
struct SpriteLibrary {
    PFNVQCMPLOADSPRITE pfnLoadSprite = LibrarySymbol<PFNVQCMPLOADSPRITE>("VqCmpLoadSprite");
    PFNVQCMPFREESPRITE pfnFreeSprite = LibrarySymbol<PFNVQCMPFREESPRITE>("VqCmpFreeSprite");
    PFNVQCMPSPRITECELCOUNT pfnCelCount =
        LibrarySymbol<PFNVQCMPSPRITECELCOUNT>("VqCmpSpriteCelCount");
    PFNVQCMPSPRITEPALETTE pfnPalette = LibrarySymbol<PFNVQCMPSPRITEPALETTE>("VqCmpSpritePalette");
    PFNVQCMPLOADSPRITEFILE pfnLoadSpriteFile =
        LibrarySymbol<PFNVQCMPLOADSPRITEFILE>("VqCmpLoadSpriteFile");
    PFNVQCMPREMAPSPRITE pfnRemapSprite = LibrarySymbol<PFNVQCMPREMAPSPRITE>("VqCmpRemapSprite");
    PFNVQCMPBINDCEL pfnBindCel = LibrarySymbol<PFNVQCMPBINDCEL>("VqCmpBindCel");
    PFNVQCMPLOADTILESET pfnLoadTiles = LibrarySymbol<PFNVQCMPLOADTILESET>("VqCmpLoadTileSet");
    PFNVQCMPFREETILESET pfnFreeTiles = LibrarySymbol<PFNVQCMPFREETILESET>("VqCmpFreeTileSet");
    PFNVQCMPTILECOUNT pfnTileCount = LibrarySymbol<PFNVQCMPTILECOUNT>("VqCmpTileCount");
    PFNVQCMPBINDTILE pfnBindTile = LibrarySymbol<PFNVQCMPBINDTILE>("VqCmpBindTile");
    PFNVQCMPDECLAREBLENDTABLE pfnDeclare =
        LibrarySymbol<PFNVQCMPDECLAREBLENDTABLE>("VqCmpDeclareBlendTable");
    PFNVQCMPFORGETBLENDTABLES pfnForget =
        LibrarySymbol<PFNVQCMPFORGETBLENDTABLES>("VqCmpForgetBlendTables");
    PFNVQCMPUSEPLAINLOOPS pfnPlain = LibrarySymbol<PFNVQCMPUSEPLAINLOOPS>("VqCmpUsePlainLoops");
    /* This member and pfnDrawCel go through LibraryOperation, which takes a number beside the
       name. Their types come from the declarations through decltype, so a changed signature
       carries over here by itself. */
    decltype(&VqCmpPrepareCel) pfnPrepareCel =
        LibraryOperation<decltype(&VqCmpPrepareCel)>("VqCmpPrepareCel", 10055);
    decltype(&VqCmpDrawCel) pfnDrawCel =
        LibraryOperation<decltype(&VqCmpDrawCel)>("VqCmpDrawCel", 10033);
};

inline const SpriteLibrary& SpriteLib()
{
    /* A function-local static: the lookups run on the first call, not during static
       initialization, and later calls reuse the same object. */
    static SpriteLibrary tLib;
    return tLib;
}

#endif
