// Breakables on a kit world with the interactive-object registry, the pad
// pulse manager and a navigation grid: what breaks them and what does not,
// the pulse by the hero's distance, the grid cell and registration while
// intact and after, the pieces' 3 s, and saving through the owner key.

#include <gtest/gtest.h>

#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/TrapWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/objects/BreakableProcs.h"
#include "scripts/encounters/objects/BreakableVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/PulseManager.h"

namespace breakable_test
{
using namespace objects::breakable;
using encountertest::EncounterWorld;
using encountertest::V;

// Object keys compared with what SlotKey returns: slot 0 holds kMessages while the jar is intact,
// slot 2 holds kPieces once it has broken.
constexpr uint32_t kPieces = 0x3300015fu, kMessages = 0x0800146au;
// The class sits in the lowest 4 bits and the sub-type is multiplied by 16, so kMelee is 4 + 16 =
// 20.
constexpr int32_t kMelee = 4 + 16 * 1, kTrapBlade = 1 + 16 * 4 + 4096 * 514;

// Builds a world with one jar and runs one frame, so a test starts from a jar that is already
// registered. Each Jar has its own world, so nothing carries over between cases.
struct Jar
{
    /// A jar kind 0 at (x, 0, 0) on a 10 m grid about the hero.
    explicit Jar(float x = 2.0f, contentkit::EnemyModel content = contentkit::BreakableModel())
    {
        w.objectManagers = true;
        // Ten rows of ten characters from -5 give 1 m cells up to +5 on both axes, so jars at 2 m
        // and 4 m both lie inside.
        w.e.Grid(std::vector<std::string>(10, ".........."), -5.0f, -5.0f);
        at = {x, 0.3f, 0};
        index = w.AddBreakable(content, at);
        w.Load();
        // AddBreakable gives only an index; the object pointer is looked up after Load.
        jar = w.e.others.at(index);
        w.Frame();
    }
    Vars B() const { return Vars(AI_InstanceOfObject(jar)); }
    // Reads the cell at the starting position, so it can still be asked after the break.
    int32_t Cell() const { return AI_EvalFunc_GRIDGetCellValue_C(jar, &at); }
    int32_t Registered() const { return IO_Manager_fni_GetObjectType(w.io, jar); }
    bool Inactive() const { return jar->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay; }
    std::vector<leveltest::Queued> Pulses() const { return leveltest::Queue(w.pulse); }
    // Queues a message from the hero, with the descriptor as its first integer. Callers run a
    // frame before they check the effect.
    void Send(int32_t id, int32_t descriptor = 0)
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        m.l_Int1 = descriptor;
        m.ul_Sender = enemy::RefOf(w.Hero());
        AI_EvalFunc_MSGSend_C(jar, &m);
    }
    EncounterWorld w;
    size_t index = 0;
    OBJ_tdst_GameObject* jar = nullptr;
    V at{};
};

TEST(Breakable, IntactItIsRegisteredBlocksItsCellAndListensForMessages)
{
    Jar j;
    EXPECT_EQ(j.Registered(), 10);
    EXPECT_EQ(j.Cell(), 32);
    EXPECT_EQ(EncounterWorld::SlotKey(j.jar, 0), kMessages);
    // Zero is the intact state; the other tests take any nonzero break time as broken.
    EXPECT_EQ(j.B().Get(mf_BreakTime), 0.0f);
    EXPECT_EQ(j.B().Get(mf_BreakValue), 10.0f);
    EXPECT_EQ(uint32_t(j.B().Get(mk_BreakSound)), 0xf006001eu);
}

