// The tutorial manager's built-in rules and the tests on the hero that they
// and the tutorial zones share. The rules watch the hero's counters and
// states, the camera mode and the fight; the timed ones share one timer,
// so starting one restarts the window of any other still running.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialInternal.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/objects/IOManagerProcs.h"

namespace
{
using lvl::TutorialManagerVars;
using lvl::TutorialText;
namespace hw = lvl::heroword;

// The order has to match enum Object below, which indexes this table. The Tutorial...() accessors
// further down hand out entries of this same table to the manager.
auto g_Objects = enemy::Keys(enemy::KeyRef{'(', enemy::kHeroObjectKey}, enemy::KeyRef{'(', enemy::kGameStateKey},
                             enemy::KeyRef{'(', enemy::kFightManagerKey}, enemy::KeyRef{'(', enemy::kCameraKey},
                             enemy::KeyRef{'(', lvl::kTutorialDisplayKey}, enemy::KeyRef{'(', enemy::kGlobalKey},
                             enemy::KeyRef{'(', objects::kIoManagerKey});
enum Object : size_t
{
    kHero,
    kGameState,
    kFight,
    kCamera,
    kDisplay,
    kGlobal,
    kIo,
};

constexpr uint32_t kRule18Sound = 0xf00b0002u;
// Game flag that records that the voice line of rule 18 has been queued, so it is not queued again
// while the flag stays set.
constexpr int32_t kRule18Flag = 18;

int32_t Hero(uint32_t word)
{
    return enemy::WordOf(g_Objects.Object(kHero), word);
}
int32_t State()
{
    return Hero(hw::kState);
}
int32_t Detail()
{
    return Hero(hw::kDetail);
}

/// The rules' pass on the display object's variables.
class Rules
{
public:
    // Built for a single pass and keeps only references; whatever has to last between passes is
    // stored in the manager's variables.
    Rules(OBJ_tdst_GameObject* self, TutorialManagerVars& v) : m_Self(self), m_V(v) {}
    void Run();

private:
    // Request makes this check again, but the rules need the answer first: without it a rule that
    // cannot be shown would still start the shared timer and spend its window.
    bool CanShow(int32_t n)
    {
        int32_t out = 0;
        Tutorial_Manager_fnb_CanShow(m_Self, &out, n);
        return out != 0;
    }
    void Ask(int32_t n, const TutorialText& text) { Tutorial_Manager_fnv_Request(m_Self, n, &text); }
    bool Test(void (*test)(OBJ_tdst_GameObject*, int32_t*))
    {
        int32_t out = 0;
        test(m_Self, &out);
        return out != 0;
    }
    void StartTimer() { m_V.f_RuleTimer = AI_EvalFunc_TIMEGet_C(); }
    // True until the given time has passed since the last StartTimer call, whichever rule made it.
    bool Within(float seconds) { return !AI_EvalFunc_TIMEElapsed_C(m_V.f_RuleTimer, seconds); }
    // The started word is not cleared by these rules, so each user gets a single window. The value
    // has to be nonzero, or the timer would restart on every pass and the window would never
    // close.
    void StartOnce(int32_t& started, int32_t value = 1)
    {
        if (started) return;
        started = value;
        StartTimer();
    }
    void Rule18();
    void Rules84To85();
    void Rule15();

