// Level_Controller_5100: the companion's script of a section. Activations
// and completions move her (places, IO-key objects 5103, 5108, 5111, 5112,
// 5114, 5115), switch her fighting and evasive moves, play lines of seven
// banks and send message 110 to five receivers; task 24 and follow-ups 11,
// 14 and 16 share one time mark. Index 8 and completion 2 send her to the
// object of IO key 5103 once between them (state bit 14), index 15 and
// completion 1 to the one of 5111 (bit 15). A save while either sequence
// holds her sets bit 12 or 13, and the restore step after a reload puts
// her in place itself, one part per restore.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLcontrollerKit.h"
#include "scripts/levels/LVLcontrollersLate.h"
#include "scripts/levels/LVLcontrollersLateVars.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLsteps.h"

namespace
{
using lvl::LC5100Vars;
namespace st = lvl::steps;

// Turns the numbered activations and completions of a section into orders and spoken lines for the
// companion. Activate splits its calls into off actions, the index 8 case, first-time actions and
// repeatable ones. Steps with a wait set a bit and the shared time mark, and Update5100 polls
// those bits and clears them when their last action has run. UpdateReturnFlags works out which
// sequences are still open, and Restore closes one of them per call. Handlers read the Started and
// Completed bits as they stood before the call, so an index's own bit has to be set after its
// handler.
const lvl::ControllerDesc& Row5100()
{
    static const lvl::ControllerDesc& row = *lvl::FindController("Level_Controller_5100");
    return row;
}

// Byte offsets of the flag words inside the controller's variables. Is and Set take one of these
// plus a bit number, so the same bit number means something different in each word.
constexpr uint32_t kCompleted = offsetof(LC5100Vars, ul_Completed), kActive = offsetof(LC5100Vars, ul_Active),
                   kBehaviours = offsetof(LC5100Vars, ul_Behaviours), kTasks = offsetof(LC5100Vars, ul_Tasks),
                   kStates = offsetof(LC5100Vars, ul_States), kStarted = offsetof(LC5100Vars, ul_Started);
/// State bits the save step computes: the restore step's two parts.
constexpr uint32_t kPendingSpot1 = 12, kPendingSpot5 = 13;
constexpr int32_t kMessageOn = 110;
constexpr uint32_t kCompanionWord120 = 120;

// Bundles the controller with its variables so that the step functions read as short orders. It
// holds a reference, so it is built per call, after the variables were checked for null.
struct Ctx
{
    OBJ_tdst_GameObject* self;
    LC5100Vars& v;

