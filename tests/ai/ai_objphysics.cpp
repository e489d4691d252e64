// Object modifier and service functions: modifiers switched off and on by
// type (sound zones leave first), by instance id, and the answers of the
// wind and collision-flag functions for an object without those records.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "ai/functions/AIFobjphysics.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "sdk/MATHs/MATHinit.h"
#include "contentkit/ModifierWriter.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFsoundzone.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Calls object script functions by number on actors whose modifier lists are built from written
// records, then checks the modifier flags, the sound-zone records and the sounds asked for. The
// fixture swaps the global sound services for fakes that append a line of text to s_Played, so a
// test can compare what was played, and in which order, with a list of strings. The services and
// s_Played outlive a single test: SetUp saves, replaces and clears, and TearDown puts the services
// back. The last tests need no modifiers and look at the answers for a bare actor and at the
// squared radius computed from a bounding volume.
std::vector<std::string> s_Played;

class AIObjPhysics : public AIModifierTest
{
protected:
    void SetUp() override
    {
        AIModifierTest::SetUp();
        // The whole table is saved, not just the entries replaced here, so a test may swap a
        // further entry, as the retrigger test does with the music slot, and leave the restoring
        // to TearDown.
        m_SavedSound = MDF_gst_SoundServices;
        MDF_gst_SoundServices.pfn_SoundOn = [] { return true; };
        MDF_gst_SoundServices.pfn_KeepEditorIds = [] { return true; };
        // The lambda captures nothing and reaches the log through file scope. A non-zero exit
        // argument gives "exit 7", zero gives "enter 7".
        MDF_gst_SoundServices.pfn_PlayEventKeyed = [](int, OBJ_tdst_GameObject*, int, uint32_t event, int exit) {
            s_Played.push_back((exit ? "exit " : "enter ") + std::to_string(event));
            return 0;
        };
        s_Played.clear();
    }
    void TearDown() override
    {
        // The base is taken down while the fakes are still in place, so a sound asked for during
        // that step ends in the log and not in the saved services.
        AIModifierTest::TearDown();
        MDF_gst_SoundServices = m_SavedSound;
    }
    /// An actor whose modifier list is read from these records.
    OBJ_tdst_GameObject* WithModifiers(const std::vector<contentkit::ModifierRecord>& records)
    {
        return WithModifierList(contentkit::ModifierList(records, contentkit::ModifierForm{}));
    }
    // The enter event is the same for each zone; the exit event is the caller's, so the log tells
    // which zone was left.
    static std::string SoundZone(uint32_t flags, uint32_t exitEvent)
    {
        contentkit::SoundZoneFields z;
        z.flags = flags;
        z.enter = {{0x100, 2}};
        z.exit = {{exitEvent, 2}};
        return contentkit::SoundZoneBlock(z, {});
    }
    // The smallest morph that can stand in a list: one index with its three offsets, all zero. It
    // is there as a modifier of another type, which calls aimed at type 15 must pass over.
    static std::string Morph()
    {
        contentkit::MorphTarget t;
        t.indices = {0};
        t.offsets = {0, 0, 0};
        const float wave[2] = {1, 1}, rate[4] = {0, 0, 0, 0};
        return contentkit::MorphBlock(0, 0, 8, {t}, {}, wave, rate, {});
    }
    static std::vector<uint32_t> Flags(OBJ_tdst_GameObject* o)
    {
        // One entry per modifier in list order, each either 0 or MDF_Cul_Disabled, so comparing
        // with a whole vector also checks the length and order of the list.
        std::vector<uint32_t> f;
        for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
            f.push_back(m->ul_Flags & MDF_Cul_Disabled);
        return f;
    }
    MDF_tdst_SoundServices m_SavedSound{};
};

