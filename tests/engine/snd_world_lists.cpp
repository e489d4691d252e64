// The sound bank set of a world list follows the list as it loads: with the
// game's sound start-up on a loopback output, going from one list to another
// reads only the banks the new set adds, releases those it drops and leaves
// the banks both sets hold untouched.

#include "sound/SoundRoadFixture.h"

#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "engine/Sound/SNDlanguage.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sound/SNDbank.h"
#include "sound/SNDdirectory.h"
#include "support/EngineFixture.h"
#include "support/WorldTestSupport.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace worldtest;

namespace
{
constexpr uint32_t W1 = 0x00010011u, W2 = 0x00010012u;
constexpr uint32_t LA = 0x00020021u, LC = 0x00020023u;
constexpr uint32_t O1 = 0x00030031u, O2 = 0x00030032u;

/// LA = {W1}, LC = {W2}.
std::string Container()
{
    contentkit::ContainerWriter w;
    std::vector<std::pair<uint32_t, contentkit::Gao>> objects = {{O1, SimpleObject(1)}, {O2, SimpleObject(2)}};
    for (auto& [k, g] : objects) w.AddFile(k, contentkit::WriteGao(g, false));
    AddWorld(w, {W1, {O1}, 0x00040041u, "one"}, objects);
    AddWorld(w, {W2, {O2}, 0x00040042u, "two"}, objects);
    w.AddFile(LA, contentkit::WriteWol({{W1, false}}));
    w.AddFile(LC, contentkit::WriteWol({{W2, false}}));
    return w.Build();
}

/// A bank holding one stop event of the id.
std::string Bank(uint32_t eventId)
{
    contentkit::SoundBank bank;
    bank.events = {contentkit::SoundEventRecord(eventId, 3, {})};
    return contentkit::SoundBankFile(bank);
}

/// The pack under dir: the project and the banks, each as "sound/<name>.sb0".
void WriteSoundPack(const std::string& dir, const contentkit::SoundProject& project,
                    const std::vector<std::pair<std::string, std::string>>& banks)
{
    std::filesystem::create_directories(dir + "/Sound");
    contentkit::SoundPack pack;
    pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &sounddata::TocKey);
    for (const auto& [name, bytes] : banks) pack.members["sound/" + name + ".sb0"] = bytes;
    kootest::WriteFile(dir + "/Sound/Sound.FAT", pack.BuildTable());
    kootest::WriteFile(dir + "/Sound/Sound.BIG", pack.BuildData());
}

class SoundWorldLists : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        contentkit::SoundProject project;
        project.bankSets = {{"0x00020021", {"shared", "a"}}, {"0x00020023", {"shared", "c"}}};
        WriteSoundPack(m_Dir.Path(), project, {{"shared", Bank(1)}, {"a", Bank(2)}, {"c", Bank(3)}});
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
    }
    static int32_t State(const char* bank) { return SND_GetBankState(SND_FindBank(bank)); }
};
}  // namespace

TEST_F(SoundWorldLists, AListChangeKeepsTheSharedBanks)
{
    OpenWorlds open(Container(), false);
    WOR_LoadWorldList(0, LA, 0);
    EXPECT_EQ(SND_C_SetLoaded, SND_GetBankSetState(SND_FindBankSet("0x00020021"))) << sounddata::Dump();
    EXPECT_EQ(SND_C_BankLoaded, State("shared"));
    EXPECT_EQ(SND_C_BankLoaded, State("a"));
    const uint32_t opens = SND_GetBankFileOpens();
    const uint32_t shared = SND_fn_hGetSoundEventHandleFromEditorId(1);
    ASSERT_NE(0u, shared);

    WOR_LoadWorldList(0, LC, 0);
    EXPECT_EQ(opens + 1, SND_GetBankFileOpens()) << "only c is read";
    EXPECT_EQ(SND_C_SetUnloaded, SND_GetBankSetState(SND_FindBankSet("0x00020021")));
    EXPECT_EQ(SND_C_SetLoaded, SND_GetBankSetState(SND_FindBankSet("0x00020023")));
    EXPECT_EQ(SND_C_BankLoaded, State("shared"));
    EXPECT_EQ(1u, SND_GetBankRefCount(SND_FindBank("shared")));
    EXPECT_EQ(SND_C_BankNotLoaded, State("a"));
    EXPECT_EQ(SND_C_BankLoaded, State("c"));
    EXPECT_EQ(shared, SND_fn_hGetSoundEventHandleFromEditorId(1)) << "the shared bank's events stay where they were";
    EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(2));
    EXPECT_NE(0u, SND_fn_hGetSoundEventHandleFromEditorId(3));
    WOR_AllWorlds_Close();
    WOR_AllWorlds_Init();
}