TEST(Breakable, WhatBreaksItAndWithWhichPulse)
{
    struct Case
    {
        const char* name;
        float x;
        int32_t id, descriptor;
        bool breaks, pulse;
    };
    // The two melee rows differ only in distance, so they place the pulse limit between 2 m and 4
    // m. The sub-type and class rows (36 and 19) each change one part of kMelee's 20, which shows
    // that both parts must match.
    const Case cases[] = {
        {"melee blow near the hero", 2.0f, 1, kMelee, true, true},
        {"melee blow 4 m away", 4.0f, 1, kMelee, true, false},
        {"message 110 near the hero", 2.0f, 110, 0, true, false},
        {"a trap's blade (class 1)", 2.0f, 1, kTrapBlade, false, false},
        {"class 4 of another sub-type", 2.0f, 1, 4 + 16 * 2, false, false},
        {"sub-type 1 of another class", 2.0f, 1, 3 + 16 * 1, false, false},
        {"message 111", 2.0f, 111, 0, false, false},
    };
    for (const Case& c : cases)
    {
        Jar j(c.x);
        j.Send(c.id, c.descriptor);
        j.w.Frame();
        EXPECT_EQ(j.B().Get(mf_BreakTime) != 0.0f, c.breaks) << c.name;
        EXPECT_EQ(j.Registered(), c.breaks ? 0 : 10) << c.name;
        EXPECT_EQ(j.Cell(), c.breaks ? 0 : 32) << c.name;
        EXPECT_EQ(EncounterWorld::SlotKey(j.jar, 2), c.breaks ? kPieces : 0u) << c.name;
        const auto q = j.Pulses();
        // Must be an ASSERT, because q[0] is read below.
        ASSERT_EQ(q.size(), c.pulse ? 1u : 0u) << c.name;
        if (!c.pulse) continue;
        EXPECT_NEAR(q[0].time, 0.15f - herotest::kFrame, 1e-4f) << c.name;
        EXPECT_EQ(q[0].strength, 150.0f) << c.name;
        EXPECT_EQ(q[0].overlap, 150.0f) << c.name;
    }
}

// Tries each of the three ways to break a jar first, then all three again, including the same one.
TEST(Breakable, ASecondRequestOfAnyKindDoesNothing)
{
    for (int first = 0; first < 3; ++first)
    {
        Jar j;
        auto request = [&](int k) {
            if (k == 0) j.Send(1, kMelee);
            if (k == 1) j.Send(110);
            if (k == 2) IO_Breakable_fnv_Break(j.jar);
            j.w.Frame();
        };
        request(first);
        const float at = j.B().Get(mf_BreakTime);
        const size_t pulses = j.Pulses().size();
        ASSERT_NE(at, 0.0f) << first;
        for (int k = 0; k < 3; ++k) request(k);
        EXPECT_EQ(j.B().Get(mf_BreakTime), at) << first;
        // An upper bound, not equality, since the first pulse may leave the queue while the extra
        // frames run. After message 110 the bound is 0.
        EXPECT_LE(j.Pulses().size(), pulses) << first << ": no pulse from a second request";
    }
}

TEST(Breakable, TheRegistrySweepBreaksItWithTheSmallerPulse)
{
    Jar j;
    // Called directly, with no frame afterwards, so the checks below see what the call itself did.
    IO_Breakable_fnv_Break(j.jar);
    EXPECT_NE(j.B().Get(mf_BreakTime), 0.0f);
    EXPECT_EQ(j.Registered(), 0);
    const auto q = j.Pulses();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].strength, 140.0f);
    EXPECT_NEAR(q[0].time, 0.125f - herotest::kFrame, 1e-4f);
    EXPECT_EQ(EncounterWorld::SlotKey(j.jar, 2), kPieces);
}

TEST(Breakable, ThePiecesFlyThreeSecondsThenTheObjectIsInactive)
{
    Jar j;
    j.Send(110);
    j.w.Frame();
    const float broke = j.B().Get(mf_BreakTime);
    // The last frame run in this loop ends less than 3 s after the break, so the jar must still be
    // displayed. The four frames after it then carry the time at least two frames past 3 s.
    while (AI_EvalFunc_TIMEGet_C() - broke < 3.0f - 2.0f * herotest::kFrame)
    {
        j.w.Frame();
        ASSERT_FALSE(j.Inactive()) << AI_EvalFunc_TIMEGet_C() - broke;
    }
    for (int i = 0; i < 4; ++i) j.w.Frame();
    EXPECT_TRUE(j.Inactive());
    EXPECT_EQ(EncounterWorld::SlotKey(j.jar, 2), 0u);
    // The end of the pieces writes a later time, not zero, so the jar still counts as broken.
    EXPECT_GT(j.B().Get(mf_BreakTime), broke) << "stamped anew";
}

