/*
 * Checks how text banks are loaded, looked up by key and index, reloaded on a language change and
 * freed. The tests write bank lists, banks, offset tables and strings into a container, open it
 * through the TextTest fixture, load a world list and compare what TEXT_GetString answers. Several
 * cases run over both forms of the data, plain files and per-language streams, and expect the same
 * strings. Banks, language and list key are engine globals, so a test that opens several
 * containers in turn has to call TearDown between them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contentkit/TextWriter.h"
#include "engine/Text/TEXT.h"
#include "engine/Text/TEXTload.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/EngineFixture.h"

namespace
{
using contentkit::TextBank;
using contentkit::TextLanguage;

constexpr uint32_t kWorldList = 0x00C00001;
constexpr uint32_t kBankA = 0x00C00010;  // five languages, a skipped entry among them
constexpr uint32_t kBankB = 0x00C00011;  // one language
constexpr uint32_t kBankG = 0x00C00020;  // the global list's bank
const char* const kLanguageNames[] = {"en", "fr", "es", "it", "de"};

// The second key is the first plus one, which is why entries that share a container step their
// keys by two: English takes 0x00C00100 and 0x00C00101, French starts at 0x00C00102.
TextLanguage Entry(uint32_t key, std::vector<std::string> strings)
{
    return TextLanguage{key, key + 1, std::move(strings)};
}

// The skipped entry sits behind French, so five languages fill six entries: Spanish is language 2
// but stands at position 3. Picking entries by position alone would give wrong strings from
// Spanish on.
TextBank FiveLanguages()
{
    TextBank bank{kBankA, {}};
    for (uint32_t i = 0; i < 5; i++)
    {
        std::string n = kLanguageNames[i];
        bank.languages.push_back(Entry(0x00C00100 + 2 * i, {n + "-0", n + "-1", n + "-2"}));
        if (i == 1) bank.languages.push_back(TextLanguage{0, 0x00C00199, {}});  // skipped, serves nobody
    }
    return bank;
}

TextBank OneLanguage()
{
    return TextBank{kBankB, {Entry(0x00C00200, {"only"})}};
}

// Two entries only, so languages 2 to 4 have none of their own; the tests expect the English
// string for them.
TextBank GlobalBank()
{
    return TextBank{kBankG, {Entry(0x00C00300, {"global-en"}), Entry(0x00C00302, {"global-fr"})}};
}

/// A container with the world list {A, B} and the global list {G} as plain
/// files, and with their text streams in every language.
std::string StandardContainer()
{
    contentkit::ContainerWriter w;
    std::vector<TextBank> world{FiveLanguages(), OneLanguage()}, global{GlobalBank()};
    contentkit::AddTextList(w, kWorldList, world);
    contentkit::AddTextList(w, TEXT_C_GlobalListKey, global);
    for (int32_t l = 0; l < 5; l++)
    {
        // The global list's records are appended to the world list's, so one stream under the
        // world list's key serves both lists in that language.
        auto records = contentkit::TextStreamRecords(kWorldList, world, l);
        auto more = contentkit::TextStreamRecords(TEXT_C_GlobalListKey, global, l);
        records.insert(records.end(), more.begin(), more.end());
        w.AddStream(contentkit::TextStreamKey(kWorldList, l), records);
    }
    return w.Build();
}

// Keeps a missing string (null) apart from an empty one (a pair of quotes) in comparisons and
// failure messages.
std::string Show(const char* s)
{
    return s ? "\"" + std::string(s) + "\"" : "null";
}

std::string Get(uint32_t key, uint32_t index)
{
    TEXT_tdst_Ref ref{key, index};
    return Show(TEXT_GetString(&ref));
}

class TextTest : public testing::Test
{
protected:
    // Sets the loading mode in both cases, because TearDown leaves the flag as the last test had
    // it.
    void Open(const std::string& bytes, bool stream)
    {
        container = std::make_unique<bigtest::OpenContainer>(bytes);
        LOA_InitAddressTables();
        TEXT_Init();
        ENG_gb_DynamicLoading = stream ? 1 : 0;
    }
    // Frees the banks while the loader's tables and the container still exist. Tests also call
    // this by hand between two containers and the framework calls it once more at the end, so it
    // must cope with nothing loaded and a null container. Language and list key are reset because
    // the next test would inherit them.
    void TearDown() override
    {
        TEXT_FreeBanks(1);
        LOA_ClearAddressTables();
        container.reset();
        TEXT_gi_Language = TEXT_C_English;
        WOR_gul_TextBankKey = BIG_C_InvalidKey;
    }
    // Null until Open and again after TearDown. Assigning a new container over a live one would
    // build the second before the first is destroyed, so TearDown has to come in between.
    std::unique_ptr<bigtest::OpenContainer> container;
};

TEST_F(TextTest, EachLanguageTakesItsCountedEntryOrTheOnlyOne)
{
    for (bool stream : {false, true})
        for (int32_t language = 0; language < 5; language++)
        {
            Open(StandardContainer(), stream);
            // Set before the load, which takes the strings of the language current at that moment;
            // the streams are even separate files per language.
            TEXT_gi_Language = language;
            TEXT_LoadWorldBank(kWorldList);
            std::string want = kLanguageNames[language];
            const char* form = stream ? "stream" : "container";
            EXPECT_EQ(Get(kBankA, 1), Show((want + "-1").c_str())) << form << ", language " << language;
            EXPECT_EQ(Get(kBankB, 0), "\"only\"") << form << ", language " << language;
            EXPECT_EQ(Get(kBankG, 0), language == 1 ? "\"global-fr\"" : "\"global-en\"")
                << form << ", language " << language;
            TearDown();
        }
}

TEST_F(TextTest, ReferencesStopAtTheEndOfTheBank)
{
    Open(StandardContainer(), false);
    TEXT_LoadWorldBank(kWorldList);
    struct Case
    {
        uint32_t key, index;
        std::string string;
        uint32_t countFrom;
    };
    // The last column counts the strings from the index to the end of the bank. Bank A holds 3, so
    // index 0 gives 3, index 2 gives 1 and index 3 gives 0. The invalid key differs from an
    // unknown one: it yields an empty string, not null.
    const Case cases[] = {
        {kBankA, 0, "\"en-0\"", 3},
        {kBankA, 2, "\"en-2\"", 1},
        {kBankA, 3, "null", 0},  // index equal to the count
        {kBankA, 0xFFFFFFFF, "null", 0},
        {BIG_C_InvalidKey, 5, "\"\"", 0},
        {0x00C00999, 0, "null", 0},  // no such bank
        {0x00C00100, 0, "null", 0},  // a table's key is not a bank
    };
    for (const Case& c : cases)
    {
        TEXT_tdst_Ref ref{c.key, c.index};
        EXPECT_EQ(Show(TEXT_GetString(&ref)), c.string) << std::hex << c.key << " #" << std::dec << c.index;
        EXPECT_EQ(TEXT_GetCountFrom(&ref), c.countFrom) << std::hex << c.key << " #" << std::dec << c.index;
    }

    TEXT_tdst_Ref ref{};
    // Only the bank is checked, not the index: bank B has a single string, yet index 4 is kept. An
    // unknown bank turns the whole reference into the invalid key with index 0.
    TEXT_MakeRef(kBankB, 4, &ref);
    EXPECT_EQ(ref.ul_Key, kBankB);
    EXPECT_EQ(ref.ul_Index, 4u);
    TEXT_MakeRef(0x00C00999, 4, &ref);
    EXPECT_EQ(ref.ul_Key, BIG_C_InvalidKey);
    EXPECT_EQ(ref.ul_Index, 0u);
}

TEST_F(TextTest, LanguageChangesReloadEveryBankButTheCurrentLanguageReloadsNothing)
{
    for (bool stream : {false, true})
    {
        Open(StandardContainer(), stream);
        // TEXT_SetLanguage is given no list, so the world list to reload is named by this global.
        WOR_gul_TextBankKey = kWorldList;
        TEXT_LoadWorldBank(kWorldList);
        // Marks in the loaded strings survive only as long as the banks do.
        for (uint32_t key : {kBankA, kBankG})
        {
            TEXT_tdst_Ref ref{key, 0};
            const_cast<char*>(TEXT_GetString(&ref))[0] = 'X';
        }
        const char* form = stream ? "stream" : "container";

        // Both calls end at the language already in use, so the X marks must survive; a reload
        // would bring back "en-0" without its mark.
        TEXT_SetLanguage(TEXT_C_English);
        TEXT_SetLanguage(9);  // out of range: English
        EXPECT_EQ(Get(kBankA, 0), "\"Xn-0\"") << form;
        EXPECT_EQ(Get(kBankG, 0), "\"Xlobal-en\"") << form;

        TEXT_SetLanguage(TEXT_C_French);
        EXPECT_EQ(TEXT_GetLanguage(), TEXT_C_French);
        EXPECT_EQ(Get(kBankA, 0), "\"fr-0\"") << form;
        EXPECT_EQ(Get(kBankG, 0), "\"global-fr\"") << form;
        // Out of range like 9 above, but French is current now, so the fall back to English is a
        // real change: the strings are read again and come without the marks.
        TEXT_SetLanguage(-3);
        EXPECT_EQ(Get(kBankA, 0), "\"en-0\"") << form;
        EXPECT_EQ(Get(kBankG, 0), "\"global-en\"") << form;
        TearDown();
    }
}

// The two orders part at the third place: settings language 2 is German, while the engine's list
// goes on with Spanish. Values outside the five, here 5 and -1, map to English.
TEST_F(TextTest, SettingsLanguagesMapToTheEngineOrder)
{
    const int32_t want[] = {TEXT_C_English, TEXT_C_French, TEXT_C_German, TEXT_C_Spanish, TEXT_C_Italian,
                            TEXT_C_English};
    for (int32_t s = 0; s < 6; s++) EXPECT_EQ(TEXT_MapSettingsLanguage(s), want[s]) << "settings language " << s;
    EXPECT_EQ(TEXT_MapSettingsLanguage(-1), TEXT_C_English);
}

TEST_F(TextTest, ABankOfBothListsIsCountedOncePerList)
{
    contentkit::ContainerWriter w;
    contentkit::AddTextList(w, kWorldList, {GlobalBank(), OneLanguage()});
    // Just the list is added for the global side, since bank G's files are in the container
    // through the world list.
    w.AddFile(TEXT_C_GlobalListKey, contentkit::TextListFile({{kBankG}}));
    Open(w.Build(), false);

    TEXT_LoadWorldBank(kWorldList);
    TEXT_FreeBanks(1);
    uint32_t before = LiveBlocks();  // the read buffers have grown by now

    TEXT_LoadWorldBank(kWorldList);
    ASSERT_EQ(TEXT_gst_GlobalBanks.ul_Count, 1u);
    TEXT_tdst_Bank* shared = TEXT_gst_GlobalBanks.dpst_Banks[0];
    EXPECT_EQ(TEXT_gst_WorldBanks.dpst_Banks[0], shared);
    EXPECT_EQ(shared->ul_RefCount, 2u);

    // Argument 0 lets go of the world list's banks alone, 1 of the global list's too. Bank B
    // disappears, while G falls from two references to one and stays at the same address, so the
    // shared pointer may still be read below.
    TEXT_FreeBanks(0);
    EXPECT_EQ(Get(kBankG, 0), "\"global-en\"") << "the global list still holds it";
    EXPECT_EQ(Get(kBankB, 0), "null");
    EXPECT_EQ(shared->ul_RefCount, 1u);

    TEXT_LoadWorldBank(kWorldList);  // read again: the freed world banks were forgotten by the loader
    EXPECT_EQ(Get(kBankB, 0), "\"only\"");
    EXPECT_EQ(TEXT_gst_WorldBanks.dpst_Banks[0], shared);
    TEXT_FreeBanks(1);
    EXPECT_EQ(LiveBlocks(), before);
}

// Four bytes, lowest first: 0x00C00200 becomes 00 02 C0 00. The braced list keeps the zero bytes,
// at which a C string would end.
std::string U32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

TEST_F(TextTest, HandWrittenListKeepsASlotPerEntry)
{
    // {A, .txg}, {B, .bin} (not a bank), {0, .txg} (none), {B, .bra}, 3 stray bytes.
    std::string list = U32(kBankA) + ".txg" + U32(kBankB) + ".bin" + U32(0) + ".txg" + U32(kBankB) + ".bra" + "xyz";
    // Bank B by hand: a skipped entry, then {offsets, reserved, strings}.
    std::string bank = U32(0xFFFFFFFF) + U32(0) + U32(0) + U32(0x00C00200) + U32(0) + U32(0x00C00201);
    // A plain offset entry is a 4-byte offset and a 64-byte label, 68 bytes together. Offsets 0
    // and 4 are where "one" and "two" begin in the string file.
    std::string offsets = U32(0) + std::string(64, 'L') + U32(4) + std::string(64, 'L');
    contentkit::ContainerWriter w;
    w.AddFile(kWorldList, list);
    w.AddFile(kBankB, bank);
    w.AddFile(0x00C00200, offsets);
    // The length of 8 is needed to keep both zero bytes; without it the string would stop after
    // "one".
    w.AddFile(0x00C00201, std::string("one\0two\0", 8));
    contentkit::AddTextList(w, 0x00C00002, {FiveLanguages()});  // bank A, through another list
    Open(w.Build(), false);

    TEXT_LoadWorldBank(kWorldList);
    // Four whole entries of 8 bytes make four slots and the 3 stray bytes make none. Entries that
    // give no bank keep a null slot, so a slot's number still matches its place in the list.
    ASSERT_EQ(TEXT_gst_WorldBanks.ul_Count, 4u);
    TEXT_tdst_Bank** slots = TEXT_gst_WorldBanks.dpst_Banks;
    EXPECT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_EQ(slots[2], nullptr);
    EXPECT_EQ(slots[3], TEXT_FindBank(kBankB));
    EXPECT_EQ(Get(kBankB, 1), "\"two\"");
    EXPECT_EQ(Get(kBankA, 2), "\"en-2\"");
}

// Three bytes are less than one 8-byte entry. The count is 0, but the array must still exist with
// a null first slot, which can then be read without a check of the count.
TEST_F(TextTest, AListShorterThanOneEntryGivesOneEmptySlot)
{
    contentkit::ContainerWriter w;
    w.AddFile(kWorldList, "abc");
    Open(w.Build(), false);
    TEXT_LoadWorldBank(kWorldList);
    ASSERT_NE(TEXT_gst_WorldBanks.dpst_Banks, nullptr);
    EXPECT_EQ(TEXT_gst_WorldBanks.dpst_Banks[0], nullptr);
    EXPECT_EQ(TEXT_gst_WorldBanks.ul_Count, 0u);
}

TEST_F(TextTest, OffsetsAndCountsAreCheckedAgainstTheTables)
{
    struct Case
    {
        const char* name;
        bool stream;
        std::string offsets;  // the offset-table file
        uint32_t claimed;     // strings the stream's bank file claims
        std::vector<std::string> want;
    };
    const std::string label(64, 'L');
    // The string file is "ab" and "cd", each with its zero, 6 bytes in all, so offsets 0 and 3 are
    // good while 6 and 1000 lie outside. A bad offset gives an empty string because its entry
    // still counts; null means the index is past the last entry. The cut entry has 5 of 68 bytes
    // and is not counted. Stream entries are bare 4-byte offsets: 8 bytes hold two strings, even
    // when 10 are claimed.
    const Case cases[] = {
        {"offset past the buffer", false, U32(0) + label + U32(1000) + label + U32(3) + label,
         0, {"\"ab\"", "\"\"", "\"cd\"", "null"}},
        {"offset at the buffer's end", false, U32(6) + label, 0, {"\"\"", "null"}},
        {"a cut entry does not count", false, U32(3) + label + U32(0) + "L", 0, {"\"cd\"", "null"}},
        {"stream claims more strings than it has", true, U32(3) + U32(0), 10, {"\"cd\"", "\"ab\"", "null"}},
        {"stream offset past the buffer", true, U32(0) + U32(0xFFFFFFF0), 2, {"\"ab\"", "\"\"", "null"}},
    };
    for (const Case& c : cases)
    {
        const uint32_t kOffsets = 0x00C00400, kStrings = 0x00C00401;
        std::string list = contentkit::TextListFile({{kBankB}});
        std::string bank = U32(kOffsets) + U32(0) + U32(kStrings);
        std::string strings = std::string("ab\0cd\0", 6);
        contentkit::ContainerWriter w;
        w.AddFile(kWorldList, list);
        w.AddFile(kBankB, bank);
        w.AddFile(kOffsets, c.offsets);
        w.AddFile(kStrings, strings);
        w.AddFile(TEXT_C_GlobalListKey, contentkit::TextListFile({}));
        // In the stream the bank record has one word more than the bank file: the size of the
        // offset table in bytes, computed here from the claimed number of strings.
        w.AddStream(contentkit::TextStreamKey(kWorldList, 0),
                    {{kWorldList, list},
                     {kBankB, bank + U32(c.claimed * TEXT_C_OffsetEntrySize)},
                     {kOffsets, c.offsets},
                     {kStrings, strings},
                     {TEXT_C_GlobalListKey, ""}});
        Open(w.Build(), c.stream);
        TEXT_LoadWorldBank(kWorldList);
        for (uint32_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(Get(kBankB, i), c.want[i]) << c.name << ", string " << i;
        TearDown();
    }
}

TEST_F(TextTest, KeysNamingFilesOfAnotherKindAreDropped)
{
    struct Case
    {
        const char* name;
        std::vector<contentkit::TextListEntry> worldList;
        std::string bankB;
    };
    const Case cases[] = {
        // The world list names the global list as a bank: the global list
        // then finds a bank registered at its own file.
        {"global list read as a bank", {{TEXT_C_GlobalListKey}, {kBankB}}, U32(0x00C00200) + U32(0) + U32(0x00C00201)},
        // Bank B names itself as its offset table and string buffer.
        {"bank naming itself as its tables", {{kBankB}}, U32(kBankB) + U32(0) + U32(kBankB)},
    };
    for (const Case& c : cases)
    {
        contentkit::ContainerWriter w;
        w.AddFile(kWorldList, contentkit::TextListFile(c.worldList));
        w.AddFile(kBankB, c.bankB);
        w.AddFile(0x00C00200, U32(0) + std::string(64, 'L'));
        w.AddFile(0x00C00201, std::string("only", 5));
        w.AddFile(TEXT_C_GlobalListKey, contentkit::TextListFile({{kBankB}}));
        Open(w.Build(), false);
        TEXT_LoadWorldBank(kWorldList);
        // The second load meets whatever the first one registered under these keys.
        TEXT_LoadWorldBank(kWorldList);
        TEXT_tdst_Ref ref{kBankB, 0};
        const char* s = TEXT_GetString(&ref);
        // Either the right string or none is accepted; bytes of a list or a bank must not come
        // back as text.
        EXPECT_TRUE(s == nullptr || std::string(s) == "only") << c.name << ": " << Show(s);
        TearDown();  // frees each block once (the sanitizer checks)
    }
}

// Tables of 0 and 3 bytes cannot hold one 4-byte offset. The load runs inside
// bigtest::FatalOutput, and the text it hands back must name the table's key in hexadecimal.
TEST_F(TextTest, AnOffsetTableShorterThanOneOffsetIsFatal)
{
    for (const char* bytes : {"", "abc"})
    {
        std::string table = bytes;
        std::string output = bigtest::FatalOutput([&] {
            contentkit::ContainerWriter w;
            w.AddFile(kWorldList, contentkit::TextListFile({{kBankB}}));
            w.AddFile(kBankB, U32(0x00C00200) + U32(0) + U32(0x00C00201));
            w.AddFile(0x00C00200, table);
            w.AddFile(0x00C00201, "x");
            Open(w.Build(), false);
            TEXT_LoadWorldBank(kWorldList);
        });
        EXPECT_NE(output.find("DOH"), std::string::npos) << table.size() << " bytes: " << output;
        EXPECT_NE(output.find("00c00200"), std::string::npos) << table.size() << " bytes: " << output;
    }
}

}  // namespace
