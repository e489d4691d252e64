// Level_Controller_2400: the companion through a section of twenty places
// and the objects of IO keys 2402 to 2425; lines from nine banks; three
// marks she counts; the hero's actions 88 and 593 counted when he leaves
// them. Its requests pass only while bit 9 of the Actor_Manager's flag word
// is set; its task 24 clears bit 8 (the gate of controller 2200). The
// actions are tables by index, run in the order the tables give.

#include "scripts/levels/LVLcontroller2400.h"

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontrollers.h"
#include "scripts/levels/LVLflags.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLsteps.h"
#include "scripts/levels/LVLuniverseWords.h"

namespace
{
using lvl::LC2400Vars;
namespace st = lvl::steps;

// Drives a companion's lines, movements and interactions from numbered activations and
// completions, with tables choosing the function for each index. Some functions act at once;
// others set a task or behaviour bit, and Update2400 runs the matching step while that bit stands.
// Completions also set and clear three marks whose count picks her remarks, and two steps count
// how often the hero leaves an action. UpdateReturnFlags computes pending bits from which Restore
// finishes interrupted scenes, so it has to run first.
const lvl::ControllerDesc& Row()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_2400");
    return row;
}

constexpr uint32_t kCompleted = offsetof(LC2400Vars, ul_Completed), kActive = offsetof(LC2400Vars, ul_Active),
                   kBehaviours = offsetof(LC2400Vars, ul_Behaviours), kTasks = offsetof(LC2400Vars, ul_Tasks),
                   kStates = offsetof(LC2400Vars, ul_States), kStarted = offsetof(LC2400Vars, ul_Started);
constexpr int32_t kActivations = 31, kCompletions = 30;
// The two pending numbers are bits of this record's ul_States, while kGateBit2200 is a bit of the
// Actor_Manager's word.
constexpr int32_t kPendingCompletion17 = 22, kPendingKey2425 = 0, kGateBit2200 = 8;
/// The companion's word the first activation of index 0 sets.
constexpr uint32_t kCompanionWord120 = 120;

LC2400Vars* VarsOf(OBJ_tdst_GameObject* self)
{
    return AI_VariablesAs<LC2400Vars>(self);
}

struct Ctx
{
    OBJ_tdst_GameObject* self;
    LC2400Vars& v;

