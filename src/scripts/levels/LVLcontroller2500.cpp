// Level_Controller_2500: the companion through a section of thirty places,
// the objects of IO keys 2504 to 2519, lines from eight banks, six timed
// tasks and eleven behaviours. Every flag set is a 64-bit pair; the low
// words live in the controller's record, the high words and two marks in
// the keeper object's. The actions are tables by index, run in the order
// the tables give.

#include "scripts/levels/LVLcontroller2500.h"

#include <cstring>
#include <iterator>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjcreate.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLsteps.h"

namespace
{
using lvl::LC2500Vars;
namespace st = lvl::steps;

// Looks the controller's row up by name on the first call and keeps the reference in a local
// static, so later steps pay no search. The name has to match a registered row, because the result
// is dereferenced at once.
const lvl::ControllerDesc& Row()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_2500");
    return row;
}

// Builds a flag set from the offsets of its two words in the record. Both offsets are narrowed to
// 16 bits, so a field used here has to lie below byte 32768 of LC2500Vars.
constexpr lvl::WordSpec Pair(uint32_t low, uint32_t high)
{
    return {lvl::WordForm::Pair, int16_t(low), int16_t(high)};
}
constexpr lvl::WordSpec kCompleted = Pair(offsetof(LC2500Vars, ul_Completed), offsetof(LC2500Vars, ul_CompletedHigh));
constexpr lvl::WordSpec kActive = Pair(offsetof(LC2500Vars, ul_Active), offsetof(LC2500Vars, ul_ActiveHigh));
constexpr lvl::WordSpec kBehaviours =
    Pair(offsetof(LC2500Vars, ul_Behaviours), offsetof(LC2500Vars, ul_BehavioursHigh));
constexpr lvl::WordSpec kTasks = Pair(offsetof(LC2500Vars, ul_Tasks), offsetof(LC2500Vars, ul_TasksHigh));
constexpr lvl::WordSpec kStarted = Pair(offsetof(LC2500Vars, ul_Started), offsetof(LC2500Vars, ul_StartedHigh));
constexpr lvl::WordSpec kStates = Pair(offsetof(LC2500Vars, ul_States), offsetof(LC2500Vars, ul_StatesHigh));

// Valid indexes run from 0 to 44 for activations and from 0 to 24 for completions; both action
// tables are sized by these constants. kReturnPending is a bit of the states set, while
// kGameFlag15 is a game flag that lives outside the record.
constexpr int32_t kActivations = 45, kCompletions = 25, kReturnPending = 21, kGameFlag15 = 15;
constexpr int32_t kGateBit2400 = 9;

// Can yield null, so the entry points test the result before they build a Ctx, whose `v` is a
// reference.
LC2500Vars* VarsOf(OBJ_tdst_GameObject* self)
{
    return AI_VariablesAs<LC2500Vars>(self);
}

/// What an action works on.
struct Ctx
{
    OBJ_tdst_GameObject* self;
    LC2500Vars& v;

    // Flag numbers run across both words of a pair, which is why steps can use numbers above 31,
    // such as started 39.
    bool Is(const lvl::WordSpec& set, int32_t n) const { return lvl::TestIndex(self, set, n); }
    void Set(const lvl::WordSpec& set, int32_t n, bool on = true) const { lvl::SetIndex(self, set, n, on); }
    // Spots are numbered from 1 while the array starts at 0: Spot(3) reads o_Spot[2]. A k of 0
    // would read before the array.
    OBJ_tdst_GameObject* Spot(int32_t k) const { return st::ObjectOf(v.o_Spot[k - 1]); }
    void Release() const { st::Release(Row(), self); }
    void Walk(OBJ_tdst_GameObject* to) const { st::WalkTo(Row(), self, to); }
    // Drops what the companion is doing before giving the new walk. Steps that must teleport or
    // choose a target in between call Release and Walk separately.
    void ReleaseWalk(OBJ_tdst_GameObject* to) const
    {
        Release();
        Walk(to);
    }
    void Teleport(OBJ_tdst_GameObject* to) const { st::TeleportTo(Row(), self, to); }
    void Follow() const { st::FollowHero(Row(), self); }
    void Interact(OBJ_tdst_GameObject* with) const { st::InteractWith(Row(), self, with); }
    void Combat(bool on) const { st::Combat(Row(), self, on); }
    void Evasive(bool on) const { st::Evasive(Row(), self, on); }
    // The comparison is strict, so a result of exactly 0 counts as not moving that way and the
    // caller takes its other branch.
    bool Moves(float x, float y, float z) const { return st::HeroAlong(Row(), self, {x, y, z}) > 0.0f; }
    void Hero(int32_t bank, int32_t line, float delay) const { lvl::PlayLine(self, lvl::HeroOf(Row(), self), bank, line, delay); }
    void Her(int32_t bank, int32_t line, float delay) const
    {
        lvl::PlayLine(self, lvl::CompanionOf(Row(), self), bank, line, delay);
    }
    void Cam(int32_t bank, int32_t line, float delay) const { lvl::PlayLine(self, st::Camera(), bank, line, delay); }
};

using Step = void (*)(const Ctx&);

// ---------------------------------------------------------------- activation