// In the game a list change goes through the loader thread: the new list's
// set loads there too (a new game from the title heard nothing of its list).
TEST_F(SoundWorldLists, AListChangeThroughTheLoaderLoadsTheNewListsSet)
{
    OpenWorlds open(Container(), true);
    WOR_LoadWorldList(0, LA, 0);
    WOR_gpst_SuperWorld = WOR_gpst_SuperWorld ? WOR_gpst_SuperWorld : WOR_CreateSuperWorld();
    ASSERT_NE(cLoader_gpst_Loader, nullptr) << "dynamic loading runs the loader";
    ASSERT_EQ(SND_C_SetLoaded, SND_GetBankSetState(SND_FindBankSet("0x00020021"))) << sounddata::Dump();

    WOR_RequestWorldList(LC);
    EXPECT_EQ(SND_C_SetUnloaded, SND_GetBankSetState(SND_FindBankSet("0x00020021")));
    EXPECT_EQ(SND_C_SetLoaded, SND_GetBankSetState(SND_FindBankSet("0x00020023"))) << sounddata::Dump();
    EXPECT_EQ(SND_C_BankLoaded, State("c"));
    EXPECT_NE(0u, SND_fn_hGetSoundEventHandleFromEditorId(3));
    WOR_AllWorlds_Close();
    WOR_AllWorlds_Init();
}

// The sound's shutdown forgets the list's set with the banks: started again,
// the same list loads its set again.
TEST_F(SoundWorldLists, AfterASoundRestartTheSameListLoadsItsSetAgain)
{
    OpenWorlds open(Container(), false);
    WOR_LoadWorldList(0, LA, 0);
    ASSERT_EQ(SND_C_SetLoaded, SND_GetBankSetState(SND_FindBankSet("0x00020021"))) << sounddata::Dump();
    SND_CloseSound();
    m_pDevice = sounddata::OpenLoopbackRenderer();
    ASSERT_NE(nullptr, m_pDevice);
    SND_InitSound();
    ASSERT_TRUE(SND_IsSoundOn());
    EXPECT_NE(SND_C_BankLoaded, State("a")) << "the restart starts without banks";
    WOR_LoadWorldList(0, LA, 0);
    EXPECT_EQ(SND_C_SetLoaded, SND_GetBankSetState(SND_FindBankSet("0x00020021"))) << sounddata::Dump();
    EXPECT_EQ(SND_C_BankLoaded, State("shared"));
    EXPECT_EQ(SND_C_BankLoaded, State("a"));
    EXPECT_NE(0u, SND_fn_hGetSoundEventHandleFromEditorId(2));
    WOR_AllWorlds_Close();
    WOR_AllWorlds_Init();
}

namespace
{
// The list's set holds "shared" and the localised "a" (english: event 2,
// french: event 20); "chglang" holds the bank "chg" a language change loads
// on the way.
class SoundLanguageChange : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        contentkit::SoundProject project;
        project.localised = true;
        project.bankSets = {{"0x00020021", {"shared", "a"}}, {"chglang", {"chg"}}};
        project.toc = {{"a.sb0", true}};
        WriteSoundPack(m_Dir.Path(), project,
                       {{"shared", Bank(1)}, {"english/a", Bank(2)}, {"french/a", Bank(20)}, {"chg", Bank(9)}});
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn()) << sounddata::Dump();
    }
    static int32_t SetState(const char* set) { return SND_GetBankSetState(SND_FindBankSet(set)); }
};
}  // namespace

// A change of the text language reloads the world's bank set from the new
// language's files, through the set "chglang"; before any world list there
// is no set to reload.
TEST_F(SoundLanguageChange, TheWorldsSetIsReloadedInTheNewLanguage)
{
    EXPECT_STREQ("english", SND_fn_szGetCurrentLangDirectory());
    const uint32_t opens = SND_GetBankFileOpens();
    SND_SetLanguage(1);
    EXPECT_STREQ("french", SND_fn_szGetCurrentLangDirectory());
    EXPECT_EQ(opens, SND_GetBankFileOpens()) << "at start-up nothing is unloaded or loaded";
    SND_SetLanguage(0);

    OpenWorlds open(Container(), false);
    WOR_LoadWorldList(0, LA, 0);
    ASSERT_EQ(SND_C_SetLoaded, SetState("0x00020021")) << sounddata::Dump();
    const uint32_t shared = SND_fn_hGetSoundEventHandleFromEditorId(1);
    ASSERT_NE(0u, shared);
    ASSERT_NE(0u, SND_fn_hGetSoundEventHandleFromEditorId(2));
    ASSERT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(20));

    const uint32_t before = SND_GetBankFileOpens();
    SND_SetLanguage(6);
    for (int i = 0; i < 1000 && IsBankLoadingBusy(); ++i) UpdateBankLoading();
    EXPECT_STREQ("french", SND_fn_szGetCurrentLangDirectory());
    EXPECT_EQ(SND_C_SetLoaded, SetState("0x00020021")) << sounddata::Dump();
    EXPECT_NE(SND_C_SetLoaded, SetState("chglang")) << "only on the way";
    EXPECT_EQ(SND_C_BankNotLoaded, SND_GetBankState(SND_FindBank("chg")));
    EXPECT_EQ(before + 3, SND_GetBankFileOpens()) << "shared, a and chg read again";
    EXPECT_NE(0u, SND_fn_hGetSoundEventHandleFromEditorId(20)) << "the french bank";
    EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(2));
    EXPECT_NE(0u, SND_fn_hGetSoundEventHandleFromEditorId(1));
    WOR_AllWorlds_Close();
    WOR_AllWorlds_Init();
}