    bool Is(uint32_t word, int32_t n) const { return lvl::TestFlagBit(self, word, uint32_t(n)) != 0; }
    void Set(uint32_t word, int32_t n, bool on = true) const { lvl::SetFlagBit(self, word, uint32_t(n), on ? 1 : 0); }
    // k counts from 1, so Spot(12) reads o_Spot[11]; 0 would read before the array.
    OBJ_tdst_GameObject* Spot(int32_t k) const { return st::ObjectOf(v.o_Spot[k - 1]); }
    /// The companion for a (c) action: the whole action is skipped without her.
    OBJ_tdst_GameObject* HerOk() const { return st::Her(Row(), self); }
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
    void Evasive(bool on) const { st::Evasive(Row(), self, on); }
    // Returned with its sign because callers treat zero differently: Off17 and Off21 test for >=
    // 0, while Off1, Off19 and Off28 test for > 0.
    float D(float x, float y, float z) const { return st::HeroAlong(Row(), self, {x, y, z}); }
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

void Complete17(const Ctx& c);
void Complete14(const Ctx& c);

// ---------------------------------------------------------------- activation

void First0(const Ctx& c)
{
    OBJ_tdst_GameObject* her = c.HerOk();
    if (!her) return;
    enemy::SetWordOf(her, kCompanionWord120, 1);
    c.ReleaseFollow();
}
void Every1(const Ctx& c)
{
    // Completions 9, 10, 15 and 19 may come in any order; the line waits for all four, and bit 2
    // then keeps it to one hearing.
    if (!c.Is(kCompleted, 9) || !c.Is(kCompleted, 10) || c.Is(kStates, 2)) return;
    if (!c.Is(kCompleted, 19) || !c.Is(kCompleted, 15)) return;
    c.Her(240202, 12, 0.1f);
    c.Set(kStates, 2);
}
void Off1(const Ctx& c)
{
    if (!c.HerOk() || !c.Is(kCompleted, 19)) return;
    // After completion 5 she is not redirected until Every29 sets bit 6. The next test does the
    // same for her walk to o_Spot4: bit 19 holds her until Every6 or Off21 sets bit 8.
    if (c.Is(kCompleted, 5) && !c.Is(kStates, 6)) return;
    if (c.Is(kStates, 19) && !c.Is(kStates, 8)) return;
    if (c.Is(kStarted, 20)) return;
    c.Release();
    if (c.D(1, 0, 0) > 0.0f)
        st::FollowHero(Row(), c.self);
    else
        c.Walk(c.Spot(11));
}
void First2(const Ctx& c)
{
    c.Set(kTasks, 2);
}
void First3(const Ctx& c)
{
    // Bit 27 means Task24 has already given her the interaction with the object of IO key 2417,
    // and a walk to o_Spot1 would replace that order.
    if (!c.HerOk() || c.Is(kStates, 27)) return;
    c.Her(240102, 2, 2.0f);
    c.ReleaseWalk(c.Spot(1));
    // One time mark serves Wait3, Task13 and Wait8, so First13 and Complete8 also move the clock
    // of a wait started here that is still running.
    c.v.f_TimeMark = st::Now();
    c.Set(kBehaviours, 3);
}
void Again3(const Ctx& c)
{
    // Only the walk is repeated; mark and behaviour bit are left alone, so a new activation
    // neither prolongs Wait3 nor brings it back.
    if (!c.Is(kStates, 27)) c.ReleaseWalk(c.Spot(1));
}
/// At most two remarks per record: the pair of lines 0 and 1, then one
/// random hero line, never while bit 24 of the states is set.
void Every4(const Ctx& c)
{
    if (!c.HerOk()) return;
    // Usual run: the first activation speaks the pair and sets 31, the second speaks the random
    // line and sets 30, later ones are silent. With completion 0 already in, the pair is passed
    // over. Bit 24 is set by Complete1 and cleared by Complete22.
    if (c.Is(kCompleted, 0) || c.Is(kStates, 31))
    {
        if (c.Is(kStates, 24) || c.Is(kStates, 30)) return;
        c.Hero(240201, st::RandomLine(3, 4), 1.0f);
        c.Set(kStates, 30);
        return;
    }
    c.Her(240201, 0, 1.0f);
    c.Hero(240201, 1, 0.1f);
    c.Set(kStates, 31);
}
void Every5(const Ctx& c)
{
    if (!c.HerOk() || c.Is(kStarted, 27) || !c.Is(kCompleted, 19) || c.Is(kStates, 29)) return;
    c.Her(240202, 2, 0.5f);
    c.Hero(240202, 3, 0.5f);
    c.Set(kStates, 29);
}
void Every6(const Ctx& c)
{
    // Acts only between the starts of index 27 and index 20. Bit 8 records that she has followed
    // from there, which Off1 and Off21 read.
    if (!c.HerOk() || !c.Is(kStarted, 27) || c.Is(kStarted, 20)) return;
    c.ReleaseFollow();
    c.Set(kStates, 8);
}
void Every7(const Ctx& c)
{
    if (!c.HerOk() || !c.Is(kCompleted, 9) || !c.Is(kCompleted, 10) || c.Is(kStates, 23)) return;
    c.Her(240202, 11, 0.1f);
    c.Set(kStates, 23);
}
void First8(const Ctx& c)
{
    c.Her(2, 5, 0.1f);
}
void First9(const Ctx& c)
{
    if (c.HerOk()) c.Her(240202, c.Is(kCompleted, 19) ? 14 : 15, 0.1f);
}
void First10(const Ctx& c)
{
    if (!c.HerOk()) return;
    c.Hero(240202, 16, 2.0f);
    c.Her(240202, 17, 0.1f);
}
void First11(const Ctx& c)
{
    if (!c.HerOk()) return;
    c.Her(240301, 0, 1.0f);
    c.Hero(240301, 1, 0.1f);
}
void Every11(const Ctx& c)
{
    // When completion 11 is in but 12 is not, she is put at the place Complete12 would walk her
    // to. The completed bit is set directly, so Complete12 itself does not run.
    if (!c.Is(kCompleted, 11) || c.Is(kCompleted, 12)) return;
    c.ReleaseTeleport(c.Spot(12));
    c.Set(kCompleted, 12);
}
void First12(const Ctx& c)
{
    if (c.HerOk()) c.Her(240302, 0, 3.5f);
}
void First13(const Ctx& c)
{
    if (!c.HerOk()) return;
    // The same catch-up as in Every11, but without asking for completion 11, so that her walk to
    // o_Spot7 starts from o_Spot12.
    if (!c.Is(kCompleted, 12))
    {
        c.ReleaseTeleport(c.Spot(12));
        c.Set(kCompleted, 12);
    }
    c.ReleaseWalk(c.Spot(7));
    c.Her(240302, 2, 1.5f);
    c.Hero(240302, 4, 0.1f);
    // Task13 speaks once 20.0 have passed since the mark below, unless First14 clears this bit
    // before that.
    c.Set(kTasks, 13);
    c.v.f_TimeMark = st::Now();
}
void First14(const Ctx& c)
{
    c.Set(kTasks, 13, false);
}
void First15(const Ctx& c)
{
    if (!c.HerOk()) return;
    c.ReleaseWalk(c.Spot(9));
    c.Set(kTasks, 15);
}
void First16(const Ctx& c)
{
    if (!c.HerOk()) return;
    c.Her(240303, 3, 1.5f);
    st::LockHeroControls(5.0f);
    c.ReleaseWalk(c.Spot(13));
    // Stays switched on until First19 or Task24 switches it off.
    c.Evasive(true);
}
void Off17(const Ctx& c)
{
    // Once index 15 has started she is on her way to the interaction of Task15, so leaving index
    // 17 or 19 must not redirect her.
    if (!c.HerOk() || c.Is(kStarted, 15)) return;
    c.Release();
    if (c.D(-1, 0, 0) >= 0.0f)
        st::FollowHero(Row(), c.self);
    else
        c.Walk(c.Spot(15));
}
void First18(const Ctx& c)
{
    if (c.HerOk()) c.Her(240202, 0, 3.5f);
}
void First19(const Ctx& c)
{
    c.Her(240302, 5, 0.1f);
    c.Evasive(false);
}
void Off19(const Ctx& c)
{
    if (!c.HerOk() || c.Is(kStarted, 15)) return;
    c.Release();
    // Same axis as Off17 but the opposite choice: a positive result sends her to o_Spot7 here and
    // lets her follow there. At exactly 0.0 she follows in both.
    if (c.D(-1, 0, 0) > 0.0f)
        c.Walk(c.Spot(7));
    else
        st::FollowHero(Row(), c.self);
}
void First20(const Ctx& c)
{
    if (c.HerOk()) c.ReleaseWalk(c.Spot(8));
}
void Off21(const Ctx& c)
{
    if (!c.HerOk() || !c.Is(kStarted, 27) || c.Is(kStarted, 20)) return;
    // On the zero or positive side she follows and bit 8 is set. On the other side she goes to
    // o_Spot10 only if bit 8 stood already, so she is not sent there before she has followed once.
    if (c.D(0, 1, 0) >= 0.0f)
    {
        c.ReleaseFollow();
        c.Set(kStates, 20);
        c.Set(kStates, 8);
    }
    else if (c.Is(kStates, 8))
        c.ReleaseWalk(c.Spot(10));
}
void Every22(const Ctx& c)
{
    if (c.Is(kStates, 27) || !c.Is(kCompleted, 18) || c.Is(kStates, 16)) return;
    c.Hero(240102, 6, 0.1f);
    c.Her(240102, 7, 0.6f);
    c.Set(kStates, 16);
}
void First23(const Ctx& c)
{
    c.Cam(240101, 0, 2.5f);
}
void Every23(const Ctx& c)
{
    // Bit 27 with completion 17 open is a scene begun but not completed. It is completed here, and
    // the bit is set by hand because Complete17 does not set it.
    if (!c.Is(kStates, 27) || c.Is(kCompleted, 17)) return;
    Complete17(c);
    c.Set(kCompleted, 17);
}
void First24(const Ctx& c)
{
    c.Set(kTasks, 24);
}
void First25(const Ctx& c)
{
    if (st::GameStateWord(lvl::universe::kVisitCounter) == 0) c.Hero(450101, 0, 0.1f);
}
void First26(const Ctx& c)
{
    c.Set(kTasks, 26);
}
void First27(const Ctx& c)
{
    if (!c.HerOk()) return;
    // She is moved only if the object is there, but the started bit of index 27 counts in either
    // case: Every5, Every6, Off21 and Task26 read it.
    if (OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2402)) c.ReleaseTeleport(object);
}
void Off28(const Ctx& c)
{
    if (!c.HerOk()) return;
    c.Release();
    if (c.D(1, 0, 0) > 0.0f)
        c.Walk(c.Spot(13));
    else
        st::FollowHero(Row(), c.self);
}
void Every29(const Ctx& c)
{
    // Bit 6 keeps this to one time and also lifts the hold that Off1 puts on her after completion
    // 5.
    if (!c.Is(kCompleted, 8) || c.Is(kStates, 6)) return;
    c.ReleaseFollow();
    c.Her(240202, 8, 1.0f);
    c.Set(kStates, 6);
}

