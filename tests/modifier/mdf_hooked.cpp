// The hooked step and the types that run in it: the inert sound records (8,
// 16), voice banks (35), sector and portal registration (36) and sound zones
// (15), with the sound interface replaced by a recording fake.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/SECtors/MDFsector.h"
#include "engine/WORld/WORtables.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFsoundzone.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/ModifierFixture.h"
#include "support/WorldTestSupport.h"

using namespace mdftest;

namespace
{

// Loads modifiers of the hooked step from hand-built blocks and checks the bytes they consume, the
// state they keep and the sound calls they make. The services in MDF_gst_SoundServices are
// replaced by lambdas that take their answers from one global FakeSound and write each play, music
// or bank call as text into g_Calls. Tests change the fake's fields or move the listener and hero,
// run a step and compare the text. The fake is reset before each test, and the real services
// return only after the base teardown. The default listener at 100, 100, 100 is far outside the
// zones used here, so a hero can be tested alone.
struct FakeSound
{
    bool on = true, keepIds = false;
    int failCategory = -1;  ///< PlayEventKeyed answers -1 for this category
    MATH_tdst_Vector listener{100, 100, 100};
};
FakeSound g_Sound;

// Resetting g_Sound first drops what an earlier test changed. The lambdas capture nothing, as they
// must to fit plain function pointers, and therefore read the global.
void InstallFakeSound()
{
    g_Sound = FakeSound{};
    MDF_gst_SoundServices.pfn_SoundOn = [] { return g_Sound.on; };
    MDF_gst_SoundServices.pfn_KeepEditorIds = [] { return g_Sound.keepIds; };
    // Adding 0x1000 makes a converted id easy to tell from a stored one: 11 becomes 4107 and 12
    // becomes 4108 in the expected calls.
    MDF_gst_SoundServices.pfn_HandleFromEditorId = [](uint32_t id) { return id + 0x1000u; };
    // The text lists key, category, event and exit, so "play 1 2 4107 0" is key 1, category 2,
    // editor id 11, on entering.
    MDF_gst_SoundServices.pfn_PlayEventKeyed = [](int key, OBJ_tdst_GameObject*, int category, uint32_t event,
                                                  int exit) {
        g_Calls.push_back("play " + std::to_string(key) + " " + std::to_string(category) + " " +
                          std::to_string(event) + " " + std::to_string(exit));
        return category == g_Sound.failCategory ? -1 : 7;
    };
    MDF_gst_SoundServices.pfn_SetMusicSlot = [](int slot, uint32_t event) {
        g_Calls.push_back("music " + std::to_string(slot) + " " + std::to_string(event));
    };
    MDF_gst_SoundServices.pfn_AddVoiceBank = [](OBJ_tdst_GameObject*, uint32_t key, uint32_t count,
                                                const uint32_t* ids, int flag) {
        std::string s = "bank " + std::to_string(key) + " flag " + std::to_string(flag) + ":";
        for (uint32_t i = 0; i < count; ++i) s += " " + std::to_string(ids[i]);
        g_Calls.push_back(s);
        return true;
    };
    MDF_gst_SoundServices.pfn_RemoveVoiceBank = [](uint32_t key) {
        g_Calls.push_back("unbank " + std::to_string(key));
    };
    MDF_gst_SoundServices.pfn_ListenerPosition = [](MATH_tdst_Vector* out) { *out = g_Sound.listener; };
}

class Hooked : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        InstallFakeSound();
        // With no main actor, only the listener can trigger a zone until a test installs a hero.
        AI_gpst_MainActors[0] = nullptr;
    }
    void TearDown() override
    {
        AI_gpst_MainActors[0] = nullptr;
        ModifierTest::TearDown();
        // Done last, so the fake still answers any sound call made while the base class tears
        // down.
        MDF_ResetSoundServices();
    }
    /// The bytes one record's load consumes past its 8-byte header.
    int32_t Consumed(uint32_t type, const std::string& block)
    {
        OBJ_tdst_GameObject* o = NewObject();
        // A refused list returns -1 and so gives -9 here, which cannot be mistaken for a block
        // size.
        return LoadList(o, contentkit::ModifierList({{type, 0, block}}, kLE)) - 8;
    }
};