TEST_F(AIObjPhysics, SoundZonesSwitchedOffLeaveAndDoNotComeBack)
{
    OBJ_tdst_GameObject* o = WithModifiers({{15, 0, SoundZone(MDF_Cul_SoundZoneInside | MDF_Cul_SoundZoneFront, 7)},
                                            {4, 0, Morph()},
                                            {15, 0, SoundZone(0, 8)},
                                            {15, 0, SoundZone(MDF_Cul_SoundZoneInside | MDF_Cul_SoundZoneDirectional, 9)}});
    const uint32_t D = MDF_Cul_Disabled;
    // The arguments are the type, the instance id and 1 for off or 0 for on; an id of -1 takes
    // each modifier of the type. Zone 8 is silent because the listener is not inside, zone 9
    // because it is directional, yet both are disabled.
    Call(o, 0x1fed, {15, -1, 1});
    EXPECT_EQ(Flags(o), (std::vector<uint32_t>{D, 0, D, D}));
    EXPECT_EQ(s_Played, (std::vector<std::string>{"exit 7"})) << "only the zone inside and not directional";
    auto* first = static_cast<MDF_tdst_SoundZone*>(o->pst_Extended->pst_Modifiers->p_Data);
    EXPECT_EQ(first->ul_Flags & 0x61u, 0u);
    Call(o, 0x1fed, {15, -1, 0});
    EXPECT_EQ(Flags(o), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(s_Played.size(), 1u) << "switched on again: no sound";
    Call(o, 0x1fed, {4, -1, 1});
    EXPECT_EQ(Flags(o), (std::vector<uint32_t>{0, D, 0, 0}));
    Call(o, 0x1fed, {22, -1, 1});
    Call(o, 0x1fed, {23, 4, 1});
    EXPECT_EQ(Flags(o), (std::vector<uint32_t>{0, D, 0, 0})) << "types the object lacks";
    // No expectation follows: the call only has to return for an actor that was given no modifier
    // records.
    Call(ActorInWorld(), 0x1fed, {15, -1, 1});
}

TEST_F(AIObjPhysics, RetriggerStartsTheEnterSoundsOfZonesHoldingTheListener)
{
    // The events derive from one base, and the bases lie 0x100 apart, so a logged number names its
    // zone. Base 0x100 gives enter events 256 and 257 and exit event 272.
    const auto zone = [](uint32_t flags, uint32_t enter) {
        contentkit::SoundZoneFields z;
        z.flags = flags;
        z.enter = {{enter, 2}, {enter + 1, 4}};
        z.exit = {{enter + 0x10, 2}};
        return contentkit::SoundZoneBlock(z, {});
    };
    MDF_gst_SoundServices.pfn_SetMusicSlot = [](int slot, uint32_t event) {
        s_Played.push_back("slot " + std::to_string(slot) + " " + std::to_string(event));
    };
    constexpr uint32_t In = MDF_Cul_SoundZoneInside, Dir = MDF_Cul_SoundZoneDirectional;
    OBJ_tdst_GameObject* o = WithModifiers({{15, 0, zone(In | MDF_Cul_SoundZoneFront, 0x100)},
                                            {4, 0, Morph()},
                                            {15, 0, zone(0, 0x200)},
                                            {15, 0, zone(In | Dir | MDF_Cul_SoundZoneBack, 0x300)}});
    // The function takes a world by its table index, so the world must be entered before its index
    // can be asked for. It is removed again at the end of the test.
    WOR_AddToWorldTable(m_World);
    const int32_t world = WOR_GetWorldIndex(m_World);
    ASSERT_GE(world, 0);
    for (int32_t bad : {-1, world + 1}) Call(o, 0x3de2, {bad});
    EXPECT_TRUE(s_Played.empty()) << "an index outside the world table";
    Call(o, 0x3de2, {world});
    EXPECT_EQ(s_Played, (std::vector<std::string>{"enter 256", "slot 4 257"}))
        << "only the zone holding the listener, not directional; the music entry sets its slot";
    std::vector<uint32_t> flags;
    // Only type 15 data may be cast to a sound zone; the morph in the same list holds a different
    // record. The third zone loses its Back flag although it played nothing.
    for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
        if (m->pst_Desc->ul_Type == 15) flags.push_back(static_cast<MDF_tdst_SoundZone*>(m->p_Data)->ul_Flags & 0x7fu);
    EXPECT_EQ(flags, (std::vector<uint32_t>{In, 0, In | Dir})) << "inside kept, sides cleared";
    WOR_RemoveFromWorldTable(m_World);
}

TEST_F(AIObjPhysics, ByInstanceIdOtherThanType23IsFatal)
{
    OBJ_tdst_GameObject* o = WithModifiers({{4, 0, Morph()}});
    RunAs(o);
    // An id of 0 instead of -1 asks for one instance. The program is assembled here because
    // RunFatal has to run it and hand back the message it stops with.
    AINodeAssembler a;
    AIPushArgs(a, {4, 0, 1});
    a.Func(0x1fed);
    EXPECT_EQ(RunFatal(a.Finish()), "Modifier Type is Not Implemented for multiple instance");
}

TEST_F(AIObjPhysics, NoWindNoCollisionSet)
{
    OBJ_tdst_GameObject* o = ActorInWorld();
    const MATH_tdst_Vector w = Vector(o, 0x2120, {});
    EXPECT_EQ(w.x + w.y + w.z, 0.0f);
    EXPECT_EQ(Int(o, 0x1fef, {}), 0);
    EXPECT_EQ(AI_EvalFunc_OBJTestCollisionFlag_C(nullptr), 0);
}
}  // namespace