    OBJ_tdst_GameObject* m_Self;
    TutorialManagerVars& m_V;
};

void Rules::Rule18()
{
    if (Hero(hw::kWord3240) == 2)
    {
        StartOnce(m_V.b_Rule18Started);
        if (Within(8.0f)) Ask(18, m_V.st_Text18);
    }
    // Reached in later passes even when word 3240 is no longer 2: once the 8 seconds are over the
    // voice line follows, unless flag 18 shows it was already queued.
    if (!m_V.b_Rule18Started || Within(8.0f)) return;
    OBJ_tdst_GameObject* global = g_Objects.Object(kGlobal);
    int32_t flag = 0;
    Global_fnb_TestGameFlag(global, &flag, kRule18Flag);
    if (flag) return;
    AI_EvalFunc_SNDQueueVoice_C(m_Self, int32_t(AI_ResolveKey('/', kRule18Sound)), 0, 0.1f);
    Global_fnv_SetGameFlag(global, kRule18Flag, 1);
}

void Rules::Rules84To85()
{
    // The whole group, including rules 23 and 24, runs only while tutorial 7 has exactly one
    // display left.
    if (lvl::TutorialCounter(7) != 1) return;
    const bool suspended = Test(&Tutorial_Manager_fnb_IsFightSuspended);
    if (CanShow(84))
    {
        // Tutorial 84 has no counter, so these two flags limit it: it is asked for during the
        // first suspension seen here, and the end of that suspension marks it done.
        if (suspended && !m_V.b_Rule84Done)
        {
            m_V.b_Rule84Seen = 1;
            Ask(84, m_V.st_Text84);
        }
        if (!suspended && m_V.b_Rule84Seen) m_V.b_Rule84Done = 1;
    }
    // Follows 84 once the fight is no longer suspended. With the timer started at second 100, 85
    // is asked for from 103 to 111 and is then done for good.
    if (CanShow(85) && !suspended && m_V.b_Rule84Seen && !m_V.b_Rule85Done)
    {
        StartOnce(m_V.b_Rule85Started);
        if (!Within(3.0f) && Within(11.0f)) Ask(85, m_V.st_Text85);
        if (!Within(11.0f)) m_V.b_Rule85Done = 1;
    }
    if (CanShow(23) && Hero(hw::kWord3364) == 4 && Hero(hw::kWord2220) == 1)
    {
        StartOnce(m_V.b_Rule23Started);
        // The request stops after 8 seconds, but the minimum time of 10 seconds for 23 lets Select
        // hold it longer.
        if (Within(8.0f)) Ask(23, m_V.st_Text23);
    }
    if (CanShow(24) && Hero(hw::kWord3364) == 5 && Hero(hw::kWord2220) == 0)
    {
        StartOnce(m_V.b_Rule24Started);
        if (Within(8.0f)) Ask(24, m_V.st_Text24);
    }
}

void Rules::Rule15()
{
    if (!CanShow(15)) return;
    // Arming comes before the early return below, because the rule waits for word 3240 to reach 2
    // and then fall under it again.
    if (Hero(hw::kWord3240) >= 2) m_V.b_Rule15Armed = 1;
    if (lvl::TutorialCounter(14) != 0 || lvl::TutorialCounter(17) == 0 || Hero(hw::kWord3240) >= 2) return;
    // Starts one window per fall. Unlike StartOnce this can repeat: another rise to 2 arms the
    // rule again.
    if (m_V.b_Rule15Armed)
    {
        m_V.b_Rule15Armed = 0;
        StartTimer();
    }
    if (Within(8.0f)) Ask(15, m_V.st_Text15);
}

// Requests are weighed as they are made, so order decides between equal priorities: once 6 is
// requested, 8 and 9, also at 20, fail CanShow in the same pass. Order also matters for the steps
// that lead from 16 to 17 and on to 7.
void Rules::Run()
{
    int32_t c7 = 0;
    Tutorial_Manager_fni_GetHeroState7Case(m_Self, &c7);
    // Case 3, the hero matching kind 2, is deliberately not among the accepted values.
    if (CanShow(0) && (c7 == 1 || c7 == 2)) Ask(0, m_V.st_Text0);
    if (CanShow(6) && Test(&Tutorial_Manager_fnb_IsHeroState9_1091)) Ask(6, m_V.st_Text6);
    if (CanShow(8) || CanShow(9))
    {
        const int32_t mode = enemy::WordOf(g_Objects.Object(kCamera), lvl::kCameraModeWord);
        if (mode == 1 && CanShow(8))
            Ask(8, m_V.st_Text8);
        else if (mode == 2 && CanShow(9))
            Ask(9, m_V.st_Text9);
    }
    if (CanShow(18)) Rule18();
    if (CanShow(25) && Hero(hw::kWord3240) == 4)
    {
        StartOnce(m_V.b_Rule25Started);
        if (Within(8.0f)) Ask(25, m_V.st_Text25);
    }
    const bool full = Test(&Tutorial_Manager_fnb_AreHeroCountsFull);
    if (CanShow(16) && full)
    {
        StartOnce(m_V.i_Rule16Started, 3);
        if (Within(8.0f)) Ask(16, m_V.st_Text16);
    }
    // Waits until 16 has used up its displays. Each request also records word 3364 and resets the
    // stage, preparing the rule for 7 below.
    if (CanShow(17) && lvl::TutorialCounter(16) == 0 && full && State() == 10)
    {
        Ask(17, m_V.st_Text17);
        m_V.b_Rule17Done = 1;
        m_V.i_Rule7Stage = 1;
        m_V.i_SavedWord3364 = Hero(hw::kWord3364);
    }
    // Comes after 17, once word 3364 has grown past the recorded value and the counts no longer
    // match it: recorded at 3, it has to reach at least 4.
    if (CanShow(7) && !full && m_V.b_Rule17Done && m_V.i_SavedWord3364 < Hero(hw::kWord3364))
    {
        // Stage 1 turns into 2 on the first pass, so the 10-second window is started once and not
        // on every pass.
        if (m_V.i_Rule7Stage == 1)
        {
            StartTimer();
            m_V.i_Rule7Stage = 2;
        }
        if (Within(10.0f)) Ask(7, m_V.st_Text7);
    }
    Rules84To85();
    Rule15();
    // Shares priority 41 with 16, so it does not displace 16 when that was requested earlier in
    // the pass.
    if (CanShow(26) && Test(&Tutorial_Manager_fnb_IsHeroSlowMotion)) Ask(26, m_V.st_Text26);
}
}  // namespace

