// The hero model's core through the real paths: the model written by the
// kit, loaded by the AI loader, activated (event 5 runs the object setup)
// and run by the world's AI pass.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/hero/HeroProcs.h"
#include "support/AIAssembler.h"
#include "collision/COLcontext.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{

// Finds the first row whose bytes hold the offset. The end is exclusive, so an offset equal to one
// row's end belongs to the next. An offset in a gap or past the last row gives null, which the
// caller must check.
const VarRow* Covering(uint32_t offset)
{
    for (const VarRow& r : kVarTable)
        if (r.offset <= offset && offset < RowEnd(r)) return &r;
    return nullptr;
}

// Each alias must match the table row that covers its offset in one of three ways; the offsets of
// those that do not are collected and compared with the known two.
TEST(HeroLayout, OtherNamesAgreeInTypeWithTheLayoutButTwo)
{
    std::vector<uint32_t> disagree;
    for (const VarRow& a : kAliasTable)
    {
        const VarRow* r = Covering(a.offset);
        ASSERT_NE(r, nullptr) << a.name;
        const bool sameStart = r->offset == a.offset && r->type == a.type && r->dims == a.dims;
        // An alias may name a later element of a row with the same type: with elements of 4 bytes,
        // 8 bytes past the start is the third, while 6 bytes past it fits none.
        const bool element = r->dims == 0 && r->type == a.type && (a.offset - r->offset) % TypeBytes(r->type) == 0;
        // A single float may also name one component of a vector.
        const bool component = r->type == VarType::Vec && r->dims == 0 && a.type == VarType::F32 && a.count == 1;
        if (!(sameStart || element || component)) disagree.push_back(a.offset);
    }
    // The comparison is exact and in the alias table's order, so a new mismatch, a mended one or a
    // change of that order fails here.
    EXPECT_EQ(disagree, (std::vector<uint32_t>{1256, 1860}));
    EXPECT_EQ(RowEnd(kVarTable[std::size(kVarTable) - 1]), 4820u);
}

TEST(HeroLoad, AModelWithOneVariableMovedEndsInTheFatalReportNamingIt)
{
    contentkit::HeroModel model;
    model.moved["mi_PowerUnits"] = 4;
    HeroWorld w(model);
    try
    {
        w.Load();
        // Reached only if the load returns normally; the fatal report arrives as an exception.
        ADD_FAILURE() << "no fatal report";
    }
    catch (const kootest::AIFatal& e)
    {
        EXPECT_NE(e.message.find("mi_PowerUnits"), std::string::npos) << e.message;
    }
}

// Gives each test its own hero, active and standing on a floor, with one frame already run. The
// initial words must be set before Load, which builds the instance from the model.
class HeroCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        w.model.initWords[mb_Active.offset] = 1;
        w.model.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
        w.room = {HeroWorld::Floor()};
        w.Load();
        w.Frame();
    }
    // An empty track gives null, so the tests check the slot before they read its key.
    AI_tdst_Function* Slot(int s) const { return AI_ValueToFunction(w.instance->aul_TrackFunctions[s]); }
    // Sends without running a frame, so a test can put several messages before one frame. A sender
    // of 0 stands for the caster.
    void Send(int32_t id, int32_t value3, int32_t value4, uint32_t sender = 0)
    {
        AI_tdst_Message m{};
        m.ul_Sender = sender ? sender : AI_ObjectToValue(w.caster);
        m.l_Id = id;
        m.l_Int1 = value3;
        m.l_Int2 = value4;
        AI_EvalFunc_MSGSend_C(w.hero, &m);
    }
    HeroWorld w;
};