// ------------------------------------------------------------ the step

TEST_F(Hooked, StepsRunEnabledHookedModifiersOnly)
{
    OBJ_tdst_GameObject* on = NewObject();
    OBJ_tdst_GameObject* off = NewObject();
    // Both owners get the same kind 2 portal, so the Disabled flag is the sole difference between
    // them.
    MDF_tdst_Modifier* a = LoadOne(on, 36, contentkit::PortalBlock(true, 2, 1, 2, 0, kLE));
    MDF_tdst_Modifier* b = LoadOne(off, 36, contentkit::PortalBlock(true, 2, 1, 2, 0, kLE), MDF_Cul_Disabled);
    EXPECT_EQ(a->ul_Flags, MDF_Cul_HookedStep);
    EXPECT_EQ(b->ul_Flags, MDF_Cul_HookedStep | MDF_Cul_Disabled);
    ARR_tdst_PtrValueTable table{};
    ARR_PtrValueTable_Init(&table, 4, 0.5f);
    ARR_PtrValueTable_Add(&table, on, 0);
    ARR_PtrValueTable_Add(&table, off, 0);
    MDF_World_BeginHookedStep(&table);
    MDF_World_EndHookedStep(&table);
    EXPECT_EQ(static_cast<MDF_tdst_Portal*>(a->p_Data)->ul_Flags, MDF_Cul_PortalRegistered)
        << "kind 2: the bit is set and nothing registered";
    EXPECT_EQ(static_cast<MDF_tdst_Portal*>(b->p_Data)->ul_Flags, 0u) << "a disabled modifier is skipped";
    EXPECT_EQ(MDF_gst_SectorTable.ul_SectorCount, 0u);
    EXPECT_EQ(MDF_gst_SectorTable.ul_PortalCount, 0u);
    ARR_Table_Free(&table);
}

TEST_F(Hooked, SectorRegistersAtTheFirstStepAndLeavesWithItsModifier)
{
    OBJ_tdst_GameObject* o = NewObject();
    constexpr uint32_t kSector = 0x00D0C001u;
    MDF_tdst_Modifier* m = LoadOne(o, 36, contentkit::PortalBlock(true, 0, kSector, 0, 0, kLE));
    // The table is global, so the test compares with the count at its start; the same number is
    // also the index of the next sector added.
    const uint32_t before = MDF_gst_SectorTable.ul_SectorCount;
    MDF_BeginHookedStep(o);
    MDF_BeginHookedStep(o);
    ASSERT_EQ(MDF_gst_SectorTable.ul_SectorCount, before + 1) << "registered once";
    EXPECT_EQ(LOA_Handle_GetKey(MDF_gst_SectorTable.ast_Sectors[before].pst_Handle), kSector);
    // Reinit must leave the registered state alone, or the following step would add the sector a
    // second time.
    MDF_ReinitAll(o);
    MDF_BeginHookedStep(o);
    EXPECT_EQ(MDF_gst_SectorTable.ul_SectorCount, before + 1) << "reinit does not register again";
    // The modifier is unlinked before it is destroyed, so the object's list does not keep a
    // pointer to freed memory. Destroying it also takes the sector out of the table.
    MDF_RemoveFromList(o, m);
    MDF_Destroy(m);
    EXPECT_EQ(MDF_gst_SectorTable.ul_SectorCount, before);
}

// ------------------------------------------------------------ inert records

