// The tutorial zones' fight lessons: they follow the fight state the
// manager computes once per pass rather than the zone's volume, count the
// lessons learnt in the remaining-display counters and in words of the
// display object, and play the hero's and the companion's lines that go
// with a lesson.

#include <cstddef>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialInternal.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/levels/LVLtutorialZone.h"
#include "scripts/encounters/EncounterAliases.h"

namespace
{
using lvl::zone::Zone;
namespace hw = lvl::heroword;

// Runs each lesson as a function on a zone: it reads the hero's words and the manager's fight
// tests, then asks for tutorial texts, moves counters or plays lines. The functions made by the
// macro at the end hand their lesson to RunRule. Progress between passes lives in the zone's
// stage, rule and timer fields, whose meaning changes from lesson to lesson, while the display
// object's fields and the counters are shared between lessons. Events that last several passes are
// counted through latches, so the order of testing, counting and resetting matters.
auto g_Keys = enemy::Keys(enemy::KeyRef{'*', enemy::kVeshManModelKey}, enemy::KeyRef{'(', enemy::kActorManagerKey});
enum Key : size_t
{
    kVeshMan,
    kActorList,
};

constexpr int32_t kDeathBank = 20101, kFightBank = 110101;
constexpr uint32_t kFightSound = 0xf00b0003u, kDeathLessonList = 0x4d0006e2u;
constexpr int32_t kFightSoundFlag = 19;
/// The actor list: the count of its rows, its two-dimensional array (two
/// dimension words, then the elements; row i's column 1 is the actor).
constexpr uint32_t kListCount = 224, kListArray = 856;

bool Fighting(const Zone& z)
{
    // The test can also give -1, for an engaged hero in a fight without fighters; comparing with 0
    // counts that as fighting.
    return z.Test(&Tutorial_Manager_fnb_IsHeroFighting) != 0;
}
bool ArmedFight(const Zone& z)
{
    return z.Test(&Tutorial_Manager_fnb_IsArmedFight) != 0;
}
bool SwordDrawn(const Zone& z)
{
    return z.Test(&Tutorial_Manager_fnb_IsSwordDrawn) != 0;
}
int32_t Pad(const Zone& z)
{
    return z.HeroWord(hw::kPad);
}
bool JustPressed(const Zone& z, int32_t action)
{
    int32_t out = 0;
    if (z.hero) Kaelor_fnb_IsActionJustPressed(z.hero, &out, Pad(z), action);
    return out != 0;
}
void Line(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, float delay)
{
    AI_EvalFunc_SNDPlayVoice_C(speaker, bank, line, 0, delay);
}
// The result may be null, and the lessons test it before they let it speak.
OBJ_tdst_GameObject* Companion()
{
    return AI2C_RefToObject(2);
}
OBJ_tdst_GameObject* FightManager()
{
    return lvl::TutorialFightManager();
}
lvl::TutorialManagerVars* Display(const Zone& z)
{
    return lvl::TutorialManagerOf(z.display);
}

/// The hero's opponent, when it is a VeshMan showing the lesson's move: held
/// by the hero in its reaction 96, whose behaviour change gives it state
/// 158 and class 4. Read through the soldier's own variables: its block
/// packs only the fields its functions use, so fixed word numbers of a
/// longer block fall elsewhere in it (on its sight gap and wanted sight).
bool OpponentShowsMove(const Zone& z, OBJ_tdst_GameObject* opponent)
{
    namespace soldier = enemy::soldier;
    constexpr int32_t kHeldState = 158, kHeldClass = 4;
    // The order matters: the two offsets belong to the VeshMan's variables, so the model is
    // checked before either word is read.
    return opponent && enemy::HasModel(opponent, g_Keys.Model(kVeshMan)) &&
           enemy::WordOf(opponent, soldier::i_BehaviorClass.offset) == kHeldClass &&
           enemy::WordOf(opponent, soldier::i_BehaviorId.offset) == kHeldState && z.hero;
}

/// The actors of the list, column 1 of rows 0 to count - 1, the count
/// bounded by the array's dimension words.
template <typename Visit>
void ForEachListed(Visit visit)
{
    OBJ_tdst_GameObject* list = g_Keys.Object(kActorList);
    const int32_t rows = enemy::WordOf(list, kListArray), columns = enemy::WordOf(list, kListArray + 4);
    int32_t n = enemy::WordOf(list, kListCount);
    // The actors are read from row 1, so the array needs at least two rows.
    if (rows <= 1 || columns <= 0) return;
    // Keeps the walk inside row 1. With 10 columns and i = 3 the element index is 13 and the word
    // lies at 856 + 8 + 52 = 916.
    if (n > columns) n = columns;
    for (int32_t i = 0; i < n; ++i)
    {
        // Row 1 of the stored order holds the active actors of type 1, one per slot.
        const uint32_t ref = uint32_t(enemy::WordOf(list, kListArray + 8 + 4 * uint32_t(columns + i)));
        // The visitor has to cope with a null actor; its false ends the walk.
        if (!visit(AI2C_RefToObject(ref))) return;
    }
}
// This count is not bounded by the array as in the walk above, so it can be positive while the
// walk visits nobody.
int32_t ListCount()
{
    return enemy::WordOf(g_Keys.Object(kActorList), kListCount);
}

// Follows two cases of a ready hero: life below 1, where texts 11 and 12 are offered, and life of
// 1 or more, where i_Rule32 steps through a spoken exchange from 0 to 4.
void T11(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    const int32_t life = z.HeroWord(hw::kLife);
    const bool ready = z.HeroWord(hw::kWord1916) != 0;
    if (ready && life < 1)
    {
        if (AI_EvalFunc_EVEPlayerIsActive_C())
        {
            v.i_Stage = 1;
            if (v.f_Timer == 0.0f) z.Start(v.f_Timer);
        }
        else if (z.HeroWord(hw::kWord1964) > 0)
        {
            if (AI_EvalFunc_EVEPlayerGetTimeFraction_C() >= 0.01f) z.Req(11, v.st_TextA);
        }
        else if (JustPressed(z, 4))
            z.Req(12, v.st_TextB);
    }
    else if (ready)
    {
        // Pressing action 4 after the companion's first or second line counts as the answer, and
        // the 10 second wait for the exchange below starts here.
        if (JustPressed(z, 4) && (v.i_Rule32 == 1 || v.i_Rule32 == 2))
        {
            v.i_Rule32 = 3;
            z.Start(v.f_Timer);
        }
        // i_Stage remembers that the recorder played while life was below 1. Once playback has
        // stopped and life is back, this runs once, and the hero speaks only if counter 11 stands
        // at 2.
        if (v.i_Stage && !AI_EvalFunc_EVEPlayerIsActive_C())
        {
            if (z.Counter(11) == 2) Line(z.hero, kDeathBank, 0, 0.1f);
            v.i_Stage = 0;
            v.f_Timer = 0.0f;
        }
        if (z.HeroWord(hw::kWord1964) <= 0 && JustPressed(z, 4))
        {
            z.Req(12, v.st_TextB);
            if (z.Counter(12) == 3)
            {
                Line(z.hero, kDeathBank, 1, 0.1f);
                v.i_Rule20 = 1;
            }
        }
        if (life < 50 && v.i_Rule32 <= 3 &&
            uint32_t(enemy::WordOf(lvl::TutorialGameState(), lvl::tutorialstate::kCurrentList)) == kDeathLessonList &&
            Fighting(z) && z.HeroWord(hw::kWord1964) > 0)
        {
            OBJ_tdst_GameObject* companion = Companion();
            // Leaves the whole lesson, so the counter test at its end is skipped on this pass.
            if (!companion) return;
            if (AI_EvalFunc_EVEPlayerGetTimeFraction_C() >= 1.0f)
            {
                if (v.i_Rule32 == 0)
                {
                    Line(companion, kFightBank, 3, 0.1f);
                    v.i_Rule32 = 1;
                    z.Start(v.f_Timer2);
                }
                else if (v.i_Rule32 == 1 && !z.Before(v.f_Timer2, 5.0f))
                {
                    Line(companion, kFightBank, 4, 0.1f);
                    v.i_Rule32 = 2;
                }
            }
            if (v.i_Rule32 == 3 && !z.Before(v.f_Timer, 10.0f) && AI_EvalFunc_SNDIsVoiceQueueEmpty_C())
            {
                Line(companion, kFightBank, 3, 0.1f);
                Line(z.hero, kFightBank, 5, 0.5f);
                Line(companion, kFightBank, 6, 0.5f);
                v.i_Rule32 = 4;
            }
        }
    }
    if (z.Counter(11) == 0 && z.Counter(12) == 0) z.Clear();
}

// Offers 79 while action 5 is up and 80 while it is held. i_Rule20 makes sure that 80 comes only
// after 79 has been asked for.
void T79(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    if (z.Counter(19) > 0 && z.HeroWord(hw::kWord3240) < 2 && SwordDrawn(z))
    {
        int32_t down = 0, released = 0;
        if (z.hero)
        {
            Kaelor_fnb_IsActionDown(z.hero, &down, Pad(z), 5);
            Kaelor_fnb_IsActionJustReleased(z.hero, &released, Pad(z), 5);
        }
        if (ArmedFight(z) || down != 0)
        {
            if (!down)
            {
                // After a counted release the text pauses for 5 seconds, then i_Stage returns to 0
                // and the prompt resumes.
                if (v.i_Stage == 0 || !z.Before(v.f_Timer, 5.0f))
                {
                    v.i_Stage = 0;
                    v.i_Rule20 = 1;
                    z.Req(79, v.st_TextA);
                }
            }
            else if (v.i_Rule20)
                z.Req(80, v.st_TextB);
        }
        // Only a release at stage 0 counts. With one at 50 s, another at 52 s is ignored, and
        // stage 0 can return from 55 s.
        if (released && v.i_Stage == 0)
        {
            z.Start(v.f_Timer);
            v.i_Stage = 1;
            ++v.i_Rule28;
        }
        OBJ_tdst_GameObject* opponent = AI2C_RefToObject(uint32_t(z.HeroWord(hw::kOpponent)));
        // i_Rule32 is not reset in this lesson, so a move seen over many passes lowers counter 19
        // once.
        if (z.HeroWord(hw::kMode520) == 0 && OpponentShowsMove(z, opponent) && v.i_Rule32 == 0)
        {
            v.i_Rule32 = 1;
            z.SetCounter(19, z.Counter(19) - 1);
        }
    }
    // Two ways to finish: counter 19 used up, or four counted releases.
    if (z.Counter(19) == 0 || v.i_Rule28 == 4) z.Clear();
}

void T13(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    if (ListCount() > 0 && ArmedFight(z) && z.HeroWord(hw::kWord1916))
    {
        bool found = false;
        ForEachListed([&](OBJ_tdst_GameObject* a) {
            int32_t state = 0;
            if (a) Fight_Manager_fni_GetCombatState(FightManager(), &state, a);
            // The walk stops at the first actor in combat state 2, so found keeps that actor's
            // result.
            found = state == 2;
            return !found;
        });
        // A pass with nobody in state 2 arms the next spoken line, so the companion speaks once
        // per new occurrence and not on each pass.
        if (!found)
            v.i_Rule0 = 1;
        else
        {
            z.Req(13, v.st_TextA);
            if (v.i_Rule0)
            {
                OBJ_tdst_GameObject* companion = Companion();
                if (!companion) return;
                if (v.i_Rule4 >= 0 && v.i_Rule4 <= 2) Line(companion, kFightBank, v.i_Rule4, 0.1f);
                ++v.i_Rule4;
                v.i_Rule0 = 0;
            }
        }
    }
    if (z.Counter(13) <= 0) return;
    // i_Stage is a latch: staying in detail 1144 lowers counter 13 once, and the hero must leave
    // it before it counts again.
    if (z.HeroWord(hw::kDetail) != 1144)
        v.i_Stage = 0;
    else if (v.i_Stage == 0)
    {
        v.i_Stage = 1;
        z.SetCounter(13, z.Counter(13) - 1);
        OBJ_tdst_GameObject* state = lvl::TutorialGameState();
        // The hint word in the game state is set with the line, so the hero says it once, however
        // many zones run this lesson.
        if (z.Counter(13) == 0 && enemy::WordOf(state, lvl::tutorialstate::kHintCounter) == 0)
        {
            Line(z.hero, kFightBank, 8, 1.0f);
            enemy::SetWordOf(state, lvl::tutorialstate::kHintCounter, 1);
        }
    }
}

void T14(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    if (z.Counter(14) <= 0)
    {
        z.Clear();
        return;
    }
    int32_t m = 0;
    if (FightManager()) Fight_Manager_fni_GetWord1800(FightManager(), &m);
    // The stage follows the fight manager's word by one step a pass. If the word goes from 2 to 4,
    // two passes each take 1 from counter 14.
    if (m != v.i_Stage)
    {
        ++v.i_Stage;
        z.SetCounter(14, z.Counter(14) - 1);
        // Starting at 1 means that a flag the test leaves unwritten counts as set, and no sound is
        // queued.
        int32_t flag = 1;
        Global_fnb_TestGameFlag(lvl::TutorialGlobal(), &flag, kFightSoundFlag);
        // The one chance is the pass that brings the counter to 2; the flag then keeps the sound
        // from being queued again.
        if (z.Counter(14) == 2 && AI_EvalFunc_SNDIsVoiceQueueEmpty_C() && !flag)
        {
            AI_EvalFunc_SNDQueueVoice_C(z.self, int32_t(AI_ResolveKey('/', kFightSound)), 0, 0.1f);
            Global_fnv_SetGameFlag(lvl::TutorialGlobal(), kFightSoundFlag, 1);
        }
    }
    if (ListCount() <= 0 || !ArmedFight(z) || !z.HeroWord(hw::kWord1916)) return;
    bool f = false, g = false;
    // The walk goes through the whole list, since f and g may come from different actors.
    ForEachListed([&](OBJ_tdst_GameObject* a) {
        int32_t word = 0, status = 0;
        if (!f && a) Fight_Manager_fni_GetSoldierWord1320(FightManager(), &word, a);
        f = f || word != 0;
        if (a) Fight_Manager_fni_GetActorCombatStatus(FightManager(), &status, a);
        if (status == 256) g = true;
        return true;
    });
    // With both f and g set, 78 and then 77 are requested in the same pass. Text 14 is left for
    // when neither holds and word 3240 is above 1.
    if (g) z.Req(78, v.st_TextC);
    if (f)
        z.Req(77, v.st_TextB);
    else if (!g && z.HeroWord(hw::kWord3240) > 1)
        z.Req(14, v.st_TextA);
}

void T1to5(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    const int32_t state = z.HeroWord(hw::kState);
    // Outside an armed fight the lesson runs only in these four hero states.
    if (!(state == 0 || state == 3 || state == 10 || state == 18) && !ArmedFight(z)) return;
    const bool c = Fighting(z), s = SwordDrawn(z);
    lvl::TutorialManagerVars* d = Display(z);
    if (!c)
    {
        if (s && d && d->b_FightStarted) z.Req(3, v.st_TextC);
    }
    else if (s)
    {
        // With the switch on, text 5 is requested for the first 8 seconds and text 2 up to 16; the
        // pass after that requests nothing and resets i_Stage.
        if (d && d->b_Switch496)
        {
            z.StartOnce(v.f_Timer);
            if (z.Before(v.f_Timer, 8.0f))
                z.Req(5, v.st_TextD);
            else if (z.Before(v.f_Timer, 16.0f))
                z.Req(2, v.st_TextB);
            else
                v.i_Stage = 0;
        }
        else
            z.Req(2, v.st_TextB);
    }
    else
        z.Req(1, v.st_TextA);
    // Text 4 comes from the display object rather than the zone, and is stored after the other
    // requests.
    if (d && z.Can(4) && z.Test(&Tutorial_Manager_fnb_IsHeroState18)) z.Store(4, d->st_Text4);
}

void T81(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    lvl::TutorialManagerVars* d = Display(z);
    if (!d) return;
    const int32_t action = z.Action();
    if (action == 523)
    {
        // The latch counts entries into action 523, not passes: holding it for 40 passes adds 1.
        // Action 521 has its own latch, and each action reopens the other's.
        if (d->i_ZoneLatch24 == 0)
        {
            ++d->i_ZoneCount584;
            d->i_ZoneLatch24 = 1;
        }
        d->i_ZoneLatch652 = 0;
    }
    else
    {
        d->i_ZoneLatch24 = 0;
        if (action == 521)
        {
            if (d->i_ZoneLatch652 == 0)
            {
                ++d->i_ZoneCount520;
                d->i_ZoneLatch652 = 1;
            }
        }
        else
            d->i_ZoneLatch652 = 0;
    }
    // Counting comes before this exit, so T82, which reads the same two counts, still sees them
    // grow after this lesson has gone quiet.
    if (d->i_ZoneCount584 + d->i_ZoneCount520 >= 2) return;
    // The timer restarts on the pass where 81 becomes the last tutorial, so it then measures how
    // long the text has been up.
    if (z.Last() == 81)
    {
        if (!v.i_Rule20) z.Start(v.f_Timer);
        v.i_Rule20 = 1;
    }
    else
        v.i_Rule20 = 0;
    if (!ArmedFight(z))
    {
        v.i_Stage = 0;
        return;
    }
    if (v.i_Stage == 0)
    {
        v.i_Stage = 1;
        // Setting the timer 20 seconds back shortens the first 30 second wait to 10: for a fight
        // starting at 100 s, the text is requested from 110 s.
        v.f_Timer = AI_EvalFunc_TIMEGet_C() - 20.0f;
        v.i_Rule20 = 0;
    }
    // Once up, the text is requested for 5 seconds more and then rests until 30 seconds after it
    // appeared: up at 110 s, held to 115 s, back from 140 s.
    if (v.i_Rule20 ? z.Before(v.f_Timer, 5.0f) : !z.Before(v.f_Timer, 30.0f)) z.Req(81, v.st_TextA);
}

// Goes on until both counts reach 2, whereas T81 stops at a sum of 2. With counts of 2 and 0, T81
// is silent and this one still requests.
void T82(Zone& z)
{
    lvl::TutorialManagerVars* d = Display(z);
    if (d && (d->i_ZoneCount584 < 2 || d->i_ZoneCount520 < 2) && ArmedFight(z)) z.Req(82, z.v.st_TextA);
    z.Leave();
}

// Zeroes the counters of the other lessons on each run, then offers 71 during a fight. i_Rule28
// remembers that a fight was seen, so its end clears the zone.
void T71(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    for (int32_t k : {1, 2, 3, 4, 21, 22}) z.SetCounter(k, 0);
    if (Fighting(z))
    {
        v.i_Rule28 = 1;
        z.StartOnce(v.f_Timer);
        if (z.Before(v.f_Timer, 10.0f)) z.Req(71, v.st_TextA);
        // A pass that finds 25 seconds gone adds 1 to i_Rule20 and resets i_Stage; at 3 the zone
        // is cleared even if the fight goes on.
        if (!z.Before(v.f_Timer, 25.0f))
        {
            ++v.i_Rule20;
            v.i_Stage = 0;
        }
    }
    else if (v.i_Rule28)
    {
        z.Clear();
        return;
    }
    if (v.i_Rule20 >= 3) z.Clear();
}

void T62(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    OBJ_tdst_GameObject* opponent = AI2C_RefToObject(uint32_t(z.HeroWord(hw::kOpponent)));
    const bool x = z.Test(&Tutorial_Manager_fnb_IsHeroState16) != 0;
    if (!ArmedFight(z) || z.Counter(22) <= 0) return;
    z.StartOnce(v.f_Timer);
    lvl::TutorialManagerVars* d = Display(z);
    if (d && z.Can(4) && z.Test(&Tutorial_Manager_fnb_IsHeroState18)) z.Store(4, d->st_Text4);
    // One cycle: text 62 for 8 seconds, then the prompts up to 16, then i_Stage is reset. Clearing
    // i_Rule28 here lets the next set of prompts start afresh.
    if (z.Before(v.f_Timer, 8.0f))
    {
        v.i_Rule28 = 0;
        z.Req(62, v.st_TextC);
    }
    else if (!z.Before(v.f_Timer, 16.0f))
        v.i_Stage = 0;
    else
    {
        // Text 22 is requested until the hero enters state 16; from that moment 63 replaces it for
        // 1.2 seconds.
        if (x && !v.i_Rule28)
        {
            v.i_Rule28 = 1;
            z.Start(v.f_Timer2);
        }
        if (!x && v.i_Rule28 == 0)
            z.Req(22, v.st_TextA);
        else if (v.i_Rule28 && z.Before(v.f_Timer2, 1.2f))
            z.Req(63, v.st_TextB);
    }
    if (!opponent) return;
    // Needs mode 1 where T79 needs mode 0, with the same opponent test. A move seen at 200 s
    // lowers counter 22, and further passes before 202.5 s do not.
    if (z.HeroWord(hw::kMode520) == 1 && OpponentShowsMove(z, opponent) && v.i_Rule20 == 0)
    {
        z.Start(v.f_Timer3);
        v.i_Rule20 = 1;
        z.SetCounter(22, z.Counter(22) - 1);
    }
    if (!z.Before(v.f_Timer3, 2.5f)) v.i_Rule20 = 0;
}

// Switches off lessons 1 to 5 on each run, even outside a fight, before its own conditions are
// tested.
void T21(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    if (lvl::TutorialManagerVars* d = Display(z)) d->b_ClearCounters = 1;
    for (int32_t k = 1; k <= 5; ++k) z.SetCounter(k, 0);
    if (!ArmedFight(z) || z.Counter(21) <= 0) return;
    z.StartOnce(v.f_Timer);
    if (z.Test(&Tutorial_Manager_fnb_IsHeroState16))
    {
        if (!v.i_Rule32)
        {
            v.i_Rule32 = 1;
            z.Start(v.f_Timer2);
        }
    }
    else if (z.Before(v.f_Timer, 10.0f) && v.i_Rule28 == 0 && v.i_Rule32 == 0)
        z.Req(21, v.st_TextA);
    // i_Rule32 marks that state 16 was reached; text 49 follows for 1.2 seconds, and i_Rule28 then
    // keeps 21 from returning in this cycle.
    if (v.i_Rule32 && z.Before(v.f_Timer2, 1.2f))
    {
        z.Req(49, v.st_TextB);
        v.i_Rule28 = 1;
    }
    const int32_t mode = z.HeroWord(hw::kMode520);
    // Counts entries into mode 1. Only mode 0 reopens the latch, so a change through another mode
    // does not count twice.
    if (mode == 1 && v.i_Rule20 == 0)
    {
        v.i_Rule20 = 1;
        z.SetCounter(21, z.Counter(21) - 1);
    }
    else if (mode == 0)
        v.i_Rule20 = 0;
    // After 25 seconds the cycle's marks are cleared together, so 21 can be offered again.
    // i_Rule20 is left alone because it follows the mode, not the cycle.
    if (!z.Before(v.f_Timer, 25.0f)) v.i_Stage = v.i_Rule28 = v.i_Rule32 = 0;
}
}  // namespace

// Makes one registered function per row of the fight list, passing the lesson of the same name to
// RunRule. A new row needs a function of that name above, or this does not compile; the key is not
// used here.
#define LVL_DEFINE_ZONE_RULE(name, key) \
    int Tutorial_Zone_##name() { return lvl::zone::RunRule(&name); }
LVL_TUTORIAL_FIGHT_RULES(LVL_DEFINE_ZONE_RULE)
#undef LVL_DEFINE_ZONE_RULE
