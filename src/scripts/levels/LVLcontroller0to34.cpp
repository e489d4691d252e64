// Level_Controller_0to34: the companion through a long section, by bare
// indexes. Most actions branch on completion 13 (she follows the hero from
// there on). Requests 350 run an index's first-time action (or its "again"
// action once the index was started) and then its every-time action; 351
// runs its off action. The update runs the timed tasks of `ul_Tasks` in
// increasing index, then the timed behaviours of `ul_Behaviours` in the
// order 3, 5, 7, 9, 13, 15; each ends itself by clearing its bit. Progress
// (started, tasks, behaviours, completed, states and the two marks) is kept
// in the factory record of `k_SaveKey`. Without the companion her orders
// are skipped (reported once per load generation), without a speaker a
// line is skipped.

#include "scripts/levels/LVLcontroller0to34.h"

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLsteps.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialInternal.h"

namespace
{
using lvl::LC0to34Vars;
namespace st = lvl::steps;

// The row is looked up once and the reference kept. The result is used without a null test, so a
// controller of exactly this name must be registered.
const lvl::ControllerDesc& Row()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_0to34");
    return row;
}

// Byte offsets of the flag words, as the bit helpers expect them. Completed, states and started
// are read through Done, State and Started; the others through Is.
constexpr uint32_t kCompleted = offsetof(LC0to34Vars, ul_Completed), kActive = offsetof(LC0to34Vars, ul_Active),
                   kBehaviours = offsetof(LC0to34Vars, ul_Behaviours), kTasks = offsetof(LC0to34Vars, ul_Tasks),
                   kStates = offsetof(LC0to34Vars, ul_States), kStarted = offsetof(LC0to34Vars, ul_Started);
constexpr int32_t kCompletions = 30;
constexpr int32_t kMessage110 = 110, kMessage116 = 116;
/// The game state's word that chooses the hero's remark lines.
constexpr uint32_t kRemarkChoice = 236;
constexpr int32_t kHeroLowLife = 75;

LC0to34Vars* VarsOf(OBJ_tdst_GameObject* self)
{
    return AI_VariablesAs<LC0to34Vars>(self);
}

// What each action receives: the controller and its variables, built anew for each request or
// update. It holds a reference into the variable buffer and must not be kept after the call. The
// methods are const but still write through that reference.
struct Ctx
{
    OBJ_tdst_GameObject* self;
    LC0to34Vars& v;

    bool Is(uint32_t word, int32_t n) const { return lvl::TestFlagBit(self, word, uint32_t(n)) != 0; }
    void Set(uint32_t word, int32_t n, bool on = true) const { lvl::SetFlagBit(self, word, uint32_t(n), on ? 1 : 0); }
    bool Done(int32_t n) const { return Is(kCompleted, n); }
    bool State(int32_t n) const { return Is(kStates, n); }
    bool Started(int32_t n) const { return Is(kStarted, n); }
    /// The companion check: false (reported once) without her.
    bool HasHer() const { return st::Her(Row(), self) != nullptr; }
    // Spots are counted from 1 here and from 0 in the array: Spot(17) reads o_Spot[16]. Zero is
    // not a valid number.
    OBJ_tdst_GameObject* Spot(int32_t k) const { return st::ObjectOf(v.o_Spot[k - 1]); }
    void Release() const { st::Release(Row(), self); }
    // The three Release helpers drop her current order before giving the new one. Actions that
    // call the step functions directly do the release themselves first.
    void ReleaseWalk(OBJ_tdst_GameObject* to) const
    {
        Release();
        st::WalkTo(Row(), self, to);
    }
    void ReleaseFollow() const
    {
        Release();
        st::FollowHero(Row(), self);
    }
    void ReleaseInteract(OBJ_tdst_GameObject* with) const
    {
        Release();
        st::InteractWith(Row(), self, with);
    }
    void Combat(bool on) const { st::Combat(Row(), self, on); }
    void Evasive(bool on) const { st::Evasive(Row(), self, on); }
    /// The hero moves along +x.
    bool Passes() const { return st::HeroAlong(Row(), self, {1, 0, 0}) > 0.0f; }
    void Hero(int32_t bank, int32_t line, float delay) const
    {
        lvl::PlayLine(self, lvl::HeroOf(Row(), self), bank, line, delay);
    }
    void Her(int32_t bank, int32_t line, float delay) const
    {
        lvl::PlayLine(self, lvl::CompanionOf(Row(), self), bank, line, delay);
    }
    void Cam(int32_t bank, int32_t line, float delay) const { lvl::PlayLine(self, st::Camera(), bank, line, delay); }
};