// first and again exclude each other by the started bit, and every follows whichever of them ran.
// Null members are passed over.
struct IndexActions
{
    Step first = nullptr, again = nullptr, every = nullptr, off = nullptr;
};

/// The actions of requests 350 (first or again, then every) and 351 (off) by index.
const IndexActions kIndexActions[kActivations] = {
    /* 0 */ {First0},
    /* 1 */ {nullptr, nullptr, Every1, Off1},
    /* 2 */ {First2},
    /* 3 */ {First3, Again3},
    /* 4 */ {nullptr, nullptr, Every4},
    /* 5 */ {nullptr, nullptr, Every5},
    /* 6 */ {nullptr, nullptr, Every6},
    /* 7 */ {nullptr, nullptr, Every7},
    /* 8 */ {First8},
    /* 9 */ {First9},
    /* 10 */ {First10},
    /* 11 */ {First11, nullptr, Every11},
    /* 12 */ {First12},
    /* 13 */ {First13},
    /* 14 */ {First14},
    /* 15 */ {First15},
    /* 16 */ {First16},
    /* 17 */ {nullptr, nullptr, nullptr, Off17},
    /* 18 */ {First18},
    /* 19 */ {First19, nullptr, nullptr, Off19},
    /* 20 */ {First20},
    /* 21 */ {nullptr, nullptr, nullptr, Off21},
    /* 22 */ {nullptr, nullptr, Every22},
    /* 23 */ {First23, nullptr, Every23},
    /* 24 */ {First24},
    /* 25 */ {First25},
    /* 26 */ {First26},
    /* 27 */ {First27},
    /* 28 */ {nullptr, nullptr, nullptr, Off28},
    /* 29 */ {nullptr, nullptr, Every29},
    /* 30 */ {},
};

