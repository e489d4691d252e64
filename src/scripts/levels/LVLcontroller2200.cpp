// Level_Controller_2200: the companion through a section of fifteen places
// and the objects of IO keys 2201 to 2216; lines from seven banks; the wait
// lines, the reminder, the drop hints read from the value request 352
// carries, and the lead sequence. Its requests pass only while bit 8 of
// the Actor_Manager's flag word is set; its index 9 clears bit 7 (the gate
// of controller 0to34). The actions are tables by index, run in the order
// the tables give.

#include "scripts/levels/LVLcontroller2200.h"

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLsteps.h"

namespace
{
using lvl::LC2200Vars;
namespace st = lvl::steps;

// Turns numbered activations, deactivations and completions into lines, walks, teleports and
// interactions for a companion. Activate and Complete pick functions from two tables by index;
// these act at once or set a bit that makes Update2200 run a timed step. What they share lives in
// one variables record: flag words, a time mark, counters and the last value taken from a request.
// Restore acts only on a bit that UpdateReturnFlag computes, so that one has to run before it.
const lvl::ControllerDesc& Row()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_2200");
    return row;
}

// Byte offsets into LC2200Vars, not masks: the flag functions take the offset of a word and a bit
// number. Mixing two of them up still compiles, as all are plain uint32_t.
constexpr uint32_t kCompleted = offsetof(LC2200Vars, ul_Completed), kActive = offsetof(LC2200Vars, ul_Active),
                   kBehaviours = offsetof(LC2200Vars, ul_Behaviours), kTasks = offsetof(LC2200Vars, ul_Tasks),
                   kStates = offsetof(LC2200Vars, ul_States), kStarted = offsetof(LC2200Vars, ul_Started);
constexpr int32_t kActivations = 31, kCompletions = 25, kReturnPending = 27, kGateBit0to34 = 7;
constexpr int32_t kGameFlag12 = 12, kGameFlag13 = 13;
constexpr int32_t kMessage110 = 110, kMessage116 = 116, kMessage119 = 119;

LC2200Vars* VarsOf(OBJ_tdst_GameObject* self)
{
    return AI_VariablesAs<LC2200Vars>(self);
}

// Holds a reference to the variables, so a Ctx may be built only after VarsOf has returned
// non-null; each place that builds one checks this first.
struct Ctx
{
    OBJ_tdst_GameObject* self;
    LC2200Vars& v;

    bool Is(uint32_t word, int32_t n) const { return lvl::TestFlagBit(self, word, uint32_t(n)) != 0; }
    void Set(uint32_t word, int32_t n, bool on = true) const { lvl::SetFlagBit(self, word, uint32_t(n), on ? 1 : 0); }
    // Places count from 1 as in the field names, so Spot(7) reads o_Spot[6]. k must stay within 1
    // to 15, as nothing checks it.
    OBJ_tdst_GameObject* Spot(int32_t k) const { return st::ObjectOf(v.o_Spot[k - 1]); }
    void Release() const { st::Release(Row(), self); }
    void Walk(OBJ_tdst_GameObject* to) const { st::WalkTo(Row(), self, to); }
    void ReleaseWalk(OBJ_tdst_GameObject* to) const
    {
        Release();
        Walk(to);
    }
    void ReleaseTeleport(OBJ_tdst_GameObject* to) const
    {
        Release();
        st::TeleportTo(Row(), self, to);
    }
    void ReleaseFollow() const
    {
        Release();
        st::FollowHero(Row(), self);
    }
    void Interact(OBJ_tdst_GameObject* with) const { st::InteractWith(Row(), self, with); }
    void Combat(bool on) const { st::Combat(Row(), self, on); }
    // Strictly greater than zero: a result of exactly 0.0 counts as not passed and takes the else
    // side in Off1, Off3 and Off20.
    bool Passes(float x, float y, float z) const { return st::HeroAlong(Row(), self, {x, y, z}) > 0.0f; }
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

void Complete14(const Ctx& c);
void Complete16(const Ctx& c);

/// She is put at `o_Spot7` and step 14 counts as done; the object of IO key
/// 2201 hears message 119 and completion 14 runs. False without that object.
bool PutAtSpot7(const Ctx& c)
{
    c.ReleaseTeleport(c.Spot(7));
    // Comes before the lookup, so on a false return the teleport and bit 14 stand, and only the
    // message and Complete14 are left out.
    c.Set(kCompleted, 14);
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2201);
    if (!object) return false;
    st::SendTo(c.self, object, kMessage119);
    Complete14(c);
    return true;
}