TEST(Breakable, ItsOwnerKeyRecordSaysWhetherItIsBroken)
{
    contentkit::EnemyModel m = contentkit::BreakableModel();
    const int32_t key = 0x0b00f00d;
    m.Set(mk_owner, key);
    Jar j(2.0f, m);
    // The fact calls take no object, so the jar is made the target first. LoadKey selects the
    // record that GetInteger then reads.
    auto stored = [&]() {
        AI2C_ScopedTarget scope(j.jar);
        EXPECT_TRUE(AI_EvalFunc_FACTLoadKey_C(key));
        return AI_EvalFunc_FACTGetInteger_C();
    };
    j.Send(7);
    j.w.Frame();
    {
        AI2C_ScopedTarget scope(j.jar);
        EXPECT_FALSE(AI_EvalFunc_FACTLoadKey_C(key)) << "message 7 without value 3 = 1 saves nothing";
    }
    j.Send(7, 1);
    j.w.Frame();
    EXPECT_EQ(stored(), 0);
    j.Send(110);
    j.w.Frame();
    // The record still holds 0 from the earlier save, so a second save request is sent before 1 is
    // expected.
    j.Send(7, 1);
    j.w.Frame();
    EXPECT_EQ(stored(), 1);
}

TEST(Breakable, AJarOfAKeySavedBrokenComesBackBrokenAndSwitchedOff)
{
    // Jar 1 is the same key made anew at its start place (the checkpoint's
    // restart): the model's restore, then its state applied.
    EncounterWorld w;
    w.objectManagers = true;
    w.e.Grid(std::vector<std::string>(10, ".........."), -5.0f, -5.0f);
    contentkit::EnemyModel m = contentkit::BreakableModel();
    m.Set(mk_owner, 0x0b00f00e);
    const V at0{2, 0.3f, 0}, at1{-2, 0.3f, 0};
    const size_t i0 = w.AddBreakable(m, at0), i1 = w.AddBreakable(m, at1);
    w.Load();
    w.Frame();
    OBJ_tdst_GameObject *jar0 = w.e.others.at(i0), *jar1 = w.e.others.at(i1);
    AI_tdst_Message breakIt{};
    breakIt.l_Id = 110;
    AI_EvalFunc_MSGSend_C(jar0, &breakIt);
    w.Frame();
    AI_EvalFunc_MSGSendId_C(jar0, 7, 1);
    w.Frame();
    AI_EvalFunc_FACTBackupAll_C();
    // Breaking jar 0 leaves jar 1 registered although they share a key, so the changes checked
    // below come from the restore.
    EXPECT_EQ(IO_Manager_fni_GetObjectType(w.io, jar1), 10);
    IO_Breakable_fnv_RestoreState(jar1);
    {
        // ApplyState takes no argument and works on the current target, unlike RestoreState, which
        // is given the object.
        AI2C_ScopedTarget scope(jar1);
        IO_Breakable_ApplyState();
    }
    EXPECT_NE(Vars(AI_InstanceOfObject(jar1)).Get(mf_BreakTime), 0.0f);
    // No frame has run since the restore, so the jar is switched off at once, without the 3 s of
    // pieces.
    EXPECT_TRUE(jar1->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay);
    EXPECT_EQ(IO_Manager_fni_GetObjectType(w.io, jar1), 0);
    EXPECT_EQ(AI_EvalFunc_GRIDGetCellValue_C(jar1, &at1), 0);
}
}  // namespace breakable_test