// ---------------------------------------------------------------- completion

int32_t Marks(const Ctx& c)
{
    int32_t m = 0;
    Level_Controller_2400_fni_CountMarks(c.self, &m);
    return m;
}

/// Completions 2, 3 and 4: mark k is bit 11 + k; she says how many are set.
void Mark(const Ctx& c, int32_t k)
{
    if (!c.HerOk()) return;
    // Set before the count below, so the new mark is included. k of 2, 3 and 4 gives bits 13, 14
    // and 15.
    c.Set(kStates, 11 + k);
    if (!c.Is(kCompleted, k) && !c.Is(kStates, 9))
    {
        c.Her(240202, 4, 4.0f);
        c.Set(kStates, 9);
        return;
    }
    const int32_t m = Marks(c);
    if (m == 2 && !c.Is(kStates, 10))
    {
        c.Her(240202, 5, 4.0f);
        c.Set(kStates, 10);
    }
    else if (m == 3 && !c.Is(kStates, 12))
    {
        c.Her(240202, 7, 4.0f);
        c.Set(kStates, 12);
    }
}
/// Completions 5, 6 and 7 clear mark k - 3; with one left she says so.
bool Unmark(const Ctx& c, int32_t k)
{
    if (!c.HerOk()) return false;
    // k of 5, 6 and 7 clears bits 13, 14 and 15, the ones Mark sets for 2, 3 and 4. Without her
    // the mark stays, and the false return makes callers stop.
    c.Set(kStates, 13 + (k - 5), false);
    return true;
}
void OneLeft(const Ctx& c)
{
    if (Marks(c) != 1 || c.Is(kStates, 11)) return;
    c.Her(240202, 6, 0.1f);
    c.Set(kStates, 11);
}

