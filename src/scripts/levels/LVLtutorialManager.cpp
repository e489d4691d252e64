// The tutorial manager: requests, selection, minimum times, the remaining
// display counters, the fight state computed once per pass and the fades of
// the display track.

#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtextdisplay.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "engine/Text/TEXT.h"
#include "gfx/STRtext.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLprotocol.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialInternal.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/flow/FLWinterface.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
using lvl::TutorialManagerVars;
using lvl::TutorialText;

// Entries are looked up by position, so their order has to match enum Key below. The entry marked
// '(' is read through Object(), and those marked '\'' are read through Function().
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', lvl::kGameInterfaceManagerKey}, enemy::KeyRef{'\'', lvl::kTutorialMainKey},
                          enemy::KeyRef{'\'', lvl::kTutorialBuiltInRulesKey},
                          enemy::KeyRef{'\'', lvl::kTutorialClearCountersKey},
                          enemy::KeyRef{'\'', lvl::kTutorialFadeInKey}, enemy::KeyRef{'\'', lvl::kTutorialFadeOutKey});
enum Key : size_t
{
    kInterface,
    kMainFn,
    kBuiltInFn,
    kClearFn,
    kFadeInFn,
    kFadeOutFn,
};

// Leaving one of these does not use up a display in Select, so its counter keeps its value until
// something else changes it.
constexpr int32_t kNeverCounted[] = {13, 14, 19, 21, 22};
// FadeIn gives these a text effect once they are fully opaque; HasHighlight answers from the same
// list, so the two cannot disagree.
constexpr int32_t kHighlights[] = {11, 13, 16, 26, 45, 49, 54, 63, 77, 78, 80, 84};
constexpr int32_t kSfxType = 17, kSfxId = 111;
constexpr float kFadeSpeed = 8.0f;

// The list's backing array lives as long as the row only because the table is brace-initialised in
// place. A row assigned later from a temporary list would be left pointing at dead storage.
struct PriorityRow
{
    int32_t priority;
    std::initializer_list<int32_t> tutorials;
};
// A higher number wins, and a tie does not displace the request already standing: 84 at 55
// replaces 7 at 50, but 27, also at 50, does not. Tutorials 75, 76 and 83 have no row, so
// SetPriorities leaves their stored values alone. A number listed twice would take the later row.
const PriorityRow kPriorities[] = {
    {55, {84}},
    {50, {7, 11, 12, 27}},
    {41, {16, 26}},
    {40, {17}},
    {35, {18, 25, 85}},
    {33, {78}},
    {32, {77}},
    {31, {14}},
    {30, {15, 20, 32}},
    {26, {80}},
    {25, {4, 19, 79}},
    {23, {13}},
    {21, {49, 51, 82}},
    {20, {6, 8, 9, 21, 22, 23, 24, 31, 47, 71, 81, 88, 89, 90}},
    {19, {1, 2, 3, 10}},
    {18, {5, 62}},
    {12, {35}},
    {11, {29, 34, 43, 45, 59}},
    {10, {28, 30, 33, 36, 38, 39, 40, 41, 44, 46, 50, 52, 53, 54, 55, 56, 57, 58, 61, 63, 64, 65, 66, 67, 68, 69,
          70, 73, 74, 86, 87}},
    {9, {0, 37, 42, 48, 60, 72}},
};

template <size_t N>
bool Contains(const int32_t (&list)[N], int32_t n)
{
    for (int32_t v : list)
        if (v == n) return true;
    return false;
}

// Guards every index into ai_Priority that comes from a caller or from the request word.
bool InRange(int32_t n)
{
    return n >= 0 && n < lvl::kTutorialCount;
}

TutorialManagerVars* Self()
{
    return lvl::TutorialManagerOf(AI_gpst_CurrentGameObject);
}

/// Alpha on every character of both slots; each fade step is traced
/// ("tutorial alpha %d") when the level trace is on.
void SetAlpha(OBJ_tdst_GameObject* self, int32_t alpha)
{
    for (int32_t slot : {0, 1}) AI_EvalFunc_STRSetCharsAlpha_C(self, slot, 0, -1, alpha);
    if (lvl::g_LevelTrace) ERR_LogPrintf("tutorial alpha %d\n", int(alpha));
}

