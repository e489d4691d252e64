// The voice bank registrar, the sound repeater, the Global flag setter, the
// area marks and the spawner's last-wave cue.

#include <algorithm>
#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "scripts/enemies/small/CompanionLinksProcs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/levels/LevelVars.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWaliases.h"

namespace
{
constexpr uint32_t kHeroObjectKey = 0xcc000431u, kHeroRepeatStopWord = 908;
// Exclusive upper bound: Register hands the companion banks 0 to 999 and leaves her bank alone for
// other numbers.
constexpr int32_t kCompanionBankLimit = 1000;
constexpr int32_t kOnId = 110, kOffId = 111, kOnCode = 206, kOffCode = 207;
constexpr float kRepeatSeconds = 5.0f;

// Resolved references shared by the models below. Functions that read one call Refresh first,
// since the values start at 0 and are filled in only there.
struct SmallModelRefs
{
    AI2C_KeyCache cache;
    uint32_t repeaterMain = 0, repeaterRepeat = 0, hero = 0, global = 0, gameState = 0;
    void Refresh()
    {
        // A false answer means the references already held still stand, so the key lookups are
        // skipped.
        if (!cache.Refresh()) return;
        repeaterMain = AI_ResolveKey('\'', lvl::kRepeaterMainKey);
        repeaterRepeat = AI_ResolveKey('\'', lvl::kRepeaterRepeatKey);
        hero = AI_ResolveKey('(', kHeroObjectKey);
        global = AI_ResolveKey('(', lvl::global::kObjectKey);
        gameState = AI_ResolveKey('(', lvl::universe::kObjectKey);
    }
};
SmallModelRefs g_SmallModelRefs;

// The current instance's variable buffer viewed as T. The result can be null, so callers test it
// before touching a field.
template <typename T>
T* ModelVars()
{
    return AI_VariablesAs<T>(AI_gpst_CurrentInstance);
}

// A reference of 0 never reaches the lookup. Without a speaker the sound is dropped and reported
// under the repeater's name, and the caller carries on as if it had played.
void PlayOn(uint32_t speakerRef, int32_t category, int32_t event)
{
    OBJ_tdst_GameObject* speaker = speakerRef ? AI2C_RefToObject(speakerRef) : nullptr;
    if (!speaker)
    {
        enemy::Report("Sound_Repeater", "no speaker: the sound is not played", AI_gpst_CurrentGameObject);
        return;
    }
    AI_EvalFunc_SNDPlay_C(speaker, category, event);
}

// Two message forms count as on: id 110 by itself, or id 2 with 206 in l_Int1. A message whose id
// is 206 matches neither.
bool SwitchesOn(const AI_tdst_Message& m)
{
    return m.l_Id == kOnId || (m.l_Id == 2 && m.l_Int1 == kOnCode);
}

bool SwitchesOff(const AI_tdst_Message& m)
{
    return m.l_Id == kOffId || (m.l_Id == 2 && m.l_Int1 == kOffCode);
}

// Shared body of the flag setter and both area marks, so the three have the same effect. Nothing
// happens when the Global object does not resolve.
void MarkGlobalFlag()
{
    g_SmallModelRefs.Refresh();
    if (OBJ_tdst_GameObject* global = AI_ValueToObject(g_SmallModelRefs.global)) Global_fnv_ChangeFlags(global, 1, 0);
}
}  // namespace

// ---------------------------------------------------------------- registrar

int VoiceBank_Registrar_Register()
{
    const lvl::RegistrarVars* v = ModelVars<lvl::RegistrarVars>();
    if (!v) return AI_Cl_CompiledDone;
    // This range test guards only the companion's bank; the lines further down are registered
    // under i_VoiceBank whatever its number.
    if (v->i_VoiceBank >= 0 && v->i_VoiceBank < kCompanionBankLimit)
        if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1))
            Talwe_fnv_SetVoiceBank(companion, v->i_VoiceBank);
    // Only the elements the array holds are read, and never past line 59.
    const int32_t held = int32_t(std::min<uint32_t>(v->l_VoiceEventsCount & 0x3FFFFFFFu, lvl::kRegistrarLines));
    int32_t count = 0;
    for (int32_t k = held - 1; k >= 0 && !count; --k)
        if (v->a_VoiceEvents[k]) count = k + 1;
    // A list with only zeros, or an empty one, leaves count at 0 and adds no bank.
    if (count)
        AI_EvalFunc_SNDAddVoiceBank_C(AI_gpst_CurrentGameObject, v->i_VoiceBank, count, v->a_VoiceEvents,
                                      uint32_t(count));
    return AI_Cl_CompiledDone;
}

