// The demo's compiled flow track (see SCRdemo.h).

#include "scripts/demo/SCRdemo.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "engine/OBJects/OBJsubrecords.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsound.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "scripts/encounters/spawners/SpawnerCommon.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/flow/FLWaliases.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
using namespace scrdemo;

// Copies the four bytes out instead of casting the pointer, so the offset needs no alignment. It
// checks no bounds: callers test ul_VariableSize first.
uint32_t Word(const uint8_t* variables, uint32_t offset)
{
    uint32_t w;
    std::memcpy(&w, variables + offset, 4);
    return w;
}

/// The mover keys of the model's array (none when the variables end before it).
uint32_t MoverKeys(const AI_tdst_Instance& instance, uint32_t* keys)
{
    if (instance.ul_VariableSize < kMoversOffset + 4) return 0;
    uint8_t* array = instance.puc_Variables + kMoversOffset;
    // The top two bits of the dimension word are not part of the count, so they are masked off
    // before it is compared.
    const uint32_t dimension = Word(array, 0) & 0x3FFFFFFFu;
    // Whole keys that fit behind the dimension word: a 48-byte buffer leaves (48 - 32 - 4) / 4 =
    // 3, so a dimension of 5 still reads only 3. The cap at kMaxMovers matches the size of the
    // caller's array.
    const uint32_t fits = (instance.ul_VariableSize - kMoversOffset - 4) / 4;
    const uint32_t count = std::min({dimension, fits, kMaxMovers});
    for (uint32_t i = 0; i < count; ++i) std::memcpy(&keys[i], AI_Array_GetElement1D(AI_Cw_RowInt, array, int32_t(i)), 4);
    return count;
}

// Runs once per instance, on pass 1. The map change comes first because the later steps look
// objects up by key, and LoadedObject finds only what is loaded. FlowTrack has already checked
// that the fixed variables are there.
void StartFlow(const AI_tdst_Instance& instance)
{
    const uint8_t* v = instance.puc_Variables;
    // Without a start list the universe has loaded the world: the script runs
    // on a room object of the active world.
    const uint32_t listKey = Word(v, kStartListOffset);
    WOR_tdst_World* world = listKey ? ChangeMap(listKey, Word(v, kCameraOffset), Word(v, kInterstitialOffset))
                                    : WOR_gpst_ActiveWorld;
    SetDemoText();
    uint32_t keys[kMaxMovers];
    // Without a world the count is 0 and keys stays unset, so only the count tells how many
    // entries may be read.
    SetUpMovers(keys, world ? MoverKeys(instance, keys) : 0);
    StartActions(world);
    if (instance.ul_VariableSize >= kSoundVariableBytes)
    {
        StartSounds(Word(v, kAmbientOffset), Word(v, kHumOffset), LoadedObject(Word(v, kHumObjectOffset)));
        StartMusic(kMusicEvent, kVoiceLineEvent, kVoiceLineDelay);
    }
}

/// The door's sound zone sets music slot 4 (its sting) as the hero leaves
/// it: the script plays the slot and empties it, so that each exit plays the
/// sting once; slot 0 comes back after it.
void PlayZonePiece()
{
    const int32_t instance = AI_EvalFunc_SNDSetState_C(4);
    // With no instance started the slot is left as it is, and the next pass asks again.
    if (instance <= 0) return;
    AI_EvalFunc_SNDSetStateEvent_C(4, 0);
    ERR_LogPrintf("AI demo: music slot 4 instance %d\n", instance);
}

/// The copy's registration registers its removal event last: a copy with
/// no event registration has not run it yet.
void RegisterSoldierCopy(OBJ_tdst_GameObject* copy)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(copy);
    if (!instance || instance->ul_NbEventRegistrations > 0) return;
    // When the registration event does not run, the body event is held back too. The copy then
    // still has no registrations, so a later pass tries both again in the same order.
    if (!AI_TriggerEvent(copy, kDemoSoldierRegistrationEvent)) return;
    AI_TriggerEvent(copy, kDemoSoldierBodyEvent);
    ERR_LogPrintf("AI demo: soldier copy registered\n");
}

void StartRecorder()
{
    AI_EvalFunc_EVEPlayerStart_C();
    if (AI_EvalFunc_EVEPlayerIsStarting_C()) ERR_LogPrintf("AI demo: the time recorder records\n");
}

