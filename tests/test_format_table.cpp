/* The platform's formatter, wvsprintfA, as the driver calls it: the system's on Windows, the
 * native layer's own here. The expected texts are the platform's rules, which differ from C's
 * printf (a minus sign counts towards the precision, the 0 flag raises the precision to the
 * width, no zeros pad text, a conversion it does not know is copied as text and takes no
 * argument). */
#include <windows.h>
#include <gtest/gtest.h>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const char kUnwritten = '#';
const int kArea = 1100;

struct Formatted {
    std::string text;
    int nResult;
    int nUnwrittenAfter;    /* bytes after the terminating zero that kept kUnwritten */
};

Formatted Format(const char* pszFormat, ...)
{
    char sz[kArea];
    memset(sz, kUnwritten, sizeof sz);
    va_list args;
    va_start(args, pszFormat);
    Formatted f;
    f.nResult = wvsprintfA(sz, pszFormat, args);
    va_end(args);
    const char* pEnd = static_cast<const char*>(memchr(sz, '\0', sizeof sz));
    if (!pEnd) {
        ADD_FAILURE() << "no terminating zero";
        return f;
    }
    f.text.assign(sz, size_t(pEnd - sz));
    f.nUnwrittenAfter = 0;
    for (const char* p = pEnd + 1; p < sz + sizeof sz && *p == kUnwritten; p++)
        f.nUnwrittenAfter++;
    return f;
}

void ExpectFormatted(const Formatted& f, const char* pszWant)
{
    EXPECT_EQ(pszWant, f.text);
    EXPECT_EQ((int)strlen(pszWant), f.nResult);
    EXPECT_EQ(kArea - (int)f.text.size() - 1, f.nUnwrittenAfter) << "wrote past the zero";
}

struct IntCase {
    const char* pszFormat;
    int n1, n2;
    const char* pszWant;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.pszFormat << '"'; }

const IntCase kInts[] = {
    {"%d", 42, 0, "42"},
    {"%d", -42, 0, "-42"},
    {"%i", -7, 0, "-7"},
    {"%d", INT_MIN, 0, "-2147483648"},
    {"%u", -1, 0, "4294967295"},
    {"%u", INT_MIN, 0, "2147483648"},
    {"%x", 0xBEEF, 0, "beef"},
    {"%X", 0xBEEF, 0, "BEEF"},
    {"%x", -1, 0, "ffffffff"},
    {"%d", 0, 0, "0"},
    {"%5d|", -42, 0, "  -42|"},            /* width pads on the left */
    {"%-5d|", -42, 0, "-42  |"},           /* - pads on the right */
    {"%05d|", -42, 0, "-0042|"},           /* zeros after the sign */
    {"%010d|", -1, 0, "-000000001|"},
    {"%-05d|", 42, 0, "42   |"},           /* - wins over 0 */
    {"%00004d|", 4, 0, "0004|"},           /* repeated zeros are one flag */
    {"%2d|", 12345, 0, "12345|"},          /* a width never cuts */
    {"%.5d|", 42, 0, "00042|"},
    {"%.5d|", -42, 0, "-0042|"},           /* the sign is one of the five */
    {"%10.4d|", -3, 0, "      -003|"},
    {"%-10.4d|", -3, 0, "-003      |"},
    {"%08.5d|", 42, 0, "00000042|"},       /* 0 still pads with a precision */
    {"%.0d|", 0, 0, "0|"},
    {"%.d|", 0, 0, "0|"},
    {"%08X|", 0xABC, 0, "00000ABC|"},
    {"%.3x|", 5, 0, "005|"},
    {"%-6x|", 0xAB, 0, "ab    |"},
    {"%ld", -5, 0, "-5"},                  /* l: the 32-bit LONG */
    {"%li", 9, 0, "9"},
    {"%lu", -2, 0, "4294967294"},
    {"%lx", -1, 0, "ffffffff"},
    {"%lX", 0xC0DE, 0, "C0DE"},
    {"%hd", -5, 0, "-5"},                  /* h: a short, promoted on the way */
    {"%hu", 65535, 0, "65535"},
    {"%hx", 0xBEEF, 0, "beef"},
    {"%hi", 300, 0, "300"},
    {"%c", 'A', 0, "A"},
    {"%3c|", 'A', 0, "  A|"},
    {"%-3c|", 'A', 0, "A  |"},
    {"%03c|", 'A', 0, "  A|"},             /* no zeros for a character */
    {"%.0c|", 'C', 0, "C|"},               /* nor a precision */
    {"%hc", 'B', 0, "B"},
    {"100%%", 0, 0, "100%"},
    {"%%d", 7, 0, "%d"},
    {"%d%%", 50, 0, "50%"},
    {"frame %d of %d", 3, 12, "frame 3 of 12"},
    {"", 0, 0, ""},
    {"no conversion", 0, 0, "no conversion"},
};