void Complete1(const Ctx& c)
{
    c.Set(kStates, 24);
}
void Complete2(const Ctx& c)
{
    Mark(c, 2);
}
void Complete3(const Ctx& c)
{
    Mark(c, 3);
}
void Complete4(const Ctx& c)
{
    Mark(c, 4);
}
void Complete5(const Ctx& c)
{
    // Unmark stands first in the condition, so the mark is cleared even when a later test ends the
    // function. Unlike completions 6 and 7, the remark also needs completion 19 in and completion
    // 8 open.
    if (!Unmark(c, 5) || c.Is(kCompleted, 8) || !c.Is(kCompleted, 19)) return;
    OneLeft(c);
    if (OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2402)) c.ReleaseWalk(object);
}
void Complete6(const Ctx& c)
{
    if (Unmark(c, 6)) OneLeft(c);
}
void Complete7(const Ctx& c)
{
    if (Unmark(c, 7)) OneLeft(c);
}
void Complete8(const Ctx& c)
{
    // Once the completed bit is set, a repeat must not start the wait of Wait8 over again.
    if (!c.HerOk() || c.Is(kCompleted, 8)) return;
    c.v.f_TimeMark = st::Now();
    c.Set(kBehaviours, 8);
}
/// Completions 9 and 10: the first sends her to `o_Spot4`, later ones only speak.
void Complete9Or10(const Ctx& c)
{
    if (!c.HerOk()) return;
    if (c.Is(kStates, 19))
    {
        c.Her(240202, 23, 0.6f);
        return;
    }
    c.Her(240202, 10, 5.0f);
    c.ReleaseWalk(c.Spot(4));
    c.Set(kStates, 19);
}
void Complete11(const Ctx& c)
{
    if (!c.HerOk()) return;
    c.Her(240302, 1, 1.0f);
    // The release stands inside the test, so without the object she keeps her current order
    // although her line has been queued.
    if (OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2412))
    {
        c.Release();
        c.Interact(object);
    }
}
void Complete12(const Ctx& c)
{
    if (c.HerOk()) c.ReleaseWalk(c.Spot(12));
}
void Complete14(const Ctx& c)
{
    if (!c.HerOk()) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2425);
    // Without the object neither walk nor line is given. Restore teleports her to this same object
    // before it calls here.
    if (!object) return;
    c.ReleaseWalk(object);
    c.Her(240303, 6, 1.0f);
}
void Complete15(const Ctx& c)
{
    c.Hero(240202, 24, 5.0f);
}
void Complete16(const Ctx& c)
{
    if (c.HerOk()) c.ReleaseFollow();
}
void Complete17(const Ctx& c)
{
    if (!c.HerOk()) return;
    // Reached from the table, from Every23 and from Restore; the last two set completion 17
    // themselves afterwards.
    c.ReleaseTeleport(c.Spot(3));
    st::Combat(Row(), c.self, true);
}
void Complete19(const Ctx& c)
{
    if (!c.HerOk()) return;
    c.ReleaseFollow();
    c.Her(240202, 1, 10.0f);
}
void Complete21(const Ctx& c)
{
    if (!c.HerOk() || c.Is(kStates, 27)) return;
    AI_EvalFunc_SNDSkipVoice_C();
    // Repeats still cut the voice and make her follow; only the camera's lines need the completed
    // bit to be clear.
    if (!c.Is(kCompleted, 21))
    {
        c.Cam(240102, 8, 1.5f);
        c.Cam(240102, 9, 0.1f);
    }
    c.ReleaseFollow();
}
void Complete22(const Ctx& c)
{
    c.Set(kStates, 24, false);
}
void Complete23(const Ctx& c)
{
    if (c.HerOk()) c.Her(240202, 19, 0.1f);
}
void Complete24(const Ctx& c)
{
    if (c.HerOk()) c.Her(240202, 18, 1.0f);
}
void Complete25(const Ctx& c)
{
    if (c.Is(kCompleted, 25)) return;
    c.Her(240303, 1, 3.0f);
    c.Hero(240303, 2, 1.0f);
}
void Complete27(const Ctx& c)
{
    const int32_t visits = st::GameStateWord(lvl::universe::kVisitCounter);
    if (visits == 0 || visits == 1) c.Hero(450101, visits + 1, 0.1f);
}

