// The tutorial zones: one model whose instances each name the rule they
// run. A zone waits until it is switched on (message 110) and, when it
// needs the hero, until it touches him; then its rule runs every frame
// until it leaves (back to waiting), clears its track for good, or, for the
// fight lessons, follows the fight. Requests go to the display object.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialInternal.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/levels/LVLtutorialZone.h"

namespace lvl::zone
{
namespace
{
// Entry 0 is the wait function's key, which `ToWait` looks up by that index.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kTutorialZoneWaitKey});
constexpr int32_t kSwitchOn = 110;
}  // namespace

TutorialZoneVars* Vars(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<TutorialZoneVars>(object);
}

// Looks up the display and the hero once per rule run. Either may be null, which is why the
// helpers below test them; `RunRule` builds a new `Zone` for each run, so the pointers are not
// kept between frames.
Zone::Zone(OBJ_tdst_GameObject* s, TutorialZoneVars& vars)
    : self(s), v(vars), display(TutorialDisplay()), hero(TutorialHero())
{
}

// Without a display the answer stays 0, so nothing may be shown.
bool Zone::Can(int32_t n) const
{
    int32_t out = 0;
    if (display) Tutorial_Manager_fnb_CanShow(display, &out, n);
    return out != 0;
}

void Zone::Req(int32_t n, const TutorialText& text) const
{
    if (display) Tutorial_Manager_fnv_Request(display, n, &text);
}

// Skips the `Can` test, so a caller that wants it must make it first, as `T31` does. A number that
// fails the check leaves the previous request untouched.
void Zone::Store(int32_t n, const TutorialText& text) const
{
    if (!CheckTutorialNumber("Tutorial_Zone", n)) return;
    if (TutorialManagerVars* m = TutorialManagerOf(display))
    {
        m->i_Request = n;
        m->st_RequestText = text;
    }
}

// A missing hero counts as not touching, so `Leave` then sends the zone back to waiting.
bool Zone::Touch() const
{
    return hero && AI_EvalFunc_COLBVIntersect_C(self, hero) != 0;
}

// Changes the track but does not end the calling rule body: statements after this call still run
// in the same frame. `b_ZoneOn` is left as it is.
void Zone::ToWait() const
{
    AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(0));
}

bool Zone::Leave() const
{
    if (Touch()) return false;
    ToWait();
    return true;
}

void Zone::Clear() const
{
    AI_EvalFunc_AITrackCurClear_C();
}

int32_t Zone::Test(void (*test)(OBJ_tdst_GameObject*, int32_t*)) const
{
    int32_t out = 0;
    test(display, &out);
    return out;
}

// Returns -1 without a manager, which matches no tutorial number from 0 to 90.
int32_t Zone::Last() const
{
    const TutorialManagerVars* m = TutorialManagerOf(display);
    return m ? m->i_Selected : -1;
}

int32_t Zone::Counter(int32_t k) const
{
    return TutorialCounter(k);
}

void Zone::SetCounter(int32_t k, int32_t value) const
{
    SetTutorialCounter(k, value);
}

void Zone::Start(float& timer) const
{
    timer = AI_EvalFunc_TIMEGet_C();
}

// Later calls keep the first start time, because `i_Stage` is already set. The wait step zeroes
// it, so the next run times afresh.
void Zone::StartOnce(float& timer)
{
    if (v.i_Stage) return;
    v.i_Stage = 1;
    Start(timer);
}

bool Zone::Before(float timer, float seconds) const
{
    return !AI_EvalFunc_TIMEElapsed_C(timer, seconds);
}

int32_t Zone::Action() const
{
    return hero ? AI_EvalFunc_ACTGetAction_C(hero) : -1;
}

int32_t Zone::HeroWord(uint32_t offset) const
{
    return enemy::WordOf(hero, offset);
}

// Gives 0 without a hero, which the sight rules treat like a negative x.
float Zone::SightX() const
{
    MATH_tdst_Vector sight{};
    if (hero) AI_EvalFunc_OBJGetSight_C(hero, &sight);
    return sight.x;
}

int RunRule(void (*rule)(Zone&))
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (TutorialZoneVars* v = Vars(self))
    {
        Zone z(self, *v);
        rule(z);
    }
    return AI_Cl_CompiledDone;
}
}  // namespace lvl::zone

int Tutorial_Zone_OnMessage()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::TutorialZoneVars* v = lvl::zone::Vars(self);
    // Empties the whole queue, even when the variables are missing. Other message numbers are
    // taken and dropped, and a repeated switch-on just writes 1 again.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (m && m->l_Id == lvl::zone::kSwitchOn && v) v->b_ZoneOn = 1;
    }
    return AI_Cl_CompiledDone;
}

int Tutorial_Zone_Wait()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::TutorialZoneVars* v = lvl::zone::Vars(self);
    // The flag is tested before the overlap, so touching a zone that is still off has no effect
    // and is not remembered.
    if (!v || !v->b_ZoneOn) return AI_Cl_CompiledDone;
    if (v->b_NeedsHero)
    {
        OBJ_tdst_GameObject* hero = lvl::TutorialHero();
        if (!hero || !AI_EvalFunc_COLBVIntersect_C(self, hero)) return AI_Cl_CompiledDone;
    }
    AI_tdst_Function* rule = AI_ValueToFunction(v->fn_Rule);
    if (!rule)
    {
        enemy::Report("Tutorial_Zone_Wait", "the zone's rule names no loaded function: the zone stays waiting", self);
        return AI_Cl_CompiledDone;
    }
    // The reset has to come before the track change, so that one-shot latches and `StartOnce`
    // begin clean. It happens per start and not per frame; a running rule keeps its own state.
    v->i_Stage = v->i_Rule20 = v->i_Rule28 = v->i_Rule32 = 0;
    v->f_Timer = 0.0f;
    AI_EvalFunc_AITrackCurChange_C(rule);
    return AI_Cl_CompiledDone;
}