void First0(const Ctx& c)
{
    c.ReleaseWalk(c.Spot(3));
}
// Clears the Actor_Manager bit that gates the section of controller 2400 as this section begins.
// Once started 1 is set, Off7 no longer redirects the companion.
void First1(const Ctx& c)
{
    st::SetActorManagerFlag(kGateBit2400, false);
    c.Hero(250102, 0, 0.1f);
    c.ReleaseWalk(c.Spot(2));
    c.Evasive(false);
}
void First2(const Ctx& c)
{
    c.Hero(250105, 2, 0.1f);
}
void First3(const Ctx& c)
{
    c.ReleaseWalk(c.Spot(16));
}
void First4(const Ctx& c)
{
    if (c.Is(kCompleted, 16)) c.Her(250103, 1, 0.1f);
}
// Plays its two lines once: state 5 is the latch. Index 4 must have started first, and completion
// 20 makes the exchange obsolete.
void Every5(const Ctx& c)
{
    if (c.Is(kCompleted, 20) || c.Is(kStates, 5) || !c.Is(kStarted, 4)) return;
    c.Her(250103, 2, 1.0f);
    c.Hero(250103, 3, 0.1f);
    c.Set(kStates, 5);
}
void First6(const Ctx& c)
{
    c.Her(250104, 0, 0.1f);
}
// Steers the companion when the area is left, between completion 3 and the start of index 21.
// State 16 (the approach task) blocks it, and so does the stretch where 4 is complete but 5 is
// not.
void Off6(const Ctx& c)
{
    if (!c.Is(kCompleted, 3) || c.Is(kStates, 16) || c.Is(kStarted, 21)) return;
    if (c.Is(kCompleted, 4) && !c.Is(kCompleted, 5)) return;
    c.Release();
    // Completion 5 reverses the meaning of the hero's direction. Before it, a hero moving along -y
    // gives true == false, so she follows; after it, the same movement gives true == true, so she
    // walks to spot 5. The other directions swap in the same way.
    const bool toSpot = c.Moves(0, -1, 0) == c.Is(kCompleted, 5);
    if (toSpot)
        c.Walk(c.Spot(5));
    else
        c.Follow();
}
void Off7(const Ctx& c)
{
    if (c.Is(kStarted, 1)) return;
    c.Release();
    if (c.Moves(1, 0, 0))
        c.Walk(c.Spot(27));
    else
        c.Follow();
}
void First8(const Ctx& c)
{
    c.Her(250302, 0, 3.0f);
    c.ReleaseWalk(c.Spot(26));
}
void First9(const Ctx& c)
{
    c.Her(250302, 3, 0.1f);
    // f_TimeMark is shared by tasks 9, 11 and 19 and behaviours 1, 3, 4, 6, 7, 9 and 19. Writing
    // it restarts the wait of whichever of them is still running, so check those before adding
    // another writer.
    c.v.f_TimeMark = st::Now();
    c.Set(kTasks, 9);
}
void First11(const Ctx& c)
{
    c.Her(250302, 8, 0.1f);
    c.v.f_TimeMark = st::Now();
    c.Set(kTasks, 11);
}
// The line plays before the object lookup and so does not depend on it. The release, the
// interaction and message 206 to o_Receiver2 all need the object of key 2508.
void First12(const Ctx& c)
{
    if (!c.Is(kCompleted, 9)) return;
    c.Her(250302, 10, 0.5f);
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2508);
    if (!object) return;
    c.Release();
    c.Interact(object);
    st::Send206(c.self, c.v.o_Receiver2);
}
void Every14(const Ctx& c)
{
    if (!c.Is(kCompleted, 10) || c.Is(kStates, 9)) return;
    c.Hero(250302, 13, 0.1f);
    c.Hero(250302, 14, 3.5f);
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2513);
    if (!object) return;
    c.Interact(object);
    c.Set(kTasks, 14, false);
    // Set last, after the object was found, so a request made while the object is absent leaves
    // this step open for the next one.
    c.Set(kStates, 9);
}
/// The approach check: a companion close to the hero starts task 16.
void Every16(const Ctx& c)
{
    if (!c.Is(kCompleted, 3) || c.Is(kCompleted, 5) || c.Is(kStates, 16)) return;
    if (!st::HerCloseToHim(Row(), c.self, 1.0f, 5.0f)) return;
    c.v.f_TimeMark4 = st::Now();
    c.Set(kTasks, 16);
    c.Set(kStates, 16);
}
void First17(const Ctx& c)
{
    c.Release();
    c.Teleport(c.Spot(4));
}
// Runs after First17 on the first request. State 22 then keeps the hero's line from repeating on
// later requests, and completion 5 rules it out altogether.
void Every17(const Ctx& c)
{
    if (!c.Is(kCompleted, 3) || c.Is(kCompleted, 5) || c.Is(kStates, 22)) return;
    c.Hero(250105, 2, 1.5f);
    c.Set(kStates, 22);
}
void Every18(const Ctx& c)
{
    c.Set(kStates, 14);
}
void First19(const Ctx& c)
{
    c.Set(kTasks, 19);
    c.v.f_TimeMark = st::Now();
}
// A zero f_TimeMark3 tells Task20 that the hero's sub-state sequence has not finished yet. A value
// left from an earlier use would make the task skip straight to its timed part.
void First20(const Ctx& c)
{
    c.Set(kTasks, 20);
    c.v.f_TimeMark3 = 0.0f;
}
void First21(const Ctx& c)
{
    c.Evasive(true);
}
void Off22(const Ctx& c)
{
    if (!c.Is(kCompleted, 5) || c.Is(kStarted, 21)) return;
    c.Release();
    if (c.Moves(0, -1, 0))
        c.Walk(c.Spot(14));
    else
        c.Follow();
}
// Sends the companion to spot 12 when the hero leaves along +x and lets her follow otherwise.
// State 23 remembers which it was, since Complete20 needs to know whether she was left at the
// spot.
void Off23(const Ctx& c)
{
    if (!c.Is(kCompleted, 5) || c.Is(kStarted, 39)) return;
    c.Release();
    const bool toSpot = c.Moves(1, 0, 0);
    if (toSpot)
        c.Walk(c.Spot(12));
    else
        c.Follow();
    c.Set(kStates, 23, toSpot);
}
// Serves indexes 27 and 40 alike. It applies between the start of 21 and the start of 39, and puts
// the companion back to following, so the note in state 23 that she was sent to spot 12 has to go.
void Every27(const Ctx& c)
{
    if (c.Is(kStarted, 39) || !c.Is(kStarted, 21)) return;
    c.Release();
    c.Follow();
    c.Set(kStates, 23, false);
}
void First29(const Ctx& c)
{
    c.Release();
    c.Follow();
}
// Only prepares the walk: Task30 sends her to spot 19 once 0.5 has elapsed on f_TimeMark2.
void First30(const Ctx& c)
{
    c.v.f_TimeMark2 = st::Now();
    c.Set(kTasks, 30);
    c.Combat(false);
    c.Hero(260101, 0, 2.5f);
}
void First31(const Ctx& c)
{
    c.Her(260101, 1, 0.1f);
    c.Combat(false);
}
// Combat is switched off on every request, but the interaction with the object of key 2519 is
// given once. State 18 records that it was given; UpdateReturnFlag reads it to decide whether a
// restore is owed.
void Every32(const Ctx& c)
{
    c.Combat(false);
    if (c.Is(kStates, 18)) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2519);
    if (!object) return;
    c.Interact(object);
    c.Set(kStates, 18);
}
void First33(const Ctx& c)
{
    c.ReleaseWalk(c.Spot(19));
}
void First34(const Ctx& c)
{
    c.Combat(true);
}
// The game flag guards the camera line alone; evasive mode is switched on either way. Once index
// 35 has started, Behaviour1 also leaves out its own line.
void First35(const Ctx& c)
{
    if (!st::GameFlag(kGameFlag15))
    {
        c.Cam(250103, 0, 2.0f);
        st::SetGameFlag(kGameFlag15);
    }
    c.Evasive(true);
}
// Passes the drain both values: on when the hero leaves along -x, off for any other direction.
// From completion 16 on it no longer touches the drain.
void Off36(const Ctx& c)
{
    if (c.Is(kCompleted, 16)) return;
    const bool drain = c.Moves(-1, 0, 0);
    if (lvl::HeroOf(Row(), c.self)) st::LifeDrain(Row(), c.self, drain);
}
// Covers the stretch after completion 3 and before 4 or 5. Leaving along +y makes her follow; any
// other direction sends her to spot 24, where Behaviour3 also places her.
void Off37(const Ctx& c)
{
    if (!c.Is(kCompleted, 3) || c.Is(kStates, 16) || c.Is(kStarted, 21)) return;
    if (c.Is(kCompleted, 4) || c.Is(kCompleted, 5)) return;
    c.Release();
    if (c.Moves(0, 1, 0))
        c.Follow();
    else
        c.Walk(c.Spot(24));
}
void Off38(const Ctx& c)
{
    if (c.Is(kStarted, 8)) return;
    c.Release();
    if (c.Moves(0, 1, 0))
        c.Follow();
    else
        c.Walk(c.Spot(25));
}
void First39(const Ctx& c)
{
    c.ReleaseWalk(c.Spot(25));
    c.Combat(false);
    c.Evasive(false);
}

