// The modifier list in object files, the record operations and the passes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "contentkit/ModifierWriter.h"
#include "contentkit/WorldWriter.h"
#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "gfx/LODsmall.h"
#include "gfx/TEXlist.h"
#include "modifier/MDFcamera.h"
#include "modifier/MDFdeform.h"
#include "modifier/MDFik.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFnoise.h"
#include "modifier/MDFshadow.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "platform/os/OSdebug.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/EngineFixture.h"
#include "support/ModifierFixture.h"
#include "support/TestSupport.h"

using namespace mdftest;
using contentkit::ModifierForm;

namespace
{

// The five leading values land as two numbers, two lengths and a third number; written out, the
// block takes 28 bytes, a size the length checks below rely on. Callers vary just the flags.
std::string IK(uint32_t flags = 0x10) { return contentkit::IKBlock(1, 2, 5, 5, 3, flags, kLE); }
std::string Noise()
{
    float one[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    return contentkit::NoiseScaleBlock(one, one, zero, kLE);
}
std::string Shadow() { return contentkit::ShadowBlock({}, kLE); }
std::string Instances()
{
    // Five zero keys followed by an empty record list make the smallest instances block used here.
    uint32_t keys[5] = {0, 0, 0, 0, 0};
    return contentkit::InstancesBlock(keys, {}, kLE);
}

using ModifierList = ModifierTest;

// The object reader hands the list hook the bytes after the extended block;
// the wind hook then sees exactly the bytes written after the terminator.
std::string g_WindSeen;
// Copies at most eight bytes, so a shorter remainder is not read past its end. The answer 8 is the
// length of the test's wind block, which tells the object reader how far to move on.
int32_t RecordWind(OBJ_tdst_GameObject*, const uint8_t* cursor, uint32_t left, uint32_t,
                   std::vector<LOA_tdst_PendingRef>*)
{
    g_WindSeen.assign(reinterpret_cast<const char*>(cursor), left < 8 ? left : 8);
    return 8;
}

// Runs once with one record and once with two, since an error in stepping from record to record
// would show only with the second. The links are checked in both directions, and the last modifier
// must end the chain with null.
TEST_F(ModifierList, ObjectReaderLandsOnTheFieldAfterTheList)
{
    for (bool two : {false, true})
    {
        contentkit::Gao g;
        g.identity = OBJ_C_IdentityFlag_ExtendedObject;
        g.stateByte = 0x10;
        std::vector<contentkit::ModifierRecord> records{{3, 0, IK()}};
        if (two) records.push_back({26, 0, Noise()});
        g.ext.modifierList = contentkit::ModifierList(records, kLE);
        // Eight recognisable bytes directly behind the list: had the reader stopped on the
        // terminator or run past it, the hook would have recorded a shifted string.
        g.ext.windBlock = "WINDWIND";
        std::string file = contentkit::WriteGao(g, false);
        g_WindSeen.clear();
        OBJ_gst_ModifierReaders.pfn_LoadWind = RecordWind;
        OBJ_tdst_GameObject* o =
            OBJ_ReadGameObject(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 0x123);
        // The hook table is global, so the entry is cleared before the first assertion that could
        // leave the test early.
        OBJ_gst_ModifierReaders.pfn_LoadWind = nullptr;
        ASSERT_NE(o, nullptr);
        m_Objects.push_back(o);
        EXPECT_EQ(g_WindSeen, "WINDWIND");
        MDF_tdst_Modifier* m = First(o);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(TypeOf(m), 3u);
        EXPECT_EQ(m->pst_Owner, o);
        EXPECT_EQ(m->pst_Prev, nullptr);
        if (two)
        {
            ASSERT_NE(m->pst_Next, nullptr);
            EXPECT_EQ(TypeOf(m->pst_Next), 26u);
            EXPECT_EQ(m->pst_Next->pst_Prev, m);
        }
        else
            EXPECT_EQ(m->pst_Next, nullptr);
    }
}

// A record is an 8-byte header plus its block, and the list ends with a 4-byte terminator: 8 + 28
// + 4 = 40 bytes written. The list reader answers 36, so its count leaves the terminator out and a
// caller has to step over those four bytes itself.
TEST_F(ModifierList, OneRecordConsumesHeaderDataAndTerminator)
{
    OBJ_tdst_GameObject* o = NewObject();
    std::string list = contentkit::ModifierList({{3, 0, IK()}}, kLE);
    EXPECT_EQ(list.size(), 8u + 28u + 4u);
    EXPECT_EQ(LoadList(o, list), 8 + 28);
}

// The pass bits come from the modifier's type and not from the file: types 3, 26 and 31 gain the
// display pass bit whatever was stored, type 6 gains none. For example, type 6 with 0x8000000 in
// the file ends with flags 0. Type 31 drops even the disabled bit, as its row shows.
TEST_F(ModifierList, OnlyTheDisabledBitSurvivesFromTheFile)
{
    struct Case
    {
        uint32_t type;
        std::string block;
        uint32_t fileFlags;
        uint32_t expected;
    } cases[] = {
        {3, IK(), 0xFFFFFFFFu, MDF_Cul_Disabled | MDF_Cul_DisplayPass},
        {3, IK(), 0x1000000u, MDF_Cul_DisplayPass},
        {6, Shadow(), 0xFFFFFFFFu, MDF_Cul_Disabled},
        {6, Shadow(), 0x8000000u, 0},
        {26, Noise(), 0xFFFFFFFFu, MDF_Cul_DisplayPass},
        {31, Instances(), MDF_Cul_Disabled, MDF_Cul_DisplayPass},
    };
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* o = NewObject();
        MDF_tdst_Modifier* m = LoadOne(o, c.type, c.block, c.fileFlags);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->ul_Flags, c.expected) << "type " << c.type << " file flags " << std::hex << c.fileFlags;
    }
}