    bool Is(uint32_t word, uint32_t n) const { return lvl::kit::Bit(self, word, n); }
    void Set(uint32_t word, uint32_t n, bool on = true) const { lvl::kit::Set(self, word, n, on); }
    /// The companion for a checked action; null (reported) without her.
    OBJ_tdst_GameObject* HerOk() const { return st::Her(Row5100(), self); }
    // Spots are numbered from 1 while the array starts at 0: Spot(1) reads o_Spot[0] and Spot(13)
    // reads o_Spot[12]. Zero is not a valid argument.
    OBJ_tdst_GameObject* Spot(int32_t k) const { return lvl::kit::Obj(v.o_Spot[k - 1]); }
    void Release() const { st::Release(Row5100(), self); }
    void Walk(OBJ_tdst_GameObject* to) const { st::WalkTo(Row5100(), self, to); }
    // The Release helpers all run Release before the new order. Keep that order when adding
    // another, since a Release placed after it would follow the order just given.
    void ReleaseWalk(OBJ_tdst_GameObject* to) const
    {
        Release();
        Walk(to);
    }
    void ReleaseTeleport(OBJ_tdst_GameObject* to) const
    {
        Release();
        st::TeleportTo(Row5100(), self, to);
    }
    void ReleaseFollow() const
    {
        Release();
        st::FollowHero(Row5100(), self);
    }
    void ReleaseInteract(OBJ_tdst_GameObject* with) const
    {
        Release();
        st::InteractWith(Row5100(), self, with);
    }
    void Evasive(bool on) const { st::Evasive(Row5100(), self, on); }
    // Measures the hero along the given axis. The callers look at the sign alone, and a result of
    // exactly 0 falls on the side of "not along it".
    float D(float x, float y, float z) const { return st::HeroAlong(Row5100(), self, {x, y, z}); }
    void HisLine(int32_t bank, int32_t line, float delay) const
    {
        lvl::PlayLine(self, lvl::HeroOf(Row5100(), self), bank, line, delay);
    }
    void HerLine(int32_t bank, int32_t line, float delay) const
    {
        lvl::PlayLine(self, lvl::CompanionOf(Row5100(), self), bank, line, delay);
    }
    // A receiver left at 0 is skipped, so a controller without that receiver simply sends nothing.
    void Send110(uint32_t receiver) const
    {
        if (receiver) st::SendTo(self, lvl::kit::Obj(receiver), kMessageOn);
    }
    // There is one mark for task 24 and follow-ups 11, 14 and 16. Calling this while one of them
    // still waits restarts that wait too.
    void Mark() const { v.f_TimeMark = lvl::kit::Now(); }
    bool Elapsed(float seconds) const { return lvl::kit::Elapsed(v.f_TimeMark, seconds); }
};

// ---------------------------------------------------------------- shared sequences

/// Index 8 and completion 2: her interaction with the object of IO key 5103.
void SendTo5103(const Ctx& c)
{
    OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(5103);
    // The lookup comes before the lines and before bit 14. If the object is absent nothing is
    // spoken and the bit stays clear, so a later trigger can still run the whole sequence.
    if (!object) return;
    c.HerLine(510202, 6, 0.1f);
    c.HisLine(510202, 13, 6.5f);
    c.ReleaseInteract(object);
    c.Set(kStates, 14);
}

/// Index 15 and completion 1: her interaction with the object of IO key 5111.
void SendTo5111(const Ctx& c)
{
    if (OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(5111))
    {
        c.ReleaseInteract(object);
        // Set only once the object was found and the order given. Both triggers test this bit,
        // which keeps whichever comes second from sending her again.
        c.Set(kStates, 15);
    }
}

// Starts follow-up 11, which Update5100 then carries on. It is shared by completion 11 and by
// Restore, so a reload enters the same follow-up as normal play.
void Complete11(const Ctx& c)
{
    c.HerLine(510401, 4, 1.0f);
    OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(5112);
    // Her line has already been given at this point; without the object just the walk and the
    // follow-up are dropped.
    if (!object) return;
    c.ReleaseWalk(object);
    // The mark has to be fresh when behaviour bit 11 goes up, because FollowUp11 measures its
    // reminders from it.
    c.Mark();
    c.Set(kBehaviours, 11);
}

// ---------------------------------------------------------------- activation

void First(const Ctx& c, int32_t n)
{
    // Actions for an index whose Started bit is still clear. An index that fails its own condition
    // here does nothing for that activation.
    switch (n)
    {
    case 0:
        c.ReleaseFollow();
        enemy::SetWordOf(c.HerOk(), kCompanionWord120, 0);
        c.HerLine(510201, 0, 0.1f);
        c.HisLine(510201, 1, 0.1f);
        return;
    case 1:
        lvl::PlayLine(c.self, lvl::kit::Camera(), 510202, 0, 0.1f);
        lvl::PlayLine(c.self, lvl::kit::Camera(), 510202, 1, 5.0f);
        lvl::PlayLine(c.self, lvl::kit::Camera(), 510202, 2, 0.1f);
        st::Combat(Row5100(), c.self, true);
        return;
    case 6:
        // Valid between completion 0 and completion 2, the same window that Every computes as
        // `between`.
        if (c.Is(kCompleted, 2) || !c.Is(kCompleted, 0)) return;
        c.HerLine(510202, 11, 3.0f);
        c.HisLine(510202, 12, 0.1f);
        c.ReleaseWalk(c.Spot(2));
        return;
    case 9:
        c.HerLine(510301, 2, 1.0f);
        c.HisLine(510301, 3, 0.5f);
        c.HerLine(510301, 4, 0.5f);
        c.HisLine(510301, 5, 0.5f);
        c.HerLine(510301, 6, 0.5f);
        c.HisLine(510301, 7, 1.0f);
        return;
    case 10:
        c.HisLine(510301, 1, 2.0f);
        return;
    case 11:
        c.HerLine(510202, 27, 1.5f);
        c.HerLine(510202, 32, 2.0f);
        c.HisLine(510202, 33, 0.1f);
        return;
    case 15:
        // Completion 1 and index 15 may come in either order, and the later one acts. If 1 is
        // still open here, nothing happens now and completion 1 finds Started bit 15 instead.
        if (!c.Is(kCompleted, 1) || c.Is(kStates, 15)) return;
        c.HisLine(510401, 2, 0.1f);
        c.HerLine(510401, 3, 0.1f);
        SendTo5111(c);
        return;
    case 17:
        c.HisLine(510401, 12, 0.1f);
        return;
    case 19:
        if (!c.Is(kCompleted, 13)) c.HisLine(510401, 14, 0.1f);
        return;
    case 20:
        c.HisLine(510401, 10, 0.1f);
        if (!c.Is(kCompleted, 13)) c.HerLine(510401, 11, 0.1f);
        return;
    case 21:
        c.HerLine(510501, 0, 0.1f);
        c.HisLine(510501, 1, 0.1f);
        c.Evasive(false);
        return;
    case 22:
    {
        // Switched on before the lookup, so her evasive moves change even when the object of key
        // 5114 is absent. The lines, the interaction and the message do depend on the object.
        c.Evasive(true);
        OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(5114);
        if (!object) return;
        c.HisLine(510501, 2, 1.0f);
        c.HerLine(510501, 3, 2.0f);
        c.ReleaseInteract(object);
        c.Send110(c.v.o_Receiver5);
        return;
    }
    case 24:
        c.ReleaseTeleport(c.Spot(10));
        c.HerLine(510502, 0, 0.1f);
        c.HisLine(510502, 1, 0.1f);
        c.Send110(c.v.o_Receiver1);
        // Starts the wait of task 24: she is placed at spot 10 now, and once 4 seconds have passed
        // Update5100 walks her to spot 9.
        c.Mark();
        c.Set(kTasks, 24);
        return;
    default:
        return;
    }
}

void Every(const Ctx& c, int32_t n)
{
    const bool between = c.Is(kCompleted, 0) && !c.Is(kCompleted, 2);
    switch (n)
    {
    case 2:
        // State bit 0 records that the lines were given, not that the index was activated. An
        // activation before completion 0 leaves it clear, so a later one inside the window still
        // speaks.
        if (!between || c.Is(kStates, 0)) return;
        c.HerLine(510202, 3, 0.1f);
        c.HisLine(510202, 4, 0.1f);
        c.Set(kStates, 0);
        return;
    case 3:
        if (!between || c.Is(kCompleted, 17) || c.Is(kStates, 2)) return;
        c.HerLine(510202, 5, 0.1f);
        c.Set(kStates, 2);
        return;
    case 4:
        if (!between || c.Is(kCompleted, 4) || c.Is(kStates, 3)) return;
        c.HerLine(510202, 7, 0.1f);
        c.Set(kStates, 3);
        return;
    case 7:
    {
        if (!c.Is(kCompleted, 3) || c.Is(kStates, 4)) return;
        OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(5108);
        // Leaving before bit 4 is set means that an absent object costs nothing: the next
        // activation of index 7 tries again.
        if (!object) return;
        c.HerLine(510202, 15, 0.1f);
        c.ReleaseInteract(object);
        c.Send110(c.v.o_Receiver3);
        c.Set(kStates, 4);
        return;
    }
    case 12:
        // Index 11 must have been activated before, and bit 16 limits the line to one time.
        if (c.Is(kStates, 16) || !c.Is(kStarted, 11)) return;
        c.HerLine(510202, 31, 0.1f);
        c.Set(kStates, 16);
        return;
    default:
        return;
    }
}

void Off(const Ctx& c, int32_t n)
{
    switch (n)
    {
    case 14:
        // Tests the hero along negative x when index 14 goes off. A positive result walks her to
        // spot 4; zero or less makes her follow him.
        if (c.D(-1, 0, 0) > 0.0f)
        {
            c.ReleaseWalk(c.Spot(4));
            return;
        }
        c.ReleaseFollow();
        return;
    case 18:
        if (c.Is(kStates, 8) || !c.Is(kCompleted, 13)) return;
        c.HerLine(510401, 13, 1.5f);
        c.Set(kStates, 8);
        return;
    case 26:
        // Applies after completion 13 and until index 22 has started, since index 22 gives her an
        // interaction of her own.
        if (!c.Is(kCompleted, 13) || c.Is(kStarted, 22)) return;
        if (c.D(0, 1, 0) > 0.0f)
        {
            // A plain walk with no Release first, unlike the other walks in this controller.
            c.Walk(c.Spot(13));
            return;
        }
        c.ReleaseFollow();
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- completion

void Complete(const Ctx& c, int32_t n)
{
    // True while the Completed bit of this index is still clear. Cases that ignore it, such as 3,
    // 8 and 12, run again on a repeated completion.
    const bool first = !c.Is(kCompleted, uint32_t(n));
    switch (n)
    {
    case 1:
        // The counterpart of index 15: it acts when that index started first. Bit 15 stops a
        // second run.
        if (c.Is(kStates, 15) || !c.Is(kStarted, 15)) return;
        c.HisLine(510401, 2, 3.5f);
        c.HerLine(510401, 3, 0.1f);
        SendTo5111(c);
        return;
    case 2:
        // If 2 completes before 0, nothing happens here. Index 8 then sends her on an activation
        // after 0 has completed as well.
        if (c.Is(kCompleted, 0) && !c.Is(kStates, 14)) SendTo5103(c);
        return;
    case 3:
        c.HerLine(510202, 14, 0.1f);
        c.ReleaseWalk(c.Spot(1));
        return;
    case 4:
        if (first) c.HerLine(510202, 10, 5.0f);
        return;
    case 6:
        // The teleport and the line belong to the first completion, while the evasive moves are
        // switched off on a repeat too.
        if (first)
        {
            c.ReleaseTeleport(c.Spot(3));
            c.HerLine(510301, 8, 12.0f);
        }
        c.Evasive(false);
        return;
    case 8:
        c.HerLine(510202, 16, 2.5f);
        c.HisLine(510202, 22, 0.1f);
        c.ReleaseWalk(c.Spot(1));
        return;
    case 9:
        // Testing bit 9 makes this a one-time line; completions 5 and 7 rule it out altogether.
        if (c.Is(kCompleted, 5) || c.Is(kCompleted, 7) || c.Is(kCompleted, 9)) return;
        c.HerLine(510202, 18, 1.0f);
        c.HisLine(510202, 19, 0.1f);
        return;
    case 10:
        if (!first) return;
        c.HerLine(510203, 0, 5.0f);
        c.ReleaseWalk(c.Spot(4));
        c.Evasive(false);
        return;
    case 11:
        Complete11(c);
        return;
    case 12:
        c.ReleaseWalk(c.Spot(5));
        return;
    case 13:
        c.HerLine(510401, 9, 7.5f);
        c.ReleaseWalk(c.Spot(6));
        return;
    case 14:
    {
        c.ReleaseTeleport(c.Spot(7));
        OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(5115);
        // She has already been teleported to spot 7. Without the object she stays without a
        // further order and follow-up 14 does not start.
        if (!object) return;
        c.ReleaseWalk(object);
        c.HerLine(510501, 4, 3.0f);
        c.Mark();
        c.Set(kBehaviours, 14);
        return;
    }
    case 15:
        c.ReleaseWalk(c.Spot(8));
        return;
    case 16:
        if (!first) return;
        c.ReleaseTeleport(c.Spot(11));
        c.HisLine(510502, 3, 2.0f);
        c.HerLine(510502, 4, 0.1f);
        c.HisLine(510502, 5, 0.1f);
        // Begins the 3 second wait after which Update5100 walks her from spot 11 to spot 12.
        c.Mark();
        c.Set(kBehaviours, 16);
        c.Send110(c.v.o_Receiver2);
        return;
    case 18:
        if (c.Is(kCompleted, 18) || c.Is(kCompleted, 5)) return;
        c.HerLine(510202, 20, 1.5f);
        c.HisLine(510202, 21, 0.1f);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- update

void FollowUp11(const Ctx& c)
{
    // Active bit 16 ends the follow-up. Until then the reminders below are given, each guarded by
    // a state bit that is not cleared again here, so a restarted follow-up does not repeat them.
    if (c.Is(kActive, 16))
    {
        OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(5112);
        // Behaviour bit 11 stays set when the object is absent, so the next update looks for it
        // again.
        if (!object) return;
        c.ReleaseInteract(object);
        c.Set(kBehaviours, 11, false);
        c.HisLine(510401, 5, 0.1f);
        c.Send110(c.v.o_Receiver4);
        return;
    }
    if (c.Elapsed(0.0f) && !c.Is(kStates, 6))
    {
        c.HisLine(510401, 6, 0.1f);
        c.Set(kStates, 6);
    }
    if (c.Elapsed(15.0f) && !c.Is(kStates, 7))
    {
        c.HerLine(510401, 7, 0.1f);
        c.HerLine(510401, 6, 0.1f);
        c.Set(kStates, 7);
    }
}

void FollowUp14(const Ctx& c)
{
    // Counted from completion 14: his line comes after 4.5 seconds and her interaction after 6.5.
    // Bit 9 is needed because this runs on each update in between.
    if (c.Elapsed(4.5f) && !c.Is(kStates, 9))
    {
        c.HisLine(510501, 5, 0.1f);
        c.Set(kStates, 9);
    }
    if (!c.Elapsed(6.5f)) return;
    if (OBJ_tdst_GameObject* object = lvl::kit::ByIoKey(5115))
    {
        c.ReleaseInteract(object);
        // Cleared only after the interaction was ordered, so an absent object leads to another
        // attempt on the next update.
        c.Set(kBehaviours, 14, false);
    }
}

void Update5100(OBJ_tdst_GameObject* self)
{
    LC5100Vars* v = lvl::kit::VarsOf<LC5100Vars>(self);
    // Every step needs her; without her they wait.
    if (!v || !lvl::CompanionOf(Row5100(), self)) return;
    const Ctx c{self, *v};
    // Clearing the bit at the end makes this a single step; otherwise she would be sent to spot 9
    // on each update.
    if (c.Is(kTasks, 24) && c.Elapsed(4.0f))
    {
        c.ReleaseWalk(c.Spot(9));
        c.HisLine(510502, 2, 1.5f);
        c.Set(kTasks, 24, false);
    }
    if (c.Is(kBehaviours, 11)) FollowUp11(c);
    if (c.Is(kBehaviours, 14)) FollowUp14(c);
    if (c.Is(kBehaviours, 16) && c.Elapsed(3.0f))
    {
        c.ReleaseWalk(c.Spot(12));
        c.Set(kBehaviours, 16, false);
    }
}

const lvl::ControllerBodies kBodies5100{&Level_Controller_5100_fnv_Activate, &Level_Controller_5100_fnv_Complete,
                                        &Update5100, &Level_Controller_5100_fnv_Restore,
                                        &Level_Controller_5100_fnv_UpdateReturnFlags};
}  // namespace

void Level_Controller_5100_fnv_Activate(OBJ_tdst_GameObject* controller, int32_t index, int32_t on)
{
    LC5100Vars* v = lvl::kit::VarsOf<LC5100Vars>(controller);
    // Indexes run from 0 to 29. Negative values must go before the cast to an unsigned bit number.
    if (!v || index < 0 || index >= 30) return;
    const Ctx c{controller, *v};
    // Index 8 is the one action the section runs without checking for her
    // first; without her it does nothing either (reported).
    if (!c.HerOk()) return;
    if (!on)
    {
        Off(c, index);
        return;
    }
    if (index == 8)
    {
        // Needs completions 0 and 2 both done. It is not tied to the Started bit, so later
        // activations keep trying until bit 14 is set.
        if (!c.Is(kStates, 14) && c.Is(kCompleted, 2) && c.Is(kCompleted, 0)) SendTo5103(c);
        return;
    }
    // No index has a case in both functions. First is for actions tied to the first activation,
    // while Every guards its own cases with state bits.
    if (!c.Is(kStarted, uint32_t(index))) First(c, index);
    Every(c, index);
}

void Level_Controller_5100_fnv_Complete(OBJ_tdst_GameObject* controller, int32_t index)
{
    LC5100Vars* v = lvl::kit::VarsOf<LC5100Vars>(controller);
    if (!v || index < 0 || index >= 19) return;
    const Ctx c{controller, *v};
    if (index == 5)
    {
        // The hero's line alone: no companion needed (a missing hero is reported by the line).
        if (!c.Is(kCompleted, 5)) c.HisLine(510202, 22, 2.5f);
        return;
    }
    if (!c.HerOk()) return;
    Complete(c, index);
}

void Level_Controller_5100_fnv_UpdateReturnFlags(OBJ_tdst_GameObject* controller)
{
    using lvl::kit::Bit;
    // Writes the result either way, so a pending bit left from an earlier save is cleared once
    // completion 3 has happened.
    lvl::kit::Set(controller, kStates, kPendingSpot1, Bit(controller, kStates, 14) && !Bit(controller, kCompleted, 3));
    // The same for the second sequence: it is open from bit 15 until completion 11.
    lvl::kit::Set(controller, kStates, kPendingSpot5, Bit(controller, kStates, 15) && !Bit(controller, kCompleted, 11));
}

void Level_Controller_5100_fnv_Restore(OBJ_tdst_GameObject* controller)
{
    LC5100Vars* v = lvl::kit::VarsOf<LC5100Vars>(controller);
    if (!v) return;
    const Ctx c{controller, *v};
    // If both bits are set, this call settles bit 12 and returns. IsReturnPending still gives 1
    // because of bit 13, which the next call handles.
    if (c.Is(kStates, kPendingSpot1))
    {
        // Spot 1 is also where completion 3 walks her. The restore teleports her there and leaves
        // out the line.
        if (c.HerOk()) c.ReleaseTeleport(c.Spot(1));
        c.Set(kCompleted, 3);
        c.Set(kStates, kPendingSpot1, false);
        return;
    }
    if (!c.Is(kStates, kPendingSpot5)) return;
    if (c.HerOk())
    {
        c.ReleaseTeleport(c.Spot(5));
        // From spot 5 she goes on to the object of key 5112 as after a normal completion 11. The
        // Completed bit is set by hand below because Complete itself is not called.
        Complete11(c);
    }
    c.Set(kCompleted, 11);
    c.Set(kStates, kPendingSpot5, false);
}

void Level_Controller_5100_fnb_IsReturnPending(OBJ_tdst_GameObject* controller, int32_t* out)
{
    *out = lvl::kit::Bit(controller, kStates, kPendingSpot1) || lvl::kit::Bit(controller, kStates, kPendingSpot5) ? 1
                                                                                                               : 0;
}

LVL_CONTROLLER_STATE(5100, Save, Row5100(), kBodies5100)

void Level_Controller_5100_fnv_LoadState(OBJ_tdst_GameObject* controller)
{
    lvl::LoadState(Row5100(), controller);
}

LVL_CONTROLLER_TRACKS(5100, Row5100(), kBodies5100)
LVL_CONTROLLER_TRACK(5100, Save, SaveState, Row5100(), kBodies5100)

const lvl::ControllerBodies& lvl::Bodies5100()
{
    return kBodies5100;
}