/// The actions of request 352 by index.
const Step kCompletionActions[kCompletions] = {
    nullptr,    Complete1,  Complete2,     Complete3,     Complete4,  Complete5,  Complete6,  Complete7,
    Complete8,  Complete9Or10, Complete9Or10, Complete11, Complete12, nullptr,    Complete14, Complete15,
    Complete16, Complete17, nullptr,       Complete19,    nullptr,    Complete21, Complete22, Complete23,
    Complete24, Complete25, nullptr,       Complete27,    nullptr,    nullptr,
};

// ---------------------------------------------------------------- update

/// Counts the hero's leaving of the action: bit holds "in it at the last update".
void CountLeaving(const Ctx& c, int32_t action, int32_t bit, int32_t& count)
{
    // Leaving shows by comparing two updates. For "in, in, out" the bit is set, kept, then cleared
    // with the count raised by one. A missing hero counts as out, so losing him also ends a
    // running action.
    OBJ_tdst_GameObject* hero = st::Him(Row(), c.self);
    if (hero && AI_EvalFunc_ACTGetAction_C(hero) == action)
        c.Set(kStates, bit);
    else if (c.Is(kStates, bit))
    {
        c.Set(kStates, bit, false);
        ++count;
    }
}

void Task2(const Ctx& c)
{
    // Counting begins with completion 18 and ends with completion 0; in between, the second
    // leaving of action 88 brings the pair of lines.
    if (!c.Is(kCompleted, 18)) return;
    if (c.Is(kCompleted, 0))
    {
        c.Set(kTasks, 2, false);
        return;
    }
    CountLeaving(c, 88, 1, c.v.i_Action88Count);
    if (c.v.i_Action88Count < 2 || c.Is(kStates, 21)) return;
    c.Her(240102, 0, 0.1f);
    c.Hero(240102, 1, 0.1f);
    c.Set(kTasks, 2, false);
    c.Set(kStates, 21);
}
/// The index-3 wait, carried by bit 3 of the behaviours (the word that starts and ends it).
void Wait3(const Ctx& c)
{
    // With a mark of 100 the line is due at about 130. Clearing the bit after it prevents a repeat
    // at each later update.
    if (!st::Elapsed(c.v.f_TimeMark, 30.0f) || c.Is(kCompleted, 0)) return;
    c.Hero(240102, 3, 0.1f);
    c.Set(kBehaviours, 3, false);
}
void Task13(const Ctx& c)
{
    if (!st::Elapsed(c.v.f_TimeMark, 20.0f)) return;
    c.Her(240302, 3, 0.1f);
    c.Set(kTasks, 13, false);
}
void Task15(const Ctx& c)
{
    // Until completions 13 and 26 are both in and the object exists, the task bit stays set and
    // the test is made again at each update. Bit 28 then tells UpdateReturnFlags that completion
    // 14 is awaited.
    if (!c.Is(kCompleted, 26) || !c.Is(kCompleted, 13) || c.Is(kStates, 28) || !c.HerOk()) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2414);
    if (!object) return;
    c.Release();
    c.Interact(object);
    c.Her(240303, 0, 1.0f);
    c.Set(kTasks, 15, false);
    c.Set(kStates, 28);
}
/// Her lines, the closing of 2200's gate and the interaction come together
/// once the object of IO key 2417 is there: the lines are not queued again
/// at every update while it is missing.
void Task24(const Ctx& c)
{
    // Runs at each update of this task, even before completion 0 lets the rest go ahead.
    c.Evasive(false);
    if (!c.Is(kCompleted, 0) || c.Is(kStates, 27)) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2417);
    if (!object) return;
    c.Her(240102, 4, 1.0f);
    c.Her(240102, 5, 3.0f);
    st::SetActorManagerFlag(kGateBit2200, false);
    c.Release();
    c.Interact(object);
    c.Set(kTasks, 24, false);
    // From here on First3, Again3, Every22 and Complete21 no longer act, while Every23 and
    // UpdateReturnFlags read the bit as a scene waiting for completion 17.
    c.Set(kStates, 27);
}
void Task26(const Ctx& c)
{
    // The start of index 27 ends the counting whatever it has reached; before that, the second
    // leaving of action 593 brings the hero's line.
    if (c.Is(kStarted, 27))
    {
        c.Set(kTasks, 26, false);
        return;
    }
    CountLeaving(c, 593, 25, c.v.i_Action593Count);
    if (c.v.i_Action593Count < 2 || c.Is(kStates, 26)) return;
    c.Hero(240202, 22, 0.1f);
    c.Set(kStates, 26);
    c.Set(kTasks, 26, false);
}
void Wait8(const Ctx& c)
{
    if (!c.HerOk()) return;
    // Either one of completions 9 and 10 is enough to keep the line back.
    if (!st::Elapsed(c.v.f_TimeMark, 60.0f) || c.Is(kCompleted, 9) || c.Is(kCompleted, 10)) return;
    c.Her(240202, 9, 0.1f);
    c.Set(kBehaviours, 8, false);
}