// Every case but the last starts with a valid shadow record, so a modifier already exists when the
// reader meets the bad part. Refusal must therefore undo work: the answer is -1, the object has no
// list and the global shadow list is empty again.
TEST_F(ModifierList, BadRecordsRefuseTheListAndLeaveNothingBehind)
{
    uint32_t keys[5] = {0, 0, 0, 0, 0};
    contentkit::InstanceRecord r;
    std::string twoRecords = contentkit::InstancesBlock(keys, {r, r}, kLE);
    std::string claimsMore = twoRecords;
    // Byte 24 is the low byte of the little-endian count, so this one write turns 2 into 3 while
    // the length of the block stays as it was.
    claimsMore[24] = 3;  // record count 3, two records follow
    std::string negative = twoRecords;
    // Four 0xFF bytes make the count -1. Read as unsigned it would be a huge number, so the reader
    // has to refuse it before using it as a size.
    std::memset(&negative[24], 0xFF, 4);
    // The cut lengths follow the record layout. A shadow record takes 8 + 68 = 76 bytes; the short
    // block case then keeps the next header and 20 of the 28 block bytes, and the case without a
    // terminator stops exactly at 76. The last case holds 6 of the 8 header bytes.
    struct Case
    {
        const char* what;
        std::string list;
    } cases[] = {
        {"type beyond the table", contentkit::ModifierList({{6, 0, Shadow()}, {37, 0, ""}}, kLE)},
        {"type without a row", contentkit::ModifierList({{6, 0, Shadow()}, {21, 0, ""}}, kLE)},
        {"block cut short", contentkit::ModifierList({{6, 0, Shadow()}, {3, 0, IK().substr(0, 20)}}, kLE).substr(
                                0, 8 + 68 + 8 + 20)},
        {"no terminator", contentkit::ModifierList({{6, 0, Shadow()}}, kLE).substr(0, 8 + 68)},
        {"more records than bytes", contentkit::ModifierList({{6, 0, Shadow()}, {31, 0, claimsMore}}, kLE)},
        {"negative record count", contentkit::ModifierList({{6, 0, Shadow()}, {31, 0, negative}}, kLE)},
        {"header cut short", std::string("\x06\x00\x00\x00\x00\x00", 6)},
    };
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* o = NewObject();
        EXPECT_EQ(LoadList(o, c.list), -1) << c.what;
        EXPECT_EQ(First(o), nullptr) << c.what;
        EXPECT_EQ(MDF_gpst_ShadowList, nullptr) << c.what;
    }
    // Looked at once after the loop, so a pending reference left by any of the cases would still
    // be found here.
    EXPECT_TRUE(m_Refs.empty());
}

