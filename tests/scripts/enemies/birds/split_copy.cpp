// The split copy on kit objects: the copy a struck suspended bird leaves at
// its pace and frame, the sender whose time factor it takes, the ramp of
// its content's time-factor steps, and its end 15 s after its action.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFanim.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GFXobject.h"
#include "scripts/enemies/birds/SplitCopyProcs.h"
#include "scripts/enemies/birds/SplitCopyVars.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "BirdScene.h"

namespace split_copy_test
{
using namespace birdtest;
namespace sc = enemy::splitcopy;
namespace bd = enemy::bird;

// Keys of the functions expected in track slot 2: the first two belong to the copy, while it plays
// and while it waits for its end; the last belongs to the struck bird.
constexpr uint32_t kPlaying = 0x32001812u, kRemoval = 0x32001f83u, kSplitEnd = 0x0a0005b7u;

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

sc::Vars Cv(OBJ_tdst_GameObject* copy)
{
    return sc::Vars(AI_InstanceOfObject(copy));
}

// Takes the object rather than an index, because a copy made during play is found by searching the
// object table. An empty slot gives 0, which matches none of the keys.
uint32_t Slot2Of(OBJ_tdst_GameObject* o)
{
    const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(o)->aul_TrackFunctions[2]);
    return f ? f->ul_Key : 0;
}

/// The world's AI objects running the model other than the given one.
std::vector<OBJ_tdst_GameObject*> OthersOfModel(BirdScene& s, OBJ_tdst_GameObject* leftOut)
{
    // A copy runs the same model as its template, so the model pointer identifies it and the
    // template itself has to be left out. Free table entries are skipped before the cast, since
    // they hold no object.
    const AI_tdst_Model* model = AI_InstanceOfObject(leftOut)->pst_Model;
    std::vector<OBJ_tdst_GameObject*> found;
    const auto& table = s.w.world.world.st_EngineTables.st_AI;
    for (auto* e = table.p_Base; e && e < table.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        const AI_tdst_Instance* i = AI_InstanceOfObject(o);
        if (o != leftOut && i && i->pst_Model == model) found.push_back(o);
    }
    return found;
}

// Neither action loops, so each comes to an end after its 60 frames; the removal only begins once
// the action has ended.
std::vector<contentkit::EnemyAction> CopyActions()
{
    return {contentkit::EnemyAction(0, false, 60), contentkit::EnemyAction(5, false, 60)};
}

TEST(SplitCopy, AStruckSuspendedBirdLeavesACopyAtItsPaceThatGoesFifteenSecondsAfterItsAction)
{
    BirdScene s;
    // The template is added first and so becomes object 0, whose key the bird's content names; the
    // bird is object 1.
    s.w.AddOther(contentkit::SplitCopyModel(), contentkit::kSplitCopyModelKey, {-3, -3, 0}, 0.5f, CopyActions());
    s.AddBird({3, 3, 3}, [&](contentkit::EnemyModel& m) { m.SetKey(bd::o_SplitTemplate, s.w.OtherKey(0)); });
    s.Load();
    s.Hurt(1, 6, 0.0f);  // suspension
    s.w.Run(0.3f);
    // A precondition: the copy is expected from a bird that is struck while suspended, so the test
    // stops here if the suspension did not take.
    ASSERT_EQ(s.Bv(1).Get(bd::i_SubState), 256);
    // The hurt value packs two numbers: 1 in the low bits and 4 from bit 12 up, 0x4001 together.
    s.Hurt(1, 1 | (4 << 12), 5.0f);
    s.w.Frame();
    const std::vector<OBJ_tdst_GameObject*> copies = OthersOfModel(s, s.B(0));
    ASSERT_EQ(copies.size(), 1u) << "one copy";
    OBJ_tdst_GameObject* copy = copies[0];
    EXPECT_EQ(s.Bv(1).Get(bd::i_SubState), 64);
    EXPECT_EQ(s.Slot2(1), kSplitEnd);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.B(1)), 27);
    const V at = PosOf(copy), bird = PosOf(s.B(1));
    EXPECT_NEAR(at.x, bird.x, 1e-4f);
    EXPECT_NEAR(at.y, bird.y, 1e-4f);
    // Both are read before the next frame, because the bird goes on animating and the copy must be
    // compared with what the bird showed when it was struck.
    const float birdFactor = s.Bv(1).Get(bd::f_TimeFactor);
    const float shown = AI_EvalFunc_ANIGetFrame_C(s.B(1), 0);
    EXPECT_GT(shown, 1.0f) << "the bird was some frames into its action";
    s.w.Frame();  // the copy takes its set-up
    EXPECT_EQ(Slot2Of(copy), kPlaying);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(copy), 0);
    // Its action from the frame the bird showed (each has stepped less
    // than a frame since).
    EXPECT_NEAR(float(Cv(copy).Get(sc::i_SplitFrame)), shown, 1.0f);
    EXPECT_NEAR(AI_EvalFunc_ANIGetFrame_C(copy, 0), float(Cv(copy).Get(sc::i_SplitFrame)), 1.0f);
    const float factor = Cv(copy).Get(sc::f_TimeFactor);
    EXPECT_LT(factor, 0.9f) << "the bird was slowed";
    EXPECT_FLOAT_EQ(factor, birdFactor) << "the bird's own factor";
    // The script's variable alone would slow nothing; the same factor must also stand in the
    // object's engine data.
    EXPECT_FLOAT_EQ(copy->pst_Extended->f_TimeFactor, factor);
    EXPECT_FLOAT_EQ(Cv(copy).Get(sc::f_SetupValue), 4.0f);
    // Its action ends at its own pace; then 15 s to its end.
    float ended = 0.0f;
    // ended doubles as the stop flag, 0 meaning not yet. The frame limit is generous because a
    // slowed copy needs longer than its 60 frames, and it keeps a copy that never ends from
    // hanging the test.
    for (int f = 0; f < 60 * 60 && ended == 0.0f; ++f)
    {
        s.w.Frame();
        if (Slot2Of(copy) == kRemoval) ended = Now();
    }
    ASSERT_GT(ended, 0.0f);
    // The stored time is that of the very frame in which slot 2 changed, and the 15 s are counted
    // from it.
    EXPECT_FLOAT_EQ(Cv(copy).Get(sc::f_ActionEndTime), ended);
    EXPECT_TRUE(copy->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay) << "without desintegration it goes inactive";
    EXPECT_EQ(s.Bv(1).Get(bd::i_State), bd::kRemoved) << "the bird vanished at the end of its action";
    while (Now() < ended + 14.9f) s.w.Frame(0.1f);
    // Still there at about 14.9 s and gone 0.3 s later, which brackets the 15 s.
    EXPECT_FALSE(AI_EvalFunc_OBJIsDestroyed_C(copy));
    s.w.Run(0.3f, 0.1f);
    EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(copy));
}