/// Step 19 of the stretch: she goes to the object of IO key 2216 with the line chosen by bit 11.
void ToObject2216(const Ctx& c)
{
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2216);
    // Bit 19 makes this happen once across Every22, Complete11 and Complete19. It is set at the
    // end only, so a missing object leaves the step open for a later call.
    if (!object || c.Is(kStates, 19)) return;
    c.Her(220201, c.Is(kStates, 11) ? 1 : 2, 0.1f);
    c.Interact(object);
    c.Set(kStates, 19);
}

// ---------------------------------------------------------------- activation

void First0(const Ctx& c)
{
    c.Her(220101, 0, 1.0f);
    c.Hero(220101, 1, 0.1f);
    c.Combat(true);
    c.ReleaseFollow();
}
void Every1(const Ctx& c)
{
    // Bit 16 without completion 14 means she was sent to the object of IO key 2212 and the step
    // after it is still open; switching index 1 on then settles it by teleport.
    if (c.Is(kStates, 16) && !c.Is(kCompleted, 14)) PutAtSpot7(c);
}
void Off1(const Ctx& c)
{
    // From the start of index 9 on, Every11 may order her about, so leaving index 1 must no longer
    // redirect her.
    if (c.Is(kStarted, 9)) return;
    if (c.Passes(-1, 0, 0))
        c.ReleaseWalk(c.Spot(2));
    else
        c.ReleaseFollow();
}
/// The hint dialogue: at most twice per instance, never once index 7 was switched on.
void Every2(const Ctx& c)
{
    // Before completion 17 the whole action is skipped, the clearing of bit 4 included, so a mark
    // set by Every7 waits for a later activation.
    if (!c.Is(kCompleted, 17)) return;
    if (c.Is(kStates, 4) && !c.Is(kCompleted, 0)) c.Her(220101, 7, 0.1f);
    if (!c.Is(kStarted, 7) && c.v.i_HintCount < 2)
    {
        if (c.v.i_HintCount == 0)
        {
            c.Her(220101, 3, 0.1f);
            c.Hero(220101, 4, 0.1f);
        }
        else
            c.Hero(220101, 5, 0.1f);
        ++c.v.i_HintCount;
    }
    c.Set(kStates, 4, false);
}
void Every3(const Ctx& c)
{
    c.Combat(true);
}
void Off3(const Ctx& c)
{
    if (c.Passes(1, 0, 0))
        c.ReleaseFollow();
    else
        c.ReleaseWalk(c.Spot(14));
}
void First4(const Ctx& c)
{
    c.Her(220301, 11, 0.1f);
    c.Combat(false);
}
void Every7(const Ctx& c)
{
    c.Set(kStates, 4);
}
void First8(const Ctx& c)
{
    if (c.Is(kCompleted, 17)) c.Her(220101, 11, 1.0f);
}
void Every8(const Ctx& c)
{
    // Bit 28 keeps a repeated activation from restarting the wait. The mark is also the clock of
    // Reminder and Lead, so First19 and Complete16 move the start of this wait if it is still
    // running.
    if (c.Is(kStates, 28) || !c.Is(kCompleted, 17)) return;
    c.v.f_TimeMark = st::Now();
    c.Set(kTasks, 8);
    c.Set(kStates, 28);
}
void First9(const Ctx& c)
{
    st::SetActorManagerFlag(kGateBit0to34, false);
    c.Combat(true);
    c.Her(220101, 17, 0.1f);
    c.Hero(220101, 18, 0.1f);
    c.Her(220101, 19, 0.1f);
}
void Every10(const Ctx& c)
{
    if (c.Is(kStates, 23) || c.Is(kCompleted, 1) || c.Is(kStates, 16) || !c.Is(kCompleted, 23)) return;
    c.Her(220101, 22, 0.1f);
    c.Set(kStates, 23);
}
/// Step 10 of the stretch: she goes to the object of IO key 2212.
void ToObject2212(const Ctx& c)
{
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2212);
    // Bit 16 is not tested here, so callers must do it, as Every11 and Complete10 do.
    if (!object) return;
    c.Her(220101, 21, 0.1f);
    c.Interact(object);
    c.Set(kStates, 16);
}
void Every11(const Ctx& c)
{
    if (!c.Is(kCompleted, 23) || !c.Is(kStarted, 9) || c.Is(kStates, 16)) return;
    // Complete10 has the same gate, so either order works: with completion 10 already in, she goes
    // to the object now; otherwise she walks to o_Spot6 and Complete10 sends her on.
    if (c.Is(kCompleted, 10))
        ToObject2212(c);
    else
        c.Walk(c.Spot(6));
}
void First14(const Ctx& c)
{
    // The latch is a game flag and not a bit of this record, so the line stays silent wherever
    // flag 12 has already been set.
    if (st::GameFlag(kGameFlag12)) return;
    c.Cam(220101, 6, 2.0f);
    st::SetGameFlag(kGameFlag12);
}
void Every15(const Ctx& c)
{
    if (c.Is(kStates, 8) || c.Is(kCompleted, 3)) return;
    c.Hero(220101, 16, 0.1f);
    c.Set(kStates, 8);
}
void First17(const Ctx& c)
{
    c.ReleaseWalk(c.Spot(8));
}
void Every18(const Ctx& c)
{
    if (c.Is(kStates, 24) || !c.Is(kStarted, 12)) return;
    c.Her(220101, 30, 0.1f);
    c.Set(kStates, 24);
}
void First19(const Ctx& c)
{
    c.v.f_TimeMark = st::Now();
    c.Set(kTasks, 19);
}
void First20(const Ctx& c)
{
    if (!c.Is(kCompleted, 3)) c.Set(kStates, 11);
}
void Every20(const Ctx& c)
{
    if (c.Is(kCompleted, 3) && !c.Is(kStates, 9))
    {
        if (!st::GameFlag(kGameFlag13))
        {
            c.Cam(220102, 2, 0.1f);
            st::SetGameFlag(kGameFlag13);
        }
        c.Set(kStates, 9);
    }
    // She was sent to the object of IO key 2216 but completion 16 is open, so it is completed
    // here. Complete16 does not set its own completed bit; without the line after it, the next
    // activation would restart Lead.
    if (c.Is(kStates, 19) && !c.Is(kCompleted, 16))
    {
        c.ReleaseTeleport(c.Spot(10));
        Complete16(c);
        c.Set(kCompleted, 16);
    }
}
void Off20(const Ctx& c)
{
    // Before completion 3 she keeps her current order, and after bit 19 she is bound to the object
    // of IO key 2216, so neither case redirects her.
    if (!c.Is(kCompleted, 3) || c.Is(kStates, 19)) return;
    c.Release();
    if (c.Passes(0, -1, 0))
        c.Walk(c.Spot(4));
    else
        st::FollowHero(Row(), c.self);
}
void First21(const Ctx& c)
{
    if (!c.Is(kCompleted, 3)) c.Her(220102, 1, 0.1f);
}
/// The approach check: step 19 when she is close to him, else a line or a walk.
void Every22(const Ctx& c)
{
    // Completions 3, 11 and 19 together allow the approach; 3 and 19 without 4 give the line; 3,
    // 19 and 4 without 11 give the walk to o_Spot9. With 3 or 19 missing nothing happens.
    if (c.Is(kCompleted, 3) && c.Is(kCompleted, 11) && c.Is(kCompleted, 19))
    {
        if (st::ByIoKey(lvl::kIoKey2216) && !c.Is(kStates, 19) && st::HerCloseToHim(Row(), c.self, 0.5f, 5.0f))
            ToObject2216(c);
    }
    else if (c.Is(kCompleted, 3) && c.Is(kCompleted, 19) && !c.Is(kCompleted, 4))
    {
        // Complete19 guards the same line with the same bit, so whichever comes first speaks it
        // and the other stays silent.
        if (c.Is(kStates, 10)) return;
        c.Her(220201, 0, 7.0f);
        c.Set(kStates, 10);
    }
    else if (c.Is(kCompleted, 3) && c.Is(kCompleted, 19) && c.Is(kCompleted, 4) && !c.Is(kCompleted, 11))
        c.ReleaseWalk(c.Spot(9));
}
void First23(const Ctx& c)
{
    c.Her(220301, 2, 1.0f);
}
void Off23(const Ctx& c)
{
    if (!c.Passes(0, 1, 0) || !c.Is(kCompleted, 6) || c.Is(kStates, 30)) return;
    // Both ends are excluded: 0.5 passes, 0.05f and 0.95f do not. Bit 30 limits the line to one
    // hearing.
    if (!(c.v.f_RequestValue > 0.05f && c.v.f_RequestValue < 0.95f)) return;
    c.Her(220301, 5, 1.0f);
    c.Set(kStates, 30);
}
void First24(const Ctx& c)
{
    c.Her(220202, 0, 0.1f);
    c.Hero(220202, 1, 0.1f);
    c.ReleaseTeleport(c.Spot(10));
    c.Set(kStates, 12);
    st::SendTo(c.self, st::ObjectOf(c.v.o_Receiver), kMessage110);
}
void First25(const Ctx& c)
{
    // Bit 12 comes from First24, so the pair needs index 24 started earlier and completion 6 still
    // open. The drop hints are switched on in either case.
    if (!c.Is(kCompleted, 6) && c.Is(kStates, 12))
    {
        c.Hero(220301, 4, 0.1f);
        c.Her(220301, 3, 0.1f);
        c.Set(kStates, 13);
    }
    c.Set(kTasks, 25);
}
void First26(const Ctx& c)
{
    c.Walk(c.Spot(12));
}
void First27(const Ctx& c)
{
    c.Set(kTasks, 27);
}
void Every27(const Ctx& c)
{
    st::TeleportTo(Row(), c.self, c.Spot(11));
}
void Every28(const Ctx& c)
{
    if (!c.Is(kCompleted, 17) || c.Is(kStates, 29)) return;
    c.Her(220101, 10, 0.1f);
    c.Set(kStates, 29);
}
void First29(const Ctx& c)
{
    c.Her(220303, 0, 1.0f);
}
void First30(const Ctx& c)
{
    c.Her(220302, 3, 0.1f);
}

