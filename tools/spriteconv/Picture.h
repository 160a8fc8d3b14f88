// spriteconv's pictures: an indexed PNG or BMP read back as palette indexes.
#pragma once

#include <array>
#include <vector>

using BYTE = unsigned char;
using Bytes = std::vector<BYTE>;

struct Picture {
    int nWidth = 0, nHeight = 0;
    std::vector<int> anIndex;  // -1 transparent
    std::array<BYTE, 768> abPalette = {};

    int At(int x, int y) const { return anIndex[static_cast<size_t>(y) * nWidth + x]; }
};

// Ends the program with "spriteconv: " and the message on standard error.
[[noreturn]] void Die(const char* pszFormat, const char* pszArg);

// The picture's pixels as indexes of its own palette; transparent are the pixels of alpha 0
// and, when nKey is 0 or more, the pixels of that index. Whatever cannot be read ends the
// program with the reason.
Picture LoadPicture(const char* pszPath, int nKey);