namespace
{
float SquaredRadius(OBJ_tdst_GameObject* o)
{
    // The record keeps the float's bits in an integer word, so they are reinterpreted, not
    // converted: 37.0f is held as 0x42140000.
    return std::bit_cast<float>(o->pst_Extended->ul_Value52);
}

TEST_F(AIObjPhysics, TheSquaredRadiusIsSetOrComputedFromTheBox)
{
    const MATH_tdst_Matrix identity = MATH_gst_IdentityMatrix;
    OBJ_tdst_GameObject* box = ActorInWorld();
    ASSERT_NE(box->pst_BV, nullptr);
    const MATH_tdst_Vector lo{-1.0f, -2.0f, -3.0f}, hi{4.0f, 1.0f, 0.0f};
    OBJ_BV_InitBox(box->pst_BV, &identity, &lo);
    // Starting from lo alone, the second point stretches the box to span both corners. The larger
    // magnitude on each axis is then 4, 2 and 3, and 16 + 4 + 9 = 29.
    OBJ_BV_AddTransformedPoint(box->pst_BV, &identity, &hi, true);
    Call(box, 0x1feb, {});
    EXPECT_EQ(SquaredRadius(box), 37.0f) << "m = (4, 2, 3): 29 + 8";
    EXPECT_EQ(box->pst_Extended->uw_RecordFlags & 0x8, 0x8);

    OBJ_tdst_GameObject* sphere = ActorInWorld();
    const MATH_tdst_Vector centre{5.0f, 5.0f, 5.0f}, unit{1.0f, 1.0f, 1.0f};
    // The radius is passed as the bits of a float. Neither it nor the centre shows in the expected
    // result, which is the 8 that the box adds to its 29.
    OBJ_BV_InitSphere(sphere->pst_BV, &centre, std::bit_cast<uint32_t>(3.0f), &unit);
    Call(sphere, 0x1feb, {});
    EXPECT_EQ(SquaredRadius(sphere), 8.0f);

    // The argument is taken as already squared: 2.5 reads back as 2.5, not 6.25.
    Call(sphere, 0x1fe9, {2.5f});
    EXPECT_EQ(SquaredRadius(sphere), 2.5f);
    EXPECT_EQ(sphere->pst_Extended->uw_RecordFlags & 0x8, 0x8) << "setting the radius keeps the flag";
}
}  // namespace