// An empty type of its own, so the catch below takes this exception and lets any other one fail
// the test.
struct FatalInsideList
{
};
// Throwing carries control out of the reader from the point of the report, so cleanup has to
// happen during unwinding and cannot depend on the reader's normal return path.
void ThrowOnFatal(const char*, const char*) { throw FatalInsideList{}; }

// Sums the live blocks of the pool and packed allocators; an allocator that does not exist adds
// nothing. The number has meaning only when compared with an earlier call.
uint64_t EngineLiveBlocks()
{
    uint64_t live = 0;
    for (int32_t id : {MEM_ALLOCATOR_POOL, MEM_ALLOCATOR_PACKED})
        if (ixo::Allocator* a = MEM_GetAllocator(id)) live += a->GetLiveCount();
    return live;
}

// A fatal report that leaves a list's reader by an exception (as in the fuzz
// targets) takes the modifiers read so far with it: nothing stays in the
// shadow list or the engine heap, and the object keeps no list.
TEST_F(ModifierList, FatalReportInsideAListFreesTheListReadSoFar)
{
    // The shadow record comes first so that there is a finished modifier to free when the sound
    // record raises the fatal report.
    const std::string list =
        contentkit::ModifierList({{6, 0, Shadow()}, {8, 0, contentkit::SoundRecordBlock(265, kLE)}}, kLE);
    OBJ_tdst_GameObject* o = NewObject();
    // Taken after the object is created, so the object's own blocks are in both counts and a
    // difference can come only from the list.
    const uint64_t before = EngineLiveBlocks();
    ERR_SetFatalHook(&ThrowOnFatal);
    bool thrown = false;
    try
    {
        LoadList(o, list);
    }
    catch (const FatalInsideList&)
    {
        thrown = true;
    }
    // Taken out before the assertions, because a failed ASSERT returns from the test and would
    // leave the throwing hook installed for later ones.
    ERR_SetFatalHook(nullptr);
    ASSERT_TRUE(thrown) << "a sound record of version 265 is fatal";
    EXPECT_EQ(First(o), nullptr);
    EXPECT_EQ(MDF_gpst_ShadowList, nullptr);
    EXPECT_TRUE(m_Refs.empty());
    EXPECT_EQ(EngineLiveBlocks(), before);
}

// The context must be a std::string that outlives the time the sink is installed; messages are
// appended, so several of them can be searched together.
void Collect(const char* text, void* context) { *static_cast<std::string*>(context) += text; }

// One bad record costs the whole object: the reader answers null instead of an object without
// modifiers. The key 0x123 passed to the reader must appear in the message as eight digits,
// 00000123, so that the broken file can be found.
TEST_F(ModifierList, ObjectFileWithABadListIsRefused)
{
    std::string debug;
    OS_tdpfn_DebugSink previous = OS_SetDebugSink(Collect, &debug);
    contentkit::Gao g;
    g.identity = OBJ_C_IdentityFlag_ExtendedObject;
    g.ext.modifierList = contentkit::ModifierList({{6, 0, Shadow()}, {40, 0, ""}}, kLE);
    std::string file = contentkit::WriteGao(g, false);
    EXPECT_EQ(OBJ_ReadGameObject(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), 0x123),
              nullptr);
    // Puts the earlier sink back before the string it writes to goes out of scope.
    OS_SetDebugSink(previous, nullptr);
    EXPECT_EQ(MDF_gpst_ShadowList, nullptr);
    EXPECT_NE(debug.find("Bad content: key 00000123: modifier of an unknown type"), std::string::npos) << debug;
}

