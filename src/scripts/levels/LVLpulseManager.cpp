// Pulse_Manager: the queue of timed pulses, the levels of the frame, the
// pad outputs and the one-shot effect commands sent by message 8.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "ai/functions/AIFanim.h"

#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroScriptedState.h"
#include "scripts/levels/LVLprops.h"
#include "scripts/levels/LVLpulse.h"

namespace lvl
{
// Gathers pulse requests into the manager's variables and turns them into at most one switch call
// and one strength call on pad 0 each time the main function runs. Main first empties the message
// queue, so commands can queue or clear pulses, then the output step sums levels and queued
// pulses, zeroes the words that hold for one frame and ages the queue. Timed pulses and the switch
// timer last across frames, while a level must be added again for each output. Main, Init and
// Detach renew the shared key references before using them.
PadPulse g_PadPulse;

void PadPulseSwitch(int32_t pad, int32_t mode)
{
    // Only pad 0 is recorded; a call for another pad changes neither the counters nor the last
    // values.
    if (pad != 0) return;
    ++g_PadPulse.ul_SwitchCalls;
    g_PadPulse.l_Mode = mode;
}

void PadPulseStrength(int32_t pad, int32_t strength, int32_t mode)
{
    if (pad != 0) return;
    ++g_PadPulse.ul_StrengthCalls;
    g_PadPulse.l_Strength = strength;
    g_PadPulse.l_Mode = mode;
}
}  // namespace lvl

using lvl::PulseManagerVars;

namespace
{
constexpr uint32_t kGameStateKey = 0xcc00008eu, kCameraKey = 0xcc000403u, kHeroKey = 0xcc000431u;
constexpr uint32_t kMarkerTemplate = 0x33000d47u, kSparks = 0x2e004f22u, kBurstA = 0x2e005831u,
                   kBurstB = 0x2e005836u, kFlashSound = 0xf006009cu;
constexpr uint32_t kGameStatePresence = 12, kCameraFlashWord = 496;
constexpr int32_t kCommandId = 8, kBroadcastId = 7, kCameraPulseId = 115;
constexpr int32_t kParticleFlag = 0x40000, kHeroDynamicsFlag = 0x40000;
// The floor of a new pulse's remaining time. It keeps the time above zero, which the output step's
// test of the switch timer needs.
constexpr float kLeast = 0.0001f;

struct ManagerRefs
{
    AI2C_KeyCache cache;
    uint32_t gameState = 0, camera = 0, hero = 0, marker = 0, sparks = 0, burstA = 0, burstB = 0;
    // Resolves the seven keys again only when the cache asks for it; otherwise the references from
    // the last resolve stay in use.
    void Refresh()
    {
        if (!cache.Refresh()) return;
        gameState = AI_ResolveKey('(', kGameStateKey);
        camera = AI_ResolveKey('(', kCameraKey);
        hero = AI_ResolveKey('(', kHeroKey);
        marker = AI_ResolveKey('(', kMarkerTemplate);
        sparks = AI_ResolveKey('(', kSparks);
        burstA = AI_ResolveKey('(', kBurstA);
        burstB = AI_ResolveKey('(', kBurstB);
    }
};
ManagerRefs g_ManagerRefs;

OBJ_tdst_GameObject* ManagerRef(uint32_t ref)
{
    return AI2C_RefToObject(ref);
}

PulseManagerVars* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<PulseManagerVars>(object);
}

/// The live pulses: the count, within the queue's bounds.
int32_t Live(const PulseManagerVars& v)
{
    // A stored count of 12 reads as 10 and one of -3 as 0, so loops over the parallel arrays stay
    // inside them.
    return std::clamp(v.i_PulseCount, 0, lvl::kPulseQueueSize);
}

/// A word of another object's variables; nothing when it has no such word.
void SetWord(OBJ_tdst_GameObject* object, uint32_t offset, int32_t value)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // The sum is made in 64 bits so that a large offset cannot wrap past the size test. Offset
    // 496, for example, needs at least 500 bytes of variables.
    if (instance && instance->puc_Variables && uint64_t(offset) + 4 <= instance->ul_VariableSize)
        std::memcpy(instance->puc_Variables + offset, &value, 4);
}

