/*
 * Gives the mechanism models thin helpers over the engine calls: looking up objects, building and
 * sending messages, playing and stopping sounds, and small vector sums. A message starts in
 * Message, then goes out through SendTo to one receiver or through Notice to the registry's
 * listeners, and both trace it before it leaves. The registry helpers look their objects up
 * through g_Keys, the one piece of state held here.
 */
#include "scripts/encounters/objects/MechanismCommon.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOtrace.h"

namespace encounters::mechanisms
{
namespace
{
// The order matters: Registry() reads entry 0 and RegistryOpen() entry 1.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', objects::kIoManagerKey}, enemy::KeyRef{'(', enemy::kGameStateKey});
}  // namespace

OBJ_tdst_GameObject* Self()
{
    return AI_gpst_CurrentGameObject;
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

OBJ_tdst_GameObject* Registry()
{
    return g_Keys.Object(0);
}

bool RegistryOpen()
{
    return enemy::WordOf(g_Keys.Object(1), objects::kRegistryOpenWord) != 0;
}

void LeaveRegistry(OBJ_tdst_GameObject* object, int32_t type)
{
    if (!RegistryOpen()) return;
    IO_Manager_fnv_RemoveObject(Registry(), type, object);
    IO_Manager_fnv_ClearObjectKey(Registry(), object);
}

// The braces zero the whole record first, so fields not set here, such as l_Int2 and f_Float2, go
// out as 0 unless the caller fills them.
AI_tdst_Message Message(OBJ_tdst_GameObject* from, int32_t id, int32_t value3, float value1, uint32_t second)
{
    AI_tdst_Message m{};
    m.l_Id = id;
    m.l_Int1 = value3;
    m.f_Float1 = value1;
    m.ul_Sender = enemy::RefOf(from);
    m.ul_Object2 = second;
    return m;
}

// The message is taken by value, so the caller can reuse its own copy for the next receiver. A
// delay of 0 or below sends at once.
void SendTo(const char* model, OBJ_tdst_GameObject* receiver, AI_tdst_Message m, float delay)
{
    if (!receiver) return;
    objects::IO_TraceSend(AI2C_RefToObject(m.ul_Sender), model, m, receiver);
    if (delay > 0.0f)
        AI_EvalFunc_MSGSendDelayed_C(receiver, &m, delay);
    else
        AI_EvalFunc_MSGSend_C(receiver, &m);
}

void Notice(const char* model, OBJ_tdst_GameObject* from, int32_t key, float value1, float value2)
{
    AI_tdst_Message m = Message(from, kEventId, kNoticeCode, value1);
    m.f_Float2 = value2;
    m.l_Int2 = key;
    objects::IO_TraceSend(from, model, m, Registry());
    IO_Manager_fnv_NotifyListeners(Registry(), &m);
}

int32_t Play(OBJ_tdst_GameObject* object, int32_t kind, int32_t sound)
{
    return sound ? AI_EvalFunc_SNDPlay_C(object, kind, sound) : -1;
}

int32_t PlayTracked(OBJ_tdst_GameObject* object, int32_t kind, int32_t sound)
{
    return sound ? AI_EvalFunc_SNDPlayTracked_C(object, kind, sound) : -1;
}

void PlayOrSetState(OBJ_tdst_GameObject* object, int32_t kind, int32_t sound)
{
    if (!sound) return;
    if (kind == 1 || kind == 2)
        AI_EvalFunc_SNDPlay_C(object, kind, sound);
    else
        AI_EvalFunc_SNDSetStateEvent_C(kind, sound);
}

// Returns the none value whether or not anything was stopped, so a caller can stop and reset its
// handle in one assignment. Negative handles, such as the -1 Play answers, never reach the sound
// engine.
int32_t StopHandle(int32_t handle, int32_t none)
{
    if (handle >= 0 && SND_IsPlaying(handle)) SND_Stop(handle, 0.0f);
    return none;
}

int32_t EventOfCode(int32_t code)
{
    return code == 1 ? kActivate : code == 2 ? kDeactivate : 0;
}

V Sub(const V& a, const V& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V Add(const V& a, const V& b, float k)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Length(const V& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

bool Finite(const V& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// A zero or non-finite sight is dropped and the object keeps its orientation, since no facing can
// be built from such a vector.
void OrientAbout(OBJ_tdst_GameObject* object, const V& base, float angle)
{
    const V up{0, 0, 1};
    const V sight = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&base, &up, -angle);
    if (Finite(sight) && Length(sight) > 0.0f) AI_EvalFunc_OBJSetUpSight_C(object, &up, &sight);
}

void TraceWord(OBJ_tdst_GameObject* object, const char* model, const char* word, double before, double after)
{
    objects::IO_TraceWord(object, model, word, before, after);
}

// Makes f the slot's function; a null f leaves the slot as it was.
void ToSlot(int32_t slot, AI_tdst_Function* f)
{
    if (f) AI_EvalFunc_AITrackChange_C(slot, f);
}
}  // namespace encounters::mechanisms
