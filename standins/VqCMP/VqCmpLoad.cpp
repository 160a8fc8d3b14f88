// Sprite and tile files read from disk and handed to the decoders; a refusal is reported on
// standard error with the file's name.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include "VqCmpInternal.h"

namespace {

struct FileCloser {
    void operator()(FILE* pFile) const { fclose(pFile); }
};
struct BlockFree {
    void operator()(void* pv) const { free(pv); }
};
using FileData = std::unique_ptr<BYTE, BlockFree>;

// The whole file, or null when it cannot be opened or read.
FileData ReadWholeFile(const char* pszPath, unsigned& nSize)
{
    const std::unique_ptr<FILE, FileCloser> pFile(fopen(pszPath, "rb"));
    if (!pFile || fseek(pFile.get(), 0, SEEK_END) != 0)
        return nullptr;
    const long nLength = ftell(pFile.get());
    if (nLength < 0 || fseek(pFile.get(), 0, SEEK_SET) != 0)
        return nullptr;
    FileData pbData(static_cast<BYTE*>(malloc(nLength ? static_cast<size_t>(nLength) : 1)));
    if (!pbData || fread(pbData.get(), 1, static_cast<size_t>(nLength), pFile.get()) !=
                       static_cast<size_t>(nLength))
        return nullptr;
    nSize = static_cast<unsigned>(nLength);
    return pbData;
}

// Reads the file and decodes it with pfnDecode; pszWhat names the kind in the report.
template <class T>
T* LoadFile(const char* pszPath, const char* pszWhat,
            T* (__cdecl* pfnDecode)(const void*, unsigned, char*, unsigned) noexcept)
{
    unsigned nSize = 0;
    const FileData pbData = pszPath ? ReadWholeFile(pszPath, nSize) : nullptr;
    if (!pbData) {
        fprintf(stderr, "VqCMP: cannot read %s file %s\n", pszWhat, pszPath ? pszPath : "(null)");
        return nullptr;
    }
    char szError[160];
    T* pt = pfnDecode(pbData.get(), nSize, szError, sizeof szError);
    if (!pt)
        fprintf(stderr, "VqCMP: %s: %s\n", pszPath, szError);
    return pt;
}

}  // namespace

VqCmpSprite* __cdecl VqCmpLoadSpriteFile(const char* pszPath) noexcept
{
    return LoadFile(pszPath, "sprite", VqCmpLoadSprite);
}

VqCmpTileSet* __cdecl VqCmpLoadTileSetFile(const char* pszPath) noexcept
{
    return LoadFile(pszPath, "tile", VqCmpLoadTileSet);
}