MATH_tdst_Vector ManagerPos(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// An emission source on the generator at the object, along its axes.
void SourceAt(OBJ_tdst_GameObject* generator, OBJ_tdst_GameObject* at)
{
    MATH_tdst_Vector sight, side, up;
    AI_EvalFunc_OBJGetSight_C(at, &sight);
    AI_EvalFunc_OBJGetSide_C(at, &side);
    AI_EvalFunc_OBJGetUp_C(at, &up);
    const MATH_tdst_Vector p = ManagerPos(at);
    AI_EvalFunc_SFXParticleAddSource_C(generator, &p, &sight, &side, &up, nullptr);
}

/// Command 110: the flash that brings the hero back at the second object.
void Flash(OBJ_tdst_GameObject* self, const AI_tdst_Message& m)
{
    AI_EvalFunc_SFXCreateType25_C(AI_EvalFunc_MATColorFromBytes_C(255, 255, 255, 0), 0.0f, 0.0f, 1.0f);
    AI_EvalFunc_SNDPlay_C(self, 0, int32_t(kFlashSound));
    SetWord(ManagerRef(g_ManagerRefs.camera), kCameraFlashWord, 1);
    OBJ_tdst_GameObject* hero = ManagerRef(g_ManagerRefs.hero);
    OBJ_tdst_GameObject* arrival = AI_ValueToObject(m.ul_Object2);
    // The effect, the sound and the camera word are already done here, so a missing hero skips
    // only the move and the steps after it.
    if (!hero || !arrival) return;
    const MATH_tdst_Vector p = ManagerPos(arrival);
    MATH_tdst_Vector sight;
    AI_EvalFunc_OBJGetSight_C(arrival, &sight);
    Kaelor_fnv_TeleportTo(hero, &p, &sight);
    AI_EvalFunc_OBJActivate_C(hero);
    // A second value of -1 leaves the hero's world as it is.
    if (m.l_Int2 != -1) AI_EvalFunc_OBJSetWorld_C(hero, m.l_Int2);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, kHeroDynamicsFlag);
    Kaelor_fnv_BeginScriptedState(hero);
}

/// The camera pulses of commands 10 to 15.
constexpr float kCameraPulses[6][3] = {{0.3f, 1.05f, 1.05f}, {0.5f, 1.1f, 1.2f}, {0.7f, 1.1f, 1.3f},
                                       {0.9f, 1.2f, 1.4f},   {1.5f, 1.3f, 1.45f}, {2.0f, 1.35f, 0.8f}};

