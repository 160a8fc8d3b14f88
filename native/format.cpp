// wvsprintfA and wsprintfA: the platform's own small formatter, not C's printf. A conversion
// is '%', then the flags '-', '#' and '0' (each at most once, in that order), a width, a
// precision, one size (l, h, w, I, I32 or I64) and a type: c C d i p s S u x X. Anything else
// is no conversion: it takes no argument, pads to the width unless left-aligned, and the
// character that ended it is copied as text. At most 1024 bytes are written, the terminating
// zero included; a result that fills them all is reported as 1024.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "ansi.h"
#include "nativeObjects.h"

namespace {

constexpr UINT kFormatLimit = 1024;
constexpr char kNullText[] = "(null)";
constexpr uint16_t kNullWideText[] = {'(', 'n', 'u', 'l', 'l', ')', 0};

enum class Kind { Char, WideChar, String, WideString, Signed, Unsigned, Hex, None };
enum class Size { Default, Long, Short, Wide, Int32, Int64, IntPtr };

struct Field {
    bool bLeft = false;
    bool bPrefix = false;   // '#': 0x or 0X before hexadecimal digits
    bool bZero = false;
    bool bUpper = false;
    UINT uWidth = 0;        // counts wrap at 32 bits, as the platform's do
    UINT uPrecision = 0;    // 0: none given
    Size size = Size::Default;
    Kind kind = Kind::None;
};

// Where the text goes; uRoom counts the bytes left, the terminating zero's included, so
// nothing is stored once it is 1.
struct Out {
    char* pch;
    UINT uRoom = kFormatLimit;