/// The slots' resting texts (both empty).
void BlankSlots(OBJ_tdst_GameObject* self)
{
    for (uint32_t slot : {0u, 1u}) STR_SetString(self, slot, "");
}

/// The fade step of this frame: 8 × frame time / time scale; a scale of 0
/// (or below) finishes the fade in this frame.
float FadeStep()
{
    const float scale = AI_EvalFunc_TIMEGetScale_C();
    // Written as a negated test so that a NaN scale also lands here. The returned 2.0 is larger
    // than the whole fade range of 0 to 1, so a single step covers it. Otherwise a 1/60 s frame at
    // scale 1 gives a step of about 0.13, and a scale of 0.5 doubles that.
    if (!(scale > 0.0f)) return 2.0f;
    return kFadeSpeed * AI_EvalFunc_TIMEGetFrameTime_C() / scale;
}

// Select runs on the manager's main track, so it has to name the display track. The fade functions
// run on that track themselves and use the calls for the current track instead.
void ChangeDisplayTrack(Key to)
{
    AI_EvalFunc_AITrackChange_C(lvl::kTutorialDisplayTrack, g_Keys.Function(to));
}

// Counts how often two hero conditions begin during one fight, not how long they last. Each latch
// holds the condition's value from the previous count, and only a change from 0 to 1 adds to the
// total.
void CountFightRises(TutorialManagerVars& v)
{
    OBJ_tdst_GameObject* hero = lvl::TutorialHero();
    // The first pass of a fight starts from zero. The previous state is also not 1 when nobody
    // asked about the fight in the last pass (-1), so such a gap restarts the counts. With the
    // latches cleared, a condition already present on the first pass counts as one rise.
    if (v.i_PrevFightState != 1) v.i_FightRises1512 = v.i_FightRises1120 = v.b_Latch1512 = v.b_Latch1120 = 0;
    const int32_t up1512 = enemy::WordOf(hero, lvl::heroword::kWord1512) > 0 ? 1 : 0;
    // Values of 0, 3, 5, 0, 2 over five passes give two rises: at 3 and at the final 2.
    if (up1512 && !v.b_Latch1512) ++v.i_FightRises1512;
    v.b_Latch1512 = up1512;
    const int32_t detail = enemy::WordOf(hero, lvl::heroword::kDetail);
    // Both details share one latch, so moving from 1120 to 1121 is still a single rise.
    const int32_t in1120 = detail == 1120 || detail == 1121 ? 1 : 0;
    if (in1120 && !v.b_Latch1120) ++v.i_FightRises1120;
    v.b_Latch1120 = in1120;
}
}  // namespace

// ---------------------------------------------------------------- shared

namespace lvl
{
// Rounds to the nearest step and clamps to 0 to 255: 0.5 gives floor(128.0) = 128. Fades below
// about 0.002 already give 0 and those from about 0.9981 give 255, which is how the fade functions
// know they have finished. The negated test turns NaN into 0.
int32_t TutorialAlpha(float fade)
{
    const float scaled = std::floor(fade * 255.0f + 0.5f);
    if (!(scaled >= 1.0f)) return 0;
    return scaled >= 255.0f ? 255 : int32_t(scaled);
}

TutorialManagerVars* TutorialManagerOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<TutorialManagerVars>(object);
}

bool HasTutorialCounter(int32_t n)
{
    if (n < 0 || n >= kCountedTutorials) return false;
    const int32_t count = enemy::WordOf(TutorialGameState(), tutorialstate::kCounterCount);
    return n < count;
}

int32_t TutorialCounter(int32_t n)
{
    if (!HasTutorialCounter(n)) return 0;
    // Counters are consecutive 4-byte words, so tutorial 7 is read 28 bytes past kCounters.
    return enemy::WordOf(TutorialGameState(), tutorialstate::kCounters + 4 * uint32_t(n));
}

void SetTutorialCounter(int32_t n, int32_t value)
{
    if (HasTutorialCounter(n)) enemy::SetWordOf(TutorialGameState(), tutorialstate::kCounters + 4 * uint32_t(n), value);
}