// `first` runs while the index's started bit is clear, `every` on each activation after it, and
// `off` on each deactivation. A null step means nothing to do for that request.
struct IndexActions
{
    Step first = nullptr, every = nullptr, off = nullptr;
};

/// The actions of requests 350 (first, then every) and 351 (off) by index.
const IndexActions kIndexActions[kActivations] = {
    /* 0 */ {First0},        {First1},         {First2},        {First3},  {First4},
    /* 5 */ {nullptr, Every5}, {First6, nullptr, Off6}, {nullptr, nullptr, Off7}, {First8}, {First9},
    /* 10 */ {},             {First11},        {First12},       {},        {nullptr, Every14},
    /* 15 */ {},             {nullptr, Every16}, {First17, Every17}, {nullptr, Every18}, {First19},
    /* 20 */ {First20},      {First21},        {nullptr, nullptr, Off22}, {nullptr, nullptr, Off23}, {},
    /* 25 */ {},             {},               {nullptr, Every27}, {},   {First29},
    /* 30 */ {First30},      {First31},        {nullptr, Every32}, {First33}, {First34},
    /* 35 */ {First35},      {nullptr, nullptr, Off36}, {nullptr, nullptr, Off37}, {nullptr, nullptr, Off38}, {First39},
    /* 40 */ {nullptr, Every27}, {},           {},              {},        {},
};