using Step = void (*)(const Ctx&);

bool QueueEmpty()
{
    return AI_EvalFunc_SNDIsVoiceQueueEmpty_C() != 0;
}

/// The question asked on the tutorial display object.
bool HeroIn382or383()
{
    // Starts at 0, so the answer is no when the call writes nothing.
    int32_t out = 0;
    Tutorial_Manager_fnb_IsHeroAction382or383(lvl::TutorialDisplay(), &out);
    return out != 0;
}

/// She walks to the object of the IO key; nothing without one.
void WalkToIo(const Ctx& c, int32_t ioKey)
{
    if (OBJ_tdst_GameObject* object = st::ByIoKey(ioKey)) c.ReleaseWalk(object);
}

// ---------------------------------------------------------------- activation

void First0(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.ReleaseWalk(c.Spot(1));
    c.Combat(false);
}
// The hero's own line, so unlike its neighbours it does not ask for the companion.
void First1(const Ctx& c)
{
    c.Hero(210101, 5, 4.0f);
}
void First2(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Combat(true);
    c.Her(210101, 3, 0.1f);
    c.Hero(210101, 4, 0.1f);
}
// Where she goes when index 2 is switched off. After completion 13 she heads for spot 2 if the
// hero moves along +x and follows him otherwise. Before it she waits at spot 2 if completion 15
// was handled, else at spot 1.
void Off2(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Release();
    if (c.Done(13))
    {
        if (c.Passes())
            st::WalkTo(Row(), c.self, c.Spot(2));
        else
            st::FollowHero(Row(), c.self);
    }
    else
        st::WalkTo(Row(), c.self, c.Spot(c.Done(15) ? 2 : 1));
}
// Before completion 13 she is taken out of combat and sent to spot 17; afterwards she goes to spot
// 4 and her combat setting is left alone.
void Every3(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Release();
    if (c.Done(13))
    {
        st::WalkTo(Row(), c.self, c.Spot(4));
        return;
    }
    c.Combat(false);
    st::WalkTo(Row(), c.self, c.Spot(17));
}
// Completion 13 decides between a line with a walk to spot 5 and switching the life drain on. The
// hero's line comes in both cases, but not without her.
void First4(const Ctx& c)
{
    if (!c.HasHer()) return;
    if (c.Done(13))
    {
        c.Her(210102, 14, 1.0f);
        c.ReleaseWalk(c.Spot(5));
    }
    else
        st::LifeDrain(Row(), c.self, true);
    c.Hero(210102, 15, 0.1f);
}
void First5(const Ctx& c)
{
    if (!c.HasHer() || !c.Done(13)) return;
    c.Her(210201, 2, 0.1f);
    st::SendTo(c.self, st::Camera(), kMessage116);
}
void First6(const Ctx& c)
{
    if (c.Done(13)) c.Hero(210201, 1, 1.5f);
}
void First7(const Ctx& c)
{
    if (st::GameStateWord(kRemarkChoice) == 0) c.Hero(450101, 0, 0.1f);
}
void First8(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Release();
    st::TeleportTo(Row(), c.self, c.Spot(3));
    c.Her(210301, 0, 0.1f);
}
/// The hand-over to the object of IO key 2, once completion 1 was handled.
void Every8(const Ctx& c)
{
    // State 9 makes this happen once. It is set before the object is looked up, so if the object
    // is missing the line has still been spoken and the walk-over is not tried again.
    if (!c.Done(1) || c.State(9)) return;
    c.Set(kStates, 9);
    c.Set(kStates, 10);
    c.Set(kTasks, 9, false);
    c.Set(kTasks, 10, false);
    c.Her(210301, 8, 0.1f);
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey0to34Handover);
    if (!object) return;
    c.ReleaseInteract(object);
    c.Set(kTasks, 12, false);
    st::SendTo(c.self, st::ObjectOf(c.v.o_Receiver), kMessage110);
}
// The bit is set even without her; Task9 tests for her itself.
void First9(const Ctx& c)
{
    c.Set(kTasks, 9);
}
void Every9(const Ctx& c)
{
    if (!c.HasHer()) return;
    // With index 10 started and completion 1 still open, each request restarts the 20 s that Task9
    // waits and state 15 arms it. The line itself comes only once, by state 8.
    if (c.Started(10) && !c.Done(1))
    {
        if (!c.State(8))
        {
            c.Her(210301, 3, 0.1f);
            c.Set(kStates, 8);
        }
        c.v.f_Task9Time = st::Now();
        c.Set(kStates, 15);
    }
    // State 6 tells the two timed tasks apart: Task9 speaks only while it is clear, Task10 only
    // while it is set. Every10 sets it again.
    c.Set(kStates, 6, false);
}
void First10(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Her(210301, 1, 0.1f);
    c.Set(kTasks, 10);
}
void Every10(const Ctx& c)
{
    c.Set(kStates, 6);
    // Each request restarts the clock, so Task10 counts its 20 s from the latest one.
    c.v.f_TimeMark = st::Now();
}
void Off10(const Ctx& c)
{
    // Acts only between completion 1 and the later stages: not once completion 18 was handled, the
    // hand-over of Every8 was made or index 13 was started. The evasive mode set below is ended by
    // First13.
    if (c.Done(18) || !c.Done(1) || c.State(9) || c.Started(13)) return;
    if (c.Passes())
        c.ReleaseWalk(c.Spot(16));
    else
    {
        c.ReleaseFollow();
        c.Evasive(true);
    }
}
void Every11(const Ctx& c)
{
    if (!c.HasHer() || c.Started(13) || !c.Done(1) || !c.Done(18) || c.State(7)) return;
    c.Her(210301, 7, 1.0f);
    c.Set(kStates, 7);
}
// A first-time action: if its conditions do not hold at the first request, later requests for
// index 12 do not try again.
void First12(const Ctx& c)
{
    if (c.Done(18) && !c.Started(13) && c.Done(1)) c.ReleaseWalk(c.Spot(7));
}
void First13(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Cam(210401, 0, 2.0f);
    c.Cam(210401, 1, 0.1f);
    c.Evasive(false);
}
// Runs from the second request for index 13 on. Until completion 19 was handled it leaves no mark,
// so a later request can still play the lines and start the 15 s of Task13.
void Again13(const Ctx& c)
{
    if (!c.HasHer() || !c.Done(19) || c.State(11)) return;
    c.Her(210401, 6, 0.1f);
    c.Hero(210401, 7, 0.1f);
    c.v.f_Task13Time = st::Now();
    c.Set(kTasks, 13);
    c.Set(kStates, 11);
}
void First14(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Her(210401, 2, 1.0f);
    c.Hero(210401, 3, 0.1f);
    c.ReleaseWalk(c.Spot(7));
    c.Combat(false);
}
// Follows the same pattern as Off10, with spot 13 and without the evasive mode.
void Off15(const Ctx& c)
{
    if (c.Passes())
        c.ReleaseWalk(c.Spot(13));
    else
        c.ReleaseFollow();
}
void First17(const Ctx& c)
{
    c.Combat(true);
}
void First18(const Ctx& c)
{
    if (!c.HasHer() || c.State(1)) return;
    c.Her(210101, 0, 0.1f);
    c.Set(kStates, 1);
}
void First19(const Ctx& c)
{
    if (c.HasHer() && !c.Done(13)) c.Her(210102, 2, 0.1f);
}
// Requests before completion 13 set nothing, so the line is still free for the first request after
// it.
void Every20(const Ctx& c)
{
    if (!c.HasHer() || !c.Done(13) || c.State(2)) return;
    c.Her(210102, 8, 0.1f);
    c.Set(kStates, 2);
}
// The two lines are skipped if completion 14 was already handled; the walk to spot 10 and combat
// come either way.
void First21(const Ctx& c)
{
    if (!c.HasHer()) return;
    if (!c.Done(14))
    {
        c.Her(210401, 28, 1.5f);
        c.Hero(210401, 13, 1.0f);
    }
    c.ReleaseWalk(c.Spot(10));
    c.Combat(true);
}
void Every21(const Ctx& c)
{
    if (!c.HasHer() || c.Done(12) || !c.Done(14) || c.State(3)) return;
    c.Her(210401, 16, 0.1f);
    c.Set(kStates, 3);
    c.Set(kTasks, 21);
    // This mark is shared with behaviours 3, 5, 7 and 9. Setting it here restarts their waits if
    // one is pending, and their completions restart the 30 s of Task21.
    c.v.f_TimeMark2 = st::Now();
}
void First23(const Ctx& c)
{
    // All three completions must be in at the first request for index 23, because there is no
    // again action to make up for it.
    if (!c.HasHer() || !c.Done(21) || !c.Done(22) || !c.Done(14) || c.State(22)) return;
    c.Her(210401, 15, 0.6f);
    c.Set(kStates, 22);
}
void Every24(const Ctx& c)
{
    if (!c.HasHer() || !c.Done(13) || c.State(16)) return;
    c.Her(210102, 3, 0.1f);
    c.Set(kStates, 16);
    // State 16 guards the line and state 17 the follow-up, which Task24 speaks 3 s after this
    // time.
    if (c.State(17)) return;
    c.Set(kTasks, 24);
    c.Set(kStates, 17);
    c.v.f_Task24Time = st::Now();
}
void Every25(const Ctx& c)
{
    if (!c.Done(13) || c.State(19)) return;
    c.ReleaseFollow();
    c.Her(210102, 4, 0.1f);
    c.Set(kStates, 19);
}
void First26(const Ctx& c)
{
    c.Her(210201, 0, 1.0f);
}
void First27(const Ctx& c)
{
    // The lines are dropped if something is being said, but the task is armed in both cases and
    // waits for the hero's action.
    if (QueueEmpty())
    {
        c.Her(210001, 0, 0.1f);
        c.Her(210001, 1, 0.1f);
    }
    c.Set(kTasks, 27);
}
void Every28(const Ctx& c)
{
    // Until state 20 is set the two lines repeat at each request. Task27 sets the same state, so
    // whichever of the two sees the hero's action first silences the other.
    if (c.State(20)) return;
    c.Her(210001, 0, 0.1f);
    c.Her(210001, 1, 1.0f);
    if (!HeroIn382or383()) return;
    c.Her(210001, 2, 0.1f);
    c.Hero(210001, 3, 0.1f);
    c.Hero(210001, 4, 3.0f);
    c.Set(kStates, 20);
}
void First29(const Ctx& c)
{
    c.Cam(210401, 19, 0.1f);
    c.v.f_Index29Time = st::Now();
}
void Again29(const Ctx& c)
{
    // One reminder, for a request that comes at least about 25 s after the first one and only
    // while index 30 was not started. An earlier request leaves state 23 clear, so the next one
    // may still give it.
    if (c.Started(30) || c.State(23) || !st::Elapsed(c.v.f_Index29Time, 25.0f)) return;
    c.Cam(210401, 25, 0.1f);
    c.Set(kStates, 23);
}
void Every31(const Ctx& c)
{
    if (!c.Done(13)) c.ReleaseFollow();
}