// Both numbers and lengths are given distinct values, so a field read in the wrong order or
// without swapping cannot match by chance.
TEST_F(ModifierList, BigEndianRecordsReadAlike)
{
    ModifierForm be{false, true};
    // The reader takes its byte order from this global, while the writer takes it from the form;
    // the two have to agree during the load. It goes back to 0 afterwards because the other tests
    // write little-endian lists.
    BIG_gb_BigEndian = 1;
    OBJ_tdst_GameObject* o = NewObject();
    std::string list =
        contentkit::ModifierList({{3, MDF_Cul_Disabled, contentkit::IKBlock(4, 5, 2.5f, 7.5f, 6, 0x10, be)}}, be);
    ASSERT_EQ(LoadList(o, list), int32_t(list.size()) - 4);
    BIG_gb_BigEndian = 0;
    auto* d = static_cast<MDF_tdst_IKData*>(First(o)->p_Data);
    EXPECT_EQ(d->aul_Numbers[0], 4u);
    EXPECT_EQ(d->aul_Numbers[1], 5u);
    EXPECT_EQ(d->aul_Numbers[2], 6u);
    EXPECT_EQ(d->f_FirstLength, 2.5f);
    EXPECT_EQ(d->f_SecondLength, 7.5f);
    // The disabled bit arriving intact shows that the header's flags word is swapped too, and not
    // just the block.
    EXPECT_EQ(First(o)->ul_Flags, MDF_Cul_Disabled | MDF_Cul_DisplayPass);
}

using ModifierRecords = ModifierTest;

// With the third argument true, the last one is an index among modifiers of the requested type. In
// the list 3, 6, 3, type 3 at index 1 is the third record, and type 6 at index 1 is past the end
// and gives null.
TEST_F(ModifierRecords, FindByOrderCountsOnlyThatType)
{
    OBJ_tdst_GameObject* o = NewObject();
    LoadList(o, contentkit::ModifierList({{3, 0, IK()}, {6, 0, Shadow()}, {3, 0, IK()}}, kLE));
    MDF_tdst_Modifier* a = First(o);
    EXPECT_EQ(MDF_FindModifier(o, 6, true, 0), a->pst_Next);
    EXPECT_EQ(MDF_FindModifier(o, 6, true, 1), nullptr);
    EXPECT_EQ(MDF_FindModifier(o, 3, true, 1), a->pst_Next->pst_Next);
    EXPECT_EQ(MDF_FindModifier(o, 26, true, 0), nullptr);
    // An object created with identity 0 carries no list at all, a different case from a list
    // without a match; both must give null.
    OBJ_tdst_GameObject* bare = OBJ_GameObject_Create(0);
    EXPECT_EQ(MDF_FindModifier(bare, 6, true, 0), nullptr);
    OBJ_GameObject_Remove(bare, false);
}

void PrintHook(const char* caption, const char* message)
{
    std::printf("hook <%s> <%s>\n", caption, message);
    // Flushed at once, since the process may end right after the report and text still in the
    // buffer would be missing from the captured output.
    std::fflush(stdout);
}

// The fatal report is expected to end the process, so the call runs in a child and the test judges
// it by exit code and printed text.
TEST_F(ModifierRecords, FindByInstanceOnAnotherTypeIsFatal)
{
    OBJ_tdst_GameObject* o = NewObject();
    LoadOne(o, 6, Shadow());
    kootest::ChildResult r = kootest::RunInChild([o] {
        ::setenv("KOO_HEADLESS", "1", 1);
        ERR_SetFatalHook(&PrintHook);
        // False asks for a search by instance instead of by order, which type 6 does not support.
        MDF_FindModifier(o, 6, false, 0);
    });
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("Modifier Type is Not Implemented for multiple instance"), std::string::npos) << r.output;
}

// Mark-textures stand-ins: the first marks and answers 7, the second has none.
int32_t MarkSeven(MDF_tdst_Modifier*, uint8_t* marks)
{
    marks[3] = 1;
    return 7;
}

// The first call gives 0 although the mark shows that the type 3 function ran and answered 7: the
// type 26 modifier behind it has no function, and that resets the result. With both rows filled
// the answer is 7 and not 14, so results are replaced and not added up.
TEST_F(ModifierRecords, CallExtraAllAnswersTheLastModifiersResult)
{
    OBJ_tdst_GameObject* o = NewObject();
    LoadList(o, contentkit::ModifierList({{3, 0, IK()}, {26, 0, Noise()}}, kLE));
    MDF_gast_Desc[3].pfn_MarkTextures = MarkSeven;
    uint8_t marks[8] = {};
    EXPECT_EQ(MDF_CallExtraAll(First(o), marks), 0);
    EXPECT_EQ(marks[3], 1);
    MDF_gast_Desc[26].pfn_MarkTextures = MarkSeven;
    EXPECT_EQ(MDF_CallExtraAll(First(o), marks), 7);
    // Rebuilds the global descriptor table, since the replaced rows would otherwise still be in
    // use in later tests.
    MDF_InitDescriptors();
}