TEST_F(Hooked, LoadsConsumeTheirBlocks)
{
    // Floats are given as their bit patterns: 0x41200000 is 10.0 and 0x3F000000 is 0.5.
    const uint32_t values[9] = {5, 1, 0x41200000u, 0x3F000000u, 0, 300, 50, 0x3F000000u, 0};
    // Sizes exclude the 8-byte header. Type 35 takes 12 bytes up to and including the count plus 4
    // for each of three ids, 24 in all. An absent portal or an unexpected type 16 version consumes
    // 4 bytes.
    struct Case
    {
        const char* name;
        uint32_t type;
        std::string block;
        int32_t bytes;
    } cases[] = {
        {"type 8, 266", 8, contentkit::SoundRecordBlock(266, kLE), 192},
        {"type 16, 256", 16, contentkit::Type16Block(256, values, kLE), 296},
        {"type 16, other version", 16, contentkit::Type16Block(255, values, kLE), 4},
        {"type 35", 35, contentkit::VoiceBankBlock(9, {1, 2, 3}, kLE), 24},
        {"type 36, absent", 36, contentkit::PortalBlock(false, 0, 0, 0, 0, kLE), 4},
        {"type 36", 36, contentkit::PortalBlock(true, 1, 2, 3, 0, kLE), 20},
    };
    // With sound off the voice bank row loads without registering a bank.
    g_Sound.on = false;
    for (const Case& c : cases) EXPECT_EQ(Consumed(c.type, c.block), c.bytes) << c.name;
    // The stream form of the sound record is shorter, 108 bytes against 192, so a reader has to
    // know which form it is given.
    EXPECT_EQ(contentkit::SoundRecordBlock(266, {true, false}).size(), 108u);
}

TEST_F(Hooked, SoundRecordOfAnotherVersionEndsTheProgram)
{
    // The death test runs the load in a child process, so the exit does not end the test run; the
    // message is matched against the child's error output.
    EXPECT_EXIT(Consumed(8, contentkit::SoundRecordBlock(265, kLE)), testing::ExitedWithCode(255),
                "Sound modifier inconsistency detected in your BigFile");
}

TEST_F(Hooked, Type16KeepsItsValuesCopiesResetTheState)
{
    OBJ_tdst_GameObject* o = NewObject();
    // State, value 5 and value 9 are distinct and nonzero, so a shifted read or a missing reset
    // shows up.
    const uint32_t values[9] = {5, 1, 0x41200000u, 0x3F000000u, 7, 300, 50, 0x3F000000u, 9};
    MDF_tdst_Modifier* m = LoadOne(o, 16, contentkit::Type16Block(256, values, kLE));
    auto* d = static_cast<MDF_tdst_Type16*>(m->p_Data);
    EXPECT_EQ(d->ul_State, 5u);
    EXPECT_EQ(d->f_Value3, 10.0f);
    EXPECT_EQ(d->ul_Value5, 7u);
    EXPECT_EQ(d->ul_Value9, 9u);
    OBJ_tdst_GameObject* copy = NewObject();
    MDF_CopyList(copy, m);
    auto* c = static_cast<MDF_tdst_Type16*>(First(copy)->p_Data);
    // A copy keeps the loaded values but starts at state 0 instead of taking over the original's
    // 5.
    EXPECT_EQ(c->ul_State, 0u);
    EXPECT_EQ(c->ul_Value9, 9u);
    // Reinit has to clear both bits and keep the hooked step bit, without which the modifier would
    // no longer run in that step.
    m->ul_Flags |= MDF_Cul_Disabled | MDF_Cul_Frozen;
    MDF_ReinitAll(o);
    EXPECT_EQ(m->ul_Flags, MDF_Cul_HookedStep);
    EXPECT_EQ(d->ul_State, 0u);
}

// ------------------------------------------------------------ voice banks

TEST_F(Hooked, VoiceBanksFollowTheSoundState)
{
    // Sound off leaves the ids as they are and makes no call. Keeping editor ids passes them on
    // unchanged with flag 0. Otherwise they are converted at load and passed with flag 1: 5
    // becomes 4101, while 0xFFFFFFFF becomes 0 rather than going through the handle lookup, which
    // would wrap to 4095.
    struct Case
    {
        bool on, keep;
        const char* ids;    ///< as stored
        const char* calls;  ///< load, then destroy
    } cases[] = {
        {false, false, "5 4294967295", ""},
        {true, true, "5 4294967295", "bank 9 flag 0: 5 4294967295|unbank 9|"},
        {true, false, "4101 0", "bank 9 flag 1: 4101 0|unbank 9|"},
    };
    for (const Case& c : cases)
    {
        g_Sound.on = c.on;
        g_Sound.keepIds = c.keep;
        // The log is global; without this a row would also see the calls of the row before.
        g_Calls.clear();
        OBJ_tdst_GameObject* o = NewObject();
        MDF_tdst_Modifier* m = LoadOne(o, 35, contentkit::VoiceBankBlock(9, {5, 0xFFFFFFFFu}, kLE));
        EXPECT_EQ(m->ul_Flags, MDF_Cul_DisplayPass);
        auto* d = static_cast<MDF_tdst_VoiceBank*>(m->p_Data);
        ASSERT_EQ(d->ul_IdCount, 2u);
        EXPECT_EQ(std::to_string(d->pul_Ids[0]) + " " + std::to_string(d->pul_Ids[1]), c.ids);
        MDF_RemoveFromList(o, m);
        MDF_Destroy(m);
        // Joined only after the destroy, so the expected text covers both adding and removing the
        // bank.
        std::string calls;
        for (const std::string& s : g_Calls) calls += s + "|";
        EXPECT_EQ(calls, c.calls) << c.on << c.keep;
    }
}