// A null action means that nothing happens for that event. Rows are found by position, so each
// index needs its row, even an empty one.
struct IndexActions
{
    /// first: at the first request 350; again: at the later ones, in its place;
    /// every: at each request 350, after either; off: at each request 351.
    Step first = nullptr, again = nullptr, every = nullptr, off = nullptr;
};

/// The actions of requests 350 and 351 by index (32 to 34 have none).
const IndexActions kIndexActions[32] = {
    /* 0 */ {First0},
    /* 1 */ {First1},
    /* 2 */ {First2, nullptr, nullptr, Off2},
    /* 3 */ {nullptr, nullptr, Every3},
    /* 4 */ {First4},
    /* 5 */ {First5},
    /* 6 */ {First6},
    /* 7 */ {First7},
    /* 8 */ {First8, nullptr, Every8},
    /* 9 */ {First9, nullptr, Every9},
    /* 10 */ {First10, nullptr, Every10, Off10},
    /* 11 */ {nullptr, nullptr, Every11},
    /* 12 */ {First12},
    /* 13 */ {First13, Again13},
    /* 14 */ {First14},
    /* 15 */ {nullptr, nullptr, nullptr, Off15},
    /* 16 */ {},
    /* 17 */ {First17},
    /* 18 */ {First18},
    /* 19 */ {First19},
    /* 20 */ {nullptr, nullptr, Every20},
    /* 21 */ {First21, nullptr, Every21},
    /* 22 */ {},
    /* 23 */ {First23},
    /* 24 */ {nullptr, nullptr, Every24},
    /* 25 */ {nullptr, nullptr, Every25},
    /* 26 */ {First26},
    /* 27 */ {First27},
    /* 28 */ {nullptr, nullptr, Every28},
    /* 29 */ {First29, Again29},
    /* 30 */ {},
    /* 31 */ {nullptr, nullptr, Every31},
};

