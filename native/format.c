/* wvsprintfA and wsprintfA: the platform's own small formatter, not C's printf. It knows
 * %d %i %u %x %X %c %s and %%, with the flags - and 0 (in that order), a width, a precision
 * and the sizes h and l; anything else stops the process. */
#include <string.h>
#include "nativeInternal.h"

/* The platform's formatter writes at most this many bytes, the terminating zero included. */
#define FORMAT_LIMIT 1024

typedef struct FormatOut {
    char* pszOut;
    int cch;            /* characters stored so far, at most FORMAT_LIMIT - 1 */
} FormatOut;

static void PutChars(FormatOut* pfo, char ch, int n)
{
    while (n-- > 0 && pfo->cch < FORMAT_LIMIT - 1)
        pfo->pszOut[pfo->cch++] = ch;
}

static void PutText(FormatOut* pfo, const char* psz, int cch)
{
    int nRoom = FORMAT_LIMIT - 1 - pfo->cch;
    if (cch > nRoom)
        cch = nRoom;
    memcpy(pfo->pszOut + pfo->cch, psz, (size_t)cch);
    pfo->cch += cch;
}

typedef struct FormatSpec {
    BOOL bLeft;
    BOOL bZero;
    int nWidth;
    int nPrecision;     /* -1: none given, which is what a precision of 0 means too */
} FormatSpec;

/* Text of at most cch characters, padded with spaces to the width on the proper side; near
 * the limit the padding gives way first. */
static void PutField(FormatOut* pfo, const FormatSpec* pfs, const char* psz, int cch)
{
    int nRoom = FORMAT_LIMIT - 1 - pfo->cch;
    if (!pfs->bLeft)
        PutChars(pfo, ' ', pfs->nWidth - cch < nRoom - cch ? pfs->nWidth - cch : nRoom - cch);
    PutText(pfo, psz, cch);
    if (pfs->bLeft)
        PutChars(pfo, ' ', pfs->nWidth - cch);
}

/* The platform counts a minus sign among the digits that the precision asks for, and the 0
 * flag raises the precision to the width: "%.5d" of -42 is "-0042", "%08.5d" of 42 is
 * "00000042". The 0 flag does nothing when the field is left-aligned. Near the limit the
 * padding gives way first, so the digits still show. */
static void PutNumber(FormatOut* pfo, const FormatSpec* pfs, DWORD dwMagnitude, BOOL bNegative,
                      unsigned uBase, BOOL bUpper)
{
    const char* pszDigits = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    char achDigits[16];
    int cchDigits = 0, cchSign = bNegative ? 1 : 0, nPrecision, nZeros, nSpaces, nContent;
    int nRoom = FORMAT_LIMIT - 1 - pfo->cch;

    do {
        achDigits[sizeof achDigits - 1 - cchDigits++] = pszDigits[dwMagnitude % uBase];
        dwMagnitude /= uBase;
    } while (dwMagnitude);
    nPrecision = pfs->nPrecision > cchDigits + cchSign ? pfs->nPrecision : cchDigits + cchSign;
    if (pfs->bZero && !pfs->bLeft && nPrecision < pfs->nWidth)
        nPrecision = pfs->nWidth;
    nZeros = nPrecision - cchDigits - cchSign;
    nSpaces = pfs->nWidth - nPrecision;
    if (nZeros > nRoom - cchSign - cchDigits)
        nZeros = nRoom - cchSign - cchDigits;
    nContent = cchSign + (nZeros > 0 ? nZeros : 0) + cchDigits;

    if (!pfs->bLeft)
        PutChars(pfo, ' ', nSpaces < nRoom - nContent ? nSpaces : nRoom - nContent);
    PutChars(pfo, '-', cchSign);
    PutChars(pfo, '0', nZeros);
    PutText(pfo, achDigits + sizeof achDigits - cchDigits, cchDigits);
    if (pfs->bLeft)
        PutChars(pfo, ' ', nSpaces);
}

static int ReadCount(const char** ppsz)
{
    int n = 0;
    while (**ppsz >= '0' && **ppsz <= '9') {
        if (n < FORMAT_LIMIT)
            n = n * 10 + (**ppsz - '0');
        (*ppsz)++;
    }
    return n;
}

/* One conversion, from just after its '%'; returns where the format goes on. */
static const char* PutConversion(FormatOut* pfo, const char* psz, va_list* pArgs)
{
    FormatSpec fs = {FALSE, FALSE, 0, -1};
    char chSize = 0;
    char ch;

    if (*psz == '%') {
        PutChars(pfo, '%', 1);
        return psz + 1;
    }
    if (*psz == '-') {
        fs.bLeft = TRUE;
        psz++;
    }
    if (*psz == '0') {
        fs.bZero = TRUE;
        while (*psz == '0')
            psz++;
    }
    fs.nWidth = ReadCount(&psz);
    if (*psz == '.') {
        psz++;
        fs.nPrecision = ReadCount(&psz);
        if (fs.nPrecision == 0)
            fs.nPrecision = -1;
    }
    if (*psz == 'l' || *psz == 'h')
        chSize = *psz++;

    ch = *psz;
    switch (ch) {
    case 'd':
    case 'i': {
        /* l is the platform's 32-bit LONG; h takes the short the caller promoted to int. */
        int n = va_arg(*pArgs, int);
        if (chSize == 'h')
            n = (short)n;
        PutNumber(pfo, &fs, n < 0 ? 0u - (DWORD)n : (DWORD)n, n < 0, 10, FALSE);
        break;
    }
    case 'u':
    case 'x':
    case 'X': {
        DWORD dw = va_arg(*pArgs, unsigned);
        if (chSize == 'h')
            dw = (WORD)dw;
        PutNumber(pfo, &fs, dw, FALSE, ch == 'u' ? 10 : 16, ch == 'X');
        break;
    }
    case 'c': {
        char chArg;
        if (chSize == 'l')
            NativeUnsupported("wvsprintfA", "wide characters (%lc)");
        chArg = (char)va_arg(*pArgs, int);
        PutField(pfo, &fs, &chArg, 1);
        break;
    }
    case 's': {
        const char* pszArg;
        int cch = 0;
        if (chSize == 'l')
            NativeUnsupported("wvsprintfA", "wide strings (%ls)");
        pszArg = va_arg(*pArgs, const char*);
        if (!pszArg)
            pszArg = "(null)";
        while (pszArg[cch] && (fs.nPrecision < 0 || cch < fs.nPrecision))
            cch++;
        PutField(pfo, &fs, pszArg, cch);
        break;
    }
    default:
        NativeUnsupported("wvsprintfA", "this conversion (only %d %i %u %x %X %c %s %% with "
                                        "the flags - 0, a width, a precision and h or l)");
    }
    return psz + 1;
}

int WINAPI wvsprintfA(LPSTR pszOut, LPCSTR pszFormat, va_list args)
{
    FormatOut fo = {pszOut, 0};
    va_list argsCopy;

    va_copy(argsCopy, args);
    while (*pszFormat) {
        if (*pszFormat == '%') {
            pszFormat = PutConversion(&fo, pszFormat + 1, &argsCopy);
        } else {
            PutChars(&fo, *pszFormat, 1);
            pszFormat++;
        }
    }
    va_end(argsCopy);
    pszOut[fo.cch] = '\0';
    return fo.cch;
}

int WINAPI wsprintfA(LPSTR pszOut, LPCSTR pszFormat, ...)
{
    va_list args;
    int n;
    va_start(args, pszFormat);
    n = wvsprintfA(pszOut, pszFormat, args);
    va_end(args);
    return n;
}