class Ints : public ::testing::TestWithParam<IntCase> {};

TEST_P(Ints, FormatLikeThePlatform)
{
    const IntCase& c = GetParam();
    ExpectFormatted(Format(c.pszFormat, c.n1, c.n2), c.pszWant);
}

INSTANTIATE_TEST_SUITE_P(All, Ints, ::testing::ValuesIn(kInts));

struct StringCase {
    const char* pszFormat;
    const char* pszArg;
    const char* pszWant;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << '"' << c.pszFormat << '"'; }

const StringCase kStrings[] = {
    {"%s", "abc", "abc"},
    {"<%s>", "", "<>"},
    {"%5s|", "abc", "  abc|"},
    {"%-5s|", "abc", "abc  |"},
    {"%05s|", "abc", "  abc|"},            /* no zeros for text */
    {"%2s|", "abc", "abc|"},
    {"%.2s|", "abc", "ab|"},
    {"%5.2s|", "abc", "   ab|"},
    {"%.0s|", "abc", "abc|"},              /* a precision of 0 is none */
    {"%.9s|", "abc", "abc|"},
    {"%s", nullptr, "(null)"},
    {"%.3s", nullptr, "(nu"},
    {"%hs", "narrow", "narrow"},
    {"%s%%", "9", "9%"},
};

class Strings : public ::testing::TestWithParam<StringCase> {};

TEST_P(Strings, FormatLikeThePlatform)
{
    const StringCase& c = GetParam();
    ExpectFormatted(Format(c.pszFormat, c.pszArg), c.pszWant);
}

INSTANTIATE_TEST_SUITE_P(All, Strings, ::testing::ValuesIn(kStrings));

/* Arguments of different sizes follow one another through the same list. */
TEST(Format, MixedArgumentsAreTakenInOrder)
{
    ExpectFormatted(Format("%c%s%d %x %s %u", 'x', "yz", 7, 0xFE, "end", 3u), "xyz7 fe end 3");
}

/* ---- the 1024-byte limit ---- */

struct LimitCase {
    const char* pszName;
    const char* pszFormat;  /* a width or precision past the limit */
    int nArg;               /* for %d; %s takes "ab" */
    const char* pszHead;    /* the 1023 characters: the head, the padding, the tail */
    char chPad;
    const char* pszTail;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.pszName; }

/* Near the limit the padding gives way, so the value itself still shows. */
const LimitCase kLimits[] = {
    {"WideField", "%2000d", 5, "", ' ', "5"},
    {"WideLeftField", "%-2000d|", 5, "5", ' ', ""},
    {"LongPrecision", "%.2000d", 5, "", '0', "5"},
    {"ZeroPaddedNegative", "%02000d", -5, "-", '0', "5"},
    {"WideText", "%2000s", 0, "", ' ', "ab"},
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

/* At most 1023 characters and the zero are written. */
TEST_P(Limits, NothingPastTheLimitIsWritten)
{
    const LimitCase& c = GetParam();
    Formatted f = strchr(c.pszFormat, 's') ? Format(c.pszFormat, "ab") : Format(c.pszFormat, c.nArg);
    std::string want = c.pszHead +
                       std::string(1023 - strlen(c.pszHead) - strlen(c.pszTail), c.chPad) +
                       c.pszTail;
    EXPECT_EQ(want, f.text);
    EXPECT_EQ(kArea - 1024, f.nUnwrittenAfter) << "wrote past byte 1023";
}

INSTANTIATE_TEST_SUITE_P(All, Limits, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<LimitCase>& i) {
                             return std::string(i.param.pszName);
                         });

struct LongCase {
    const char* pszName;
    int nLength;
    bool bAsFormat;     /* the text is the format itself, not a %s argument */
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.pszName; }