// A null member means nothing is done for that case. Entries belong to an index by position alone,
// so a removed row would shift the actions of the rows after it.
struct IndexActions
{
    Step first = nullptr, every = nullptr, off = nullptr;
};

/// The actions of requests 350 (first, then every) and 351 (off) by index.
const IndexActions kIndexActions[kActivations] = {
    /* 0 */ {First0},
    /* 1 */ {nullptr, Every1, Off1},
    /* 2 */ {nullptr, Every2},
    /* 3 */ {nullptr, Every3, Off3},
    /* 4 */ {First4},
    /* 5 */ {},
    /* 6 */ {},
    /* 7 */ {nullptr, Every7},
    /* 8 */ {First8, Every8},
    /* 9 */ {First9},
    /* 10 */ {nullptr, Every10},
    /* 11 */ {nullptr, Every11},
    /* 12 */ {},
    /* 13 */ {},
    /* 14 */ {First14},
    /* 15 */ {nullptr, Every15},
    /* 16 */ {},
    /* 17 */ {First17},
    /* 18 */ {nullptr, Every18},
    /* 19 */ {First19},
    /* 20 */ {First20, Every20, Off20},
    /* 21 */ {First21},
    /* 22 */ {nullptr, Every22},
    /* 23 */ {First23, nullptr, Off23},
    /* 24 */ {First24},
    /* 25 */ {First25},
    /* 26 */ {First26},
    /* 27 */ {First27, Every27},
    /* 28 */ {nullptr, Every28},
    /* 29 */ {First29},
    /* 30 */ {First30},
};