/// What the tests compare of a bone's display state.
struct Shown
{
    // All three fields take part in the comparison, so one that was not carried over is enough to
    // fail it.
    uint32_t drawMask, displayWord;
    uint8_t level;
    bool operator==(const Shown&) const = default;
};

Shown ShownOf(OBJ_tdst_GameObject* bone)
{
    const auto* v = static_cast<const OBJ_tdst_Visual*>(bone->pst_Base->p_VisualOrAnim);
    return {v->ul_DrawMask, v->ul_DisplayWord, bone->uc_DisplayLevel};
}

TEST(SplitCopy, TheCopysEffectBoneShowsAsTheStruckBirdsPelvisAndItsOtherBonesAsTheTemplates)
{
    BirdScene s;
    s.w.AddOther(contentkit::SplitCopyModel(), contentkit::kSplitCopyModelKey, {-3, -3, 0}, 0.5f, CopyActions());
    // The skeleton goes to the object added last, so this call must directly follow the
    // template's, and the second one the bird's. Their looks differ in all three values.
    s.SkeletonOnLast(5, {0x01000207u, 0x11, 2});
    s.AddBird({3, 3, 3}, [&](contentkit::EnemyModel& m) { m.SetKey(bd::o_SplitTemplate, s.w.OtherKey(0)); });
    s.SkeletonOnLast(5, {0x0c100c03u, 0x2a, 6});
    s.Load();
    OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIGetBoneObject_C(s.B(1), 3);
    OBJ_tdst_GameObject* templateBone = AI_EvalFunc_ANIGetBoneObject_C(s.B(0), 3);
    ASSERT_NE(pelvis, nullptr);
    ASSERT_NE(templateBone, nullptr);
    EXPECT_EQ(s.Bv(1).Object(bd::o_Pelvis), pelvis) << "the bird's start took its pelvis";
    const Shown birds = ShownOf(pelvis), templates = ShownOf(templateBone);
    // Without these differences a copy that kept the template's look could pass for one that took
    // the bird's.
    ASSERT_NE(birds.drawMask, templates.drawMask);
    ASSERT_NE(birds.displayWord, templates.displayWord);
    ASSERT_NE(birds.level, templates.level);
    s.Hurt(1, 6, 0.0f);  // suspension
    s.w.Run(0.3f);
    s.Hurt(1, 1 | (4 << 12), 5.0f);
    s.w.Frame();
    const std::vector<OBJ_tdst_GameObject*> copies = OthersOfModel(s, s.B(0));
    ASSERT_EQ(copies.size(), 1u) << "one copy";
    OBJ_tdst_GameObject* copyBone = AI_EvalFunc_ANIGetBoneObject_C(copies[0], 3);
    ASSERT_NE(copyBone, nullptr);
    // Had the copy shared the template's bones, giving it the bird's look would have changed the
    // template and every later copy.
    ASSERT_NE(copyBone, templateBone) << "the copy has bones of its own";
    EXPECT_EQ(ShownOf(copyBone), birds);
    // Bone 2 is not the effect bone, so it must keep the look the copy was made with.
    EXPECT_EQ(ShownOf(AI_EvalFunc_ANIGetBoneObject_C(copies[0], 2)), templates);
    EXPECT_EQ(ShownOf(templateBone), templates) << "the template is left as it was";
    s.w.Run(0.5f);
    EXPECT_EQ(ShownOf(copyBone), birds) << "and it keeps that look while it plays";
}

