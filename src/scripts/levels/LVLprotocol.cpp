// The level controller protocol: the 22 description rows and the generic
// main, update, save, load, init and exit functions over them.

#include "scripts/levels/LVLprotocol.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "sdk/ERRors/ERRlog.h"

namespace lvl
{
namespace
{
// These keys are resolved to objects through g_ProtocolKeys when a function needs them, so no
// object pointer is held between calls.
constexpr uint32_t kSectorManagerKey = 0x080003e2u, kIoManagerKey = 0xb60024a9u, kActorManagerKey = 0x080003b6u;
/// A run handles at most this many messages; later ones wait for the next run
/// (a controller whose actions keep sending to itself cannot hold the frame).
constexpr int32_t kMaxMessagesPerRun = 32;

// The position is a byte offset into the controller's variable buffer. The -1 fills the second
// position, which is read for the Pair form alone.
constexpr WordSpec Bits(int16_t pos)
{
    return {WordForm::Bits, pos, -1};
}
// The position is that of entry 0. Entry n lies 4 * n bytes further, so with Array(4) index 2 is
// the word at 12.
constexpr WordSpec Array(int16_t pos)
{
    return {WordForm::Array, pos, -1};
}
// Splits up to 64 flags over two words that need not be neighbours or in rising order: indices 0
// to 31 are in the first, 32 to 63 in the second.
constexpr WordSpec Pair(int16_t first, int16_t second)
{
    return {WordForm::Pair, first, second};
}
// Fills the place of a state word in rows that have none for that state.
constexpr WordSpec None{};
constexpr uint16_t kCommon = kSetsGlobalFlag;
// Already contains the flag of kCommon, so a row that uses kAnswers need not add kCommon as well.
constexpr uint16_t kAnswers = kSetsGlobalFlag | kAnswersQuestion;
// A kept word of this kind goes into the record and comes back bit for bit.
constexpr KeptValue W(int16_t pos)
{
    return {pos, Kept::Word};
}
// A kept word of this kind holds a float time. It is saved as the distance from the current time
// and rebuilt on load, since the clock may read differently then.
constexpr KeptValue M(int16_t pos)
{
    return {pos, Kept::Mark};
}

// The order of the entries must match ProtocolKey below, whose values are used as indices into
// this set. Adding or moving a key means changing both.
auto g_ProtocolKeys = enemy::Keys(enemy::KeyRef{'(', kSectorManagerKey}, enemy::KeyRef{'(', kIoManagerKey},
                                  enemy::KeyRef{'(', universe::kObjectKey}, enemy::KeyRef{'(', global::kObjectKey},
                                  enemy::KeyRef{'(', kActorManagerKey});
enum ProtocolKey : size_t
{
    kSectorManager,
    kIoManager,
    kGameState,
    kGlobal,
    kActorManager,
};

// Lets the entry points be called with null for the current object. The result can still be null
// when there is no current object, so the callers test it before they touch any word.
OBJ_tdst_GameObject* Self(OBJ_tdst_GameObject* controller)
{
    return controller ? controller : AI_gpst_CurrentGameObject;
}

// Decides whether a controller may act on a request now. A negative bit means the row has no gate
// and passes. Without an actor manager the gate stays shut, and the zero start value of out also
// leaves it shut unless the query sets it.
bool Gate(const ControllerDesc& row)
{
    if (row.gateBit < 0) return true;
    int32_t out = 0;
    OBJ_tdst_GameObject* manager = g_ProtocolKeys.Object(kActorManager);
    if (!manager) return false;
    Actor_Manager_fnb_GetFlag(manager, &out, row.gateBit);
    return out != 0;
}

// Runs the row's body first and changes the state words afterwards, so a body that tests an index
// still sees the state from before the request. A missing body does not stop the words from
// changing. The caller must pass an index that RequestIndex accepted.
void HandleRequest(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* self,
                   int32_t request, int32_t n)
{
    switch (request)
    {
    case kRequestActivate:
        if (bodies.activate) bodies.activate(self, n, 1);
        SetIndex(self, row.active, n, true);
        // The started bit is set here and not cleared by a deactivation, so it remembers that the
        // index was active at some time.
        SetIndex(self, row.started, n, true);
        TraceLevel(self, n, kRequestActivate);
        break;
    case kRequestDeactivate:
        if (bodies.activate) bodies.activate(self, n, 0);
        SetIndex(self, row.active, n, false);
        TraceLevel(self, n, kRequestDeactivate);
        break;
    // Only a completion gets here: RequestIndex gives -1 for any request other than the three
    // known ones, and HandleMessage drops those.
    default:
        if (bodies.complete) bodies.complete(self, n);
        SetIndex(self, row.completed, n, true);
        TraceLevel(self, n, kRequestComplete);
        break;
    }
}

void HandleMessage(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* self,
                   const AI_tdst_Message& m)
{
    // A row with this option recognises a request by its first integer, whatever the message id.
    // Only activation and completion count there, so a deactivation is not taken as a request for
    // such a row.
    const bool anyId = row.options & kAnyId;
    const bool request = anyId ? m.l_Int1 == kRequestActivate || m.l_Int1 == kRequestComplete
                               : m.l_Id == kMessageRequest;
    if (request)
    {
        // Leaves before beforeRequest, so that body does not see the ignored deactivation either.
        if ((row.options & kNo351) && m.l_Int1 == kRequestDeactivate) return;
        // Runs before the index and gate tests, so the body also sees requests that are then
        // dropped. It must not assume that the sub id belongs to this controller.
        if (bodies.beforeRequest) bodies.beforeRequest(self, m.l_Int1, m.l_Int2);
        const int32_t n = RequestIndex(row, m.l_Int1, m.l_Int2);
        // The index is tested first, so the actor manager is not asked about requests meant for
        // other controllers.
        if (n < 0 || !Gate(row)) return;
        // Values carried by a completion are taken over before HandleRequest runs, so the complete
        // body can already use them.
        if (m.l_Int1 == kRequestComplete && bodies.takeValues) bodies.takeValues(self, m);
        HandleRequest(row, bodies, self, m.l_Int1, n);
        return;
    }
    // The option silences only this broadcast. RunExit calls SaveState without looking at it.
    if (m.l_Id == kMessageBroadcast && m.l_Int1 == kBroadcastSave && !(row.options & kIgnoresSave))
        SaveState(row, bodies, self);
}

// Copies the bits instead of converting the number: the word 0x3F800000 gives 1.0, not
// 1065353216.0. Going through memcpy avoids the undefined behaviour of a pointer cast.
float WordAsFloat(OBJ_tdst_GameObject* o, int32_t pos)
{
    const int32_t w = enemy::WordOf(o, uint32_t(pos));
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

void SetFloatWord(OBJ_tdst_GameObject* o, int32_t pos, float f)
{
    int32_t w;
    std::memcpy(&w, &f, 4);
    enemy::SetWordOf(o, uint32_t(pos), w);
}

// Returns the main actor from the reference cached in the controller's word. A reference that is 0
// or no longer leads to an object is looked up again and stored. A negative position means the row
// has no cache word, and the actor is asked for each time. The result can be null.
OBJ_tdst_GameObject* MainActorOf(OBJ_tdst_GameObject* controller, int32_t pos, int32_t actor)
{
    if (pos < 0) return AI_EvalFunc_AIGetMainActor_C(actor);
    const uint32_t ref = uint32_t(enemy::WordOf(controller, uint32_t(pos)));
    if (OBJ_tdst_GameObject* cached = ref ? AI2C_RefToObject(ref) : nullptr) return cached;
    OBJ_tdst_GameObject* now = AI_EvalFunc_AIGetMainActor_C(actor);
    enemy::SetWordOf(controller, uint32_t(pos), int32_t(enemy::RefOf(now)));
    return now;
}

// Overwrites the cache word even when it still leads to an object, which MainActorOf does not do.
// This is how a change of main actor reaches the cache.
void StoreMainActor(OBJ_tdst_GameObject* controller, int32_t pos, int32_t actor)
{
    if (pos >= 0) enemy::SetWordOf(controller, uint32_t(pos), int32_t(enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(actor))));
}

// Both the row and a word of the game state must allow the registration. The word is read afresh
// on each call, so RunInit and RunExit match only if it keeps its value between them.
bool RegistersWithSectors(const ControllerDesc& row)
{
    return row.registration != Registration::IoOnly &&
           enemy::WordOf(g_ProtocolKeys.Object(kGameState), universe::kSectorRegistration) != 0;
}

bool RegistersWithIo(const ControllerDesc& row)
{
    return row.registration != Registration::SectorOnly &&
           enemy::WordOf(g_ProtocolKeys.Object(kGameState), universe::kIoRegistration) != 0;
}

/// Binds the controller's record for a save; null (logged) when none could be bound.
AI_tdst_FactoryData* BindForSave(const ControllerDesc& row, int32_t key)
{
    // An existing record is reused, and a new one is set up only when loading the key fails.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_tdst_FactoryData* data = AI_gpst_FuncInstance ? AI_gpst_FuncInstance->pst_FactoryData : nullptr;
    char text[96];
    if (!data)
    {
        std::snprintf(text, sizeof text, "no factory record for key 0x%08x: the state is not saved", uint32_t(key));
        enemy::Report(row.name, text);
    }
    else if (!data->puc_Stored)
    {
        // This case is only reported: the record is still returned and filled, but it will not be
        // part of a saved game.
        std::snprintf(text, sizeof text, "the factory store is full: key 0x%08x is not kept in a saved game",
                      uint32_t(key));
        enemy::Report(row.name, text);
    }
    return data;
}
}  // namespace

// While false, TraceLevel and TraceVoice write nothing.
bool g_LevelTrace = false;

// clang-format off
const ControllerDesc kControllers[22] = {
    {"Level_Controller_1500", 0, 1500, 0, 5, None, None, Bits(0), -1, -1, Registration::IoOnly,
     kCommon | kRefreshCompanion | kBodiesBuilt, 8, 12, 20, 7, -1, 0, 1, {W(0)}},
    {"Level_Controller_1300", 0, 1300, 1, 0, Bits(0), Bits(8), None, -1, -1, Registration::SectorOnly,
     kBodiesBuilt, 12, 28, -1, 5, -1, 0, 2, {W(8), W(4)}},
    {"Level_Controller_4000", 0, 4000, 7, 0, Array(4), Array(36), None, -1, -1, Registration::SectorOnly,
     kIgnoresSave | kBodiesBuilt, -1, 64, -1, -1, -1, 0, 0, {}},
    {"Level_Controller_3100", 0, 3100, 6, 2, Bits(8), Bits(28), Bits(4), -1, -1, Registration::Both,
     kCommon | kRefreshCompanion | kBodiesBuilt, 44, 76, 80, -1, 52, 6, 6, {W(28), W(16), W(4), W(20), M(24), M(32)}},
    {"Level_Controller_7400", 0, 7400, 6, 1, Bits(8), Bits(28), Bits(4), -1, -1, Registration::Both, kBodiesBuilt, 32,
     44, 48, -1, 40, 1, 7, {W(28), W(16), W(12), W(4), W(20), M(24), {0, Kept::Absolute}}},
    {"Level_Controller_6100", 0x8a000292u, 6100, 15, 7, Bits(12), Bits(32), Bits(8), -1, 44, Registration::Both,
     kAnswers | kBodiesBuilt, 40, 96, 100, -1, 52, 11, 7, {W(32), W(20), W(16), W(8), W(24), M(28), M(36)}},
    {"Level_Controller_2600", 0, 2600, 6, 6, Array(4), Array(172), Array(116), -1, -1, Registration::Both,
     kCommon | kIgnoresSave | kBodiesBuilt, -1, 232, 236, -1, 208, 6, 0, {}},
    {"Level_Controller_0to4", 0, -1, 5, 0, Bits(0), Bits(8), None, -1, -1, Registration::Both, kBodiesBuilt, 12, 16, -1, 1, -1, 0, 2, {W(8), W(4)}},
    {"Level_Controller_7300", 0, 7300, 6, 6, Bits(4), Bits(24), Bits(0), -1, -1, Registration::Both,
     kCommon | kRefreshCompanion | kBodiesBuilt, 28, 56, 60, -1, 36, 5, 5, {W(24), W(12), W(0), W(16), M(20)}},
    {"Level_Controller_1100", 0, 1100, 13, 5, Bits(8), Bits(24), Bits(4), -1, -1, Registration::Both,
     kRefreshCompanion | kBodiesBuilt, 36, 84, 88, 3, 44, 10, 6, {W(24), W(12), W(4), W(16), M(20), M(28)}},
    {"Level_Controller_1400", 0, 1400, 2, 2, Bits(4), Bits(8), Bits(0), -1, -1, Registration::Both, kCommon | kBodiesBuilt, 12, 16, -1, 6, -1, 0, 2, {W(8), W(0)}},
    {"Level_Controller_0to9", 0, -1, 10, 5, Bits(4), Bits(12), Bits(0), -1, -1, Registration::Both,
     kCommon | kRefreshCompanion | kBodiesBuilt, 20, 48, 52, -1, 28, 5, 5, {W(4), W(12), W(8), M(16), W(0)}},
    {"Level_Controller_3500", 0x8a000006u, 3500, 13, 8, Bits(4), Bits(24), Bits(0), -1, 48, Registration::Both,
     kAnswers | kRefreshCompanion | kBodiesBuilt, 44, 76, 80, -1, 56, 5, 7, {W(24), W(12), W(8), W(0), W(16), M(20), M(28)}},
    {"Level_Controller_7200", 0, 7200, 5, 4, Bits(4), Bits(12), Bits(0), 18, -1, Registration::Both,
     kCommon | kRefreshCompanion | kBodiesBuilt, 16, 36, 40, -1, 24, 3, 3, {W(12), W(0), W(8)}},
    {"Level_Controller_6200", 0, 6200, 5, 2, Bits(8), Bits(16), Bits(4), -1, -1, Registration::Both,
     kCommon | kAnyId | kNo351 | kBodiesBuilt, 20, 24, -1, -1, -1, 0, 3, {W(16), W(0), M(12)}},
    {"Level_Controller_1200", 0, 1200, 2, 2, Bits(4), Bits(16), Bits(0), -1, -1, Registration::Both,
     kCommon | kBodiesBuilt, 20, 24, -1, 4, -1, 0, 4, {W(16), W(0), W(8), M(12)}},
    {"Level_Controller_0to34", 0, -1, 35, 30, Bits(16), Bits(52), Bits(8), 7, -1, Registration::Both,
     kCommon | kRefreshCompanion | kBodiesBuilt, 60, 148, 152, 8, -1, 0, 7, {W(52), W(32), W(28), W(8), W(48), M(40), M(36)}},
    {"Level_Controller_2500", 0x6400076du, 2500, 45, 25, Pair(28, 24), Pair(56, 40), Pair(20, 16), -1, 76, Registration::Both,
     kAnswers | kRefreshCompanion | kBodiesBuilt, 72, 204, 208, -1, 84, 30, 7, {W(56), W(36), W(32), W(20), W(48), M(52), M(60)}},
    {"Level_Controller_2400", 0x64000818u, 2400, 31, 30, Bits(8), Bits(32), Bits(4), 9, 48, Registration::Both,
     kAnswers | kRefreshCompanion | kBodiesBuilt, 44, 136, 140, -1, 56, 20, 7, {W(32), W(20), W(16), W(4), W(24), M(28), M(36)}},
    {"Level_Controller_2200", 0x640005eeu, 2200, 31, 25, Bits(20), Bits(44), Bits(12), 8, 60, Registration::Both,
     kAnswers | kBodiesBuilt, 56, 128, 132, 9, 68, 15, 7, {W(44), W(32), W(28), W(12), W(36), M(40), M(48)}},
    {"Level_Controller_200", 0, 200, 0, 1, None, None, Bits(0), -1, -1, Registration::IoOnly, kBodiesBuilt, 4, 8, -1, 2, -1, 0, 1, {W(0)}},
    {"Level_Controller_5100", 0x640014dau, 5100, 30, 19, Bits(8), Bits(24), Bits(4), -1, 44, Registration::Both,
     kAnswers | kRefreshCompanion | kBodiesBuilt, 40, 172, 180, -1, 52, 30, 6, {W(24), W(16), W(12), W(4), W(20), M(0)}},
};
// clang-format on

const ControllerDesc* FindController(const char* name)
{
    // The name must match exactly, including case. The result points into the constant table, so
    // it stays valid and must not be freed.
    for (const ControllerDesc& row : kControllers)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

// Turns the sub id of a request into an index from 0 to count - 1, or -1 when the request is not
// for this row. With base 3100 and a count of 6, sub id 3105 gives 5 while 3106 and 3099 give -1.
// A row with a negative base takes the sub id itself as the index.
int32_t RequestIndex(const ControllerDesc& row, int32_t request, int32_t subId)
{
    int32_t count = 0;
    // Activation and deactivation share one count, completion has its own, and an unknown request
    // keeps 0 and is refused below.
    if (request == kRequestActivate || request == kRequestDeactivate) count = row.count350;
    if (request == kRequestComplete) count = row.count352;
    if (count <= 0 || subId == -1) return -1;
    int64_t n = subId;
    if (row.base >= 0)
    {
        // Accepts the hundred ids from the base on. The sum is made in 64 bits so that it cannot
        // overflow.
        if (subId < row.base || int64_t(subId) > int64_t(row.base) + 99) return -1;
        n = int64_t(subId) - row.base;
    }
    return n >= 0 && n < count ? int32_t(n) : -1;
}

// A negative index reads as clear, so the -1 of RequestIndex can be passed in directly.
bool TestIndex(OBJ_tdst_GameObject* controller, const WordSpec& word, int32_t n)
{
    if (n < 0) return false;
    switch (word.form)
    {
    case WordForm::Bits:
        // Masking the index keeps the shift below 32, as shifting a 32-bit value by its width or
        // more is undefined.
        return (uint32_t(enemy::WordOf(controller, uint32_t(word.pos))) >> (n & 31)) & 1u;
    case WordForm::Array:
        return enemy::WordOf(controller, uint32_t(word.pos) + 4u * uint32_t(n)) != 0;
    case WordForm::Pair:
        if (n >= 64) return false;
        // For Pair(28, 24), index 35 is bit 3 of the word at 24, because 35 & 31 is 3.
        return (uint32_t(enemy::WordOf(controller, uint32_t(n < 32 ? word.pos : word.pos2))) >> (n & 31)) & 1u;
    // A word of any other form reads as clear and SetIndex leaves it alone, so callers need not
    // check whether a row has the word.
    default:
        return false;
    }
}

// Must place each index exactly where TestIndex looks for it, so a change to the layout of a form
// belongs in both functions.
void SetIndex(OBJ_tdst_GameObject* controller, const WordSpec& word, int32_t n, bool on)
{
    if (n < 0) return;
    uint32_t pos = uint32_t(word.pos);
    switch (word.form)
    {
    case WordForm::Array:
        enemy::SetWordOf(controller, pos + 4u * uint32_t(n), on ? 1 : 0);
        return;
    case WordForm::Pair:
        if (n >= 64) return;
        // Once the word is chosen, a pair is handled like a single word of bits, hence the fall
        // through.
        pos = uint32_t(n < 32 ? word.pos : word.pos2);
        [[fallthrough]];
    case WordForm::Bits:
    {
        const uint32_t mask = 1u << (n & 31);
        // Reads the word and writes it back with one bit changed, which keeps the flags of the
        // other indices. Index 3 has the mask 8.
        const uint32_t w = uint32_t(enemy::WordOf(controller, pos));
        enemy::SetWordOf(controller, pos, int32_t(on ? w | mask : w & ~mask));
        return;
    }
    default:
        return;
    }
}

// One run of a controller: refresh the cached companion, do a pending restore, then work through
// the messages. The restore comes before the messages, so requests act on restored state.
void RunMain(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller)
{
    OBJ_tdst_GameObject* self = Self(controller);
    if (!self) return;
    if (row.options & kRefreshCompanion) StoreMainActor(self, row.companionPos, 1);
    // A word that is not 0 asks for a restore. It is cleared afterwards, even if the row has no
    // restore body, so one request leads to one restore.
    if (row.restorePos >= 0 && enemy::WordOf(self, uint32_t(row.restorePos)))
    {
        if (bodies.restore) bodies.restore(self);
        enemy::SetWordOf(self, uint32_t(row.restorePos), 0);
    }
    for (int32_t k = 0; k < kMaxMessagesPerRun && AI_EvalFunc_MSGCount_C(self) > 0; ++k)
    {
        // The message is copied because the bodies may send or take messages themselves, which
        // could change what the returned pointer refers to.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        HandleMessage(row, bodies, self, m);
    }
}

// The row is not needed here; the parameter gives this function the same form as the other Run
// functions.
void RunUpdate(const ControllerDesc&, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller)
{
    OBJ_tdst_GameObject* self = Self(controller);
    if (self && bodies.update) bodies.update(self);
}

// SaveState calls this before its definition. The static here also gives the later definition
// internal linkage.
static void SaveOwnRecord(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* self);

// saveMore runs even when no record of the controller's own was written, for example with a key of
// -1, and after the target scope of SaveOwnRecord has ended.
void SaveState(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller)
{
    OBJ_tdst_GameObject* self = Self(controller);
    if (!self) return;
    SaveOwnRecord(row, bodies, self);
    if (bodies.saveMore) bodies.saveMore(self);
}

// Writes the kept values of the row into the controller's factory record. Nothing is written
// without a key position, with a key of -1 or when no record can be bound.
void SaveOwnRecord(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* self)
{
    if (row.saveKeyPos < 0) return;
    const int32_t key = enemy::WordOf(self, uint32_t(row.saveKeyPos));
    if (key == -1) return;
    // The factory calls take no object argument, so the scope has to be in place before the record
    // is bound and last until the values are written.
    AI2C_ScopedTarget scope(self);
    if (!BindForSave(row, key)) return;
    // Runs before the kept words are read, so whatever the body changes in them is saved too.
    if (bodies.beforeSave) bodies.beforeSave(self);
    const float now = AI_EvalFunc_TIMEGet_C();
    // The place in the kept list is the slot in the record. LoadState reads by the same numbers,
    // so reordering or inserting entries would put the values of an existing record into the wrong
    // words.
    for (int32_t i = 0; i < row.keptCount; ++i)
    {
        const KeptValue& v = row.kept[i];
        if (v.kind == Kept::Word)
            AI_EvalFunc_FACTSetValue_C(i, enemy::WordOf(self, uint32_t(v.pos)));
        else
        {
            const float mark = WordAsFloat(self, v.pos);
            // A mark of 130 saved at time 100 is stored as 30, and one of 90 as -10. A mark of 0
            // stays 0 instead of becoming a distance, and Absolute floats are stored unchanged.
            AI_EvalFunc_FACTSetValueFloat_C(i, v.kind == Kept::Mark && mark != 0.0f ? mark - now : mark);
        }
    }
}

// loadMore runs even when there was no record to load, so it must cope with words that still hold
// their earlier values.
void LoadState(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller)
{
    OBJ_tdst_GameObject* self = Self(controller);
    if (!self) return;
    LoadState(row, self);
    if (bodies.loadMore) bodies.loadMore(self);
}

// Restores only the kept words, without any body. It is the counterpart of SaveOwnRecord and must
// treat each kind of value the opposite way.
void LoadState(const ControllerDesc& row, OBJ_tdst_GameObject* controller)
{
    OBJ_tdst_GameObject* self = Self(controller);
    if (!self || row.saveKeyPos < 0) return;
    const int32_t key = enemy::WordOf(self, uint32_t(row.saveKeyPos));
    if (key == -1) return;
    AI2C_ScopedTarget scope(self);
    // Unlike a save, a load does not set up a missing record. The words then keep the values they
    // have.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    for (int32_t i = 0; i < row.keptCount; ++i)
    {
        const KeptValue& v = row.kept[i];
        if (v.kind == Kept::Word)
            enemy::SetWordOf(self, uint32_t(v.pos), AI_EvalFunc_FACTGetValue_C(i));
        else
        {
            const float left = AI_EvalFunc_FACTGetValueFloat_C(i);
            // Rebuilds the time against the present clock: a stored 30 loaded at time 5 gives 35.
            // The 0 is passed through, matching the save.
            SetFloatWord(self, v.pos, v.kind == Kept::Mark && left != 0.0f ? left + now : left);
        }
    }
}

// The main actors are cached and the listeners registered before the state is loaded, so loadMore
// can already rely on them. Loading last also lets saved values replace whatever the earlier steps
// put into kept words.
void RunInit(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller)
{
    OBJ_tdst_GameObject* self = Self(controller);
    if (!self) return;
    StoreMainActor(self, row.heroPos, 0);
    StoreMainActor(self, row.companionPos, 1);
    // A negative value leaves the game state's word as it is.
    if (row.stateWord232 >= 0)
        enemy::SetWordOf(g_ProtocolKeys.Object(kGameState), universe::kStateWord232, row.stateWord232);
    if (RegistersWithSectors(row)) Sector_Manager_fnv_AddListener(g_ProtocolKeys.Object(kSectorManager), self);
    if (RegistersWithIo(row)) IO_Manager_fnv_AddListener(g_ProtocolKeys.Object(kIoManager), self);
    if (row.options & kSetsGlobalFlag) Global_fnv_ChangeFlags(g_ProtocolKeys.Object(kGlobal), 1, 0);
    LoadState(row, bodies, self);
}

// Undoes the registrations of RunInit, saves the state, and then makes the companion forget the
// controller's places.
void RunExit(const ControllerDesc& row, const ControllerBodies& bodies, OBJ_tdst_GameObject* controller)
{
    OBJ_tdst_GameObject* self = Self(controller);
    if (!self) return;
    if (RegistersWithSectors(row)) Sector_Manager_fnv_RemoveListener(g_ProtocolKeys.Object(kSectorManager), self);
    if (RegistersWithIo(row)) IO_Manager_fnv_RemoveListener(g_ProtocolKeys.Object(kIoManager), self);
    SaveState(row, bodies, self);
    // The state is already saved here; only the companion's part is skipped for rows without a
    // companion word or places.
    if (row.companionPos < 0 || row.placesCount <= 0) return;
    StoreMainActor(self, row.companionPos, 1);
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    if (!companion) return;
    // The places are references in consecutive words: with a position of 52 and six places they
    // lie at 52 to 72. References that lead to no object are skipped.
    for (int32_t i = 0; i < row.placesCount; ++i)
        if (OBJ_tdst_GameObject* place = AI2C_RefToObject(uint32_t(enemy::WordOf(self, uint32_t(row.placesPos + 4 * i)))))
            Talwe_fnv_ForgetObject(companion, place);
}

// Unlike the Run functions, this does not replace a null controller by the current object. A row
// without a hero position needs no controller, as nothing is cached.
OBJ_tdst_GameObject* HeroOf(const ControllerDesc& row, OBJ_tdst_GameObject* controller)
{
    return MainActorOf(controller, row.heroPos, 0);
}

// Main actor 1, by the same cache rule as the hero. Rows with kRefreshCompanion have the cached
// reference renewed at the start of each RunMain.
OBJ_tdst_GameObject* CompanionOf(const ControllerDesc& row, OBJ_tdst_GameObject* controller)
{
    return MainActorOf(controller, row.companionPos, 1);
}

void TraceLevel(OBJ_tdst_GameObject* object, int32_t state, int32_t action)
{
    // Without an object the key is logged as FFFFFFFF.
    if (g_LevelTrace)
        ERR_LogPrintf("level %08X state %d action %d\n", object ? object->st_Keys.ul_AI : 0xFFFFFFFFu, int(state),
                      int(action));
}

void TraceVoice(int32_t bank, int32_t line)
{
    // The numbers are printed as unsigned, so a bank or line of -1 appears as 4294967295.
    if (g_LevelTrace) ERR_LogPrintf("voice bank %u line %u\n", unsigned(bank), unsigned(line));
}

// Without a speaker the line is reported and dropped. It is not traced then, so the trace holds
// only lines that were passed on to the sound function.
void PlayLine(OBJ_tdst_GameObject* controller, OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay)
{
    if (!speaker)
    {
        enemy::Report("level controller", "no speaker for a voice line", controller);
        return;
    }
    AI_EvalFunc_SNDPlayVoice_C(speaker, bank, line, 0, delay);
    TraceVoice(bank, line);
}
}  // namespace lvl
