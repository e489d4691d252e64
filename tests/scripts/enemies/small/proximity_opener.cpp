// The proximity opener on a kit world beside the hero (at the origin), its
// phases playing kit actions of one second: opening by distance while the
// closed action plays and at its end, closing once both watched objects
// have gone, the hit sequence and the open time after it.

#include <gtest/gtest.h>

#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/small/ProximityOpenerVars.h"
#include "scripts/support/EnemyWorld.h"

namespace opener_test
{
using namespace enemy::opener;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

constexpr int32_t kHitEvent = 12;
constexpr uint32_t kHitProcedure = 0x3d1e0f02u;

std::vector<contentkit::EnemyAction> Actions()
{
    std::vector<contentkit::EnemyAction> a;
    for (uint16_t n = 2; n <= 8; ++n) a.emplace_back(n, false, 60);
    return a;
}

struct OpenerScene
{
    /// The opener at x on the hero's axis; a second watched kit actor at
    /// secondX when given.
    explicit OpenerScene(float x, const float* secondX = nullptr, float openDuration = 3.0f)
    {
        contentkit::EnemyModel m = contentkit::ProximityOpenerModel();
        m.Set(f_OpenDuration, openDuration);
        // The attacker's side: a procedure of content that marks the hit.
        m.OnEvent(kHitEvent, kHitProcedure, {contentkit::Assign(b_Hit, 1), contentkit::Assign(f_HitTime, 0.0f)});
        if (secondX)
        {
            w.AddActor({*secondX, 0, 0});
            m.SetKey(o_SecondWatched, w.ActorKey(0));
        }
        w.AddOther(m, contentkit::kProximityOpenerModelKey, {x, 0, 0}, 0.5f, Actions());
        w.Load();
    }
    OBJ_tdst_GameObject* O() const { return w.others.at(0); }
    Vars Ov() const { return Vars(AI_InstanceOfObject(O())); }
    int32_t State() const { return Ov().Get(i_State); }
    void MoveTo(OBJ_tdst_GameObject* o, float x)
    {
        const V at{x, 0, 0};
        AI_EvalFunc_OBJSetPos_C(o, &at);
    }
    /// Frames until the state is reached (at most the seconds); answers
    /// whether it was.
    bool RunUntil(int32_t state, float seconds)
    {
        for (float t = 0; t < seconds; t += herotest::kFrame)
        {
            if (State() == state) return true;
            w.Frame();
        }
        return State() == state;
    }
    EnemyWorld w;
};

TEST(OpenerDistance, NearerThanTwoOpensAtOnceWithinFiveAtTheClosedActionsEnd)
{
    struct Case
    {
        float x;
        int32_t early, late;
    };
    const Case cases[] = {{1.5f, kOpening, kOpen}, {3.5f, kClosed, kOpening}, {6.0f, kClosed, kClosed}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        OpenerScene s(c.x);
        s.w.Run(0.3f);
        EXPECT_EQ(s.State(), c.early);
        s.w.Run(0.9f);  // past the end of the first closed action
        if (c.late == kOpen)
            EXPECT_TRUE(s.RunUntil(kOpen, 1.0f));
        else
            EXPECT_EQ(s.State(), c.late);
    }
}

TEST(OpenerDistance, ItClosesOnlyWhenBothWatchedObjectsAreBeyondEight)
{
    struct Case
    {
        bool second;
        float openerTo, secondTo;
        bool closes;
    };
    const Case cases[] = {
        {true, 30.0f, 3.0f, true},    // both far
        {true, 30.0f, 31.0f, false},  // the second stays near it
        {false, 30.0f, 0.0f, false},  // no second object: never by distance
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.openerTo + c.secondTo + (c.second ? 100 : 0));
        const float secondX = 3.0f;
        OpenerScene s(1.5f, c.second ? &secondX : nullptr);
        ASSERT_TRUE(s.RunUntil(kOpen, 3.0f));
        s.MoveTo(s.O(), c.openerTo);
        if (c.second) s.MoveTo(s.w.actors.at(0), c.secondTo);
        EXPECT_EQ(s.RunUntil(kClosed, 4.0f), c.closes);
        EXPECT_EQ(s.State(), c.closes ? kClosed : kOpen);
    }
}

/// The states the opener goes through until it is open again.
std::vector<int32_t> HitSequence(OpenerScene& s, float* stunnedAt, float* reopenedClearedAt)
{
    std::vector<int32_t> seen{s.State()};
    AI_TriggerEvent(s.O(), kHitEvent);
    EXPECT_TRUE(s.Ov().Get(b_Hit));
    for (float t = 0; t < 20.0f; t += herotest::kFrame)
    {
        const bool reopened = s.Ov().Get(b_Reopened) != 0;
        s.w.Frame();
        if (s.State() != seen.back())
        {
            seen.push_back(s.State());
            if (s.State() == kStunned) *stunnedAt = enemy::birds::Now();
        }
        if (reopened && !s.Ov().Get(b_Reopened))
        {
            *reopenedClearedAt = enemy::birds::Now();
            break;
        }
    }
    return seen;
}

TEST(OpenerHit, AHitClosesStunsRecoversAndOpensForTheOpenTimeFromTheStunnedStart)
{
    for (float openDuration : {0.5f, 8.0f})
    {
        SCOPED_TRACE(openDuration);
        OpenerScene s(1.5f, nullptr, openDuration);
        ASSERT_TRUE(s.RunUntil(kOpen, 3.0f));
        float stunnedAt = 0, clearedAt = 0;
        const std::vector<int32_t> seen = HitSequence(s, &stunnedAt, &clearedAt);
        const std::vector<int32_t> expect{kOpen, kClosing, kHit, kStunned, kRecovering, kOpening, kOpen};
        EXPECT_EQ(seen, expect);
        ASSERT_GT(clearedAt, 0.0f);
        EXPECT_FALSE(s.Ov().Get(b_Hit));
        const float open = clearedAt - stunnedAt;
        if (openDuration < 1.0f)
            EXPECT_LT(open, 8.0f);  // the first open action's end: 2 s stunned and three actions
        else
            EXPECT_GE(open, openDuration);
        EXPECT_EQ(s.State(), kOpen);
    }
}

TEST(OpenerMessages, TheResetReturnsItToClosedFromAnyPhase)
{
    OpenerScene s(1.5f);
    ASSERT_TRUE(s.RunUntil(kOpen, 3.0f));
    AI_tdst_Message m{};
    m.l_Id = 7;
    m.l_Int1 = 3;
    AI_EvalFunc_MSGSend_C(s.O(), &m);
    s.w.Frame();
    EXPECT_EQ(s.State(), kClosed);
    const AI_tdst_Instance* i = AI_InstanceOfObject(s.O());
    EXPECT_EQ(i->aul_TrackFunctions[2], AI_FunctionToValue(enemy::birds::FunctionOfKey(0x70001af7u)));
}
}  // namespace opener_test