// ---------------------------------------------------------------- completion

void Complete0(const Ctx& c)
{
    c.Her(250101, 0, 0.1f);
}
// Tests its own completed bit, so it relies on that bit being set after the step has run. A
// repeated completion then neither replays the lines nor restarts the wait of behaviour 1.
void Complete1(const Ctx& c)
{
    if (c.Is(kCompleted, 1)) return;
    c.ReleaseWalk(c.Spot(3));
    c.Her(250201, 1, 0.1f);
    c.Hero(250201, 2, 0.1f);
    c.Combat(false);
    c.v.f_TimeMark = st::Now();
    c.Set(kBehaviours, 1);
}
// Starts behaviour 3, which walks her to spot 24 after 3.5. Completion 3 also opens the direction
// checks Off6 and Off37 and the approach check Every16.
void Complete3(const Ctx& c)
{
    c.Evasive(false);
    c.Her(250104, 1, 13.0f);
    c.Hero(250104, 2, 1.0f);
    c.v.f_TimeMark = st::Now();
    c.Set(kBehaviours, 3);
}
void Complete4(const Ctx& c)
{
    if (c.Is(kCompleted, 4)) return;
    c.Set(kBehaviours, 4);
    c.v.f_TimeMark = st::Now();
    c.Evasive(false);
}
// Clearing state 16 ends the hold on Off6, which from now on works with its reversed direction.
// Off37 stays shut, because it also tests completion 5. The mark drives both stages of Behaviour5.
void Complete5(const Ctx& c)
{
    c.Set(kBehaviours, 5);
    c.v.f_TimeMark2 = st::Now();
    c.Evasive(true);
    c.Set(kStates, 16, false);
}
void Complete6(const Ctx& c)
{
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2506);
    if (!object) return;
    c.ReleaseWalk(object);
    c.Set(kBehaviours, 6);
    c.v.f_TimeMark = st::Now();
}
// The teleport to spot 26 must come before the walk, so that she sets out for the object from
// there. Without the object nothing happens at all, and behaviour 7 is not started.
void Complete7(const Ctx& c)
{
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2506);
    if (!object) return;
    c.Release();
    c.Teleport(c.Spot(26));
    c.Walk(object);
    c.Set(kBehaviours, 7);
    c.v.f_TimeMark = st::Now();
}
void Complete8(const Ctx& c)
{
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2508);
    if (!object) return;
    c.ReleaseWalk(object);
    c.v.f_TimeMark2 = st::Now();
    c.Set(kBehaviours, 8);
}
void Complete9(const Ctx& c)
{
    c.v.f_TimeMark = st::Now();
    c.Set(kBehaviours, 9);
}
void Complete10(const Ctx& c)
{
    c.Her(250302, 12, 0.1f);
    c.v.f_TimeMark2 = st::Now();
    c.Set(kBehaviours, 10);
}
void Complete12(const Ctx& c)
{
    c.Hero(250104, 4, 0.1f);
    if (OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2504)) c.Walk(object);
}
void Complete13(const Ctx& c)
{
    if (OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2511)) c.ReleaseWalk(object);
}
void Complete14(const Ctx& c)
{
    c.Her(250302, 5, 3.5f);
    c.Her(250302, 6, 15.0f);
    // Task20 uses this same mark and treats any value other than 0 as the start of its timed part,
    // so the two share one clock if they overlap.
    c.v.f_TimeMark3 = st::Now();
    c.Set(kBehaviours, 14);
}
void Complete17(const Ctx& c)
{
    if (OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2508)) c.ReleaseWalk(object);
}
void Complete19(const Ctx& c)
{
    c.ReleaseWalk(c.Spot(20));
    c.v.f_TimeMark = st::Now();
    c.Her(260101, 3, 3.0f);
    c.Hero(260101, 4, 0.1f);
    c.Her(260101, 5, 0.1f);
    c.Hero(260101, 6, 5.0f);
    c.Her(260101, 7, 0.1f);
    c.Set(kBehaviours, 19);
}
// Brings the companion to spot 13 once completion 5 is reached. If index 21 has already started,
// she is moved only when state 23 says she had been sent to spot 12; one who follows the hero is
// left alone.
void Complete20(const Ctx& c)
{
    if (c.Is(kStarted, 21) && !c.Is(kStates, 23)) return;
    if (!c.Is(kCompleted, 5)) return;
    c.Release();
    c.Teleport(c.Spot(13));
    c.Set(kStates, 23, false);
    // Marking 21 as started by hand makes a later activation skip First21. It also shuts Off6,
    // Off22 and Off37 and lets Every27 work, so she is not sent back to the spots of the earlier
    // part.
    c.Set(kStarted, 21);
}

/// The actions of request 352 by index.
const Step kCompletionActions[kCompletions] = {
    Complete0,  Complete1,  nullptr,    Complete3,  Complete4,  Complete5,  Complete6,  Complete7,  Complete8,
    Complete9,  Complete10, nullptr,    Complete12, Complete13, Complete14, nullptr,    nullptr,    Complete17,
    nullptr,    Complete19, Complete20, nullptr,    nullptr,    nullptr,    nullptr,
};