bool CheckTutorialNumber(const char* caller, int32_t n)
{
    if (InRange(n)) return true;
    enemy::Report(caller, "tutorial number outside 0 to 90 refused", AI_gpst_CurrentGameObject);
    return false;
}
}  // namespace lvl

// ---------------------------------------------------------------- procedures

void Tutorial_Manager_fnb_CanShow(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n)
{
    *out = 0;
    if (!lvl::CheckTutorialNumber("Tutorial_Manager_fnb_CanShow", n)) return;
    TutorialManagerVars* v = lvl::TutorialManagerOf(manager);
    if (!v) return;
    // A counter holds the displays left, so 0 refuses the tutorial. Numbers without a counter,
    // such as 84, are not limited here and rely on their callers to stop asking.
    if (lvl::HasTutorialCounter(n) && lvl::TutorialCounter(n) == 0) return;
    // A request word that no rule could have written counts as none.
    if (!InRange(v->i_Request))
    {
        *out = 1;
        return;
    }
    *out = v->ai_Priority[n] > v->ai_Priority[v->i_Request] ? 1 : 0;
}

// Requests compete during a pass: each one goes through CanShow against the one already stored, so
// the highest priority survives and the earlier of two equals stays. A losing request is dropped
// silently. Main empties the slot at the end of its pass.
void Tutorial_Manager_fnv_Request(OBJ_tdst_GameObject* manager, int32_t n, const TutorialText* text)
{
    int32_t can = 0;
    Tutorial_Manager_fnb_CanShow(manager, &can, n);
    TutorialManagerVars* v = lvl::TutorialManagerOf(manager);
    if (!can || !v) return;
    v->i_Request = n;
    // The text is copied, so the caller's object need not outlive the call. A null text is stored
    // as key 0xFFFFFFFF with index 0.
    v->st_RequestText = text ? *text : TutorialText{0xFFFFFFFFu, 0};
}

// The result of -1 means no minimum, because Select only holds a tutorial when this time is above
// 0.
void Tutorial_Manager_fnf_GetMinTime(OBJ_tdst_GameObject*, float* out, int32_t n)
{
    if (n == 29 || n == 35) *out = 3.0f;
    else if (n == 12 || n == 34 || n == 50) *out = 5.0f;
    else if (n == 15 || n == 16 || n == 18 || n == 24 || n == 25) *out = 8.0f;
    else if (n == 23) *out = 10.0f;
    else *out = -1.0f;
}

void Tutorial_Manager_fnb_HasHighlight(OBJ_tdst_GameObject*, int32_t* out, int32_t n)
{
    *out = Contains(kHighlights, n) ? 1 : 0;
}