const LongCase kLongs[] = {
    {"Argument", 1090, false},
    {"Format", 1090, true},
    {"ArgumentExactlyFull", 1023, false},  /* the longest text kept whole */
    {"FormatExactlyFull", 1023, true},
};

class Longs : public ::testing::TestWithParam<LongCase> {};

TEST_P(Longs, TextIsCutAt1023Characters)
{
    const LongCase& c = GetParam();
    std::string text;
    while ((int)text.size() < c.nLength)
        text += char('a' + text.size() % 26);
    Formatted f = c.bAsFormat ? Format(text.c_str()) : Format("%s", text.c_str());
    EXPECT_EQ(text.substr(0, 1023), f.text);
    EXPECT_EQ(kArea - 1024, f.nUnwrittenAfter) << "wrote past byte 1023";
}

INSTANTIATE_TEST_SUITE_P(All, Longs, ::testing::ValuesIn(kLongs),
                         [](const ::testing::TestParamInfo<LongCase>& i) {
                             return std::string(i.param.pszName);
                         });

/* ---- every kind of conversion, one row each, with its own arguments ---- */

/* What one call wrote: the whole area, and the result. */
struct Written {
    std::string area;
    int nResult;
};

Written FormatArea(const char* pszFormat, ...)
{
    Written w;
    w.area.assign(kArea, kUnwritten);
    va_list args;
    va_start(args, pszFormat);
    w.nResult = wvsprintfA(&w.area[0], pszFormat, args);
    va_end(args);
    return w;
}

struct Row {
    std::string format;
    std::string want;   /* the bytes before the terminating zero; a character may be a zero */
    std::function<Written(const char*)> call;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << '"' << (r.format.size() > 40 ? r.format.substr(r.format.size() - 12) : r.format)
        << '"';
}

template <class... A> Row Case(std::string format, std::string want, A... args)
{
    return {std::move(format), std::move(want),
            [=](const char* pszFormat) { return FormatArea(pszFormat, args...); }};
}

std::string Fill(const std::string& head, char chPad, const std::string& tail)
{
    return head + std::string(1023 - head.size() - tail.size(), chPad) + tail;
}

/* %p shows every digit of a pointer, in capitals. */
std::string PointerDigits(const char* pszLast)
{
    return std::string(2 * sizeof(void*) - strlen(pszLast), '0') + pszLast;
}

std::string Cs(size_t n) { return std::string(n, 'c'); }

const char16_t* const kNoWide = nullptr;
const char* const kNoText = nullptr;