// ---------------------------------------------------------------- tasks

void Task9(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 10.0f) || c.Is(kCompleted, 7)) return;
    c.Her(250104, 4, 0.1f);
    c.Set(kTasks, 9, false);
}
void Task11(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 10.0f) || c.Is(kCompleted, 9)) return;
    c.Her(250302, 9, 0.1f);
    c.Set(kTasks, 11, false);
}
// Two latches split the work: state 10 for the line and state 11 for the interaction. If the
// object of key 2512 is missing, the task bit stays set and later updates retry the lookup without
// repeating the line.
void Task16(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark4, 0.0f)) return;
    if (!c.Is(kStates, 10))
    {
        c.Hero(250104, 3, 0.1f);
        c.Set(kStates, 10);
    }
    if (c.Is(kStates, 11)) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2512);
    if (!object) return;
    c.Interact(object);
    c.Set(kStates, 11);
    c.Set(kTasks, 16, false);
}
// Needs both the elapsed time and an active index 14, so the line waits if the hero is not there
// yet and plays on the first update where both hold.
void Task19(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 2.0f) || !c.Is(kActive, 14)) return;
    c.Her(250104, 0, 0.1f);
    c.Set(kTasks, 19, false);
}

constexpr int32_t kSubStateWord = 1204;
bool InSubStates(int32_t h, int32_t from, int32_t to)
{
    return h >= from && h <= to;
}

/// The hero sub-state sequence: outside 1070-1074, inside 1071-1073,
/// outside again; then message 206, a hero line and the object of IO key 2506.
void Task20(const Ctx& c)
{
    if (c.Is(kActive, 20))
    {
        if (OBJ_tdst_GameObject* hero = st::Him(Row(), c.self))
        {
            const int32_t h = enemy::WordOf(hero, kSubStateWord);
            const bool cond = c.Is(kCompleted, 7) && !c.Is(kCompleted, 14);
            const bool outside = !InSubStates(h, 1070, 1074);
            // One stage at most is passed per update. With h going 1080, 1072, 1080, the first
            // sets state 17, the second sets state 20 and the third sets the mark and sends
            // message 206. The edge values 1070 and 1074 match neither range, so they advance
            // nothing.
            if (cond && !c.Is(kStates, 17) && outside)
                c.Set(kStates, 17);
            else if (cond && !c.Is(kStates, 20) && c.Is(kStates, 17) && InSubStates(h, 1071, 1073))
                c.Set(kStates, 20);
            else if (c.Is(kStates, 17) && c.Is(kStates, 20) && cond && outside && c.v.f_TimeMark3 == 0.0f)
            {
                c.v.f_TimeMark3 = st::Now();
                st::Send206(c.self, c.v.o_Receiver1);
            }
        }
    }
    if (c.v.f_TimeMark3 == 0.0f) return;
    if (st::Elapsed(c.v.f_TimeMark3, 2.5f) && !c.Is(kStates, 15))
    {
        c.Hero(250302, 2, 0.1f);
        c.Set(kStates, 15);
    }
    if (!st::Elapsed(c.v.f_TimeMark3, 6.0f)) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2506);
    if (!object) return;
    c.Interact(object);
    c.Set(kTasks, 20, false);
}
void Task30(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark2, 0.5f)) return;
    c.ReleaseWalk(c.Spot(19));
    c.Set(kTasks, 30, false);
}

struct Numbered
{
    int32_t bit;
    Step step;
};
/// The timed tasks in the update's order (bits 0 to 39 ascending; the others have no step).
constexpr Numbered kTaskSteps[] = {{9, Task9}, {11, Task11}, {16, Task16}, {19, Task19}, {20, Task20}, {30, Task30}};

// ---------------------------------------------------------------- behaviours