// ---------------------------------------------------------------- completion

void Complete0(const Ctx& c)
{
    if (c.Is(kCompleted, 17) && !c.Is(kStarted, 9)) c.Walk(c.Spot(5));
}
void Complete1(const Ctx& c)
{
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2214);
    if (!object) return;
    c.Interact(object);
    c.Her(220101, 26, 1.0f);
}
void Complete2(const Ctx& c)
{
    c.Her(220101, 28, 0.1f);
    if (!c.Is(kCompleted, 3)) c.Walk(c.Spot(8));
}
void Complete3(const Ctx& c)
{
    // Ends the reminder that First19 started, so the update no longer runs it.
    c.Set(kTasks, 19, false);
    if (c.Is(kStarted, 20))
    {
        c.Hero(220101, 33, 3.5f);
        c.Her(220101, 32, 0.1f);
    }
    else
        c.Her(220101, 31, 3.5f);
    c.Set(kStates, 15);
    c.ReleaseWalk(c.Spot(4));
}
void Complete4(const Ctx& c)
{
    if (c.Is(kCompleted, 3) && c.Is(kCompleted, 19) && c.Is(kCompleted, 4) && !c.Is(kCompleted, 11) &&
        !c.Is(kStates, 19))
        c.ReleaseWalk(c.Spot(9));
}
void Complete6(const Ctx& c)
{
    // f_FullTime doubles as a flag: a non-zero time arms DropHints, which puts it back to 0.0
    // after speaking. A value of 0.9999 or less leaves an earlier mark as it is.
    if (c.v.f_RequestValue > 0.9999f) c.v.f_FullTime = st::Now();
}
void Complete9(const Ctx& c)
{
    c.Walk(c.Spot(14));
    c.Her(220302, 0, 0.1f);
    c.Combat(false);
}
void Complete10(const Ctx& c)
{
    if (c.Is(kCompleted, 23) && c.Is(kStarted, 9) && !c.Is(kStates, 16)) ToObject2212(c);
}
void Complete11(const Ctx& c)
{
    if (c.Is(kCompleted, 3) && c.Is(kCompleted, 19)) ToObject2216(c);
}
void Complete12(const Ctx& c)
{
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2201);
    if (!object) return;
    c.Interact(object);
    c.Her(220101, 25, 0.1f);
    st::SendTo(c.self, st::Camera(), kMessage116);
}
void Complete14(const Ctx& c)
{
    c.Her(220101, 27, 0.1f);
    st::SendTo(c.self, st::Camera(), kMessage116);
    c.ReleaseWalk(c.Spot(7));
}
void Complete16(const Ctx& c)
{
    c.Her(220201, 3, 0.1f);
    // This bit makes the update run Lead, and the mark below is the zero point of all its delays.
    // With an old mark those delays could already be over and its lines would come at once.
    c.Set(kBehaviours, 16);
    c.v.f_TimeMark = st::Now();
    c.Walk(c.Spot(10));
}
void Complete17(const Ctx& c)
{
    c.ReleaseWalk(c.Spot(2));
}
void Complete18(const Ctx& c)
{
    // A repeat still cuts the running voice; only the two lines depend on bit 18 being clear.
    // Complete21 works the same way.
    AI_EvalFunc_SNDSkipVoice_C();
    if (c.Is(kCompleted, 18)) return;
    c.Her(220101, 24, 1.0f);
    c.Hero(220101, 12, 0.1f);
}
void Complete19(const Ctx& c)
{
    // Completions 11 and 19 may come in either order, so this step is tried here as well as in
    // Complete11.
    if (c.Is(kCompleted, 3) && c.Is(kCompleted, 11))
        ToObject2216(c);
    else if (c.Is(kCompleted, 3) && !c.Is(kCompleted, 4))
    {
        if (c.Is(kStates, 10)) return;
        c.Her(220201, 0, 2.0f);
        c.Set(kStates, 10);
    }
    else if (c.Is(kCompleted, 3) && c.Is(kCompleted, 19) && !c.Is(kCompleted, 11) && !c.Is(kStates, 19))
        c.ReleaseWalk(c.Spot(9));
}
void Complete21(const Ctx& c)
{
    AI_EvalFunc_SNDSkipVoice_C();
    if (!c.Is(kCompleted, 21)) c.Her(220302, 0, 1.0f);
}

