/*
 * Pins the random sequence a given seed produces, its range, and the sign and length limit of the
 * case-blind string comparisons.
 */
#include "platform/crt/CRTrand.h"
#include "platform/crt/CRTstring.h"

#include <gtest/gtest.h>

TEST(CRT, RandSequenceAfterSeedOne)
{
    CRT_srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(CRT_rand(), value);
    for (int i = 0; i < 10000; ++i)
    {
        int r = CRT_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, CRT_RAND_MAX);
    }
    CRT_srand(1);
    EXPECT_EQ(CRT_rand(), 41);
}

TEST(CRT, CaseInsensitiveCompare)
{
    EXPECT_EQ(CRT_stricmp("Sound.BIG", "sound.big"), 0);
    EXPECT_LT(CRT_stricmp("abc", "ABD"), 0);
    EXPECT_GT(CRT_stricmp("abcd", "ABC"), 0);
    // The first 8 characters match, dot included; the 9th, B against f, differs.
    EXPECT_EQ(CRT_strnicmp("KOOData.BF", "koodata.fat", 8), 0);
    EXPECT_NE(CRT_strnicmp("KOOData.BF", "koodata.fat", 9), 0);
}