TEST_F(HeroCore, SetupGivesTheDefaultsAndTables)
{
    Vars v = w.Vars();
    EXPECT_EQ(v.Get(mi_Life), 100);
    EXPECT_EQ(v.Get(mi_MaxLife), 100);
    EXPECT_EQ(v.Get(mi_RewindCharges), 0);
    EXPECT_EQ(v.Get(mi_MaxRewindCharges), 4);
    const int32_t moves[3][3] = {{1, 2, 1}, {3, 3, 3}, {4, 5, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(v.GetI(mai_MoveActions, i, j), moves[i][j]) << i << "," << j;
    EXPECT_FLOAT_EQ(v.Get(maf_GaitThresholds[0]), 0.0f);
    EXPECT_FLOAT_EQ(v.Get(maf_GaitThresholds[1]), 0.25f);
    EXPECT_FLOAT_EQ(v.Get(maf_GaitThresholds[2]), 0.99f);
    EXPECT_EQ(v.GetI(mai_ThresholdGrid, 1, 2), 50);
    EXPECT_EQ(v.GetI(mai_ThresholdGrid, 2, 1), 38);
    EXPECT_EQ(v.GetI(mai_WallActions, 1, 3), 519);
    // The setup also enters the hero as the first of the engine's main actors.
    EXPECT_EQ(AI_gpst_MainActors[0], w.hero);
}

TEST_F(HeroCore, SetupGivesTheHeroItsDynamics)
{
    const DYN_tdst_Dynamics* d = w.hero->pst_Base->pst_Dynamics;
    ASSERT_NE(d, nullptr);
    // Comparing with the whole mask demands all four bits at once; a test for not zero would pass
    // with just one.
    EXPECT_EQ(d->ul_Flags & 0x40021004u, 0x40021004u);
    EXPECT_NE(d->ul_Flags & 0x80000000u, 0u) << "active";
    EXPECT_EQ(d->f_InvMass, 1.0f);
    ASSERT_NE(d->pst_Forces, nullptr);
    ASSERT_NE(d->pst_Slope, nullptr);
    EXPECT_EQ(d->pst_Slope->f_Slide, 1.0f);
    EXPECT_EQ(d->f_ProbeLength, 0.3f);
    MATH_tdst_Vector gravity, drag;
    AI_EvalFunc_DYNGetGravity_C(w.hero, &gravity);
    AI_EvalFunc_DYNGetFriction_C(w.hero, &drag);
    const MATH_tdst_Vector probe = AI_EvalFunc_DYNGetVector_C(w.hero);
    EXPECT_TRUE(gravity.x == 0 && gravity.y == 0 && gravity.z == -25);
    EXPECT_TRUE(drag.x == 0 && drag.y == 0 && drag.z == 0);
    EXPECT_TRUE(probe.x == 0 && probe.y == 0 && probe.z == -1);
    // The threshold is a cosine: cos 46 degrees is about 0.6947.
    EXPECT_FLOAT_EQ(COL_gst_Context.f_FloorThreshold, 0.694658f) << "floors within about 46 degrees of up";
}

TEST_F(HeroCore, InitBindsItsTracksOnAnActiveHero)
{
    EXPECT_EQ(w.instance->pst_Model->ppst_Functions[0]->ul_Key, 0xbb000011u);
    ASSERT_NE(Slot(0), nullptr);
    EXPECT_EQ(Slot(0)->ul_Key, 0xbb00002fu);
    ASSERT_NE(Slot(2), nullptr);
    EXPECT_EQ(Slot(2)->ul_Key, 0xbb000013u);
    ASSERT_NE(Slot(3), nullptr);
    EXPECT_EQ(Slot(3)->ul_Key, 0xbb000030u);
}

// Two takes and one give-back leave a count of 1, so the hero stays under script control in state
// 17. Of the two further give-backs, the first brings the count to 0 and the second must leave it
// there; a count of -1 would swallow the next take.
TEST_F(HeroCore, ControlRequestsNestAndTheLockCountNeverGoesBelowZero)
{
    Send(7, 2, 0);
    Send(7, 2, 0);
    Send(7, 3, 0);
    w.Frame();
    Vars v = w.Vars();
    EXPECT_EQ(v.Get(mi_ControlLockCount), 1);
    EXPECT_EQ(v.Get(mi_BhvState), 17);
    EXPECT_EQ(v.Get(mi_BhvSubState), 1700);
    ASSERT_NE(Slot(2), nullptr);
    EXPECT_EQ(Slot(2)->ul_Key, 0x33000819u);
    Send(7, 3, 0);
    Send(7, 3, 0);
    w.Frame();
    EXPECT_EQ(w.Vars().Get(mi_ControlLockCount), 0);
}
}  // namespace
