// The sound language that follows the text language.

#include "engine/Sound/SNDlanguage.h"

#include <gtest/gtest.h>

TEST(SoundLanguage, TextLanguageIndexNamesTheSoundLanguage)
{
    // Indices may share a sound language: 6 gives french like 1, 7 spanish like 2, while 5, -1 and
    // 99 give english like 0.
    const struct
    {
        int32_t index;
        const char* name;
    } cases[] = {{0, "english"}, {1, "french"}, {6, "french"}, {2, "spanish"}, {7, "spanish"},
                 {3, "italian"}, {4, "german"},  {5, "english"}, {-1, "english"}, {99, "english"}};
    // A mismatch doesn't stop the loop, so the streamed index tells which row failed.
    for (const auto& c : cases) EXPECT_STREQ(c.name, SND_LanguageName(c.index)) << c.index;
}