void Behaviour1(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 5.5f)) return;
    if (!c.Is(kStarted, 35)) c.Her(250102, 1, 0.1f);
    c.Combat(true);
    c.Set(kBehaviours, 1, false);
}
void Behaviour3(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 3.5f)) return;
    c.ReleaseWalk(c.Spot(24));
    c.Set(kBehaviours, 3, false);
}
// Besides the time, index 18 must have started. State 1 is set before the behaviour switches
// itself off.
void Behaviour4(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 5.0f) || c.Is(kStates, 1) || !c.Is(kStarted, 18)) return;
    c.Set(kStates, 1);
    c.Set(kBehaviours, 4, false);
}
// The camera line and the walk happen once at 5.0, latched by state 2. The behaviour itself ends
// no earlier than 10.0, and then only while index 16 is active.
void Behaviour5(const Ctx& c)
{
    if (st::Elapsed(c.v.f_TimeMark2, 5.0f) && !c.Is(kStates, 2))
    {
        c.Cam(250105, 0, 0.1f);
        c.Walk(c.Spot(5));
        c.Set(kStates, 2);
    }
    if (st::Elapsed(c.v.f_TimeMark2, 10.0f) && c.Is(kActive, 16)) c.Set(kBehaviours, 5, false);
}
void Behaviour6(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 5.0f) || c.Is(kStates, 3)) return;
    c.ReleaseWalk(c.Spot(17));
    c.Set(kStates, 3);
    c.Set(kBehaviours, 6, false);
}
void Behaviour7(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 6.0f)) return;
    c.Her(250302, 1, 0.1f);
    c.Set(kBehaviours, 7, false);
}
// Skips its reminder once index 10 has started. The behaviour bit then stays set, as the clearing
// comes after the line.
void Behaviour8(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark2, 15.0f) || c.Is(kStarted, 10)) return;
    c.Her(250302, 7, 0.1f);
    c.Set(kBehaviours, 8, false);
}
void Behaviour9(const Ctx& c)
{
    if (st::Elapsed(c.v.f_TimeMark, 10.0f) && !c.Is(kStarted, 12)) c.Set(kBehaviours, 9, false);
}
void Behaviour10(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark2, 1.5f)) return;
    c.ReleaseWalk(c.Spot(23));
    c.Set(kBehaviours, 10, false);
}
void Behaviour13(const Ctx&) {}
// Stays switched on until the object of key 2508 is found; the release waits for it too, so she is
// not dropped from her current action for nothing.
void Behaviour14(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark3, 5.0f)) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2508);
    if (!object) return;
    c.Release();
    c.Interact(object);
    c.Set(kBehaviours, 14, false);
}
// Second half of Complete19: she first walks to spot 20, then from 3.0 on to spot 21. State 19
// makes that move happen once while the behaviour runs on to 10.0.
void Behaviour19(const Ctx& c)
{
    if (st::Elapsed(c.v.f_TimeMark, 3.0f) && !c.Is(kStates, 19))
    {
        c.ReleaseWalk(c.Spot(21));
        c.Set(kStates, 19);
    }
    if (st::Elapsed(c.v.f_TimeMark, 10.0f)) c.Set(kBehaviours, 19, false);
}

/// The behaviours in the update's order.
constexpr Numbered kBehaviourSteps[] = {{1, Behaviour1},   {3, Behaviour3},   {4, Behaviour4},   {5, Behaviour5},
                                        {6, Behaviour6},   {7, Behaviour7},   {8, Behaviour8},   {9, Behaviour9},
                                        {10, Behaviour10}, {13, Behaviour13}, {14, Behaviour14}, {19, Behaviour19}};

// Runs the tasks before the behaviours, testing each flag just before its step. A step stays in
// the cycle until it clears its own bit, so one that returns early is simply tried again on the
// next update.
void Update2500(OBJ_tdst_GameObject* self)
{
    LC2500Vars* v = VarsOf(self);
    if (!v) return;
    const Ctx c{self, *v};
    for (const Numbered& t : kTaskSteps)
        if (c.Is(kTasks, t.bit)) t.step(c);
    for (const Numbered& b : kBehaviourSteps)
        if (c.Is(kBehaviours, b.bit)) b.step(c);
}

// ---------------------------------------------------------------- the keeper's record

/// The keeper's record key; 0 when it has none (no variables, 0 or -1), reported once.
int32_t KeeperKey(OBJ_tdst_GameObject* keeper)
{
    const AI_tdst_Instance* instance = keeper ? AI_InstanceOfObject(keeper) : nullptr;
    const int32_t key = instance && instance->puc_Variables && instance->ul_VariableSize >= 4
                            ? enemy::WordOf(keeper, 0)
                            : 0;
    if (key == 0 || key == -1)
    {
        enemy::Report("Level_Controller_2500", "the keeper object carries no record key: nothing is kept for it", keeper);
        return 0;
    }
    return key;
}

// Makes the keeper's record current for the FACT calls that follow. An existing record is loaded
// first and a new one is made only when `create` is set, so saved values are not overwritten by an
// initialised record. The caller must have scoped the keeper as target beforehand, as these calls
// are given a key and no object.
bool BindKeeper(OBJ_tdst_GameObject* keeper, bool create)
{
    const int32_t key = KeeperKey(keeper);
    if (!key) return false;
    if (AI_EvalFunc_FACTLoadKey_C(key)) return true;
    if (!create) return false;
    AI_EvalFunc_FACTInitKey_C(key);
    return AI_gpst_FuncInstance && AI_gpst_FuncInstance->pst_FactoryData;
}

// Stores a mark relative to the clock, since the clock may read differently after a load. A mark
// of 100 saved at 112 gives -12; MarkAt at clock 40 turns that into 28, again 12 in the past. Zero
// means unset and passes through both functions unchanged.
float MarkLeft(float mark, float now)
{
    return mark != 0.0f ? mark - now : 0.0f;
}
float MarkAt(float left, float now)
{
    return left != 0.0f ? left + now : 0.0f;
}

void SaveKeeper(OBJ_tdst_GameObject* self)
{
    LC2500Vars* v = VarsOf(self);
    OBJ_tdst_GameObject* keeper = v ? st::ObjectOf(v->o_SaveKeeper) : nullptr;
    if (!keeper) return;
    const float now = st::Now();
    // Slots 0 to 4 hold the high words and 5 and 6 the marks. LoadKeeper relies on the same
    // numbering, so a change here must be made there as well. The high word of the active set has
    // no slot.
    Level_Controller_2500_fnv_KeeperSetValue(keeper, 0, int32_t(v->ul_StartedHigh));
    Level_Controller_2500_fnv_KeeperSetValue(keeper, 1, int32_t(v->ul_TasksHigh));
    Level_Controller_2500_fnv_KeeperSetValue(keeper, 2, int32_t(v->ul_BehavioursHigh));
    Level_Controller_2500_fnv_KeeperSetValue(keeper, 3, int32_t(v->ul_CompletedHigh));
    Level_Controller_2500_fnv_KeeperSetValue(keeper, 4, int32_t(v->ul_StatesHigh));
    Level_Controller_2500_fnv_KeeperSetValueFloat(keeper, 5, MarkLeft(v->f_TimeMark4, now));
    Level_Controller_2500_fnv_KeeperSetValueFloat(keeper, 6, MarkLeft(v->f_TimeMark3, now));
}