/// The actions of request 352 by index.
const Step kCompletionActions[kCompletions] = {
    Complete0,  Complete1,  Complete2,  Complete3,  Complete4,  nullptr,    Complete6,  nullptr,    nullptr,
    Complete9,  Complete10, Complete11, Complete12, nullptr,    Complete14, nullptr,    Complete16, Complete17,
    Complete18, Complete19, nullptr,    Complete21, nullptr,    nullptr,    nullptr,
};

// ---------------------------------------------------------------- update

void WaitLines(const Ctx& c)
{
    // Stops later updates only; the present call still goes on to the time tests.
    if (c.Is(kStarted, 9)) c.Set(kTasks, 8, false);
    if (st::Elapsed(c.v.f_TimeMark, 15.0f) && !c.Is(kStates, 5))
    {
        c.Her(220101, 8, 0.1f);
        c.Set(kStates, 5);
    }
    else if (st::Elapsed(c.v.f_TimeMark, 30.0f) && !c.Is(kStates, 6))
    {
        c.Her(220101, 9, 0.1f);
        c.Set(kStates, 6);
        c.Set(kStates, 22);
        c.Set(kTasks, 8, false);
    }
}
void Reminder(const Ctx& c)
{
    // With a mark of 200 the line is due at about 220. Clearing the task bit after it keeps it
    // from being spoken at each later update.
    if (c.Is(kCompleted, 3) || !st::Elapsed(c.v.f_TimeMark, 20.0f)) return;
    c.Her(220101, 29, 0.1f);
    c.Set(kTasks, 19, false);
}
/// One hint each time the value rose above 0.9999 and then fell to 0.1 or below.
void DropHints(const Ctx& c)
{
    // A zero f_FullTime means no full value since the last hint. For example, 1.0 with completion
    // 6 arms it, a later 0.5 changes nothing, and 0.08 brings the hint.
    if (c.v.f_RequestValue > 0.1f || c.v.f_FullTime == 0.0f) return;
    if (c.v.i_DropCount == 0)
    {
        c.Her(220301, 7, 0.1f);
        c.Hero(220301, 8, 0.1f);
    }
    else
        c.Hero(220301, c.v.i_DropCount == 1 ? 9 : 10, 0.1f);
    c.v.f_FullTime = 0.0f;
    ++c.v.i_DropCount;
}
/// She leads to `o_Spot10`, they speak by how far apart they are, then she
/// goes to the object of IO key 2205 once there is one.
void Lead(const Ctx& c)
{
    const float mark = c.v.f_TimeMark;
    if (!st::Elapsed(mark, 1.5f)) c.Walk(c.Spot(10));
    float d = 0.0f;
    const bool near = st::HerDistanceToHim(Row(), c.self, d) && d < 25.0f;
    if (st::Elapsed(mark, 2.0f) && !c.Is(kStates, 17))
    {
        c.Her(220201, near ? 4 : 5, 0.1f);
        c.Walk(c.Spot(10));
        c.Set(kStates, 17);
    }
    if (st::Elapsed(mark, 4.5f) && !c.Is(kStates, 18))
    {
        c.Hero(220201, near ? 6 : 7, 0.1f);
        c.Set(kStates, 18);
    }
    // With a mark of 50 she speaks at about 52, he at about 54.5, and the object is looked for
    // from about 57. While it is missing the behaviour bit stays set and the lookup is repeated at
    // each update.
    if (!st::Elapsed(mark, 7.0f)) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2205);
    if (!object) return;
    c.Walk(object);
    c.Set(kBehaviours, 16, false);
}