// ---------------------------------------------------------------- completion

void Complete1(const Ctx& c)
{
    // Completion 1 must not be marked yet when this first runs, or nothing would happen; a
    // repeated request stops here.
    if (!c.HasHer() || c.Done(1)) return;
    if (c.State(5))
        c.Her(210301, 6, 0.1f);
    else
    {
        c.Her(210301, 5, 0.1f);
        c.Set(kStates, 5);
    }
    if (!c.State(21))
    {
        c.Her(210301, 11, 2.0f);
        c.Hero(210301, 10, 0.1f);
        c.Set(kStates, 21);
    }
    c.ReleaseWalk(c.Spot(16));
    c.Evasive(false);
    // Both reminders belong to the time before this completion and would otherwise still come
    // after it.
    c.Set(kTasks, 9, false);
    c.Set(kTasks, 10, false);
}
void Complete2(const Ctx& c)
{
    if (!c.HasHer()) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey0to34Object18);
    // Without the object neither the order nor the hero's line is given. Complete18 walks her to
    // this same object.
    if (!object) return;
    c.ReleaseInteract(object);
    c.Hero(210301, 9, 0.3f);
}
void Complete3(const Ctx& c)
{
    c.Cam(210401, 5, 5.0f);
    // Only arms the behaviour; Behaviour3 has her use the lever 2 s after the mark set here.
    // Completions 5, 7 and 9 work the same way with waits of 3.5, 4 and 2 s.
    c.Set(kBehaviours, 3);
    c.v.f_TimeMark2 = st::Now();
}
void Complete4(const Ctx& c)
{
    // Walks her to the object that Behaviour3 makes her use. Complete6, Complete8 and Complete10
    // pair in this way with behaviours 5, 7 and 9.
    if (c.HasHer()) WalkToIo(c, lvl::kIoKey0to34Lever4);
}
void Complete5(const Ctx& c)
{
    c.Set(kBehaviours, 5);
    // Drops the pending reminder of index 13, which asks for this completion.
    c.Set(kTasks, 13, false);
    c.v.f_TimeMark2 = st::Now();
    c.Cam(210401, 9, 5.0f);
}
void Complete6(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Cam(210401, 10, 2.0f);
    WalkToIo(c, lvl::kIoKey0to34Lever6);
}
void Complete7(const Ctx& c)
{
    c.Set(kBehaviours, 7);
    c.v.f_TimeMark2 = st::Now();
}
void Complete8(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Cam(210401, 27, 2.0f);
    WalkToIo(c, lvl::kIoKey0to34Lever8);
}
void Complete9(const Ctx& c)
{
    c.Set(kBehaviours, 9);
    c.v.f_TimeMark2 = st::Now();
}
void Complete10(const Ctx& c)
{
    if (!c.HasHer()) return;
    c.Cam(210401, 10, 2.0f);
    WalkToIo(c, lvl::kIoKey0to34Lever10);
}
void Complete11(const Ctx& c)
{
    if (c.HasHer()) c.ReleaseWalk(c.Spot(9));
}
void Complete12(const Ctx& c)
{
    if (!c.HasHer() || c.Done(12)) return;
    c.ReleaseWalk(c.Spot(13));
    c.Combat(false);
    // Ends the 30 s reminder that Every21 started.
    c.Set(kTasks, 21, false);
}
void Complete13(const Ctx& c)
{
    // Without her the behaviour is not armed either, so her remark on the hero's life does not
    // come later.
    if (!c.HasHer()) return;
    c.ReleaseFollow();
    c.Set(kBehaviours, 13);
    c.v.f_Behaviour13Time = st::Now();
}
void Complete15(const Ctx& c)
{
    if (!c.HasHer() || c.Done(15)) return;
    c.ReleaseWalk(c.Spot(2));
    // Combat stays off for the length of the talk; Behaviour15 switches it on again 8 s after the
    // time taken below.
    c.Combat(false);
    c.Hero(210102, 0, 6.7f);
    c.Her(210102, 1, 0.1f);
    c.v.f_Behaviour15Time = st::Now();
    c.Set(kBehaviours, 15);
}
void Complete16(const Ctx& c)
{
    if (!c.HasHer() || c.Done(16)) return;
    c.Hero(210102, 9, 0.1f);
    c.Her(210102, 10, 0.6f);
    c.Hero(210102, 11, 1.0f);
    c.Her(210102, 12, 0.6f);
    c.Hero(210102, 13, 0.6f);
    c.ReleaseFollow();
}
void Complete17(const Ctx& c)
{
    if (!c.HasHer()) return;
    // Skips what is being said at each request, even a repeated one. It has to come before the two
    // new lines, so that it does not hit them.
    AI_EvalFunc_SNDSkipVoice_C();
    if (c.Done(17)) return;
    c.Hero(210401, 29, 2.0f);
    c.Her(210401, 17, 1.0f);
}
void Complete18(const Ctx& c)
{
    if (c.HasHer()) WalkToIo(c, lvl::kIoKey0to34Object18);
}
void Complete23(const Ctx& c)
{
    const int32_t choice = st::GameStateWord(kRemarkChoice);
    if (choice == 0 || choice == 1) c.Hero(450101, choice + 1, 0.1f);
}

