/* The platform's formatter, wvsprintfA, as the driver calls it: the system's on Windows, the
 * native layer's own here. The expected texts are the platform's rules, which differ from C's
 * printf (a minus sign counts towards the precision, the 0 flag raises the precision to the
 * width, no zeros pad text). */
#include <windows.h>
#include <gtest/gtest.h>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>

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

}  // namespace