// Turns the pass's winning request into what is on screen. It holds the current tutorial for its
// minimum time, charges its counter when it is left, and starts the fade that removes or replaces
// the text. Passing -1 means nothing is wanted, and a number out of range is treated the same way.
void Tutorial_Manager_fnv_Select(OBJ_tdst_GameObject* manager, int32_t n)
{
    TutorialManagerVars* v = lvl::TutorialManagerOf(manager);
    if (!v) return;
    if (n != -1 && !lvl::CheckTutorialNumber("Tutorial_Manager_fnv_Select", n)) n = -1;
    // Needs to be in place before any ChangeDisplayTrack call below, since that call names a track
    // but no object.
    AI2C_ScopedTarget scope(manager);
    // Until the minimum time is over nothing changes, not even for a stronger request or for -1.
    // Tutorial 12, for example, stays selected for 5 seconds after its start.
    if (v->f_ShowStart > 0.0f && v->f_MinTime > 0.0f && !AI_EvalFunc_TIMEElapsed_C(v->f_ShowStart, v->f_MinTime))
        return;
    // One display is used up when the selection moves away from a tutorial, not when it appears: a
    // counter of 3 becomes 2 on leaving. Staying on the same number costs nothing, and the test
    // above 0 keeps the counter from going negative.
    const int32_t e = v->i_Selected;
    if (!Contains(kNeverCounted, e) && e != n && e != -1 && lvl::TutorialCounter(e) > 0)
        lvl::SetTutorialCounter(e, lvl::TutorialCounter(e) - 1);
    if (n == -1)
    {
        // Clearing the start time also disarms the minimum-time check for the following passes.
        v->f_ShowStart = v->f_MaxTime = v->f_MinTime = -1.0f;
        // i_Selected becomes -1 at the end of this call, so later empty passes do not restart the
        // fade.
        if (v->i_Selected != -1)
        {
            // FadeOut reads this when it reaches zero; -1 makes it end the track instead of going
            // on to FadeIn.
            v->i_Shown = -1;
            ChangeDisplayTrack(kFadeOutFn);
        }
    }
    else if (n == v->i_Selected)
    {
        // Past a positive maximum time the text goes away although the tutorial stays selected, so
        // its counter is not charged until the selection changes.
        if (v->f_ShowStart > 0.0f && v->f_MaxTime > 0.0f && AI_EvalFunc_TIMEElapsed_C(v->f_ShowStart, v->f_MaxTime))
        {
            v->i_Shown = -1;
            ChangeDisplayTrack(kFadeOutFn);
        }
    }
    else
    {
        v->f_ShowStart = AI_EvalFunc_TIMEGet_C();
        Tutorial_Manager_fnf_GetMinTime(manager, &v->f_MinTime, n);
        // Main passes i_Request as n, so the stored request text belongs to the new selection.
        // Replacing st_ShownText now does not disturb the old text still on screen, because FadeIn
        // reads it only once the fade is back at 0.
        if (v->i_Shown != v->i_Request)
        {
            v->i_Shown = v->i_Request;
            v->st_ShownText = v->st_RequestText;
            ChangeDisplayTrack(kFadeOutFn);
        }
    }
    v->i_Selected = n;
}

void Tutorial_Manager_fnb_IsSwordDrawn(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = enemy::WordOf(lvl::TutorialHero(), lvl::heroword::kSword) != 0 ? 1 : 0;
    TutorialManagerVars* v = lvl::TutorialManagerOf(manager);
    // This query also has a side effect: b_FightStarted, set by IsHeroFighting, is dropped as soon
    // as the sword word reads 0.
    if (!*out && v && v->b_FightStarted == 1) v->b_FightStarted = 0;
}

void Tutorial_Manager_fnb_IsHeroFighting(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    TutorialManagerVars* v = lvl::TutorialManagerOf(manager);
    if (!v) return;
    // The value -1 means not worked out in this pass. Main puts it back at the end of each pass,
    // so a stored 0 or 1 answers every further call until then.
    if (v->i_FightState == -1)
    {
        OBJ_tdst_GameObject* fight = lvl::TutorialFightManager();
        int32_t engaged = 0;
        if (fight) lvl::Fight_Manager_fnb_IsTargetActive(fight, &engaged, AI2C_RefToObject(1));
        if (!engaged)
            v->i_FightState = 0;
        else if (Fight_Manager_fni_GetFighterCount(fight) != 0)
        {
            v->i_FightState = 1;
            v->b_FightStarted = 1;
        }
        // Stays inside this branch so that the rises are counted at most once per pass; later
        // calls find the stored 1 and skip it.
        if (v->i_FightState == 1) CountFightRises(*v);
    }
    *out = v->i_FightState;
}

void Tutorial_Manager_fnb_IsArmedFight(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    TutorialManagerVars* v = lvl::TutorialManagerOf(manager);
    if (!v) return;
    if (v->i_ArmedFightState == -1)
    {
        int32_t fighting = 0, sword = 0;
        // The fight test comes first because it may set b_FightStarted, which the sword test then
        // clears again when the sword word is 0.
        Tutorial_Manager_fnb_IsHeroFighting(manager, &fighting);
        Tutorial_Manager_fnb_IsSwordDrawn(manager, &sword);
        v->i_ArmedFightState = fighting && sword ? 1 : 0;
        if (v->i_ArmedFightState != 1)
            v->f_ArmedFightStart = -1.0f;
        else if (v->i_PrevArmedFightState != 1)
        {
            // Stamped only on the pass where the armed fight begins, so the start time stays put
            // while it lasts. A pass in which nobody asks leaves the previous state at -1, and the
            // next armed pass stamps it anew.
            v->f_ArmedFightStart = AI_EvalFunc_TIMEGet_C();
            v->f_ArmedFightDelay = 5.0f;
        }
    }
    *out = v->i_ArmedFightState;
}