const std::vector<Row>& Rows()
{
    using namespace std::string_literals;
    static const std::vector<Row> rows = {
        /* a '%' that ends the format ends the text; one with a width pads, then starts over */
        Case("100%", "100"),
        Case("%", ""),
        Case("trailing %", "trailing "),
        Case("%5%", "     "),
        Case("%-5%|", "|"),
        Case("%3%d", "   4", 4),
        /* '#': 0x or 0X before hexadecimal digits, outside the width; nothing elsewhere */
        Case("%#x", "0xff", 255),
        Case("%#X", "0XFF", 255),
        Case("%#x", "0x0", 0),
        Case("%#8x|", "      0xff|", 255),
        Case("%#08x|", "0x000000ff|", 255),
        Case("%-#8x|", "0xff      |", 255),
        Case("%#.5x|", "0x000ff|", 255),
        Case("%#010.4x|", "0x00000000ab|", 0xab),
        Case("%#s %#c", "ab x", "ab", 'x'),
        /* the flags come in the order - # 0; one out of order ends the conversion */
        Case("%0#8x|", "#8x|", 255),
        Case("%#-x|", "-x|", 255),
        Case("%0-4d|", "-4d|", 5),
        Case("%--4d|", "-4d|", 5),
        Case("%-08.3x|", "005     |", 5),
        Case("%-.3d|", "-05|", -5),
        /* %p: every digit of a pointer, zero-padded, in capitals; the width is its own */
        Case("%p", PointerDigits("1234"), reinterpret_cast<void*>(0x1234)),
        Case("%10p|", PointerDigits("1234") + "|", reinterpret_cast<void*>(0x1234)),
        Case("%-p|", "12" + std::string(2 * sizeof(void*) - 2, ' ') + "|",
             reinterpret_cast<void*>(0x12)),
        Case("%#p", "0X" + PointerDigits("12"), reinterpret_cast<void*>(0x12)),
        Case("%2000p", PointerDigits("1"), reinterpret_cast<void*>(1)),
        /* sizes: I64 and I32, I for a pointer's size; l and h change nothing */
        Case("%I64d", "-1234567890123", int64_t(-1234567890123LL)),
        Case("%I64u", "18446744073709551615", int64_t(-1)),
        Case("%I64X|%d", "123456789ABC|7", int64_t(0x123456789abcLL), 7),
        Case("%20I64d|", "-9223372036854775808|", INT64_MIN),
        Case("%.3I64d|", "-05|", int64_t(-5)),
        Case("%08I64x|", "000000ab|", int64_t(0xab)),
        Case("%#I64x", "0xab", int64_t(0xab)),
        Case("%I32d %I32x", "-5 ab", -5, 0xab),
        Case("%Id %Iu", "-5 6", intptr_t(-5), uintptr_t(6)),
        Case("%hd %hu %hx %#hx", "70000 70000 12345 0x12345", 70000, 70000, 0x12345, 0x12345),
        Case("%ld %lu %lx", "-5 4294967295 ff", -5, -1, 255),
        /* a size the platform lacks, or a second one, ends the conversion */
        Case("%lld|%d", "ld|5", 5, 6),
        Case("%hhd", "hd", 5),
        Case("%hld", "ld", 5),
        Case("%lI64d", "I64d", int64_t(5)),
        Case("%I6d", "6d", 5),
        Case("%I64", ""),
        Case("%i64d", "564d", 5),
        /* characters: %c narrow unless l or w, %C wide unless h; wide ones pass through the
           ANSI code page: what it lacks becomes the nearest it has, or else '?' */
        Case("%c%c %hc", "ab A", 'a', 'b', 0x141),
        Case("%C%hC%lc%wc", "AbCD", u'A', 'b', u'C', u'D'),
        Case("%C%lc%lc%lc%lc%lc", "\xE9\x80\x81\x8C?\x9F", 0xE9, 0x20AC, 0x81, 0x152, 0x263A,
             0x178),
        Case("%lc%C%lc%lc%ls", "Aai/\xD8" "A", 0x100, 0x101, 0x131, 0x2044, u"\u2205\uFF21"),
        Case("%3lc|%-3C|%03C|", "  A|B  |  C|", u'A', u'B', u'C'),
        Case("%.5c|%05c|", "x|    y|", 'x', 'y'),
        Case("%c", "\0"s, 0),                      /* a zero character is written and counted */
        Case("a%cb", "a\0b"s, 0),
        Case("%5c|", "    \0|"s, 0),
        Case("a%Cb", "a\0b"s, 0),
        /* strings: %s narrow unless l or w, %S wide unless h */
        Case("%ls %S %ws %lS %wS %hS", "wide Wide ws x y narrow", u"wide", u"Wide", u"ws", u"x",
             u"y", "narrow"),
        Case("%ls|%S|%hs", "(null)|(null)|(null)", kNoWide, kNoWide, kNoText),
        Case("%5ls|%-5ls|%05ls|", "   ab|ab   |   ab|", u"ab", u"ab", u"ab"),
        Case("%.2ls|%.0ls|", "ab|abc|", u"abc", u"abc"),
        Case("<%ls>", "<>", u""),
        Case("%ls", "\xE9\x80?", u"\u00E9\u20AC\u263A"),
        Case("%ls", "??\x9F\x99?x", u"\u0080\u009F\u0178\u2122\xD800x"),
        Case("%.1s|", "(|", kNoText),
        /* anything else is no conversion: no argument is taken, the width pads unless the
           field is left-aligned, with the precision taken off, and the character is text */
        Case("%+d %d", "+d 1", 1, 2),
        Case("% d|%d", " d|1", 1, 2),
        Case("%*d|%d", "*d|3", 3, 5),
        Case("%5.2f", "   f", 1.5),
        Case("%f %e %g %o", "f e g o", 8),
        Case("%n|%d", "n|7", 7, 3),
        Case("%5q|%-5q|%.3q|%5.2q|%05y|", "     q|q|q|   q|     y|"),
        Case("%Z %L %Ld %ll %k%d", "Z L Ld l k9", 9),
        Case("%l%h%.%-%0%#", ""),
        Case("%5", "     "),
        /* widths and precisions wrap at 32 bits, as the platform counts them */
        Case("%4294967297d|%.4294967297d|", "5|6|", 5, 6),
        /* the limit: 1023 characters and the zero; a full area reports 1024 */
        Case("%2000q|", Fill("", ' ', "")),
        Case("%2000c", Fill("", ' ', "x"), 'x'),
        Case("%-2000c|", Fill("x", ' ', ""), 'x'),
        Case("%2000C", Fill("", ' ', "x"), u'x'),
        Case("%2000ls", Fill("", ' ', "ab"), u"ab"),
        Case("%.2000ls", "ab", u"ab"),
        Case("%-02000d|", Fill("-5", ' ', ""), -5),
        Case("%2000I64d", Fill("", ' ', "5"), int64_t(5)),
        Case("%2147483648d|", Fill("", ' ', "5"), 5),
        Case("%.4294967295d|", Fill("", '0', "5"), 5),
        Case(Cs(1023), Cs(1023)),
        Case(Cs(1022) + "%c", Cs(1022) + "x", 'x'),
        Case(Cs(1022) + "%c", Cs(1022) + "\0"s, 0),
        Case(Cs(1021) + "%d", Cs(1021) + "12", 123),
        Case(Cs(1021) + "%5d", Cs(1021) + "12", 123),
        Case(Cs(1021) + "%.5d", Cs(1021) + "12", 12),
        Case(Cs(1021) + "%-5s|", Cs(1021) + "ab", "abc"),
        Case(Cs(1021) + "%5q", Cs(1021) + "  "),
        Case(Cs(1020) + "%ls", Cs(1020) + "wxy", u"wxyz"),
        Case(Cs(1021) + "%I64d", Cs(1021) + "12", int64_t(123)),
        Case(Cs(1019) + "%#x", Cs(1019) + "0xab", 0xab),
        Case(Cs(1022) + "%s", Cs(1022), ""),
        Case(Cs(1023) + "%%", Cs(1023)),
    };
    return rows;
}