void LoadKeeper(OBJ_tdst_GameObject* self)
{
    LC2500Vars* v = VarsOf(self);
    OBJ_tdst_GameObject* keeper = v ? st::ObjectOf(v->o_SaveKeeper) : nullptr;
    if (!keeper) return;
    const float now = st::Now();
    // The position in this array is the slot number, so the order must match the writes in
    // SaveKeeper. A keeper without a record yields 0 for each slot, which clears these words and
    // leaves both marks unset.
    uint32_t* words[] = {&v->ul_StartedHigh, &v->ul_TasksHigh, &v->ul_BehavioursHigh, &v->ul_CompletedHigh,
                         &v->ul_StatesHigh};
    for (int32_t slot = 0; slot < int32_t(std::size(words)); ++slot)
    {
        int32_t value = 0;
        Level_Controller_2500_fnv_KeeperGetValue(keeper, &value, slot);
        *words[slot] = uint32_t(value);
    }
    float left = 0.0f;
    Level_Controller_2500_fnv_KeeperGetValueFloat(keeper, &left, 5);
    v->f_TimeMark4 = MarkAt(left, now);
    Level_Controller_2500_fnv_KeeperGetValueFloat(keeper, &left, 6);
    v->f_TimeMark3 = MarkAt(left, now);
}

// Hands this controller's functions to the shared run, save and load code. The entries are matched
// by position, so their order is that of the members of ControllerBodies.
const lvl::ControllerBodies kBodies2500{&Level_Controller_2500_fnv_Activate,
                                        &Level_Controller_2500_fnv_Complete,
                                        &Update2500,
                                        &Level_Controller_2500_fnv_Restore,
                                        &Level_Controller_2500_fnv_UpdateReturnFlag,
                                        &SaveKeeper,
                                        &LoadKeeper};

// Any nonzero flag sets the bit. Without variables the call does nothing, and TestPair answers 0
// in the same case.
void SetPair(OBJ_tdst_GameObject* controller, const lvl::WordSpec& set, int32_t n, int32_t flag)
{
    if (VarsOf(controller)) lvl::SetIndex(controller, set, n, flag != 0);
}
void TestPair(OBJ_tdst_GameObject* controller, const lvl::WordSpec& set, int32_t* out, int32_t n)
{
    *out = VarsOf(controller) && lvl::TestIndex(controller, set, n) ? 1 : 0;
}
}  // namespace

namespace lvl
{
const ControllerBodies* Bodies2500()
{
    return &kBodies2500;
}
}  // namespace lvl

// Only reads the started bit. Until that bit is set elsewhere, another activation runs `first`
// again. For index 17 the first request teleports her and then offers the hero's line; once
// started, only the line check remains.
void Level_Controller_2500_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC2500Vars* v = VarsOf(controller);
    if (!v || index < 0 || index >= kActivations) return;
    const Ctx c{controller, *v};
    const IndexActions& a = kIndexActions[index];
    if (!on)
    {
        if (a.off) a.off(c);
        return;
    }
    if (a.first && !c.Is(kStarted, index)) a.first(c);
    if (a.every) a.every(c);
}

// Runs the step without setting the completed bit, so steps such as Complete1 and Complete4 can
// still tell a first completion from a repeat.
void Level_Controller_2500_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC2500Vars* v = VarsOf(controller);
    if (!v || index < 0 || index >= kCompletions || !kCompletionActions[index]) return;
    kCompletionActions[index](Ctx{controller, *v});
}

// A return is owed from the interaction of Every32 (state 18) until completion 19. The flag is
// recomputed from both bits, so it also drops back to 0 once 19 is done.
void Level_Controller_2500_fnv_UpdateReturnFlag(OBJ_tdst_GameObject* controller)
{
    int32_t sent = 0, done = 0;
    Level_Controller_2500_fnb_IsState(controller, &sent, 18);
    Level_Controller_2500_fnb_IsCompleted(controller, &done, 19);
    Level_Controller_2500_fnv_SetState(controller, kReturnPending, sent && !done);
}

// Resumes the scene that was cut off between state 18 and completion 19. She is put at spot 20
// before Complete19 runs, so its walk to that spot starts at the goal and its lines and behaviour
// 19 can begin at once.
void Level_Controller_2500_fnv_Restore(OBJ_tdst_GameObject* controller)
{
    LC2500Vars* v = VarsOf(controller);
    if (!v) return;
    const Ctx c{controller, *v};
    if (!c.Is(kStates, kReturnPending)) return;
    c.Release();
    c.Teleport(c.Spot(20));
    Complete19(c);
    // Complete19 was called directly, so its bit has to be set here; otherwise UpdateReturnFlag
    // would raise the pending flag again.
    c.Set(kCompleted, 19);
    c.Set(kStates, kReturnPending, false);
}