TEST(SplitCopy, ItTakesTheTimeFactorOfASoldierOrABirdSenderElseTheMessages)
{
    struct Case
    {
        int sender;  // 0 soldier, 1 kit actor
        float value2;
        // The soldier's factor is only known while the test runs, so a negative value stands for
        // reading it from the soldier.
        float expect;  // < 0: the soldier's own
        const char* report;
    };
    // A soldier's own factor wins over the 0.7 in the message. A kit actor has none to take, so
    // the message's value is used and reported. A message value of 0 is also reported, yet it is
    // still taken as it is.
    const Case cases[] = {
        {0, 0.7f, -1.0f, nullptr},
        {1, 0.7f, 0.7f, "neither a soldier nor a bird"},
        {1, 0.0f, 0.0f, "not above 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sender " << c.sender << ", value 2 " << c.value2);
        enemytest::LogCapture log;
        BirdScene s;
        s.w.AddOther(contentkit::SplitCopyModel(), contentkit::kSplitCopyModelKey, {-3, -3, 0}, 0.5f, CopyActions());
        s.w.AddSoldier(s.w.soldierModel, {3, -3, 0});
        s.w.AddActor({-3, 3, 0});
        s.Load();
        s.w.Start();
        OBJ_tdst_GameObject* sender = c.sender == 0 ? s.w.Soldier(0) : s.w.actors[0];
        // The set-up message has id 2 and sub-id 554. Its second float is the time factor to fall
        // back on, and the first component of its vector is the action to play, here 5.
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(sender);
        m.f_Float1 = 4.0f;
        m.f_Float2 = c.value2;
        m.af_Vector1[0] = 5.0f;  // the action to play
        m.l_Int1 = 554;
        m.l_Int2 = 1;
        m.l_Id = 2;
        AI_EvalFunc_MSGSend_C(s.B(0), &m);
        s.w.Frame();
        // Read after the frame, so it is compared with the factor the soldier has once the copy
        // has handled the message.
        const float expect = c.expect < 0.0f ? s.w.S(0).Get(enemy::soldier::f_TimeFactor) : c.expect;
        EXPECT_FLOAT_EQ(Cv(s.B(0)).Get(sc::f_TimeFactor), expect);
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.B(0)), 5);
        EXPECT_EQ(Cv(s.B(0)).Get(sc::f_SetupTime) > 0.0f, true) << "the time of the set-up";
        if (c.report)
        {
            EXPECT_GE(log.Count(c.report), 1u);
        }
    }
}

/// A copy the content starts playing at once, with the content's steps
/// (count, then per step its factor and duration; every step starts at 0).
struct StepsCopy
{
    // count and steps are separate so that a test can claim more steps than it supplies, such as 7
    // with four given. The factor starts at 1, so any ramp toward a lower factor shows as a drop.
    StepsCopy(int32_t count, const std::vector<std::pair<float, float>>& steps)
    {
        contentkit::EnemyModel m = contentkit::SplitCopyModel();
        m.eventProcs = {0, 0, 0, 0, 0, 0x3200180du};  // the content starts it playing at once
        m.Set(sc::f_TimeFactor, 1.0f);
        m.Set(sc::i_TimePulseCount, count);
        for (size_t i = 0; i < steps.size(); ++i)
        {
            m.Set(sc::f_StepFactors, int32_t(i), steps[i].first);
            m.Set(sc::f_StepDurations, int32_t(i), steps[i].second);
        }
        s.w.AddOther(m, contentkit::kSplitCopyModelKey, {-3, -3, 0}, 0.5f, {contentkit::EnemyAction(0, true, 60)});
        s.Load();
    }
    OBJ_tdst_GameObject* Copy() const { return s.B(0); }
    BirdScene s;
};