// Records every apply and unapply with the modifier's type.
std::vector<std::string> g_Passes;
// The number in the entry is the top byte of the flags, where the pass and frozen bits sit, so it
// identifies which of several modifiers of one type ran.
void RecApply(MDF_tdst_Modifier* m, GFX_tdst_Object*) { g_Passes.push_back("a" + std::to_string(m->ul_Flags >> 24)); }
void RecUnapply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    g_Passes.push_back("u" + std::to_string(m->ul_Flags >> 24));
}

// Five modifiers of the same type differ only in their flags, so whatever a pass picks is decided
// by the flags alone. The expected entries also fix the order: within a pass, modifiers run in
// list order.
TEST_F(ModifierRecords, PassesPickTheirModifiersByFlags)
{
    OBJ_tdst_GameObject* o = NewObject();
    LoadList(o, contentkit::ModifierList({{3, 0, IK()}, {3, 0, IK()}, {3, 0, IK()}, {3, 0, IK()}, {3, 0, IK()}},
                                         kLE));
    MDF_tdst_Modifier* m = First(o);
    uint32_t flags[5] = {0, MDF_Cul_Frozen, MDF_Cul_DisplayPass, MDF_Cul_EnginePass,
                         MDF_Cul_DisplayPass | MDF_Cul_Disabled};
    for (uint32_t f : flags)
    {
        // Overwrites the whole word, including the display pass bit that loading gave type 3. The
        // five values match the five records, so the walk ends exactly at the end of the list.
        m->ul_Flags = f;
        m = m->pst_Next;
    }
    MDF_gast_Desc[3].pfn_Apply = RecApply;
    MDF_gast_Desc[3].pfn_Unapply = RecUnapply;
    g_Passes.clear();
    MDF_ApplyAll(o);
    MDF_UnapplyAll(o);
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass);
    MDF_UnapplyDisplayPass(o);
    // Two pass bits at once select modifiers that have either one: a1 for the display modifier and
    // a8 for the engine one. The disabled modifier is left out here as well.
    MDF_ApplyFlagged(o, MDF_Cul_DisplayPass | MDF_Cul_EnginePass);
    MDF_InitDescriptors();
    // Geometry pass: no pass bit (the frozen one still runs); display pass:
    // not the disabled one.
    std::vector<std::string> expected{"a0", "a16", "u0", "u16", "a1", "u1", "a1", "a8"};
    EXPECT_EQ(g_Passes, expected);
    // The passes leave the object they worked on as the display's current one.
    EXPECT_EQ(m_Display.pst_CurrentGameObject, o);
}

// The shown object went through the post-load fix-up (state byte 0x4, which
// must not skip it); the other is in the world but not live, so the world's
// visibility pass hides it this frame.
TEST_F(ModifierRecords, EnginePassSkipsHiddenObjects)
{
    WOR_tdst_World* world = NewTestWorld();
    OBJ_tdst_GameObject* shown = NewObject(OBJ_C_IdentityFlag_Visu);
    OBJ_tdst_GameObject* hidden = NewObject(OBJ_C_IdentityFlag_Visu);
    for (OBJ_tdst_GameObject* o : {shown, hidden})
    {
        LoadOne(o, 3, IK());
        // Replaces the display pass bit set by loading, so that the engine pass is the one that
        // applies to these modifiers.
        First(o)->ul_Flags = MDF_Cul_EnginePass;
    }
    OBJ_PostLoadFixUp(world, shown, true);
    // Must come before the second object is added: that object then misses the marking, and the
    // visibility pass below hides it.
    OBJ_World_MarkLive(world);
    WOR_World_AddObject(world, hidden, 0);
    WOR_World_ComputeVisibility(world, &m_Display);
    // These three checks confirm the setup; without them a wrong visibility state could make the
    // final comparison pass or fail for another reason.
    ASSERT_TRUE(OBJ_b_IsFixedUp(shown));
    ASSERT_FALSE(OBJ_b_IsHiddenThisFrame(shown));
    ASSERT_TRUE(OBJ_b_IsHiddenThisFrame(hidden));
    // The engine pass works from this table, so both objects have to be in it for the hidden one
    // to be skipped by visibility and not by absence. The lookup avoids a second entry, which
    // would run a modifier twice.
    for (OBJ_tdst_GameObject* o : {shown, hidden})
        if (!ARR_PtrValueTable_Find(&world->st_EngineTables.st_ClassModifiersB, o))
            ARR_PtrValueTable_Add(&world->st_EngineTables.st_ClassModifiersB, o, 0);
    MDF_gast_Desc[3].pfn_Apply = RecApply;
    g_Passes.clear();
    MDF_World_ApplyEngineModifiers(world);
    MDF_InitDescriptors();
    // One entry for two listed objects; a second a8 would mean that the hidden object's modifier
    // ran too.
    EXPECT_EQ(g_Passes, std::vector<std::string>{"a8"});
    FreeTestWorld(world);
}