/// The actions of request 352 by index (26 to 29 have none).
const Step kCompletionActions[kCompletions] = {
    nullptr,    Complete1,  Complete2,  Complete3,  Complete4,  Complete5,  Complete6,  Complete7,
    Complete8,  Complete9,  Complete10, Complete11, Complete12, Complete13, nullptr,    Complete15,
    Complete16, Complete17, Complete18, nullptr,    nullptr,    nullptr,    nullptr,    Complete23,
    nullptr,    nullptr,    nullptr,    nullptr,    nullptr,    nullptr,
};

// ---------------------------------------------------------------- update tasks

void Task9(const Ctx& c)
{
    // The wait counts only once Every9 has set state 15. If state 5 is already set, the reminder
    // is no longer due and the bit stays without effect until Complete1 clears it.
    if (!c.HasHer() || c.State(6) || !c.State(15) || !st::Elapsed(c.v.f_Task9Time, 20.0f) || c.State(5)) return;
    c.Her(210301, 4, 0.1f);
    c.Set(kTasks, 9, false);
    c.Set(kStates, 5);
}
void Task10(const Ctx& c)
{
    // Speaks once: First10 alone sets the bit, and it is cleared after the line.
    if (!c.HasHer() || !c.State(6) || !st::Elapsed(c.v.f_TimeMark, 20.0f)) return;
    c.Her(210301, 2, 0.1f);
    c.Set(kTasks, 10, false);
}
void Task13(const Ctx& c)
{
    if (!c.HasHer() || !st::Elapsed(c.v.f_Task13Time, 15.0f)) return;
    // The line is left out if completion 5 came in the meantime, but the task ends after 15 s in
    // either case.
    if (!c.Done(5)) c.Cam(210401, 8, 0.1f);
    c.Set(kTasks, 13, false);
}
/// Once completion 12 was handled the task stays set and does nothing more.
void Task21(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark2, 30.0f) || c.Done(12)) return;
    c.Her(210401, 30, 0.1f);
    c.Set(kTasks, 21, false);
}
void Task24(const Ctx& c)
{
    // Completion 20 or state 18 holds the line back; the bit then stays set and the task does
    // nothing.
    if (!st::Elapsed(c.v.f_Task24Time, 3.0f) || c.State(18) || c.Done(20)) return;
    c.Her(210102, 7, 0.1f);
    c.Set(kStates, 18);
    c.Set(kTasks, 24, false);
}
/// Ends as soon as the hero is in action 382 or 383, spoken or not.
void Task27(const Ctx& c)
{
    // Needs index 27 to be active still, so the bit can stay set while the hero is away from it.
    if (!c.Is(kActive, 27) || c.State(20) || !HeroIn382or383()) return;
    if (QueueEmpty())
    {
        c.Her(210001, 2, 0.1f);
        c.Hero(210001, 3, 2.5f);
    }
    c.Set(kStates, 20);
    c.Set(kTasks, 27, false);
}