// ---------------------------------------------------------------- objects

namespace lvl
{
OBJ_tdst_GameObject* TutorialHero()
{
    return g_Objects.Object(kHero);
}
OBJ_tdst_GameObject* TutorialGameState()
{
    return g_Objects.Object(kGameState);
}
OBJ_tdst_GameObject* TutorialFightManager()
{
    return g_Objects.Object(kFight);
}
OBJ_tdst_GameObject* TutorialCamera()
{
    return g_Objects.Object(kCamera);
}
OBJ_tdst_GameObject* TutorialDisplay()
{
    return g_Objects.Object(kDisplay);
}
OBJ_tdst_GameObject* TutorialGlobal()
{
    return g_Objects.Object(kGlobal);
}
}  // namespace lvl

// ---------------------------------------------------------------- hero tests

void Tutorial_Manager_fni_GetHeroState5Case(OBJ_tdst_GameObject*, int32_t* out)
{
    // Detail 1052 gives case 1 and 1056 gives case 2; another detail, or a state other than 5,
    // gives 0.
    const int32_t detail = Detail();
    *out = State() != 5 ? 0 : detail == 1052 ? 1 : detail == 1056 ? 2 : 0;
}

void Tutorial_Manager_fni_GetHeroState7Case(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = 0;
    // Detail 1071 is excluded from state 7 and reported as 0, like any other state.
    if (State() != 7 || Detail() == 1071) return;
    int32_t kind = 0;
    // The kind test takes precedence: a match gives 3 whatever word 1136 holds. Without a match, a
    // nonzero word 1136 gives 2 and zero gives 1.
    Kaelor_fnb_MatchesKind(g_Objects.Object(kHero), &kind, 2);
    *out = kind ? 3 : Hero(hw::kWord1136) != 0 ? 2 : 1;
}

void Tutorial_Manager_fnb_IsHeroState8(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = State() == 8;
}

void Tutorial_Manager_fnb_IsHeroState9_1091(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = State() == 9 && Detail() == 1091;
}

void Tutorial_Manager_fnb_IsHeroState9_1092(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = State() == 9 && Detail() == 1092;
}

void Tutorial_Manager_fnb_IsHeroState9_1093(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = State() == 9 && Detail() == 1093;
}

void Tutorial_Manager_fnb_IsHeroState16(OBJ_tdst_GameObject*, int32_t* out)
{
    const int32_t d = Detail();
    *out = State() == 16 && d >= 1601 && d <= 1603;
}

void Tutorial_Manager_fnb_IsHeroState18(OBJ_tdst_GameObject*, int32_t* out)
{
    const int32_t d = Detail();
    *out = State() == 18 && d >= 1803 && d <= 1806;
}