// ---------------------------------------------------------------- registered functions

int Tutorial_Manager_SetPriorities()
{
    // CanShow compares these stored values, so they need to be filled before requests are weighed.
    // The row numbers index the array unchecked and have to stay within 0 to 90.
    TutorialManagerVars* v = Self();
    if (!v) return AI_Cl_CompiledDone;
    for (const PriorityRow& row : kPriorities)
        for (int32_t n : row.tutorials) v->ai_Priority[n] = row.priority;
    return AI_Cl_CompiledDone;
}

int Tutorial_Manager_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    TutorialManagerVars* v = Self();
    AI_EvalFunc_SFXCreate_C(self, kSfxType, kSfxId);
    BlankSlots(self);
    SetAlpha(self, 0);
    // Slot 0 takes the shadow colour and slot 1 the text colour in FadeIn; the difference of 0.002
    // on both axes keeps the shadow from sitting exactly behind the text.
    const MATH_tdst_Vector at[2] = {{0.502f, 0.852f, 0.2f}, {0.5f, 0.85f, 0.2f}};
    for (int32_t slot : {0, 1})
    {
        AI_EvalFunc_STRSetStringPosition_C(self, slot, &at[slot]);
        AI_EvalFunc_STRSetStringFlags_C(self, slot, 5);
    }
    // The display starts switched off; Main sets this flag anew in each completed pass.
    AI_EvalFunc_SFXSetFlag_C(self, kSfxId, 0, 0);
    AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(kMainFn));
    // None of these is 1, so the first fight counts as a new one and both states are worked out on
    // the first question.
    if (v) v->i_PrevFightState = v->i_FightState = v->i_PrevArmedFightState = v->i_ArmedFightState = -1;
    return AI_Cl_CompiledDone;
}

// One pass: decide whether tutorials are permitted, let the built-in rules add their requests,
// select the winner, switch the display, then reset the per-pass words. Because the reset comes
// last, requests that others make between two passes still take part in the next one.
int Tutorial_Manager_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    TutorialManagerVars* v = Self();
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* state = lvl::TutorialGameState();
    int32_t permitted = 0;
    GameInterfaceManager_fnb_IsActive(g_Keys.Object(kInterface), &permitted);
    // With the interface manager inactive, tutorials are still permitted if the current list is
    // the free list and no letterbox is up.
    if (!permitted)
        permitted = uint32_t(enemy::WordOf(state, lvl::tutorialstate::kCurrentList)) == lvl::kTutorialFreeListKey &&
                    AI_EvalFunc_WORGetLetterbox_C() <= 0.0f;
    // Throws away requests made since the last pass, so Select takes the current text down once
    // its minimum time allows.
    if (!permitted)
        v->i_Request = -1;
    else
    {
        // A result other than done is handed straight up, before selection and reset, so the
        // requests and fight states gathered so far are kept.
        if (v->b_BuiltInRules)
            if (const int r = AI_EvalFunc_AIExecute_C(g_Keys.Function(kBuiltInFn)); r != AI_Cl_CompiledDone) return r;
        if (v->b_ClearCounters)
            if (const int r = AI_EvalFunc_AIExecute_C(g_Keys.Function(kClearFn)); r != AI_Cl_CompiledDone) return r;
    }
    Tutorial_Manager_fnv_Select(self, v->i_Request);
    // Only visibility depends on the two switches. Selection, times and counters run on while the
    // display is hidden.
    const int32_t shown = enemy::WordOf(state, lvl::tutorialstate::kDisplaySwitch) && permitted &&
                          enemy::WordOf(state, lvl::tutorialstate::kTutorialsOn);
    AI_EvalFunc_SFXSetFlag_C(self, kSfxId, 0, shown ? 1 : 0);
    if (lvl::g_LevelTrace && (v->i_Selected != -1 || v->f_Fade > 0.0f))
        ERR_LogPrintf("tutorial %d shown %d\n", int(v->i_Selected), int(shown));
    // The copies have to precede the reset below, or the start of a fight could not be told from
    // its continuation.
    v->i_PrevFightState = v->i_FightState;
    v->i_PrevArmedFightState = v->i_ArmedFightState;
    v->i_Request = v->i_FightState = v->i_ArmedFightState = -1;
    return AI_Cl_CompiledDone;
}

