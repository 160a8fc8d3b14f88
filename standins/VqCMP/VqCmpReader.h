// A bounded reader over a file held in memory, and where a decoder's refusal goes.
#ifndef VQ_VQCMPREADER_H
#define VQ_VQCMPREADER_H

#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <span>

// Little-endian fields at byte offsets of one span. Every read checks its bytes against the
// span: one that does not fit reads as 0 and touches nothing, so a decoder that checked Holds
// first gets the field and one that forgot gets no memory outside the file.
class SpanReader {
public:
    constexpr SpanReader() = default;
    constexpr explicit SpanReader(std::span<const BYTE> spData) : m_spData(spData) {}

    constexpr unsigned Size() const { return static_cast<unsigned>(m_spData.size()); }

    // True when nCount bytes at nOffset lie inside the span.
    constexpr bool Holds(unsigned nOffset, unsigned nCount) const
    {
        return nOffset <= Size() && nCount <= Size() - nOffset;
    }

    constexpr unsigned U8(unsigned nOffset) const
    {
        return Holds(nOffset, 1) ? m_spData[nOffset] : 0;
    }
    constexpr unsigned U16(unsigned nOffset) const
    {
        return Holds(nOffset, 2) ? m_spData[nOffset] | unsigned{m_spData[nOffset + 1]} << 8 : 0;
    }
    constexpr int S16(unsigned nOffset) const
    {
        return static_cast<short>(static_cast<unsigned short>(U16(nOffset)));
    }
    constexpr unsigned U32(unsigned nOffset) const
    {
        if (!Holds(nOffset, 4))
            return 0;
        return m_spData[nOffset] | unsigned{m_spData[nOffset + 1]} << 8 |
               unsigned{m_spData[nOffset + 2]} << 16 | unsigned{m_spData[nOffset + 3]} << 24;
    }

    // The nCount bytes at nOffset, or an empty span when they do not all fit.
    constexpr std::span<const BYTE> Bytes(unsigned nOffset, unsigned nCount) const
    {
        return Holds(nOffset, nCount) ? m_spData.subspan(nOffset, nCount)
                                      : std::span<const BYTE>{};
    }

private:
    std::span<const BYTE> m_spData;
};

// The caller's buffer for a one-line reason, when it gave one; cleared on construction.
class Refusal {
public:
    Refusal(char* pszError, unsigned nErrorSize) : m_pszError(pszError), m_nErrorSize(nErrorSize)
    {
        if (m_pszError && m_nErrorSize)
            m_pszError[0] = 0;
    }

    // Writes the reason; returns false, so that a check can end with `return tRefuse(...)`.
    [[gnu::format(printf, 2, 3)]] bool operator()(const char* pszFormat, ...) const
    {
        if (m_pszError && m_nErrorSize) {
            va_list args;
            va_start(args, pszFormat);
            vsnprintf(m_pszError, m_nErrorSize, pszFormat, args);
            va_end(args);
        }
        return false;
    }

private:
    char* m_pszError;
    unsigned m_nErrorSize;
};

#endif