void Command(OBJ_tdst_GameObject* self, PulseManagerVars& v, const AI_tdst_Message& m)
{
    OBJ_tdst_GameObject* second = AI_ValueToObject(m.ul_Object2);
    const int32_t command = m.l_Int1;
    // Only these three commands report a missing second object; 30 to 32 and 40 skip it silently
    // below.
    if (!second && (command == 20 || command == 22 || command == 110))
    {
        // Each places something at the second object: without one, nothing.
        char text[64];
        std::snprintf(text, sizeof text, "command %d names no second object: ignored", command);
        enemy::Report("Pulse_Manager", text, self);
        return;
    }
    switch (command)
    {
    case 1:
    case 2:
    {
        OBJ_tdst_GameObject* target = AI_ValueToObject(m.ul_Sender);
        // A second value of 1 or more picks a bone object of the sender, while 0 or less acts on
        // the sender itself. If no bone object comes back, nothing is changed.
        if (target && m.l_Int2 >= 1) target = AI_EvalFunc_ANIGetBoneObject_C(target, m.l_Int2);
        if (target)
            AI_EvalFunc_SFXParticleSetFlags_C(target, command == 2 ? kParticleFlag : 0, command == 1 ? kParticleFlag : 0);
        return;
    }
    case 10: case 11: case 12: case 13: case 14: case 15:
    {
        // The case labels keep the index within 0 to 5: command 12 reads row 2 and sends 0.7, 1.1,
        // 1.3.
        const float* p = kCameraPulses[command - 10];
        Pulse_Manager_fnv_SendCameraPulse(self, AI_EvalFunc_VIEWGetCamera_C(0), p[0], p[1], p[2]);
        return;
    }
    case 20:
    case 22:
    {
        // The message's vector is added per component to the second object's position, without
        // turning it by that object's axes.
        MATH_tdst_Vector p = ManagerPos(second);
        p.x += m.af_Vector1[0], p.y += m.af_Vector1[1], p.z += m.af_Vector1[2];
        OBJ_tdst_GameObject* marker = AI_ValueToObject(v.o_Marker);
        // Command 20 keeps a single marker: while the stored one still names an object it is moved
        // and reinitialised, not duplicated. Command 22 makes a new copy each time and does not
        // store it.
        if (command == 20 && marker)
        {
            AI_EvalFunc_OBJSetPos_C(marker, &p);
            AI_EvalFunc_OBJReinit_C(marker, 13);
            return;
        }
        OBJ_tdst_GameObject* copy = nullptr;
        if (OBJ_tdst_GameObject* source = ManagerRef(g_ManagerRefs.marker)) copy = AI_EvalFunc_OBJDuplicate_C(source, &p, second);
        // A failed duplication stores 0, so the next command 20 tries to make the marker again.
        if (command == 20)
            v.o_Marker = copy ? AI_ObjectToValue(copy) : 0;
        else if (copy)
        {
            AI_EvalFunc_OBJResetWorld_C(copy);
            Flash_Effect_fnv_ScaleKeys(copy, m.f_Float1);
        }
        return;
    }
    case 30: case 31: case 32:
        if (OBJ_tdst_GameObject* g = ManagerRef(g_ManagerRefs.sparks); g && second) SourceAt(g, second);
        return;
    case 40:
        if (!second) return;
        for (uint32_t ref : {g_ManagerRefs.burstA, g_ManagerRefs.burstB})
            if (OBJ_tdst_GameObject* g = ManagerRef(ref)) SourceAt(g, second);
        return;
    // The first float is the duration and the second the strength, with half the strength as
    // overlap. Strength 100 thus adds 100 when it counts in full and 50 when it counts on top of
    // something else.
    case 50: fnv_AddTimedPulse(self, 2, m.f_Float1, m.f_Float2, m.f_Float2 / 2.0f); return;
    case 51: Pulse_Manager_fnv_Clear(self); return;
    case 110: Flash(self, m); return;
    default: return;
    }
}
}  // namespace

void fnv_AddTimedPulse(OBJ_tdst_GameObject* manager, int32_t kind, float duration, float strength, float overlap)
{
    PulseManagerVars* v = VarsOf(manager);
    if (!v) return;
    AI2C_ScopedTarget scope(manager);
    // The current frame is taken off at once: 0.5 s at a frame time of 0.02 s is stored as 0.48. A
    // duration shorter than the frame becomes the floor value.
    const float remaining = std::max(duration - AI_EvalFunc_TIMEGetFrameTime_C(), kLeast);
    // Kind 1 goes to the queue, kind 0 to the switch timer and kind 2 to both. With ten live
    // pulses the new one is dropped, though kind 2 can still set the timer.
    if ((kind == 1 || kind == 2) && v->i_PulseCount >= 0 && v->i_PulseCount < lvl::kPulseQueueSize)
    {
        const int32_t i = v->i_PulseCount++;
        v->af_PulseTime[i] = remaining;
        v->af_PulseStrength[i] = strength;
        v->af_PulseOverlap[i] = overlap;
    }
    // The timer is not a sum: a pulse no longer than the time still running leaves it unchanged.
    if ((kind == 0 || kind == 2) && duration > v->f_SwitchTimer) v->f_SwitchTimer = remaining;
}

