#pragma once

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

/** The item reader's scans over runs of text: whitespace and value text,
    sixteen bytes at a time where the target has SSE2, and each in its plain
    scalar form, which takes the last bytes and which the tests hold the
    vector loops to. */
namespace XmlTextScan
{
inline bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** The first byte at or after p that is not whitespace; end when none. */
inline const char* skipSpaceReference (const char* p, const char* end)
{
    while (p < end && isSpace (*p))
        ++p;
    return p;
}

/** The first quote, "&" or "<" at or after p; end when none. */
inline const char* findValueStopReference (const char* p, const char* end, char quote)
{
    while (p < end && *p != quote && *p != '&' && *p != '<')
        ++p;
    return p;
}

// Item files are mostly indentation, names and short values: the runs of
// whitespace and of value text are found sixteen bytes at a time.
inline const char* skipSpace (const char* p, const char* end)
{
    if (p < end && ! isSpace (*p))
        return p;
#if defined(__SSE2__)
    const auto space = _mm_set1_epi8 (' '), tab = _mm_set1_epi8 ('\t'), cr = _mm_set1_epi8 ('\r'),
               lf = _mm_set1_epi8 ('\n');
    while (end - p >= 16)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
        const auto spaces = _mm_or_si128 (_mm_or_si128 (_mm_cmpeq_epi8 (bytes, space), _mm_cmpeq_epi8 (bytes, tab)),
                                          _mm_or_si128 (_mm_cmpeq_epi8 (bytes, cr), _mm_cmpeq_epi8 (bytes, lf)));
        const auto others = (unsigned) ~_mm_movemask_epi8 (spaces) & 0xffffu;
        if (others != 0)
            return p + __builtin_ctz (others);
        p += 16;
    }
#endif
    return skipSpaceReference (p, end);
}

inline const char* findValueStop (const char* p, const char* end, char quote)
{
#if defined(__SSE2__)
    const auto q = _mm_set1_epi8 (quote), amp = _mm_set1_epi8 ('&'), lt = _mm_set1_epi8 ('<');
    while (end - p >= 16)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
        const auto stops = (unsigned) _mm_movemask_epi8 (_mm_or_si128 (
            _mm_cmpeq_epi8 (bytes, q), _mm_or_si128 (_mm_cmpeq_epi8 (bytes, amp), _mm_cmpeq_epi8 (bytes, lt))));
        if (stops != 0)
            return p + __builtin_ctz (stops);
        p += 16;
    }
#endif
    return findValueStopReference (p, end, quote);
}
} // namespace XmlTextScan