/// The update's steps in order: the word and bit that run each, and
/// whether its index must be switched on too.
struct UpdateStep
{
    uint32_t word;
    int32_t bit;
    bool needsActive;
    Step step;
};
constexpr UpdateStep kUpdateSteps[] = {
    {kTasks, 2, true, Task2},       {kBehaviours, 3, false, Wait3}, {kTasks, 13, false, Task13},
    {kTasks, 15, true, Task15},     {kTasks, 24, true, Task24},     {kTasks, 26, true, Task26},
    {kBehaviours, 8, false, Wait8},
};

void Update2400(OBJ_tdst_GameObject* self)
{
    LC2400Vars* v = VarsOf(self);
    if (!v) return;
    const Ctx c{self, *v};
    for (const UpdateStep& u : kUpdateSteps)
        if (c.Is(u.word, u.bit) && (!u.needsActive || c.Is(kActive, u.bit))) u.step(c);
}

// Filled by position; the slots after these five keep their defaults, so no function for taking
// request values is given, unlike in controller 2200.
const lvl::ControllerBodies kBodies2400{&Level_Controller_2400_fnv_Activate, &Level_Controller_2400_fnv_Complete,
                                        &Update2400, &Level_Controller_2400_fnv_Restore,
                                        &Level_Controller_2400_fnv_UpdateReturnFlags};
}  // namespace