void Pulse_Manager_fnv_AddLevel(OBJ_tdst_GameObject* manager, int32_t kind, int32_t mode, float amount, int32_t edge)
{
    PulseManagerVars* v = VarsOf(manager);
    if (!v) return;
    const auto raiseSwitch = [&] {
        if (v->b_SwitchRequest == 0 && amount != 0.0f) v->b_SwitchRequest = 1;
    };
    const auto add = [&] {
        // The edge is taken off only when the sum is already above zero. An amount of 100 followed
        // by one of 80 with edge 30 gives 100 + 50 = 150.
        v->i_LevelSum += AI_FloatToInt(v->i_LevelSum > 0 ? amount - float(edge) : amount);
    };
    if (kind == 0)
        raiseSwitch();
    else if (kind == 1)
    {
        // The frame's mode can still change while it is 0 or 2, and the amount is added whatever
        // the new mode is. Once it is 1 it stays so until the output step or a reset clears it.
        if (v->i_LevelMode == 0 || v->i_LevelMode == 2)
        {
            v->i_LevelMode = mode;
            add();
        }
        else if (v->i_LevelMode == 1)
        {
            // Under mode 1 only mode 1 callers add to the sum. Another mode raises the switch
            // instead, and a nonzero one is noted so that later callers of this kind are passed
            // over.
            if (mode == 1)
                add();
            else if (v->i_OtherMode == 0)
            {
                v->i_OtherMode = mode;
                raiseSwitch();
            }
        }
    }
}

void Pulse_Manager_fnb_IsSwitchTimerOn(OBJ_tdst_GameObject* manager, int32_t* out)
{
    const PulseManagerVars* v = VarsOf(manager);
    *out = v && v->f_SwitchTimer > 0.0f ? 1 : 0;
}

void Pulse_Manager_fni_SumQueue(OBJ_tdst_GameObject* manager, int32_t* out, int32_t levelPresent)
{
    const PulseManagerVars* v = VarsOf(manager);
    *out = 0;
    if (!v) return;
    // The first pulse counts in full only when no level is present; the others lose their overlap.
    // Strengths 100 and 80 with overlaps 50 and 40 give 100 + 40 = 140 alone, or 50 + 40 = 90 on
    // top of a level.
    for (int32_t i = 0; i < Live(*v); ++i)
        *out += AI_FloatToInt(i == 0 && !levelPresent ? v->af_PulseStrength[i]
                                                      : v->af_PulseStrength[i] - v->af_PulseOverlap[i]);
}

void Pulse_Manager_fnv_Output(OBJ_tdst_GameObject* manager)
{
    PulseManagerVars* v = VarsOf(manager);
    if (!v) return;
    if (v->b_SwitchRequest || v->f_SwitchTimer > 0.0f) lvl::PadPulseSwitch(0, 2);
    int32_t queued = 0;
    Pulse_Manager_fni_SumQueue(manager, &queued, v->i_LevelSum > 0);
    const int32_t total = v->i_LevelSum + queued;
    // With a total of 0 or less the strength output is not called at all, not called with 0.
    if (total > 0)
    {
        int32_t s = std::min(total, 255);
        // A level sum above 255 asks for full strength even when the queue's sum is negative:
        // level 300 and queue -100 total 200, yet 255 is sent.
        if (v->i_LevelSum > 255) v->i_LevelSum = s = 255;
        lvl::PadPulseStrength(0, s, 2);
    }
    // Requests and levels hold for one output only. The queue is aged after it has been summed, so
    // a new pulse is put out at least once before it can expire.
    v->b_SwitchRequest = v->i_LevelSum = v->i_LevelMode = v->i_OtherMode = 0;
    Pulse_Manager_fnv_Age(manager);
}