TEST_F(Hooked, VoiceBankClaimingMoreIdsThanItHoldsIsRefused)
{
    std::string block = contentkit::VoiceBankBlock(9, {1, 2}, kLE);
    // The count rises from 2 to 100 while the block still holds 8 bytes of ids. The load must
    // notice this before reading 400, and the refused modifier must not stay in the list.
    block[8] = 100;  // the count
    OBJ_tdst_GameObject* o = NewObject();
    EXPECT_EQ(LoadList(o, contentkit::ModifierList({{35, 0, block}}, kLE)), -1);
    EXPECT_EQ(First(o), nullptr);
}

// ------------------------------------------------------------ sound zones

class SoundZone : public Hooked
{
protected:
    /// A zone object at the origin: a sphere of radius 2 for entering, by
    /// default the same for leaving.
    MDF_tdst_Modifier* Zone(contentkit::SoundZoneFields f)
    {
        // The owner is kept because Step runs the hooked step on this one object.
        m_Owner = NewObject();
        return LoadOne(m_Owner, 15, contentkit::SoundZoneBlock(f, kLE));
    }
    static contentkit::SoundZoneFields Fields()
    {
        contentkit::SoundZoneFields f;
        // The entering sphere has radius 2 and the leaving one radius 6, both around the origin. A
        // listener at x = 4 is thus too far out to enter but not far enough to leave.
        f.zone.values = {0, 0, 0, 2};
        f.enter = {{11, 2}};
        f.exit = {{12, 2}};
        f.flags = 0x10000;  // a bit of the file's own, kept
        f.exitZone.values = {0, 0, 0, 6};
        return f;
    }
    void ListenerAt(float x) { g_Sound.listener = MATH_tdst_Vector{x, 0, 0}; }
    // Runs one hooked step and returns just the calls it made, each ended by a bar. An empty
    // string means the step made no sound.
    std::string Step()
    {
        g_Calls.clear();
        MDF_BeginHookedStep(m_Owner);
        std::string calls;
        for (const std::string& s : g_Calls) calls += s + "|";
        return calls;
    }
    uint32_t Flags(MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_SoundZone*>(m->p_Data)->ul_Flags; }
    OBJ_tdst_GameObject* m_Owner = nullptr;
};