// A set bit without a case here gives null and the update passes over it, so a new task needs both
// its bit and a case.
Step TaskOf(int32_t n)
{
    switch (n)
    {
    case 9: return Task9;
    case 10: return Task10;
    case 13: return Task13;
    case 21: return Task21;
    case 24: return Task24;
    case 27: return Task27;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- timed behaviours

/// She uses the object of the IO key and the behaviour ends; without the
/// object it keeps its bit and tries again at the next update.
void UseIo(const Ctx& c, int32_t behaviour, int32_t ioKey, int32_t camLine, float camDelay)
{
    OBJ_tdst_GameObject* object = st::ByIoKey(ioKey);
    if (!object) return;
    // A negative line number means no camera line; 0 would be a real line.
    if (camLine >= 0) c.Cam(210401, camLine, camDelay);
    c.ReleaseInteract(object);
    c.Set(kBehaviours, behaviour, false);
}
void Behaviour3(const Ctx& c)
{
    // Tests the shared second mark, so a newer completion of 3, 5, 7 or 9 puts off this wait as
    // well.
    if (c.HasHer() && st::Elapsed(c.v.f_TimeMark2, 2.0f)) UseIo(c, 3, lvl::kIoKey0to34Lever4, -1, 0.0f);
}
void Behaviour5(const Ctx& c)
{
    if (st::Elapsed(c.v.f_TimeMark2, 3.5f) && c.HasHer()) UseIo(c, 5, lvl::kIoKey0to34Lever6, -1, 0.0f);
}
void Behaviour7(const Ctx& c)
{
    if (c.HasHer() && st::Elapsed(c.v.f_TimeMark2, 4.0f)) UseIo(c, 7, lvl::kIoKey0to34Lever8, 26, 4.5f);
}
void Behaviour9(const Ctx& c)
{
    if (c.HasHer() && st::Elapsed(c.v.f_TimeMark2, 2.0f)) UseIo(c, 9, lvl::kIoKey0to34Lever10, 5, 3.0f);
}
/// Her remark on the hero's life, only when nothing else is being said; ends either way.
void Behaviour13(const Ctx& c)
{
    if (!c.HasHer() || !st::Elapsed(c.v.f_Behaviour13Time, 5.0f)) return;
    // A busy voice queue loses the remark for good, as the bit is cleared below in any case.
    if (QueueEmpty())
    {
        const int32_t life = enemy::WordOf(lvl::HeroOf(Row(), c.self), lvl::heroword::kLife);
        c.Her(210102, life < kHeroLowLife ? 5 : 6, 0.1f);
    }
    c.Set(kBehaviours, 13, false);
}
void Behaviour15(const Ctx& c)
{
    if (!c.HasHer() || !st::Elapsed(c.v.f_Behaviour15Time, 8.0f)) return;
    c.Combat(true);
    c.Set(kBehaviours, 15, false);
}

struct Behaviour
{
    int32_t bit;
    Step step;
};
// The array order is the run order. If two are due in the same update, the later one's order to
// her comes last and replaces the earlier one.
constexpr Behaviour kBehaviourSteps[] = {
    {3, Behaviour3}, {5, Behaviour5}, {7, Behaviour7}, {9, Behaviour9}, {13, Behaviour13}, {15, Behaviour15},
};

void Update0to34(OBJ_tdst_GameObject* self)
{
    LC0to34Vars* v = VarsOf(self);
    if (!v) return;
    const Ctx c{self, *v};
    // Each bit is tested just before its step runs, so a bit cleared by an earlier step in the
    // same update is respected. Tasks come before behaviours.
    for (int32_t n = 0; n < 32; ++n)
        if (c.Is(kTasks, n))
            if (Step task = TaskOf(n)) task(c);
    for (const Behaviour& b : kBehaviourSteps)
        if (c.Is(kBehaviours, b.bit)) b.step(c);
}

const lvl::ControllerBodies kBodies0to34{&Level_Controller_0to34_fnv_Activate, &Level_Controller_0to34_fnv_Complete,
                                         &Update0to34};
}  // namespace

namespace lvl
{
const ControllerBodies* Bodies0to34()
{
    return &kBodies0to34;
}
}  // namespace lvl

void Level_Controller_0to34_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC0to34Vars* v = VarsOf(controller);
    // The action table has 32 rows, so indexes 32 to 34 must be turned away here before it is
    // read.
    if (!v || index < 0 || index >= 32) return;
    const Ctx c{controller, *v};
    const IndexActions& a = kIndexActions[index];
    if (!on)
    {
        if (a.off) a.off(c);
        return;
    }
    // Read once, before any action runs, so that a request takes either the first or the again
    // action and not both.
    const bool started = c.Started(index);
    if (!started && a.first) a.first(c);
    if (started && a.again) a.again(c);
    if (a.every) a.every(c);
}

void Level_Controller_0to34_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC0to34Vars* v = VarsOf(controller);
    // Covers indexes 0 to 29; those without an action have a null entry, which must be caught
    // before the call.
    if (!v || index < 0 || index >= kCompletions || !kCompletionActions[index]) return;
    kCompletionActions[index](Ctx{controller, *v});
}

LVL_CONTROLLER_STATE(0to34, Save, Row(), kBodies0to34)
LVL_CONTROLLER_STATE(0to34, Load, Row(), kBodies0to34)
LVL_CONTROLLER_TRACKS(0to34, Row(), kBodies0to34)
LVL_CONTROLLER_TRACK(0to34, Save, SaveState, Row(), kBodies0to34)