namespace lvl
{
const ControllerBodies* Bodies2400()
{
    return &kBodies2400;
}
}  // namespace lvl

// Accepts indexes 0 to 30. The started bit chooses between first and again and is only read here,
// so it must still be clear on entry for first to run.
void Level_Controller_2400_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC2400Vars* v = VarsOf(controller);
    if (!v || index < 0 || index >= kActivations) return;
    const Ctx c{controller, *v};
    const IndexActions& a = kIndexActions[index];
    if (!on)
    {
        if (a.off) a.off(c);
        return;
    }
    const Step firstOrAgain = c.Is(kStarted, index) ? a.again : a.first;
    if (firstOrAgain) firstOrAgain(c);
    if (a.every) a.every(c);
}

// Indexes outside 0 to 29 and empty entries do nothing. The completed bit is not set here;
// Complete21 and Complete25 depend on seeing it as it was on entry.
void Level_Controller_2400_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC2400Vars* v = VarsOf(controller);
    if (!v || index < 0 || index >= kCompletions || !kCompletionActions[index]) return;
    kCompletionActions[index](Ctx{controller, *v});
}

void Level_Controller_2400_fnv_UpdateReturnFlags(OBJ_tdst_GameObject* controller)
{
    if (!VarsOf(controller)) return;
    const auto bit = [&](uint32_t word, uint32_t n) { return lvl::TestFlagBit(controller, word, n) != 0; };
    // Both flags are worked out anew at each call, so a scene completed since the last call loses
    // its pending bit. State 28 set with completion 14 open, for example, gives bit 0.
    lvl::SetFlagBit(controller, kStates, kPendingCompletion17, bit(kStates, 27) && !bit(kCompleted, 17));
    lvl::SetFlagBit(controller, kStates, kPendingKey2425, bit(kStates, 28) && !bit(kCompleted, 14));
}

void Level_Controller_2400_fnv_Restore(OBJ_tdst_GameObject* controller)
{
    LC2400Vars* v = VarsOf(controller);
    if (!v) return;
    const Ctx c{controller, *v};
    // The two pending scenes are independent: this one is finished first, and the one below is
    // still looked at whether or not this bit was set.
    if (c.Is(kStates, kPendingCompletion17))
    {
        Complete17(c);
        c.Set(kCompleted, 17);
        c.Set(kStates, kPendingCompletion17, false);
    }
    if (!c.Is(kStates, kPendingKey2425)) return;
    OBJ_tdst_GameObject* object = st::ByIoKey(lvl::kIoKey2425);
    // Leaves bit 0 set, so the scene stays pending until a call finds the object.
    if (!object) return;
    c.ReleaseTeleport(object);
    Complete14(c);
    c.Set(kCompleted, 14);
    c.Set(kStates, kPendingKey2425, false);
}

// Reports the pending completion 17 only; the pending scene kept in bit 0 does not show in the
// result.
void Level_Controller_2400_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out)
{
    *out = VarsOf(controller) && lvl::TestFlagBit(controller, kStates, kPendingCompletion17) ? 1 : 0;
}

void Level_Controller_2400_fni_CountMarks(OBJ_tdst_GameObject* controller, int32_t* out)
{
    *out = 0;
    // Bits 13 to 15 are the marks that Mark sets, so the result lies between 0 and 3.
    for (uint32_t n : {13u, 14u, 15u})
        if (lvl::TestFlagBit(controller, kStates, n)) ++*out;
}

LVL_CONTROLLER_STATE(2400, Save, Row(), kBodies2400)
LVL_CONTROLLER_STATE(2400, Load, Row(), kBodies2400)
LVL_CONTROLLER_TRACKS(2400, Row(), kBodies2400)
LVL_CONTROLLER_TRACK(2400, Save, SaveState, Row(), kBodies2400)