TEST_F(SoundZone, VersionsReadTheirBytes)
{
    // Sound off keeps the event ids unconverted, so the stored value can be compared with the
    // file's.
    g_Sound.on = false;
    // An entry takes 8 bytes in versions 2 and 3 but 4 in version 1. Version 3 stores the exit
    // zone only when there are exit entries and flag 0x10 is clear: the first row is 8 + 4 + 8 +
    // 16 + 17 + 17 = 70. Versions 1 and 2 have both zones in the file even without exit entries,
    // yet the modifier then uses the entering zone for both.
    struct Case
    {
        uint32_t version;
        bool exitEntries;
        uint32_t flags;
        int32_t bytes;
        bool ownExitZone;
    } cases[] = {
        // head 8 + flags 4 + counts 8 + entries + skipped + zones of 17 bytes
        {3, true, 0, 8 + 4 + 8 + 16 + 17 + 17, true},
        {3, true, 0x10, 8 + 4 + 8 + 16 + 17, false},
        {3, false, 0, 8 + 4 + 8 + 8 + 17, false},
        {2, true, 0, 8 + 4 + 8 + 16 + 16 + 17 + 17, true},
        {2, false, 0, 8 + 4 + 8 + 8 + 16 + 17 + 17, false},
        {1, true, 0, 8 + 4 + 8 + 8 + 8 + 17 + 17, true},
        {1, false, 0, 8 + 4 + 8 + 4 + 8 + 17 + 17, false},
    };
    for (const Case& c : cases)
    {
        contentkit::SoundZoneFields f = Fields();
        f.version = c.version;
        f.flags = c.flags;
        if (!c.exitEntries) f.exit.clear();
        EXPECT_EQ(Consumed(15, contentkit::SoundZoneBlock(f, kLE)), c.bytes) << "version " << c.version;
        // Consumed returns only a size, so the block is loaded a second time to look at its data.
        MDF_tdst_Modifier* m = Zone(f);
        auto* d = static_cast<MDF_tdst_SoundZone*>(m->p_Data);
        EXPECT_EQ(d->pst_ExitZone != &d->st_Zone, c.ownExitZone) << "version " << c.version;
        EXPECT_EQ(d->pl_EnterKinds[0], 2);
        EXPECT_EQ(d->pul_EnterEvents[0], 11u | 0xF0000000u) << "sound off keeps the marked editor id";
    }
    // An unknown version reads nothing and consumes its size.
    std::string other = contentkit::SoundZoneBlock(Fields(), kLE);
    // Byte 4 is the start of the version, right after the type 15 block's first field.
    other[4] = 9;
    EXPECT_EQ(Consumed(15, other), int32_t(other.size()));
}

TEST_F(SoundZone, EnterAndLeave)
{
    MDF_tdst_Modifier* m = Zone(Fields());
    EXPECT_EQ(m->ul_Flags, MDF_Cul_HookedStep);
    ListenerAt(10);
    EXPECT_EQ(Step(), "");
    ListenerAt(1);
    EXPECT_EQ(Step(), "play 1 2 4107 0|");
    // Bit 0 marks the zone as entered; the file's own bit 0x10000 must survive entering and
    // leaving.
    EXPECT_EQ(Flags(m), 0x10001u);
    // x = 4 lies between the two radii; the gap keeps a listener near the inner edge from
    // switching the sound back and forth.
    ListenerAt(4);
    EXPECT_EQ(Step(), "") << "still inside the exit zone";
    ListenerAt(10);
    EXPECT_EQ(Step(), "play 1 2 4108 1|");
    EXPECT_EQ(Flags(m), 0x10000u);
}

TEST_F(SoundZone, TheHeroCountsAsTheListenerDoes)
{
    Zone(Fields());
    // The listener stays at its distant default, so the hero at x = 1 alone causes the entry. At x
    // = 20 both are outside, which is what leaving requires.
    OBJ_tdst_GameObject* hero = NewObject(0, 1, 0, 0);
    AI_gpst_MainActors[0] = hero;
    EXPECT_EQ(Step(), "play 1 2 4107 0|");
    hero->pst_Matrices->T.x = 20;
    EXPECT_EQ(Step(), "play 1 2 4108 1|");
}

TEST_F(SoundZone, RewindBlocksEnteringNotLeaving)
{
    MDF_tdst_Modifier* m = Zone(Fields());
    g_Rewinding = true;
    ListenerAt(1);
    EXPECT_EQ(Step(), "");
    g_Rewinding = false;
    // The blocked entry was not marked as inside, so the same position triggers it as soon as
    // rewinding ends.
    EXPECT_EQ(Step(), "play 1 2 4107 0|");
    g_Rewinding = true;
    ListenerAt(10);
    EXPECT_EQ(Step(), "play 1 2 4108 1|");
    EXPECT_EQ(Flags(m) & MDF_Cul_SoundZoneInside, 0u);
}

TEST_F(SoundZone, SoundOffOrFrozenDoesNothing)
{
    MDF_tdst_Modifier* m = Zone(Fields());
    ListenerAt(1);
    g_Sound.on = false;
    EXPECT_EQ(Step(), "");
    EXPECT_EQ(Flags(m) & MDF_Cul_SoundZoneInside, 0u);
    // Sound is turned on again so that the silence of the next step can come only from the Frozen
    // flag.
    g_Sound.on = true;
    m->ul_Flags |= MDF_Cul_Frozen;
    EXPECT_EQ(Step(), "");
}

