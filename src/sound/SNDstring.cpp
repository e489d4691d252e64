// String helpers and the exported functions without work in this system.

#include "sound/SNDframe.h"

#include "sound/SNDerror.h"

#include <cstring>

namespace
{
// Compares and lower-cases strings by ASCII letters alone, copies strings into sized buffers, and
// answers a group of exported calls with constants. Bytes outside A to Z, accented letters
// included, pass through the shared letter mapping unchanged.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
}  // namespace

// Bytes from 128 up count as negative and so sort before ASCII letters; "Ab" against "aC" gives
// -1. Neither pointer may be null.
int32_t SND_fn_lStriCmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const signed char x = static_cast<signed char>(Lower(*a));
        const signed char y = static_cast<signed char>(Lower(*b));
        if (x != y) return int32_t(x) - int32_t(y);
        if (x == 0) return 0;
    }
}

void SND_fn_lStrLwr(char* text)
{
    for (; text && *text; ++text) *text = Lower(*text);
}

void SND_fn_vStrncpy(char* destination, const char* source, uint32_t size)
{
    // A size of 0 must leave here, as size - 1 would wrap to a huge count.
    if (!destination || size == 0) return;
    const size_t length = source ? std::strlen(source) : 0;
    // Leaves room for the terminator: size 5 takes "abcd" from "abcdef".
    const size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(destination, source ? source : "", copied);
    destination[copied] = 0;
    if (copied < length)
        SND_fn_vDisplayErrorEx(8, "Could not copy entirely source into destination string.", 3);
}

int32_t SND_fn_bInitStreamAsyncSnd(uint32_t, uint32_t)
{
    return 1;
}
void SND_fn_vDesInitStreamAsyncSnd() {}
uint32_t SND_fn_ulGetNumberOfSoundEventGroup()
{
    return 0;
}
int32_t SND_fn_bIsScriptModeUsed()
{
    return 0;
}
int32_t SND_fn_bGetSoundEventNameFromEditorId(uint32_t, char*, uint32_t)
{
    return 0;
}
uint32_t SND_fn_ulGetListOfSoundEventNameInGroup(uint32_t, char**, uint32_t)
{
    return 0;
}
uint32_t SND_fn_ulGetListOfSoundEventGroupName(char**, uint32_t)
{
    return 0;
}
uint32_t SND_fn_hGetSoundEventHandleFromSectionName(const char*)
{
    return 0;
}
uint32_t SND_fn_ulGetNumberOfSoundEventInGroup(uint32_t)
{
    return 0;
}
SndReal SND_fn_rSqrtRealSnd(SndReal)
{
    return 0;
}