class Conversions : public ::testing::TestWithParam<Row> {};

TEST_P(Conversions, WriteWhatThePlatformWrites)
{
    const Row& r = GetParam();
    Written w = r.call(r.format.c_str());
    size_t cch = r.want.size();
    EXPECT_EQ(cch >= 1023 ? 1024 : int(cch), w.nResult);
    EXPECT_EQ(r.want, w.area.substr(0, cch));
    EXPECT_EQ('\0', w.area[cch]) << "no terminating zero after the text";
    EXPECT_EQ(std::string(kArea - cch - 1, kUnwritten), w.area.substr(cch + 1))
        << "wrote past the terminating zero";
}

INSTANTIATE_TEST_SUITE_P(All, Conversions, ::testing::ValuesIn(Rows()));

/* Where the platform's own formatter under Wine writes bytes it never formatted, ours keeps to
 * the rules above: '#' leaves decimal numbers alone, and a prefix that reaches the limit is cut
 * like any other text, so nothing lands past the 1024 bytes. (Under Wine "%#d" copies two
 * bytes past the digits, and a prefix at the limit is written whole, with a zero after it.) */
TEST(Format, PrefixFlagNeverWritesOutsideItsField)
{
#ifdef _WIN32
    GTEST_SKIP() << "the system's formatter writes bytes it never formatted here";
#endif
    const struct {
        std::string format;
        std::string want;
    } kCases[] = {
        {"%#d|%#u|%#5d|", "171|171|  171|"},
        {Cs(1021) + "%#x", Cs(1021) + "0x"},
        {Cs(1020) + "%#x", Cs(1020) + "0xa"},
        {Cs(1022) + "%#x", Cs(1022) + "0"},
        {"%#2000x", Fill("", ' ', "0x")},   /* the padding leaves room for the digits only */
    };
    for (const auto& c : kCases) {
        Written w = FormatArea(c.format.c_str(), 0xab, 0xab, 0xab);
        size_t cch = c.want.size();
        EXPECT_EQ(cch >= 1023 ? 1024 : int(cch), w.nResult);
        EXPECT_EQ(c.want, w.area.substr(0, cch)) << c.format.substr(c.format.size() - 6);
        EXPECT_EQ('\0', w.area[cch]);
        EXPECT_EQ(std::string(kArea - cch - 1, kUnwritten), w.area.substr(cch + 1));
    }
}

}  // namespace