TEST_F(SoundZone, FailingExitEntryKeepsTheZoneInsideAndRetries)
{
    contentkit::SoundZoneFields f = Fields();
    // Categories 6, 4 and 2 cover two routes: 4 goes to the music slot, which reports no result,
    // while 6 and 2 are played and can fail.
    f.exit = {{12, 6}, {13, 4}, {14, 2}};
    f.flags = 0x8;  // without position
    MDF_tdst_Modifier* m = Zone(f);
    ListenerAt(1);
    Step();
    ListenerAt(10);
    g_Sound.failCategory = 6;
    // The failing first entry does not stop the others, but the inside bit stays set. The next
    // step therefore plays the whole list again, including the entries that had worked. Flag 0x8
    // turns the key into -1.
    EXPECT_EQ(Step(), "play -1 6 4108 1|music 4 4109|play -1 2 4110 1|");
    EXPECT_NE(Flags(m) & MDF_Cul_SoundZoneInside, 0u);
    g_Sound.failCategory = -1;
    EXPECT_EQ(Step(), "play -1 6 4108 1|music 4 4109|play -1 2 4110 1|");
    EXPECT_EQ(Flags(m) & MDF_Cul_SoundZoneInside, 0u);
}

TEST_F(SoundZone, DirectionalModeFollowsTheHerosSide)
{
    contentkit::SoundZoneFields f = Fields();
    // This replaces the file's bit 0x10000 as well, so the flag checks below compare with the mode
    // and side bits alone.
    f.flags = MDF_Cul_SoundZoneDirectional;
    f.zone = {1, {3, 3, 3, -3, -3, -3}};  // a box, upper corner first
    MDF_tdst_Modifier* m = Zone(f);
    // The listener is inside the box and still triggers nothing: in this mode the hero's position
    // decides.
    ListenerAt(0);
    EXPECT_EQ(Step(), "") << "no hero";
    OBJ_tdst_GameObject* hero = NewObject(0, 0, 1, 0);  // in front: +y is the facing
    AI_gpst_MainActors[0] = hero;
    EXPECT_EQ(Step(), "play 1 2 4107 0|");
    // Staying on the same side is silent; only a change of side plays the entries again.
    EXPECT_EQ(Step(), "");
    // Crossing to the back plays the exit entry although the hero is still inside the box.
    hero->pst_Matrices->T.y = -1;
    EXPECT_EQ(Step(), "play 1 2 4108 1|");
    EXPECT_EQ(Flags(m), MDF_Cul_SoundZoneDirectional | MDF_Cul_SoundZoneBack);
    // y = -10 is outside the box, which clears the side bit without a sound, so a later return
    // counts as a new arrival.
    hero->pst_Matrices->T.y = -10;
    EXPECT_EQ(Step(), "");
    EXPECT_EQ(Flags(m), MDF_Cul_SoundZoneDirectional);
}

TEST_F(SoundZone, ForcedExitReinitAndCopies)
{
    MDF_tdst_Modifier* m = Zone(Fields());
    ListenerAt(1);
    Step();
    g_Calls.clear();
    // The return value is the flags from before the exit, inside bit included. The exit entry
    // plays although the listener at x = 1 has not left the zone.
    EXPECT_EQ(MDF_SoundZone_ForceExit(m), 0x10001u);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0], "play 1 2 4108 1");
    EXPECT_EQ(Flags(m), 0x10000u);
    OBJ_tdst_GameObject* copy = NewObject();
    MDF_CopyList(copy, m);
    auto* c = static_cast<MDF_tdst_SoundZone*>(First(copy)->p_Data);
    auto* d = static_cast<MDF_tdst_SoundZone*>(m->p_Data);
    // The copy needs its own exit zone and event array; sharing them would let destroying one
    // modifier break the other.
    EXPECT_NE(c->pst_ExitZone, d->pst_ExitZone);
    EXPECT_EQ(c->pst_ExitZone->pf_Data[3], 6.0f);
    EXPECT_NE(c->pul_ExitEvents, d->pul_ExitEvents);
    MATH_tdst_Vector centre;
    MDF_SoundZone_GetCentre(&c->st_Zone, &centre);
    EXPECT_EQ(centre.x, 0.0f);
    // Both bits are runtime state. Reinit clears them and the modifier's Disabled flag but keeps
    // 0x10000, which came from the file.
    d->ul_Flags |= MDF_Cul_SoundZoneFront | MDF_Cul_SoundZoneInside;
    m->ul_Flags |= MDF_Cul_Disabled;
    MDF_ReinitAll(m_Owner);
    EXPECT_EQ(m->ul_Flags, MDF_Cul_HookedStep);
    EXPECT_EQ(d->ul_Flags, 0x10000u);
}