    void Put(char ch)
    {
        if (uRoom > 1) {
            *pch++ = ch;
            uRoom--;
        }
    }
    void Repeat(char ch, int64_t n)
    {
        for (; n > 0 && uRoom > 1; n--)
            Put(ch);
    }
};

UINT ReadCount(const char*& psz)
{
    UINT u = 0;
    while (*psz >= '0' && *psz <= '9')
        u = u * 10 + UINT(*psz++ - '0');
    return u;
}

// Reads the conversion after its '%'; returns where the format goes on. A conversion with no
// type stops just before the character that ended it.
const char* ParseField(const char* psz, Field& s)
{
    if (*psz == '-') {
        s.bLeft = true;
        psz++;
    }
    if (*psz == '#') {
        s.bPrefix = true;
        psz++;
    }
    if (*psz == '0') {
        s.bZero = true;
        psz++;
    }
    s.uWidth = ReadCount(psz);
    if (*psz == '.') {
        psz++;
        s.uPrecision = ReadCount(psz);
    }
    if (*psz == 'l') {
        s.size = Size::Long;
        psz++;
    } else if (*psz == 'h') {
        s.size = Size::Short;
        psz++;
    } else if (*psz == 'w') {
        s.size = Size::Wide;
        psz++;
    } else if (*psz == 'I') {
        if (psz[1] == '6' && psz[2] == '4') {
            s.size = Size::Int64;
            psz += 3;
        } else if (psz[1] == '3' && psz[2] == '2') {
            s.size = Size::Int32;
            psz += 3;
        } else {
            s.size = Size::IntPtr;
            psz++;
        }
    }
    bool bWide = s.size == Size::Long || s.size == Size::Wide;
    switch (*psz) {
    case 'c': s.kind = bWide ? Kind::WideChar : Kind::Char; break;
    case 'C': s.kind = s.size == Size::Short ? Kind::Char : Kind::WideChar; break;
    case 's': s.kind = bWide ? Kind::WideString : Kind::String; break;
    case 'S': s.kind = s.size == Size::Short ? Kind::String : Kind::WideString; break;
    case 'd':
    case 'i': s.kind = Kind::Signed; break;
    case 'u': s.kind = Kind::Unsigned; break;
    case 'p':
        s.uWidth = 2 * sizeof(void*);
        s.bZero = true;
        s.size = Size::IntPtr;
        s.bUpper = true;
        s.kind = Kind::Hex;
        break;
    case 'X': s.bUpper = true; s.kind = Kind::Hex; break;
    case 'x': s.kind = Kind::Hex; break;
    default: return psz;
    }
    return psz + 1;
}

struct Argument {
    const char* psz = nullptr;
    const uint16_t* pwsz = nullptr;
    char ch = 0;
    uint64_t uMagnitude = 0;
    bool bNegative = false;
};

Argument TakeArgument(const Field& s, va_list* pArgs)
{
    Argument a;
    switch (s.kind) {
    case Kind::Char:
        a.ch = char(va_arg(*pArgs, int));
        break;
    case Kind::WideChar:
        a.ch = char(UnicodeToAnsi(uint16_t(va_arg(*pArgs, int))));
        break;
    case Kind::String:
        a.psz = va_arg(*pArgs, const char*);
        if (!a.psz)
            a.psz = kNullText;
        break;
    case Kind::WideString:
        a.pwsz = va_arg(*pArgs, const uint16_t*);
        if (!a.pwsz)
            a.pwsz = kNullWideText;
        break;
    case Kind::Signed: {
        // l and h change nothing: LONG is an int here, and a short came promoted.
        int64_t n = s.size == Size::Int64    ? int64_t(va_arg(*pArgs, long long))
                    : s.size == Size::IntPtr ? int64_t(va_arg(*pArgs, intptr_t))
                                             : int64_t(va_arg(*pArgs, int));
        a.bNegative = n < 0;
        a.uMagnitude = a.bNegative ? 0 - uint64_t(n) : uint64_t(n);
        break;
    }
    case Kind::Unsigned:
    case Kind::Hex:
        a.uMagnitude = s.size == Size::Int64    ? uint64_t(va_arg(*pArgs, unsigned long long))
                       : s.size == Size::IntPtr ? uint64_t(va_arg(*pArgs, uintptr_t))
                                                : uint64_t(va_arg(*pArgs, unsigned));
        break;
    case Kind::None:
        break;
    }
    return a;
}

// One conversion. The width is cut to the room left first; a text's precision becomes its
// length, a number's the count of its sign and digits at least, or the width with the 0 flag.
// Padding fills from the precision to the width. Near the limit the padding gives way first.
void PutConversion(Out& out, Field s, const Argument& a)
{
    const UINT uRoom = out.uRoom - 1;
    if (s.bLeft)
        s.bZero = false;
    s.uWidth = std::min(s.uWidth, uRoom);

    char achNumber[24];
    UINT uLen = 0;  // the field's length: text, or sign and digits
    switch (s.kind) {
    case Kind::Char:
    case Kind::WideChar:
        uLen = s.uPrecision = 1;
        break;
    case Kind::String:
        while ((!s.uPrecision || uLen < s.uPrecision) && a.psz[uLen])
            uLen++;
        uLen = s.uPrecision = std::min(uLen, uRoom);
        break;
    case Kind::WideString:
        while ((!s.uPrecision || uLen < s.uPrecision) && a.pwsz[uLen])
            uLen++;
        uLen = s.uPrecision = std::min(uLen, uRoom);
        break;
    case Kind::Signed:
    case Kind::Unsigned:
    case Kind::Hex: {
        const char* pszDigits = s.bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
        const unsigned uBase = s.kind == Kind::Hex ? 16 : 10;
        uint64_t u = a.uMagnitude;
        char* pch = achNumber + sizeof achNumber;
        do {
            *--pch = pszDigits[u % uBase];
            u /= uBase;
        } while (u);
        if (a.bNegative)
            *--pch = '-';
        uLen = UINT(achNumber + sizeof achNumber - pch);
        memmove(achNumber, pch, uLen);
        uLen = std::min(uLen, uRoom);
        s.uPrecision = std::min(std::max(s.uPrecision, uLen), uRoom);
        if (s.bZero && s.uWidth > s.uPrecision)
            s.uPrecision = s.uWidth;
        break;
    }
    case Kind::None:
        break;
    }

    if (!s.bLeft)
        out.Repeat(' ', int64_t(s.uWidth) - s.uPrecision);
    switch (s.kind) {
    case Kind::Char:
    case Kind::WideChar:
        out.Put(a.ch);
        break;
    case Kind::String:
        for (UINT i = 0; i < uLen; i++)
            out.Put(a.psz[i]);
        break;
    case Kind::WideString:
        for (UINT i = 0; i < uLen; i++)
            out.Put(char(UnicodeToAnsi(a.pwsz[i])));
        break;
    case Kind::Signed:
    case Kind::Unsigned:
    case Kind::Hex: {
        // The prefix stands outside the width; the sign counts among the digits.
        if (s.kind == Kind::Hex && s.bPrefix) {
            out.Put('0');
            out.Put(s.bUpper ? 'X' : 'x');
        }
        UINT uSign = a.bNegative ? 1 : 0;
        if (uSign)
            out.Put('-');
        out.Repeat('0', int64_t(s.uPrecision) - uLen);
        for (UINT i = uSign; i < uLen; i++)
            out.Put(achNumber[i]);
        break;
    }
    case Kind::None:
        return;
    }
    if (s.bLeft)
        out.Repeat(' ', int64_t(s.uWidth) - s.uPrecision);
}

}  // namespace

int WINAPI wvsprintfA(LPSTR pszOut, LPCSTR pszFormat, va_list args)
{
    if (!pszOut)
        return 0;
    Out out = {pszOut};
    va_list argsCopy;
    va_copy(argsCopy, args);
    const char* psz = pszFormat ? pszFormat : "";
    while (*psz && out.uRoom > 1) {
        if (*psz != '%') {
            out.Put(*psz++);
            continue;
        }
        psz++;
        if (*psz == '%') {
            out.Put(*psz++);
            continue;
        }
        Field s;
        psz = ParseField(psz, s);
        PutConversion(out, s, TakeArgument(s, &argsCopy));
    }
    va_end(argsCopy);
    *out.pch = '\0';
    return out.uRoom > 1 ? int(out.pch - pszOut) : int(kFormatLimit);
}

int WINAPI wsprintfA(LPSTR pszOut, LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int n = wvsprintfA(pszOut, pszFormat, args);
    va_end(args);
    return n;
}
