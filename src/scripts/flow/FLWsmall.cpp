// Small game-flow models of level objects: the persistent sound switch
// (its state kept in a factory record across saves and reloads), the
// one-shot sound burst, the message-driven ambience, an AI-order setter and
// an empty track.

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFsound.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroMessageSound.h"

namespace flow
{
// Returns null unless the whole word lies inside the instance's buffer: word 4 needs 20 bytes. The
// sum is done in 64 bits so that a huge n cannot wrap round and pass. Asking for a layout's last
// word therefore proves that the earlier ones exist too.
uint8_t* WordOf(OBJ_tdst_GameObject* object, uint32_t n)
{
    AI_tdst_Instance* i = AI_InstanceOfObject(object);
    return i && i->puc_Variables && (uint64_t(n) + 1) * 4 <= i->ul_VariableSize ? i->puc_Variables + 4 * n : nullptr;
}

// A missing word reads as 0, the same as a stored 0; a caller that must tell them apart asks
// WordOf first.
int32_t Get(OBJ_tdst_GameObject* object, uint32_t n)
{
    const uint8_t* p = WordOf(object, n);
    return p ? AI_Word(p) : 0;
}

// A write to a missing word is dropped silently. The copy goes through memcpy because the buffer
// is plain bytes.
void Set(OBJ_tdst_GameObject* object, uint32_t n, int32_t value)
{
    if (uint8_t* p = WordOf(object, n)) std::memcpy(p, &value, 4);
}

// The same bounds rule for the global instance. The pointer leads into the live buffer, so a write
// through it changes the variable itself.
int32_t* UWord(uint32_t n)
{
    AI_tdst_Instance* g = AI_GlobalInstance();
    if (!g || !g->puc_Variables || (uint64_t(n) + 1) * 4 > g->ul_VariableSize) return nullptr;
    return reinterpret_cast<int32_t*>(g->puc_Variables + 4 * n);
}

int32_t UGet(uint32_t n)
{
    const int32_t* p = UWord(n);
    return p ? *p : 0;
}

void USet(uint32_t n, int32_t value)
{
    if (int32_t* p = UWord(n)) *p = value;
}
}  // namespace flow

namespace
{
using flow::Get;
using flow::Set;
using flow::WordOf;
/// The sound switch's words (the message-sound model's variables).
constexpr uint32_t kState = 0, kOnSound = 2, kSoundKind = 4, kFactoryKey = 5;
/// The factory record flag that says the record holds the switch.
constexpr int32_t kStoredFlag = 32;
/// The ambience's words.
constexpr uint32_t kAPlaying = 1, kDisabled = 2, kBPlaying = 3, kStopB = 4, kStopA = 5, kStartB = 6, kStartA = 7;
// 2 and 111 are message ids; 220 to 222 are compared with the value that an id 2 message carries.
constexpr int32_t kAmbienceId = 2, kPlayA = 220, kPlayB = 221, kStopBoth = 222, kDisableId = 111;


/// Plays the event (0 none) on the object as a global sound.
void Play(OBJ_tdst_GameObject* object, uint32_t eventWord)
{
    if (const int32_t event = Get(object, eventWord)) AI_EvalFunc_SNDPlay_C(object, 0, event);
}
}  // namespace

// Changes the state only when a flagged record is found; on every other path the word keeps the
// value it had.
void SoundSwitch_fnv_Restore(OBJ_tdst_GameObject* object)
{
    // A buffer shorter than the model's layout is left alone; without this test its missing key
    // would read as 0 and pass the -1 test.
    if (!WordOf(object, msgsound::kVariableBytes / 4 - 1)) return;
    const int32_t key = Get(object, kFactoryKey);
    if (key == -1) return;
    AI2C_ScopedTarget scope(object);
    // The order matters: the flag test and the integer read concern the record that the load has
    // just selected. Any non-zero integer becomes 1.
    if (AI_EvalFunc_FACTLoadKey_C(key) && AI_EvalFunc_FACTHasFlags_C(kStoredFlag))
        Set(object, kState, AI_EvalFunc_FACTGetInteger_C() != 0 ? 1 : 0);
}

int SoundSwitch_trk_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Must come before the test below, so that a switch stored as on sounds again after a reload.
    SoundSwitch_fnv_Restore(self);
    if (Get(self, kState) != 0 && Get(self, kOnSound) != 0)
        AI_EvalFunc_SNDPlay_C(self, Get(self, kSoundKind), Get(self, kOnSound));
    if (AI_tdst_Function* messages = AI_ValueToFunction(AI_ResolveKey('\'', flow::kSoundSwitchMessagesKey)))
        AI_EvalFunc_AITrackChange_C(0, messages);
    return AI_Cl_CompiledDone;
}

int SoundSwitch_trk_Store()
{
    MessageSound_fnv_StoreSwitch(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

// Event i is word 1 + i and its kind word 7 + i, so i = 2 pairs word 3 with word 9. An event of 0
// is skipped and the others still play.
int SoundBurst_trk_Play()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Word 0 is the array's dimension word; its five events follow, then
    // (after one word) the five kinds.
    for (uint32_t i = 0; i < 5; ++i)
        if (const int32_t event = Get(self, 1 + i)) AI_EvalFunc_SNDPlay_C(self, Get(self, 7 + i), event);
    // Makes the burst play once. The slot is named outright, so the track has to be run from slot
    // 2.
    AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}

int trk_SetOrder30()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISetOrder_C(self, 30);
    AI_EvalFunc_OBJSetIdentityFlags_C(self, 0, 0x8000);
    return AI_Cl_CompiledDone;
}

// Empties the queue in one run and keeps A and B exclusive. With B playing, a value of 220 plays
// word 4's event and clears word 3, then plays word 7's event and sets word 1.
int Ambience_trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == kDisableId) Set(self, kDisabled, 1);
        if (m.l_Id != kAmbienceId) continue;
        const bool stopA = m.l_Int1 == kPlayB || m.l_Int1 == kStopBoth;
        const bool stopB = m.l_Int1 == kPlayA || m.l_Int1 == kStopBoth;
        // A sound is stopped by playing its stop event; the flag keeps a repeated 222 from playing
        // that event again.
        if (stopA && Get(self, kAPlaying))
        {
            Play(self, kStopA);
            Set(self, kAPlaying, 0);
        }
        if (stopB && Get(self, kBPlaying))
        {
            Play(self, kStopB);
            Set(self, kBPlaying, 0);
        }
        // Starts come after both stops, so the outgoing sound's stop event is issued before the
        // incoming one's start.
        if (m.l_Int1 == kPlayA)
        {
            Play(self, kStartA);
            Set(self, kAPlaying, 1);
        }
        if (m.l_Int1 == kPlayB)
        {
            Play(self, kStartB);
            Set(self, kBPlaying, 1);
        }
    }
    return AI_Cl_CompiledDone;
}

int trk_Nothing()
{
    return AI_Cl_CompiledDone;
}