// The target starts with a different list that also holds a shadow, so the test can tell replacing
// from appending, and the order of the recorded calls shows that the old list is destroyed before
// the new one is built.
TEST_F(ModifierRecords, CopyReplacesTheTargetsListInSourceOrder)
{
    OBJ_tdst_GameObject* source = NewObject();
    OBJ_tdst_GameObject* target = NewObject();
    LoadList(source, contentkit::ModifierList({{26, 0, Noise()}, {6, 0, Shadow()}, {3, 0, IK()}}, kLE));
    LoadList(target, contentkit::ModifierList({{6, 0, Shadow()}, {31, 0, Instances()}}, kLE));
    // Drops the calls recorded while the two lists were loaded, leaving those made by the copy.
    g_Calls.clear();
    MDF_CopyList(target, First(source));
    std::vector<uint32_t> types;
    MDF_tdst_Modifier* prev = nullptr;
    for (MDF_tdst_Modifier* m = First(target); m; m = m->pst_Next)
    {
        types.push_back(TypeOf(m));
        EXPECT_EQ(m->pst_Prev, prev);
        EXPECT_EQ(m->pst_Owner, target);
        EXPECT_NE(m->p_Data, nullptr);
        prev = m;
    }
    EXPECT_EQ(types, (std::vector<uint32_t>{26, 6, 3}));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"shadow destroy", "shadow create"}));
    // The copy needs a data block of its own; with a shared one, destroying either object would
    // leave the other with a dangling pointer.
    EXPECT_NE(First(target)->p_Data, First(source)->p_Data);
    // A null source is valid and empties the target.
    MDF_CopyList(target, nullptr);
    EXPECT_EQ(First(target), nullptr);
}

// Removing only unlinks a modifier, and the caller then owns it and has to destroy it. The middle
// one is taken first, joining its neighbours, and then the head, where the object's own list
// pointer has to move to the next modifier.
TEST_F(ModifierRecords, RemoveMendsTheLinks)
{
    OBJ_tdst_GameObject* o = NewObject();
    LoadList(o, contentkit::ModifierList({{3, 0, IK()}, {26, 0, Noise()}, {31, 0, Instances()}}, kLE));
    MDF_tdst_Modifier* a = First(o);
    MDF_tdst_Modifier* b = a->pst_Next;
    MDF_tdst_Modifier* c = b->pst_Next;
    MDF_RemoveFromList(o, b);
    EXPECT_EQ(a->pst_Next, c);
    EXPECT_EQ(c->pst_Prev, a);
    MDF_Destroy(b);
    MDF_RemoveFromList(o, a);
    EXPECT_EQ(First(o), c);
    EXPECT_EQ(c->pst_Prev, nullptr);
    MDF_Destroy(a);
}