// The bit starts the step. With needsActive the same bit number must also be set in ul_Active, so
// the reminder and the drop hints rest while their index bit is clear there.
struct UpdateStep
{
    uint32_t word;
    int32_t bit;
    bool needsActive;
    Step step;
};
/// The update's steps in order.
constexpr UpdateStep kUpdateSteps[] = {
    {kTasks, 8, false, WaitLines},
    {kTasks, 19, true, Reminder},
    {kTasks, 25, true, DropHints},
    {kBehaviours, 16, false, Lead},
};

void Update2200(OBJ_tdst_GameObject* self)
{
    LC2200Vars* v = VarsOf(self);
    if (!v) return;
    const Ctx c{self, *v};
    for (const UpdateStep& u : kUpdateSteps)
        if (c.Is(u.word, u.bit) && (!u.needsActive || c.Is(kActive, u.bit))) u.step(c);
}

/// Request 352 keeps its values only when the first is not 0.0.
void TakeValues(OBJ_tdst_GameObject* self, const AI_tdst_Message& m)
{
    LC2200Vars* v = VarsOf(self);
    if (!v || m.f_Float1 == 0.0f) return;
    v->f_RequestValue = m.f_Float1;
    // Copies the bits without numeric conversion: a second value of 1.0f is kept as 0x3F800000.
    std::memcpy(&v->ul_RequestData, &m.f_Float2, 4);
}