void Pulse_Manager_fnv_Age(OBJ_tdst_GameObject* manager)
{
    PulseManagerVars* v = VarsOf(manager);
    if (!v) return;
    AI2C_ScopedTarget scope(manager);
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    // Brings the stored count within bounds first, because the loop below lowers it and uses it as
    // an index.
    v->i_PulseCount = Live(*v);
    // A spent pulse takes the last live entry's place; that entry is aged
    // on the next frame.
    for (int32_t i = 0; i < v->i_PulseCount; ++i)
    {
        v->af_PulseTime[i] = std::max(v->af_PulseTime[i] - dt, 0.0f);
        if (v->af_PulseTime[i] > 0.0f) continue;
        // With three pulses and entry 0 spent, the count drops to 2, entry 2 moves into slot 0 and
        // the loop goes on with entry 1. The moved pulse then counts as the first one in the next
        // sum.
        const int32_t last = --v->i_PulseCount;
        v->af_PulseTime[i] = v->af_PulseTime[last];
        v->af_PulseStrength[i] = v->af_PulseStrength[last];
        v->af_PulseOverlap[i] = v->af_PulseOverlap[last];
    }
    if (v->f_SwitchTimer > 0.0f) v->f_SwitchTimer = std::max(v->f_SwitchTimer - dt, 0.0f);
}

void Pulse_Manager_fnv_Reset(OBJ_tdst_GameObject* manager)
{
    PulseManagerVars* v = VarsOf(manager);
    if (!v) return;
    // Unlike the clear below, this also drops the frame's levels and the switch timer. The stored
    // marker is kept.
    v->i_LevelMode = v->i_OtherMode = v->i_LevelSum = v->b_SwitchRequest = 0;
    std::fill(std::begin(v->af_PulseStrength), std::end(v->af_PulseStrength), 0.0f);
    std::fill(std::begin(v->af_PulseOverlap), std::end(v->af_PulseOverlap), 0.0f);
    std::fill(std::begin(v->af_PulseTime), std::end(v->af_PulseTime), 0.0f);
    v->i_PulseCount = 0;
    v->f_SwitchTimer = 0.0f;
    v->i_Cleared104 = 0;
}

void Pulse_Manager_fnv_Clear(OBJ_tdst_GameObject* manager)
{
    PulseManagerVars* v = VarsOf(manager);
    if (!v) return;
    // Old array entries may stay, since those past the count are not read and a new pulse
    // overwrites all three values. A running switch timer is left to run out.
    v->i_PulseCount = 0;
    v->i_Cleared104 = 0;
}

void Pulse_Manager_fnv_SendCameraPulse(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* camera, float x, float y,
                                       float z)
{
    // Nothing is sent to a null camera or to an object that fails the test of identity flag 32.
    if (!camera || !AI_EvalFunc_OBJTestIdentityFlags_C(camera, 32)) return;
    AI_tdst_Message m{};
    m.ul_Sender = manager ? AI_ObjectToValue(manager) : 0;
    m.af_Vector1[0] = x, m.af_Vector1[1] = y, m.af_Vector1[2] = z;
    m.l_Id = kCameraPulseId;
    AI_EvalFunc_MSGSend_C(camera, &m);
}

int Pulse_Manager_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    PulseManagerVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    g_ManagerRefs.Refresh();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // The message is copied, so its values stay fixed while the command runs. Each pass takes
        // one message, which is what ends the loop.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == kCommandId)
            Command(self, *v, m);
        else if (m.l_Id == kBroadcastId && (m.l_Int1 == 2 || m.l_Int1 == 3))
            Pulse_Manager_fnv_Clear(self);
    }
    // Runs after the messages, so a pulse queued by a command is felt in the same frame and a
    // clear takes effect before the sum.
    Pulse_Manager_fnv_Output(self);
    return AI_Cl_CompiledDone;
}

int Pulse_Manager_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!self) return AI_Cl_CompiledDone;
    g_ManagerRefs.Refresh();
    AI_EvalFunc_MSGEnable_C(self);
    // Marks the manager as present in the game state; the detach function sets the same word back
    // to 0.
    SetWord(ManagerRef(g_ManagerRefs.gameState), kGameStatePresence, 1);
    Pulse_Manager_fnv_Reset(self);
    return AI_Cl_CompiledDone;
}

int Pulse_Manager_Detach()
{
    g_ManagerRefs.Refresh();
    SetWord(ManagerRef(g_ManagerRefs.gameState), kGameStatePresence, 0);
    return AI_Cl_CompiledDone;
}

int Pulse_Manager_ResetOnExhausted()
{
    if (AI_EvalFunc_EVEPlayerIsExhausted_C()) Pulse_Manager_fnv_Reset(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
