// The movie trigger's model: its start (the message to itself), and its
// wait: the follow-up message of the last firing, then the awaited message
// that plays the movie or hands its number to the game flow.

#include "scripts/objects/MovieTriggerProcs.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/objects/MovieTriggerVars.h"

using namespace objects::movie;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "MovieTrigger";
constexpr uint32_t kWaitKey = 0x320036c3u;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kWaitKey}, enemy::KeyRef{'(', flow::kUniverseKey},
                          enemy::KeyRef{'(', flow::kGlobalKey});
// These enumerators index g_Keys and must stay in the order of its constructor arguments; swapping
// two would fetch the wrong function or object without a compile error.
enum : size_t
{
    kWait,
    kGameState,
    kGlobal
};
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};
constexpr int32_t kStartId = 110, kCinematic = 1, kDesignFlag = 0x4000;
/// The game flow's words that take the numbers it plays itself: the
/// universe's movie after a list change, the Global's death movie.
constexpr uint32_t kChangeMovieWord = offsetof(flow::UniverseVars, i_ChangeMovie);
constexpr uint32_t kDeathMovieWord = offsetof(flow::GlobalVars, i_DeathMovie);
// HandToFlow writes by raw byte offset, so a layout change in either variable block must stop the
// build here.
static_assert(kChangeMovieWord == 264 && kDeathMovieWord == 516);

// Tests false when the object does not pass the check, so both procedures test it before they
// touch V().
struct Trigger : objects::ObjectTarget<Vars>
{
    explicit Trigger(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kWait), g_Check, kModel, "not a movie trigger")
    {
    }
};

int32_t LowHalf(int32_t word)
{
    return word & 0xFFFF;
}

int32_t HighHalf(int32_t word)
{
    // The shift is done unsigned so that a set top bit is not smeared down: 0x80010005 gives
    // 32769, not a negative number that could match no 16-bit value.
    return int32_t(uint32_t(word) >> 16);
}

// With i_AwaitedMessage 110 the id 110 matches whatever its value 3 is. With 0x0001006E the low
// half is again 110, but the word is above 0xFFFF, so value 3 must also be 1.
bool Awaited(const Vars& v, const AI_tdst_Message& m)
{
    const int32_t awaited = v.Get(i_AwaitedMessage);
    if (m.l_Id != LowHalf(awaited)) return false;
    return awaited <= 0xFFFF || m.l_Int1 == HighHalf(awaited);
}

/// The follow-up message to each receiver that is set.
void SendFollowUp(const Vars& v)
{
    const int32_t word = v.Get(i_MessageToSend);
    for (int32_t i = 0; i < int32_t(ao_Receivers.count); ++i)
    {
        const uint32_t ref = v.Get(ao_Receivers, i);
        if (OBJ_tdst_GameObject* receiver = ref ? AI2C_RefToObject(ref) : nullptr)
            AI_EvalFunc_MSGSendId_C(receiver, LowHalf(word), HighHalf(word));
    }
}

// The holder is an index into g_Keys, kGameState or kGlobal. If that object is missing, the number
// is reported as undelivered and dropped, and Fire still counts the firing as done.
void HandToFlow(size_t holder, uint32_t offset, int32_t number)
{
    if (OBJ_tdst_GameObject* o = g_Keys.Object(holder))
        enemy::SetWordOf(o, offset, number);
    else
        enemy::ReportMissing(kModel, g_Keys.Key(holder));
}

void Fire(OBJ_tdst_GameObject* self, Vars& v)
{
    // Movie number 11 with offset 0 gives 110, and 82 with offset 3 gives 823. The special numbers
    // below are compared with this sum, not with i_MovieNumber, and only for kind 1; kind 0 with
    // 110 goes to the player.
    const int32_t n = v.Get(i_NumberOffset) + 10 * v.Get(i_MovieNumber);
    const int32_t kind = v.Get(i_MovieKind);
    if (kind == kCinematic && (n == 10 || n == 110 || n == 820))
        HandToFlow(kGameState, kChangeMovieWord, n);
    else if (kind == kCinematic && n == 830)
        HandToFlow(kGlobal, kDeathMovieWord, n);
    else if (!AI_EvalFunc_VIDEOPlayNumber_C(kind, n, 1, 0))
    {
        char text[96];
        std::snprintf(text, sizeof text, "i_MovieKind %d is no movie kind (0, 1 or 2): movie %d not played", kind,
                      n);
        enemy::Report(kModel, text, self);
    }
    // Set even when the movie could not be played, so the receivers still get their follow-up
    // message and the trigger returns to waiting.
    v.Set(b_Done, 1);
}
}  // namespace

int MovieTrigger_trk_Start()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Trigger t(self);
    if (!t) return AI_Cl_CompiledDone;
    // This takes the same path as an outside message, so it starts the movie only if
    // i_AwaitedMessage accepts id 110 with value 3 of 0.
    if (t.V().Get(b_StartSelf)) AI_EvalFunc_MSGSendId_C(self, kStartId, 0);
    // The wait takes over the slot this start runs in, so the start does not repeat each frame.
    if (AI_tdst_Function* wait = g_Keys.Function(kWait))
        mech::ToSlot(0, wait);
    else
        enemy::ReportMissing(kModel, kWaitKey);
    return AI_Cl_CompiledDone;
}

int MovieTrigger_trk_Wait()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Trigger t(self);
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    // The follow-up stands before the message loop on purpose. A firing in the loop sets b_Done,
    // which is first seen here on the next run; placed after the loop, the follow-up would go out
    // in the frame of the firing itself.
    if (v.Get(b_Done))
    {
        SendFollowUp(v);
        v.Set(b_Done, 0);
        AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignFlag, 0);
    }
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // The message is already off the queue, so one that is skipped here is lost. After a
        // firing b_Done also discards the rest of the queue, which limits the trigger to one movie
        // per run, and a movie number of 0 drains the queue without firing.
        if (!Awaited(v, m) || v.Get(b_Done) || v.Get(i_MovieNumber) == 0) continue;
        Fire(self, v);
    }
    return AI_Cl_CompiledDone;
}