// Freezing sets a bit in the modifier's flags, while the measured bit lives in the flags of the IK
// data; reinitialising must reach into that data.
TEST_F(ModifierRecords, FreezeMarksEveryModifierAndReinitRestoresMeasuring)
{
    OBJ_tdst_GameObject* o = NewObject();
    LoadList(o, contentkit::ModifierList({{3, 0, IK(0x30)}, {26, 0, Noise()}}, kLE));
    MDF_FreezeAll(o, false);
    for (MDF_tdst_Modifier* m = First(o); m; m = m->pst_Next) EXPECT_TRUE(m->ul_Flags & MDF_Cul_Frozen);
    MDF_UnfreezeAll(o, false);
    for (MDF_tdst_Modifier* m = First(o); m; m = m->pst_Next) EXPECT_FALSE(m->ul_Flags & MDF_Cul_Frozen);
    auto* d = static_cast<MDF_tdst_IKData*>(First(o)->p_Data);
    // Set by hand so that there is something for the reinitialisation to clear.
    d->ul_Flags |= MDF_Cul_IK_Measured;
    MDF_ReinitAll(o);
    EXPECT_FALSE(d->ul_Flags & MDF_Cul_IK_Measured);
}

// The second argument decides whether the call goes on from the object to the members of its
// skeleton group. With false the bone stays untouched; with true both the bone and the skeleton
// itself are frozen.
TEST_F(ModifierRecords, FreezeWithGroupReachesTheBones)
{
    OBJ_tdst_GameObject* skeleton = NewObject(OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* bone = NewObject();
    LoadOne(skeleton, 26, Noise());
    LoadOne(bone, 3, IK());
    // The empty second slot checks that the walk over the group tolerates a null member.
    OBJ_tdst_GameObject* bones[2] = {bone, nullptr};
    GRP_tdst_Group group{bones, 2};
    auto* anim = static_cast<ANI_tdst_Anim*>(skeleton->pst_Base->p_VisualOrAnim);
    anim->pst_Skeleton = &group;
    MDF_FreezeAll(skeleton, false);
    EXPECT_FALSE(First(bone)->ul_Flags & MDF_Cul_Frozen);
    MDF_FreezeAll(skeleton, true);
    EXPECT_TRUE(First(bone)->ul_Flags & MDF_Cul_Frozen);
    EXPECT_TRUE(First(skeleton)->ul_Flags & MDF_Cul_Frozen);
    MDF_UnfreezeAll(skeleton, true);
    EXPECT_FALSE(First(bone)->ul_Flags & MDF_Cul_Frozen);
    // The group lives on this function's stack, so it is detached before the skeleton object can
    // outlive it.
    anim->pst_Skeleton = nullptr;
}

TEST_F(ModifierRecords, NormalizeOrZero)
{
    // Starts at 9 so that a function that leaves its output unwritten for a zero vector fails the
    // test.
    MATH_tdst_Vector out{9, 9, 9};
    MATH_tdst_Vector negZero{-0.0f, 0.0f, -0.0f};
    MATH_NormalizeVectorOrZero(&out, &negZero);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    // Length 5, so the result is 3/5 = 0.6 and 4/5 = 0.8.
    MATH_tdst_Vector v{3, 0, 4};
    MATH_NormalizeVectorOrZero(&out, &v);
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
}

TEST_F(ModifierRecords, DuplicatedObjectGetsCopiesOfTheModifiers)
{
    OBJ_tdst_GameObject* source = NewObject();
    LoadList(source, contentkit::ModifierList({{26, 0, Noise()}, {3, 0, IK()}}, kLE));
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(nullptr, source, false, false, nullptr);
    ASSERT_NE(copy, nullptr);
    m_Objects.push_back(copy);
    ASSERT_NE(First(copy), nullptr);
    EXPECT_EQ(TypeOf(First(copy)), 26u);
    ASSERT_NE(First(copy)->pst_Next, nullptr);
    EXPECT_EQ(TypeOf(First(copy)->pst_Next), 3u);
    // The copied modifier has to name the new object as its owner; keeping the source there would
    // make it work on the wrong object.
    EXPECT_EQ(First(copy)->pst_Owner, copy);
}

}  // namespace

