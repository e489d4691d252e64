/*
 * Compares strings byte by byte, with ASCII capitals folded to lower case.
 */
#include "platform/crt/CRTstring.h"

namespace
{
inline int Lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
}  // namespace

int CRT_strnicmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        int ca = Lower(static_cast<unsigned char>(a[i]));
        int cb = Lower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        // Both strings end here; going on would read past their terminators.
        if (ca == 0) return 0;
    }
    return 0;
}

int CRT_stricmp(const char* a, const char* b)
{
    // -1 wraps to the largest size_t, in effect no limit.
    return CRT_strnicmp(a, b, static_cast<size_t>(-1));
}