// The pass count lives in the instance's own variables, not in a static, so each instance goes
// through its own first and second pass.
int FlowTrack()
{
    AI_tdst_Instance* instance = AI_gpst_CurrentInstance;
    // 32 bytes cover everything up to and including the pass count. The mover array behind it may
    // be absent, which MoverKeys checks for itself.
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < kFlowVariableBytes)
        return AI_Cl_CompiledDone;
    uint8_t* v = instance->puc_Variables;
    const uint32_t passes = Word(v, kPassesOffset) + 1;
    std::memcpy(v + kPassesOffset, &passes, 4);
    if (passes == 1) StartFlow(*instance);
    // The world's objects are registered with the recorder after the load's pass.
    if (passes == 2) StartRecorder();
    WatchMovers();
    WatchSoldierSpawner();
    PlayZonePiece();
    LogCamera(passes);
    LogGrid(passes);
    if (passes % kLogPeriod == 0)
        ERR_LogPrintf("AI demo: pass %u, counter %d\n", passes, int32_t(Word(v, kCounterOffset)));
    return AI_Cl_CompiledDone;
}

const CompiledEntry kRows[] = {{kFlowTrackKey, &FlowTrack}};
}  // namespace

scrdemo::Sounds scrdemo::StartSounds(uint32_t ambient, uint32_t hum, OBJ_tdst_GameObject* humObject)
{
    // Braced initialisers are evaluated left to right, so the ambient is started before the hum.
    const Sounds started = {AI_EvalFunc_SNDPlay_C(nullptr, 0, int32_t(ambient)),
                            AI_EvalFunc_SNDPlay_C(humObject, 2, int32_t(hum))};
    ERR_LogPrintf("AI demo: ambient instance %d, hum instance %d\n", started.ambient, started.hum);
    return started;
}

int32_t scrdemo::StartMusic(uint32_t music, uint32_t voiceLine, float delay)
{
    // The slot needs its event before SetState asks for it. PlayZonePiece uses the same two calls
    // the other way round, to empty its slot after playing.
    AI_EvalFunc_SNDSetStateEvent_C(0, int32_t(music));
    const int32_t instance = AI_EvalFunc_SNDSetState_C(0);
    AI_EvalFunc_SNDQueueVoice_C(nullptr, int32_t(voiceLine), 0, delay);
    ERR_LogPrintf("AI demo: music slot 0 instance %d\n", instance);
    return instance;
}

// Keeps no state of its own: the spawner's variables and its messages show how far things have
// got, so calling it every pass sends no second start while one is pending.
void scrdemo::WatchSoldierSpawner()
{
    using namespace encounters::spawners;
    OBJ_tdst_GameObject* spawner = LoadedObject(kDemoSoldierSpawnerKey);
    OBJ_tdst_GameObject* hero = AI_gpst_MainActors[0];
    const Vars v(AI_InstanceOfObject(spawner));
    if (!spawner || !hero || !v.Valid()) return;
    if (v.Get(i_GeneratedCount) > 0)
    {
        RegisterSoldierCopy(Obj(v.Get(ao_Children, 0)));
        return;
    }
    if (v.Get(b_Generating)) return;
    // An index of 0 or more means the spawner still holds a start message.
    if (AI_EvalFunc_MSGFind_C(spawner, 110, -1) >= 0) return;
    const MATH_tdst_Vector& a = hero->pst_Matrices->T;
    const MATH_tdst_Vector& b = spawner->pst_Matrices->T;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // Compares squares, which saves the root: an offset of (3, 4, 0) gives 25, which is not above
    // 5 * 5, so a hero exactly at the radius starts the spawner.
    if (dx * dx + dy * dy + dz * dz > kDemoSoldierSpawnRadius * kDemoSoldierSpawnRadius) return;
    AI_tdst_Message m{};
    m.l_Id = 110;
    AI_EvalFunc_MSGSend_C(spawner, &m);
    ERR_LogPrintf("AI demo: soldier spawner started\n");
}

OBJ_tdst_GameObject* scrdemo::LoadedObject(uint32_t key)
{
    // A position equal to the key itself counts as not found, and the address lookup is then
    // skipped.
    const uint32_t pos = BIG_FindPositionOfKey(key);
    void* found = pos == key ? LOA_pv_NotFound : LOA_FindAddressOfPos(pos);
    // The loader's not-found marker becomes null here, so callers need only a null test. The cast
    // is unchecked: the key must be that of a game object.
    return found == LOA_pv_NotFound ? nullptr : static_cast<OBJ_tdst_GameObject*>(found);
}

const AI_tdst_CompiledTable SCR_gst_DemoTable{"demo", kRows, std::size(kRows)};