void Tutorial_Manager_fnb_IsHeroState25_2501(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = State() == 25 && Detail() == 2501;
}

void Tutorial_Manager_fnb_IsHeroDetail1501(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = Detail() == 1501;
}

void Tutorial_Manager_fnb_IsHeroAction42(OBJ_tdst_GameObject*, int32_t* out)
{
    OBJ_tdst_GameObject* hero = g_Objects.Object(kHero);
    *out = hero && AI_EvalFunc_ACTGetAction_C(hero) == 42;
}

void Tutorial_Manager_fnb_IsHeroAction382or383(OBJ_tdst_GameObject*, int32_t* out)
{
    OBJ_tdst_GameObject* hero = g_Objects.Object(kHero);
    // Without a hero the action is -1, which matches neither number.
    const int32_t action = hero ? AI_EvalFunc_ACTGetAction_C(hero) : -1;
    *out = action == 382 || action == 383;
}

void Tutorial_Manager_fnb_IsHeroLifeFullOrZero(OBJ_tdst_GameObject*, int32_t* out)
{
    // True at both ends and false in between: with a maximum of 100, a life of 60 gives 0, while
    // 100, 0 or a negative value gives 1.
    const int32_t life = Hero(hw::kLife);
    *out = life > 0 && life < Hero(hw::kLifeMax) ? 0 : 1;
}

void Tutorial_Manager_fni_GetHeroWord1964(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = Hero(hw::kWord1964);
}

void Tutorial_Manager_fni_GetHeroWord2220(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = Hero(hw::kWord2220);
}

void Tutorial_Manager_fni_GetHeroWord3240(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = Hero(hw::kWord3240);
}

void Tutorial_Manager_fni_GetHeroWord3364(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = Hero(hw::kWord3364);
}

void Tutorial_Manager_fnb_AreHeroCountsFull(OBJ_tdst_GameObject*, int32_t* out)
{
    // Full means word 1964 equals word 3364 and word 3240 is twice that: 3, 3 and 6 pass. Three
    // zeros pass as well. The doubling is done unsigned because signed overflow would be
    // undefined.
    const int32_t n = Hero(hw::kWord3364);
    *out = Hero(hw::kWord1964) == n && Hero(hw::kWord3240) == int32_t(uint32_t(n) * 2u);
}

void Tutorial_Manager_fnb_IsType10ObjectNear(OBJ_tdst_GameObject*, int32_t* out)
{
    *out = 0;
    OBJ_tdst_GameObject* hero = g_Objects.Object(kHero);
    OBJ_tdst_GameObject* io = g_Objects.Object(kIo);
    // Both objects are needed for the search; without either the answer stays 0.
    if (!hero || !io) return;
    // The position is also the base of the height band given to the search, from 0.3 below to 0.7
    // above: a hero at height 10 gives 9.7 to 10.7.
    const MATH_tdst_Vector at = enemy::PosOf(hero);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJGetSight_C(hero, &sight);
    *out = IO_Manager_fno_FindBestObject(io, 38, 10, at, sight, 3.0f, 0.0f, at.z - 0.3f, at.z + 0.7f) != nullptr;
}

void Tutorial_Manager_fnb_IsHeroSlowMotion(OBJ_tdst_GameObject*, int32_t* out)
{
    // With no fight manager loaded the answer is 0, so rule 26 stays quiet.
    OBJ_tdst_GameObject* fight = g_Objects.Object(kFight);
    *out = fight ? Fight_Manager_fnb_IsHeroSlowMotion(fight) : 0;
}

void Tutorial_Manager_fnb_IsFightSuspended(OBJ_tdst_GameObject*, int32_t* out)
{
    OBJ_tdst_GameObject* fight = g_Objects.Object(kFight);
    *out = fight ? Fight_Manager_fnb_IsFightSuspended(fight) : 0;
}

int Tutorial_Manager_BuiltInRules()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Without variables the rules are skipped. The result is done either way, so Main goes on to
    // its selection in the same pass.
    if (TutorialManagerVars* v = lvl::TutorialManagerOf(self)) Rules(self, *v).Run();
    return AI_Cl_CompiledDone;
}