int VoiceBank_Registrar_Unregister()
{
    // Removal needs only the bank number, so the lines are not looked at again.
    if (const lvl::RegistrarVars* v = ModelVars<lvl::RegistrarVars>()) AI_EvalFunc_SNDRemoveVoiceBank_C(v->i_VoiceBank);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- repeater

int Sound_Repeater_Init()
{
    g_SmallModelRefs.Refresh();
    if (lvl::RepeaterVars* v = ModelVars<lvl::RepeaterVars>())
    {
        // Off and a last-play time of 0 are the starting state; Repeat reads that 0 as "no time
        // taken yet".
        v->b_On = 0;
        v->f_LastPlay = 0.0f;
    }
    if (AI_tdst_Function* main = AI_ValueToFunction(g_SmallModelRefs.repeaterMain)) AI_EvalFunc_AITrackChange_C(0, main);
    AI_EvalFunc_MSGEnable_C(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

int Sound_Repeater_SetSpeaker()
{
    // Stores main actor 0 as a reference word, which PlayOn turns back into an object at each
    // sound.
    if (lvl::RepeaterVars* v = ModelVars<lvl::RepeaterVars>())
        v->o_Speaker = enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(0));
    return AI_Cl_CompiledDone;
}

int Sound_Repeater_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::RepeaterVars* v = ModelVars<lvl::RepeaterVars>();
    if (!v) return AI_Cl_CompiledDone;
    g_SmallModelRefs.Refresh();
    // Empties the whole queue in one pass, so several switches that arrived together are all
    // applied, in the order MSGTakeLast hands them out.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (SwitchesOn(m))
        {
            // Only the change from off to on plays the start sound and puts Repeat on track 4. A
            // second on message while b_On is set changes nothing.
            if (!v->b_On)
            {
                PlayOn(v->o_Speaker, 1, v->k_StartSound);
                if (AI_tdst_Function* repeat = AI_ValueToFunction(g_SmallModelRefs.repeaterRepeat))
                    AI_EvalFunc_AITrackChange_C(4, repeat);
            }
            v->b_On = 1;
        }
        else if (SwitchesOff(m))
        {
            v->b_On = 0;
            // Taking Repeat off track 4 is what ends the repeats; Repeat itself does not look at
            // b_On.
            AI_EvalFunc_AITrackClear_C(4);
        }
    }
    return AI_Cl_CompiledDone;
}

// Runs on track 4 and plays at most one sound a pass. With f_LastPlay at 12.0 the sound comes on
// the first pass later than 17.0, and that pass's time becomes the new mark.
int Sound_Repeater_Repeat()
{
    lvl::RepeaterVars* v = ModelVars<lvl::RepeaterVars>();
    if (!v) return AI_Cl_CompiledDone;
    g_SmallModelRefs.Refresh();
    const float now = AI_EvalFunc_TIMEGet_C();
    // While this word of the hero is nonzero the mark is held at 0. Once it is 0 again, the next
    // pass only takes the time, so a full five seconds go by before a sound.
    if (enemy::WordOf(AI_ValueToObject(g_SmallModelRefs.hero), kHeroRepeatStopWord) != 0)
        v->f_LastPlay = 0.0f;
    else if (v->f_LastPlay == 0.0f)
        v->f_LastPlay = now;
    else if (v->f_LastPlay + kRepeatSeconds < now)
    {
        PlayOn(v->o_Speaker, 1, v->k_RepeatSound);
        v->f_LastPlay = now;
    }
    return AI_Cl_CompiledDone;
}

int Global_FlagSetter_Main()
{
    MarkGlobalFlag();
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- area marks and the cue

int Area_MarkGlobalFlag_A()
{
    MarkGlobalFlag();
    return AI_Cl_CompiledDone;
}

int Area_MarkGlobalFlag_B()
{
    MarkGlobalFlag();
    return AI_Cl_CompiledDone;
}

int Area_SetGlobalValue8()
{
    g_SmallModelRefs.Refresh();
    enemy::SetWordOf(AI_ValueToObject(g_SmallModelRefs.gameState), lvl::universe::kStateWord232, 8);
    return AI_Cl_CompiledDone;
}

// Run repeatedly, it turns the spawner's remaining count into two one-time sounds. Counts of 3, 1,
// 1, 0, 0 play the one-left sound at the first 1 and the none-left sound at the first 0.
int Spawner_Cue()
{
    lvl::SpawnerCueVars* v = ModelVars<lvl::SpawnerCueVars>();
    if (!v || v->k_Spawner == -1) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* spawner = AI_EvalFunc_WORGetLoadedByKey_C(uint32_t(v->k_Spawner));
    // The key lookup has two ways to say there is no object, null and the LOA_pv_NotFound marker,
    // and neither may reach the spawner call.
    if (!spawner || spawner == static_cast<OBJ_tdst_GameObject*>(LOA_pv_NotFound)) return AI_Cl_CompiledDone;
    g_SmallModelRefs.Refresh();
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const int32_t left = Spawner_fni_GetRemainingCount(spawner);
    if (left == 1)
    {
        if (!v->b_LastOnePlayed)
        {
            AI_EvalFunc_SNDPlay_C(self, 3, int32_t(lvl::kCueOneLeftSound));
            v->b_LastOnePlayed = 1;
        }
        return AI_Cl_CompiledDone;
    }
    if (left == 0)
    {
        // The none-left sound needs the one-left sound before it: a count that drops from 2
        // straight to 0 stays silent. Clearing the flag readies both cues for another wave.
        if (v->b_LastOnePlayed)
        {
            AI_EvalFunc_SNDPlay_C(self, 3, int32_t(lvl::kCueNoneLeftSound));
            v->b_LastOnePlayed = 0;
        }
        return AI_Cl_CompiledDone;
    }
    // Life starts at 1 so that a missing hero does not pass for a dead one. A life of 0 ends the
    // track this function runs on.
    int32_t life = 1;
    if (OBJ_tdst_GameObject* hero = AI_ValueToObject(g_SmallModelRefs.hero)) Kaelor_fni_GetLife(hero, &life);
    if (life == 0) AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}