void Level_Controller_2500_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out)
{
    Level_Controller_2500_fnb_IsState(controller, out, kReturnPending);
}

LVL_CONTROLLER_STATE(2500, Save, Row(), kBodies2500)
LVL_CONTROLLER_STATE(2500, Load, Row(), kBodies2500)

// clang-format off
void Level_Controller_2500_fnv_SetCompleted(OBJ_tdst_GameObject* o, int32_t n, int32_t f) { SetPair(o, kCompleted, n, f); }
void Level_Controller_2500_fnb_IsCompleted(OBJ_tdst_GameObject* o, int32_t* out, int32_t n) { TestPair(o, kCompleted, out, n); }
void Level_Controller_2500_fnv_SetActive(OBJ_tdst_GameObject* o, int32_t n, int32_t f) { SetPair(o, kActive, n, f); }
void Level_Controller_2500_fnb_IsActive(OBJ_tdst_GameObject* o, int32_t* out, int32_t n) { TestPair(o, kActive, out, n); }
void Level_Controller_2500_fnb_IsBehaviour(OBJ_tdst_GameObject* o, int32_t* out, int32_t n) { TestPair(o, kBehaviours, out, n); }
void Level_Controller_2500_fnv_SetTask(OBJ_tdst_GameObject* o, int32_t n, int32_t f) { SetPair(o, kTasks, n, f); }
void Level_Controller_2500_fnb_IsTask(OBJ_tdst_GameObject* o, int32_t* out, int32_t n) { TestPair(o, kTasks, out, n); }
void Level_Controller_2500_fnv_SetStarted(OBJ_tdst_GameObject* o, int32_t n, int32_t f) { SetPair(o, kStarted, n, f); }
void Level_Controller_2500_fnb_IsStarted(OBJ_tdst_GameObject* o, int32_t* out, int32_t n) { TestPair(o, kStarted, out, n); }
void Level_Controller_2500_fnv_SetState(OBJ_tdst_GameObject* o, int32_t n, int32_t f) { SetPair(o, kStates, n, f); }
void Level_Controller_2500_fnb_IsState(OBJ_tdst_GameObject* o, int32_t* out, int32_t n) { TestPair(o, kStates, out, n); }
// clang-format on

void Level_Controller_2500_fnv_KeeperSetValue(OBJ_tdst_GameObject* keeper, int32_t slot, int32_t value)
{
    if (!keeper) return;
    // The scope must be in place before BindKeeper, because binding and writing act on the current
    // target. Each call binds for itself, so slots can be written in any order.
    AI2C_ScopedTarget scope(keeper);
    if (BindKeeper(keeper, true)) AI_EvalFunc_FACTSetValue_C(slot, value);
}

void Level_Controller_2500_fnv_KeeperSetValueFloat(OBJ_tdst_GameObject* keeper, int32_t slot, float value)
{
    if (!keeper) return;
    AI2C_ScopedTarget scope(keeper);
    if (BindKeeper(keeper, true)) AI_EvalFunc_FACTSetValueFloat_C(slot, value);
}

void Level_Controller_2500_fnv_KeeperGetValue(OBJ_tdst_GameObject* keeper, int32_t* out, int32_t slot)
{
    *out = 0;
    if (!keeper) return;
    AI2C_ScopedTarget scope(keeper);
    // Reading does not create a record: if none exists, `out` keeps the 0 written at the start.
    if (BindKeeper(keeper, false)) *out = AI_EvalFunc_FACTGetValue_C(slot);
}

void Level_Controller_2500_fnv_KeeperGetValueFloat(OBJ_tdst_GameObject* keeper, float* out, int32_t slot)
{
    *out = 0.0f;
    if (!keeper) return;
    AI2C_ScopedTarget scope(keeper);
    if (BindKeeper(keeper, false)) *out = AI_EvalFunc_FACTGetValueFloat_C(slot);
}

LVL_CONTROLLER_TRACK(2500, Main, RunMain, Row(), kBodies2500)
LVL_CONTROLLER_TRACK(2500, Update, RunUpdate, Row(), kBodies2500)

int Level_Controller_2500_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::RunInit(Row(), kBodies2500, self);
    // The keeper goes back into the default world, where the exit destroys it.
    LC2500Vars* v = VarsOf(self);
    if (OBJ_tdst_GameObject* keeper = v ? st::ObjectOf(v->o_SaveKeeper) : nullptr) AI_EvalFunc_OBJResetWorld_C(keeper);
    return AI_Cl_CompiledDone;
}

int Level_Controller_2500_Exit()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Runs before the keeper is destroyed, because the bodies passed here include SaveKeeper,
    // which writes into that object.
    lvl::RunExit(Row(), kBodies2500, self);
    LC2500Vars* v = VarsOf(self);
    OBJ_tdst_GameObject* keeper = v ? st::ObjectOf(v->o_SaveKeeper) : nullptr;
    if (!keeper) return AI_Cl_CompiledDone;
    const int32_t result = AI_EvalFunc_OBJ_Destroy_C(keeper);
    return result != AI_Cl_CompiledDone ? result : AI_Cl_CompiledDone;
}

LVL_CONTROLLER_TRACK(2500, Save, SaveState, Row(), kBodies2500)
