// The ANSI code page: characters 0x80 to 0x9F as below, the rest of the byte range is Latin-1.
// The five bytes it leaves undefined stand for the control characters of the same value.
#ifndef VQ_NATIVE_ANSI_H
#define VQ_NATIVE_ANSI_H

#include <algorithm>
#include <array>
#include <cstdint>
#include "ansiBestFit.h"

inline constexpr std::array<uint16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr uint16_t AnsiToUnicode(uint8_t b)
{
    return b >= 0x80 && b < 0xA0 ? kAnsiHigh[b - 0x80] : b;
}

// A character the code page lacks becomes its nearest one there, or else '?'.
constexpr uint8_t UnicodeToAnsi(uint16_t w)
{
    if (w < 0x80 || (w >= 0xA0 && w <= 0xFF))
        return uint8_t(w);
    for (unsigned i = 0; i < kAnsiHigh.size(); i++)
        if (kAnsiHigh[i] == w)
            return uint8_t(0x80 + i);
    auto it = std::lower_bound(kAnsiBestFit.begin(), kAnsiBestFit.end(), w,
                               [](const AnsiBestFit& f, uint16_t u) { return f.wChar < u; });
    return it != kAnsiBestFit.end() && it->wChar == w ? it->bAnsi : '?';
}

static_assert(UnicodeToAnsi(0x20AC) == 0x80 && UnicodeToAnsi(0x0100) == 'A' &&
              UnicodeToAnsi(0x263A) == '?');

#endif