TEST(SplitCopy, StepsRampFromTheTopAndLandExactlyOnEachFactor)
{
    BirdScene s;
    contentkit::EnemyModel m = contentkit::SplitCopyModel();
    m.eventProcs = {0, 0, 0, 0, 0, 0x3200180du};  // the content starts it playing at once
    s.w.AddOther(m, contentkit::kSplitCopyModelKey, {-3, -3, 0}, 0.5f, {contentkit::EnemyAction(0, true, 60)});
    s.Load();
    OBJ_tdst_GameObject* copy = s.B(0);
    ASSERT_EQ(Slot2Of(copy), kPlaying);
    // The content's steps: the top (index 1) to 0.25 over 0.5 s, then to 0.5 over 1 s.
    sc::Vars v = Cv(copy);
    // Steps are used from the highest index down, so index 1 runs first although it is written
    // second. The two ramps take 0.5 s and 1 s, and the 200 frames below have to outlast both for
    // two landings to be counted.
    v.Set(sc::f_TimeFactor, 1.0f);
    v.Set(sc::i_TimePulseCount, 2);
    v.Set(sc::f_StepFactors, 0, 0.5f), v.Set(sc::f_StepFactors, 1, 0.25f);
    v.Set(sc::f_StepDurations, 0, 1.0f), v.Set(sc::f_StepDurations, 1, 0.5f);
    v.Set(sc::f_StepStartTimes, 0, Now()), v.Set(sc::f_StepStartTimes, 1, Now());
    float prev = 1.0f;
    int32_t count = 2;
    int landed = 0;
    for (int f = 0; f < 200; ++f)
    {
        s.w.Frame();
        const float tf = v.Get(sc::f_TimeFactor);
        const int32_t n = v.Get(sc::i_TimePulseCount);
        // The count drops by one in the frame a step finishes, which marks the landing; two steps
        // ending in the same frame would fail the next check.
        if (n != count)
        {
            ASSERT_EQ(n, count - 1);
            if (n == 0)
            {
                // Compared without tolerance: the factor has to be set to the step's value at its
                // end, not left where the ramp happened to stop.
                ASSERT_EQ(tf, 0.5f) << "exactly the last step's factor";
            }
            else
            {
                // Exactly 0.25, then one frame of the next step's ramp (its
                // start kept at the frame before).
                ASSERT_NEAR(tf, 0.25f + 0.25f * herotest::kFrame, 1e-4f);
            }
            ++landed;
            count = n;
        }
        else if (count == 2)
        {
            // Within a step the factor may only move toward its goal and may not overshoot it.
            // prev carries over from the landing frame, so the second ramp is checked from about
            // 0.25 upward.
            ASSERT_LE(tf, prev) << "down toward 0.25";
            ASSERT_GE(tf, 0.25f);
        }
        else if (count == 1)
        {
            ASSERT_GE(tf, prev) << "up toward 0.5";
            ASSERT_LE(tf, 0.5f);
        }
        else
            ASSERT_EQ(tf, 0.5f) << "no steps: it stays";
        // Checked every frame, so the engine's factor may not lag behind the script's during a
        // ramp or after it.
        ASSERT_FLOAT_EQ(copy->pst_Extended->f_TimeFactor, tf);
        prev = tf;
    }
    EXPECT_EQ(landed, 2);
}

TEST(SplitCopy, AContentStepCountOutsideItsFourStepsIsKeptWithinThem)
{
    // The top step is at index count - 1, so a count of 7 would point at step 6, past the four
    // there are. Counts above 4 are cut to 4 with one report; 4 is valid and passes silently; -3
    // is kept and simply means no steps.
    const struct
    {
        int32_t count;
        int32_t kept;
        size_t reports;
    } cases[] = {{7, 4, 1}, {5, 4, 1}, {4, 4, 0}, {-3, -3, 0}};
    for (const auto& k : cases)
    {
        // Capturing starts before the copy exists, so a report made while it loads and starts is
        // counted too.
        enemytest::LogCapture log;
        // Four long steps to 0.5 (started at 0): the copy ramps toward it
        // whatever the count.
        StepsCopy c(k.count, {{0.5f, 1000.0f}, {0.5f, 1000.0f}, {0.5f, 1000.0f}, {0.5f, 1000.0f}});
        // Half a second is a tiny part of a 1000 s step, so no step finishes and the count read
        // below is the corrected one, not one lowered by a landing.
        c.s.w.Run(0.5f);
        const sc::Vars v = Cv(c.Copy());
        EXPECT_EQ(v.Get(sc::i_TimePulseCount), k.kept) << k.count;
        EXPECT_EQ(log.Count("more time-factor steps than its four"), k.reports) << k.count;
        const float tf = v.Get(sc::f_TimeFactor);
        ASSERT_TRUE(std::isfinite(tf)) << k.count;
        if (k.count > 0)
            EXPECT_LT(tf, 1.0f) << k.count << ": the top step ramps";
        else
            EXPECT_EQ(tf, 1.0f) << k.count << ": no step";
    }
}
}  // namespace split_copy_test