namespace
{
using ByteOrder = ModifierTest;

// Every block written both ways reads into the same data.
TEST_F(ByteOrder, BigAndLittleEndianBlocksReadAlike)
{
    // The writers are lambdas without captures, so they convert to plain function pointers and one
    // row can write its block in either order. Values such as 0xA1B2C3D4 have four different
    // bytes: left unswapped it would read as 0xD4C3B2A1 and differ from the little-endian load.
    struct Case
    {
        uint32_t type;
        std::string (*block)(const ModifierForm&);
        uint32_t size;
    } cases[] = {
        {1, [](const ModifierForm& f) { return contentkit::SineBlock(28, 0x19, 0.25f, 2, 3, 0.5f, 6, f); },
         sizeof(MDF_tdst_Sine)},
        {3, [](const ModifierForm& f) { return contentkit::IKBlock(7, 8, 1.5f, 2.5f, 9, 0x10, f); },
         sizeof(MDF_tdst_IKData)},
        {7, [](const ModifierForm& f) { return contentkit::CameraBoundBlock(28, 1, 3.5f, 2, 0, 4, 5, f); },
         sizeof(MDF_tdst_CameraBound)},
        {12, [](const ModifierForm& f) { return contentkit::MirrorBlock(2, -1.5f, f); }, sizeof(MDF_tdst_Mirror)},
        {25, [](const ModifierForm& f) { return contentkit::ChainBlock(0xA1B2C3D4u, 0.75f, f); },
         sizeof(MDF_tdst_IKChain)},
        {26,
         [](const ModifierForm& f) {
             float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9};
             return contentkit::NoiseScaleBlock(a, b, c, f);
         },
         sizeof(MDF_tdst_NoiseScale)},
    };
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* le = NewObject();
        OBJ_tdst_GameObject* be = NewObject();
        // The disabled bit gives the header's flags word something to carry, so the comparison of
        // flags below covers the swapping of the header as well.
        MDF_tdst_Modifier* a = LoadOne(le, c.type, c.block(ModifierForm{false, false}), MDF_Cul_Disabled);
        BIG_gb_BigEndian = 1;
        MDF_tdst_Modifier* b = LoadOne(be, c.type, c.block(ModifierForm{false, true}), MDF_Cul_Disabled);
        BIG_gb_BigEndian = 0;
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->ul_Flags, b->ul_Flags) << c.type;
        // Compares the whole structure byte for byte, so a field that is missed when swapping
        // shows up without being named here.
        EXPECT_EQ(std::memcmp(a->p_Data, b->p_Data, c.size), 0) << c.type;
    }
}

// The default services reach the global texture list: a key added is found
// at the same index and held until removed.
TEST(ModifierServices, DefaultTextureServicesUseTheTextureList)
{
    MDF_ResetServices();
    TEX_List_Init();
    const MDF_tdst_Services& s = MDF_gst_Services;
    EXPECT_EQ(s.pfn_TextureFind(0x77), -1);
    const int32_t index = s.pfn_TextureAdd(0x77);
    ASSERT_GE(index, 0);
    EXPECT_EQ(s.pfn_TextureFind(0x77), index);
    s.pfn_TextureRetain(index);
    // The mask is needed because the word holds more than the reference count.
    EXPECT_EQ(TEX_List_GetTexture(index)->ul_Ref & TEX_Cul_RefCountMask, 1u);
    s.pfn_TextureRemove(index);
    EXPECT_EQ(s.pfn_TextureFind(0x77), -1) << "the last reference frees the entry";
    TEX_List_Close();
}


// The passes hand a level-of-detail object's first level to the modifiers.
TEST_F(ModifierList, PassesWorkOnTheFirstLevelOfALevelOfDetailObject)
{
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Visu);
    auto* visual = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    GEO_tdst_Geometry* near = GEO_Create(3, 0, 1, 0);
    LOD_tdst_LevelOfDetail lod{};
    GFX_Object_Init(&lod.st_Header, GFX_C_Type_LOD);
    lod.uc_Count = 1;
    lod.apst_Levels[0] = &near->st_Header;
    visual->pst_GO = &lod.st_Header;
    EXPECT_EQ(MDF_GetPassGraphicObject(o), &near->st_Header);
    // The level pointer is still set, so the null answer shows that the count decides and not the
    // pointer.
    lod.uc_Count = 0;
    EXPECT_EQ(MDF_GetPassGraphicObject(o), nullptr) << "no level, nothing to work on";
    visual->pst_GO = &near->st_Header;
    EXPECT_EQ(MDF_GetPassGraphicObject(o), &near->st_Header) << "other objects as they are";
    // Detached before the geometry is released, so the object is not left pointing at freed
    // memory.
    visual->pst_GO = nullptr;
    GEO_Release(&near->st_Header);
}
}  // namespace