// Runs a step directly, without the tests of its task bit and of ul_Active that Update2200 makes;
// the step's own conditions still apply.
void RunTask(OBJ_tdst_GameObject* controller, Step step)
{
    if (LC2200Vars* v = VarsOf(controller)) step(Ctx{controller, *v});
}

// Filled by position, so the order must match ControllerBodies; the two nulls keep TakeValues in
// its slot.
const lvl::ControllerBodies kBodies2200{&Level_Controller_2200_fnv_Activate,
                                        &Level_Controller_2200_fnv_Complete,
                                        &Update2200,
                                        &Level_Controller_2200_fnv_Restore,
                                        &Level_Controller_2200_fnv_UpdateReturnFlag,
                                        nullptr,
                                        nullptr,
                                        &TakeValues};
}  // namespace

namespace lvl
{
const ControllerBodies* Bodies2200()
{
    return &kBodies2200;
}
}  // namespace lvl

// Accepts indexes 0 to 30 and runs either the off action, or first and then every. The started bit
// is only read here, so it must still be clear on entry for first to run.
void Level_Controller_2200_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC2200Vars* v = VarsOf(controller);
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

// Accepts indexes 0 to 24 and passes over empty entries. It does not set the completed bit, so an
// action such as Complete18 sees that bit as it was on entry.
void Level_Controller_2200_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC2200Vars* v = VarsOf(controller);
    if (!v || index < 0 || index >= kCompletions || !kCompletionActions[index]) return;
    kCompletionActions[index](Ctx{controller, *v});
}

// Works the flag out anew at each call: bit 16 set with completion 14 open gives 1, and all other
// combinations clear it.
void Level_Controller_2200_fnv_UpdateReturnFlag(OBJ_tdst_GameObject* controller)
{
    if (!VarsOf(controller)) return;
    const bool pending =
        lvl::TestFlagBit(controller, kStates, 16) != 0 && lvl::TestFlagBit(controller, kCompleted, 14) == 0;
    lvl::SetFlagBit(controller, kStates, kReturnPending, pending ? 1 : 0);
}

void Level_Controller_2200_fnv_Restore(OBJ_tdst_GameObject* controller)
{
    LC2200Vars* v = VarsOf(controller);
    if (!v) return;
    const Ctx c{controller, *v};
    // The pending bit is cleared only when PutAtSpot7 returned true; without the object of IO key
    // 2201 it stays set.
    if (c.Is(kStates, kReturnPending) && PutAtSpot7(c)) c.Set(kStates, kReturnPending, false);
}

void Level_Controller_2200_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out)
{
    *out = VarsOf(controller) && lvl::TestFlagBit(controller, kStates, kReturnPending) ? 1 : 0;
}

void Level_Controller_2200_fnv_TaskWaitLines(OBJ_tdst_GameObject* controller)
{
    RunTask(controller, WaitLines);
}
void Level_Controller_2200_fnv_TaskReminder(OBJ_tdst_GameObject* controller)
{
    RunTask(controller, Reminder);
}
void Level_Controller_2200_fnv_TaskDropHints(OBJ_tdst_GameObject* controller)
{
    RunTask(controller, DropHints);
}
void Level_Controller_2200_fnv_TaskLead(OBJ_tdst_GameObject* controller)
{
    RunTask(controller, Lead);
}

LVL_CONTROLLER_STATE(2200, Save, Row(), kBodies2200)
LVL_CONTROLLER_STATE(2200, Load, Row(), kBodies2200)
LVL_CONTROLLER_TRACKS(2200, Row(), kBodies2200)
LVL_CONTROLLER_TRACK(2200, Save, SaveState, Row(), kBodies2200)