int Tutorial_Manager_ClearCounters()
{
    // Zero means no displays left, so CanShow refuses these four from now on.
    for (int32_t n : {1, 2, 3, 5}) lvl::SetTutorialCounter(n, 0);
    return AI_Cl_CompiledDone;
}

int Tutorial_Manager_FadeOut()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    TutorialManagerVars* v = Self();
    if (!v) return AI_Cl_CompiledDone;
    // Starts from the current fade value, so a FadeIn interrupted halfway fades out from where it
    // was without a jump.
    fnf_StepTowards(self, &v->f_Fade, v->f_Fade, 0.0f, FadeStep());
    const int32_t a = lvl::TutorialAlpha(v->f_Fade);
    SetAlpha(self, a);
    if (a == 0)
    {
        // The alpha rounds to 0 while a small remainder may be left; FadeIn compares with exactly
        // 0 to decide whether to set up the new text.
        v->f_Fade = 0.0f;
        BlankSlots(self);
        // Read only now, so a selection that changed during the fade brings up the latest
        // tutorial.
        if (v->i_Shown != -1)
            AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(kFadeInFn));
        else
            AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_Cl_CompiledDone;
}

int Tutorial_Manager_FadeIn()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    TutorialManagerVars* v = Self();
    if (!v) return AI_Cl_CompiledDone;
    const float step = FadeStep();
    // Text, colours and offsets are set while the text is still invisible, and the first step
    // above 0 keeps this from running again.
    if (v->f_Fade == 0.0f)
    {
        TEXT_tdst_Ref ref{v->st_ShownText.ul_Key, v->st_ShownText.ul_Index};
        const char* text = TEXT_GetString(&ref);
        // Without a string the slots keep the empty text that FadeOut left in them.
        if (text)
            for (uint32_t slot : {0u, 1u}) STR_SetString(self, slot, text);
        if (lvl::g_LevelTrace) ERR_LogPrintf("tutorial %d text \"%s\"\n", int(v->i_Shown), text ? text : "");
        AI_EvalFunc_STRSetCharsColor_C(self, 0, 0, -1, int32_t(lvl::kShadowColour));
        AI_EvalFunc_STRSetCharsColor_C(self, 1, 0, -1, int32_t(lvl::kTextColour));
        const MATH_tdst_Vector offset{-1.0f, 1.0f, 0.0f};
        for (int32_t slot : {0, 1}) AI_EvalFunc_STRSetCharsOffset_C(self, slot, 0, -1, &offset);
        // Removes effects left by an earlier highlighted tutorial; the new one gets its own only
        // when the fade completes.
        STR_RemoveTextEffect(self, -1);
    }
    fnf_StepTowards(self, &v->f_Fade, v->f_Fade, 1.0f, step);
    const int32_t a = lvl::TutorialAlpha(v->f_Fade);
    SetAlpha(self, a);
    if (a == 255)
    {
        v->f_Fade = 1.0f;
        if (Contains(kHighlights, v->i_Shown))
        {
            const int32_t id = STR_AddTextEffect(self, 2, 1, 0, -1);
            STR_SetTextEffectInt(self, id, 0, 1);
            STR_SetTextEffectInt(self, id, 200, int32_t(lvl::kHighlightColourA));
            STR_SetTextEffectInt(self, id, 201, int32_t(lvl::kHighlightColourB));
            STR_SetTextEffectParam(self, id, 250, 0.1f);
        }
        // The track ends but the text stays on screen until Select starts FadeOut.
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_Cl_CompiledDone;
}