TEST_F(SoundZone, CutOrShapelessBlocksAreRefused)
{
    contentkit::SoundZoneFields f = Fields();
    // 7 is a shape the loader does not accept, although the values after it are well formed.
    f.zone = {7, {1, 2, 3, 4}};
    OBJ_tdst_GameObject* o = NewObject();
    EXPECT_EQ(LoadList(o, contentkit::ModifierList({{15, 0, contentkit::SoundZoneBlock(f, kLE)}}, kLE)), -1);
    std::string block = contentkit::SoundZoneBlock(Fields(), kLE);
    // The count follows 8 bytes of head and 4 of flags. 255 entries would need 2040 bytes, far
    // more than the block has.
    block[12] = char(0xFF);  // the enter count
    EXPECT_EQ(LoadList(o, contentkit::ModifierList({{15, 0, block}}, kLE)), -1);
    EXPECT_EQ(First(o), nullptr);
}

// ------------------------------------------------------------ speed mode

TEST_F(Hooked, StreamFormSkipsWhatTheStreamLacks)
{
    constexpr uint32_t kKey = 0x00D0C010u;
    const uint32_t values[9] = {3, 1, 0x41200000u, 0x3F000000u, 0, 300, 50, 0x3F000000u, 11};
    // Builds the same three modifiers in either form, so the checks below can be identical for
    // both rounds.
    auto gao = [&](bool stream) {
        contentkit::ModifierForm f{stream, false};
        contentkit::Gao g;
        g.identity = OBJ_C_IdentityFlag_ExtendedObject;
        g.ext.modifierList = contentkit::ModifierList({{8, 0, contentkit::SoundRecordBlock(266, f)},
                                                       {16, 0, contentkit::Type16Block(256, values, f)},
                                                       {36, 0, contentkit::PortalBlock(true, 2, 4, 5, 0, f)}},
                                                      f);
        return g;
    };
    g_Sound.on = false;
    for (bool stream : {false, true})
    {
        contentkit::ContainerWriter w;
        w.AddFile(kKey, contentkit::WriteGao(gao(false), false));
        // The container holds both forms under one key; whether speed mode is running decides
        // which is read.
        w.AddStream(0xFF000000u | BIG_KeyIndex(kKey), {{kKey, contentkit::WriteGao(gao(true), true)}});
        auto open = std::make_unique<worldtest::OpenWorlds>(w.Build(), stream);
        if (stream) BIG_SpeedMode_Start(kKey, 0);
        ASSERT_EQ(BIG_IsSpeedModeActive(), stream);
        void* out = nullptr;
        // The reference is only queued here; out stays null until LOA_Resolve loads the object and
        // fills it in.
        LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
        LOA_Resolve();
        BIG_SpeedMode_Stop();
        auto* o = static_cast<OBJ_tdst_GameObject*>(out);
        ASSERT_NE(o, nullptr) << stream;
        MDF_tdst_Modifier* m = First(o);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(TypeOf(m), 8u);
        // 11 is the last value of the second record. Finding it there shows that the reader ended
        // the first record at the right byte and skipped only what this form lacks; the portal's
        // second key checks the same for the third.
        EXPECT_EQ(static_cast<MDF_tdst_Type16*>(m->pst_Next->p_Data)->ul_Value9, 11u) << stream;
        EXPECT_EQ(static_cast<MDF_tdst_Portal*>(m->pst_Next->pst_Next->p_Data)->ul_SecondKey, 5u) << stream;
        // The object is removed before the container it was loaded from is closed, and the next
        // round starts with a new container.
        OBJ_GameObject_Remove(o, false);
        open.reset();
    }
}

}  // namespace
