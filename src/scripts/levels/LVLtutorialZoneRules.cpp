// The tutorial zones' position, movement, timed and counter rules, one body
// per rule key. A rule runs every frame while it is the zone's current
// function; "leave" sends the zone back to waiting once it no longer
// touches the hero, "clear" stops its track for good.

#include "ai/AIcompiled.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLtutorial.h"
#include "scripts/levels/LVLtutorialInternal.h"
#include "scripts/levels/LVLtutorialVars.h"
#include "scripts/levels/LVLtutorialZone.h"

namespace
{
using lvl::zone::Zone;

// The rules tell the results 0, 1 and 2 apart here, whereas for `Case7` they test just zero
// against non-zero.
int32_t Case5(const Zone& z)
{
    return z.Test(&Tutorial_Manager_fni_GetHeroState5Case);
}
int32_t Case7(const Zone& z)
{
    return z.Test(&Tutorial_Manager_fni_GetHeroState7Case);
}
int32_t CameraMode()
{
    return enemy::WordOf(lvl::TutorialCamera(), lvl::kCameraModeWord);
}

/// Request n with the text; stay while the condition holds, else leave.
void AskStay(Zone& z, int32_t n, const lvl::TutorialText& text, bool stay)
{
    // The request goes out before the stay test, so the frame in which the zone leaves still asks
    // once. While `stay` is true the zone keeps its rule even if the hero is no longer touching
    // it.
    z.Req(n, text);
    if (!stay) z.Leave();
}

void T28(Zone& z)
{
    // Latches once tutorial 28 has been selected. From then on 29 replaces 28 in frames where it
    // may be shown and the action test holds; otherwise 28 is asked for again.
    if (z.Last() == 28) z.v.i_Stage = 1;
    if (z.v.i_Stage && z.Can(29) && z.Test(&Tutorial_Manager_fnb_IsHeroAction42))
        z.Req(29, z.v.st_TextB);
    else
        z.Req(28, z.v.st_TextA);
    z.Leave();
}
void T30(Zone& z) { AskStay(z, 30, z.v.st_TextA, Case5(z) != 0); }
void T31(Zone& z)
{
    // `Can(31)` gates all three outcomes, including the requests for 8 and 9. The last branch can
    // therefore use `Store`, its test having been made already.
    if (z.Can(31))
    {
        const int32_t mode = CameraMode();
        if (mode == 1)
            z.Req(8, z.v.st_TextB);
        else if (mode == 2)
            z.Req(9, z.v.st_TextC);
        else
            z.Store(31, z.v.st_TextA);
    }
    z.Leave();
}
void T32(Zone& z)
{
    if (!z.Test(&Tutorial_Manager_fnb_IsSwordDrawn)) z.Req(32, z.v.st_TextA);
    // Leaving depends on a different test from the request: while this state holds, the zone stays
    // in its rule even without touching the hero.
    if (!z.Test(&Tutorial_Manager_fnb_IsHeroState9_1093)) z.Leave();
}
void T10(Zone& z)
{
    if (!z.Test(&Tutorial_Manager_fnb_IsHeroLifeFullOrZero)) z.Req(10, z.v.st_TextA);
    // `i_Stage` limits the decrement to one per run, however many frames action 379 lasts.
    // Subtracting as unsigned avoids signed overflow at the lowest value.
    if (z.Action() == 379 && z.v.i_Stage == 0)
    {
        z.SetCounter(10, int32_t(uint32_t(z.Counter(10)) - 1u));
        z.v.i_Stage = 1;
    }
    z.Leave();
    // Comes after `Leave`, so in a frame where both apply the clear is the last call made on the
    // track.
    if (z.v.i_Stage) z.Clear();
}
void T33(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    if (z.Last() == 33) v.i_Stage = 1;
    const int32_t c = Case5(z);
    if (c == 2)
    {
        // `i_Rule28` is 0 only in the first frame of a run. If that frame already has case 2,
        // `i_Rule32` blocks `i_Rule20` until case 0 has been seen. A run seeing 2, 0, 2 therefore
        // arms at the second 2, while one seeing 0, 2 arms at its first.
        if (v.i_Rule28 == 0) v.i_Rule32 = 1;
        if (v.i_Rule32 == 0) v.i_Rule20 = 1;
    }
    else if (c == 0)
        v.i_Rule32 = 0;
    v.i_Rule28 = 1;
    if (v.i_Stage)
    {
        const float zoneZ = enemy::PosOf(z.self).z, heroZ = enemy::PosOf(z.hero).z;
        // Tutorial 34 uses `st_TextC` and 35 uses `st_TextB`. For 35 the hero must be more than
        // 2.5 below the zone: with the zone at z 10, a hero at 7.4 qualifies and one at 7.5 does
        // not. Zeroing `i_Rule20` limits 35 to one frame until case 2 arms it again.
        if (c == 1 && z.Can(34))
            z.Req(34, v.st_TextC);
        else if (v.i_Rule20 && c == 0 && zoneZ - 2.5f > heroZ && z.Can(35))
        {
            v.i_Rule20 = 0;
            z.Req(35, v.st_TextB);
        }
        else
            z.Req(33, v.st_TextA);
    }
    else
        z.Req(33, v.st_TextA);
    z.Leave();
}
void T36(Zone& z)
{
    // Counter 0 is zeroed in each frame the rule runs, whether or not the request follows; rules
    // 37, 38 and 39 do the same.
    z.SetCounter(0, 0);
    if (Case7(z) == 0) z.Req(36, z.v.st_TextA);
    z.Leave();
}
void T37(Zone& z)
{
    z.SetCounter(0, 0);
    if (Case7(z) != 0 || z.Test(&Tutorial_Manager_fnb_IsHeroState8)) z.Req(37, z.v.st_TextA);
    z.Leave();
}
void T38(Zone& z)
{
    z.SetCounter(0, 0);
    // Touch is not looked at while state 8 holds, so the zone cannot leave until that state ends.
    if (z.Test(&Tutorial_Manager_fnb_IsHeroState8))
        z.Req(38, z.v.st_TextA);
    else
        z.Leave();
}
void T39(Zone& z)
{
    z.SetCounter(0, 0);
    if (Case7(z) != 0) z.Req(39, z.v.st_TextA);
    z.Leave();
}
void T40(Zone& z)
{
    if (Case7(z) != 0) z.Req(40, z.v.st_TextA);
    z.Leave();
}
void T41(Zone& z)
{
    z.SetCounter(6, 0);
    if (!z.Test(&Tutorial_Manager_fnb_IsHeroState9_1091)) z.Req(41, z.v.st_TextA);
    z.Leave();
}
// Shared by 42, 43 and 52, of which 52 alone leaves counter 6 as it is. `T41` is the opposite
// case: it asks while this state does not hold.
void State91091Rule(Zone& z, int32_t n, bool clearCounter6)
{
    if (clearCounter6) z.SetCounter(6, 0);
    if (z.Test(&Tutorial_Manager_fnb_IsHeroState9_1091)) z.Req(n, z.v.st_TextA);
    z.Leave();
}
void T42(Zone& z) { State91091Rule(z, 42, true); }
void T43(Zone& z) { State91091Rule(z, 43, true); }
void T52(Zone& z) { State91091Rule(z, 52, false); }
void T44(Zone& z) { AskStay(z, 44, z.v.st_TextA, Case5(z) == 2); }
void T45(Zone& z)
{
    if (Case5(z) != 0) z.Req(45, z.v.st_TextA);
    z.Leave();
}
void T46(Zone& z) { AskStay(z, 46, z.v.st_TextA, Case5(z) == 1); }
void T50(Zone& z)
{
    z.Req(50, z.v.st_TextA);
    // Keeps asking, touched or not, until the display has selected 50. Zeroing `b_ZoneOn` before
    // going back keeps the wait step from restarting the rule, so another message 110 is needed.
    if (z.Last() != 50) return;
    z.v.b_ZoneOn = 0;
    z.ToWait();
}
void T51(Zone& z)
{
    if (z.Test(&Tutorial_Manager_fnb_IsHeroState8) || Case7(z) != 0) z.Req(51, z.v.st_TextA);
    z.Leave();
}
void T53(Zone& z) { AskStay(z, 53, z.v.st_TextA, Case5(z) == 1); }
void T54(Zone& z)
{
    const int32_t c = Case7(z);
    if (c == 0) z.Req(54, z.v.st_TextA);
    // A non-zero case ends the rule even while the hero is still touching the zone. `c` is read
    // once, so the request and the exit cannot disagree within a frame.
    if (!z.Touch() || c != 0) z.ToWait();
}
void T55(Zone& z) { AskStay(z, 55, z.v.st_TextA, false); }
void T74(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    z.Req(74, v.st_TextA);
    const bool state25 = z.Test(&Tutorial_Manager_fnb_IsHeroState25_2501) != 0;
    if (!z.Touch() || state25)
    {
        // The first of the two events starts the timer and the second does not restart it. If the
        // hero leaves at 10.0 s, the zone goes back to waiting at about 11.5 s, even if he returns
        // at 10.5 s. The request at the top continues during that delay.
        z.StartOnce(v.f_Timer);
        if (state25)
            v.i_Rule20 = 1;
        else
            v.i_Rule28 = 1;
    }
    if (v.i_Rule28 && !z.Before(v.f_Timer, 1.5f))
    {
        z.ToWait();
        v.i_Rule28 = 0;
    }
    // Tested after the leave branch, so when both latches are set the clear is called last.
    if (v.i_Rule20 && !z.Before(v.f_Timer, 1.5f))
    {
        z.Clear();
        v.i_Rule20 = 0;
    }
}
void Case7Rule(Zone& z, int32_t n, bool whenZero)
{
    // Comparing the two booleans lets one body serve both senses: with `whenZero` true (56) case 0
    // asks, with false (60) any other case does.
    if ((Case7(z) == 0) == whenZero) z.Req(n, z.v.st_TextA);
    z.Leave();
}
void T60(Zone& z) { Case7Rule(z, 60, false); }
void T56(Zone& z) { Case7Rule(z, 56, true); }
void T59(Zone& z) { AskStay(z, 59, z.v.st_TextA, Case5(z) != 0); }
void T61(Zone& z) { AskStay(z, 61, z.v.st_TextA, Case5(z) != 0); }
void T57or58(Zone& z)
{
    if (Case7(z) != 0)
    {
        // Exactly 0 falls to tutorial 57, as it does in `T57`, which asks for nothing when x is
        // positive.
        if (z.SightX() > 0.0f)
            z.Req(58, z.v.st_TextB);
        else
            z.Req(57, z.v.st_TextA);
    }
    z.Leave();
}
void T57(Zone& z)
{
    if (Case7(z) != 0 && z.SightX() <= 0.0f) z.Req(57, z.v.st_TextA);
    z.Leave();
}
void T72(Zone& z)
{
    z.Req(72, z.v.st_TextA);
    // Touch is tested first, so actions 382 and 383 end the rule for good only while the hero is
    // in the zone.
    if (!z.Touch())
        z.ToWait();
    else if (z.Test(&Tutorial_Manager_fnb_IsHeroAction382or383))
        z.Clear();
}
void T87(Zone& z)
{
    if (Case7(z) != 0)
        z.Req(87, z.v.st_TextA);
    else
        z.Leave();
}
void T47(Zone& z)
{
    const bool near = z.Test(&Tutorial_Manager_fnb_IsType10ObjectNear) != 0;
    // Tutorial 1 has precedence while the sword is not drawn. If it may not be shown, or the sword
    // is out, 47 is tried; neither is asked for without a near object.
    if (z.Can(1) && !z.Test(&Tutorial_Manager_fnb_IsSwordDrawn) && near)
        z.Req(1, z.v.st_TextA);
    else if (z.Can(47) && near)
        z.Req(47, z.v.st_TextB);
    z.Leave();
}
void T86(Zone& z) { AskStay(z, 86, z.v.st_TextA, z.Test(&Tutorial_Manager_fnb_IsHeroDetail1501) != 0); }
/// Request while the condition holds and the zone touches the hero, else wait.
void WhileTouching(Zone& z, int32_t n, bool condition)
{
    // Unlike `AskStay`, a false condition sends the zone to waiting even while it is touched, and
    // no request is made in that frame.
    if (condition && z.Touch())
        z.Req(n, z.v.st_TextA);
    else
        z.ToWait();
}
void T88(Zone& z) { WhileTouching(z, 88, Case7(z) == 0); }
void T90(Zone& z) { WhileTouching(z, 90, z.Test(&Tutorial_Manager_fnb_IsHeroDetail1501) != 0); }
void T89(Zone& z) { WhileTouching(z, 89, z.Test(&Tutorial_Manager_fnb_IsHeroState9_1092) != 0); }
void T48(Zone& z)
{
    z.Req(48, z.v.st_TextA);
    if (!z.Touch()) z.Clear();
}
void T73(Zone& z)
{
    z.Req(73, z.v.st_TextA);
    // Needs both conditions: a hero who leaves in another case keeps the request going until case
    // 2 comes up.
    if (Case5(z) == 2 && !z.Touch()) z.ToWait();
}

// ---------------------------------------------------------------- timed rules
void T70(Zone& z)
{
    z.StartOnce(z.v.f_Timer);
    // Asks from 0.5 s up to 8 s. After that the rule stays current but does nothing, since it
    // neither leaves nor clears.
    if (!z.Before(z.v.f_Timer, 0.5f) && z.Before(z.v.f_Timer, 8.0f)) z.Req(70, z.v.st_TextA);
}
void T65(Zone& z)
{
    z.StartOnce(z.v.f_Timer);
    // The limits are tested in rising order against one start time: at 5 s it asks for 65, at 12 s
    // for 66, and from 16 s the track is cleared.
    if (z.Before(z.v.f_Timer, 8.0f))
        z.Req(65, z.v.st_TextA);
    else if (z.Before(z.v.f_Timer, 16.0f))
        z.Req(66, z.v.st_TextB);
    else
        z.Clear();
}
void T27(Zone& z)
{
    // Tested before the timer starts, so the 7 s delay counts from the first frame with a positive
    // counter. The request then lasts from 7 s to 17 s.
    if (z.Counter(27) <= 0) return;
    z.StartOnce(z.v.f_Timer);
    if (!z.Before(z.v.f_Timer, 17.0f))
        z.Clear();
    else if (!z.Before(z.v.f_Timer, 7.0f))
        z.Req(27, z.v.st_TextA);
}
void T67(Zone& z)
{
    lvl::TutorialZoneVars& v = z.v;
    const float frame = AI_EvalFunc_TIMEGetFrameTime_C();
    if (AI_EvalFunc_EVEPlayerIsActive_C() &&
        enemy::WordOf(lvl::TutorialGameState(), lvl::tutorialstate::kHintCounter) == 3)
    {
        // Here `f_Timer` is a sum of frame times and not a start time. Stage 1 lasts one frame and
        // marks a new start; stage 2 is the condition holding on; stages 3 and 4 follow its end,
        // and the sum keeps growing through them.
        if (v.i_Stage == 0)
        {
            v.i_Stage = 1;
            v.f_Timer = frame;
        }
        else
        {
            v.i_Stage = 2;
            v.f_Timer += frame;
        }
    }
    else
    {
        if (v.i_Stage == 1 || v.i_Stage == 2)
            v.i_Stage = 3;
        else if (v.i_Stage == 3)
            v.i_Stage = 4;
        if (v.i_Stage == 3 || v.i_Stage == 4) v.f_Timer += frame;
    }
    const int32_t c20 = z.Counter(20);
    // Adds one per start, in the single frame of stage 1. A counter of 1 becomes 2, and since it
    // is read again below, 67 is asked for in that same frame. A counter of 0 is not raised, and
    // the last line clears the track.
    if (v.i_Stage == 1 && c20 > 0) z.SetCounter(20, c20 + 1);
    // At 10 s the stage returns to 0 but the sum stays, which blocks both requests until the next
    // start overwrites it.
    if (v.f_Timer >= 10.0f)
        v.i_Stage = 0;
    else if (z.Counter(20) == 2)
        z.Req(67, v.st_TextA);
    else if (z.Counter(20) == 1)
        z.Req(68, v.st_TextB);
    if (z.Counter(20) == 0) z.Clear();
}

// ---------------------------------------------------------------- counter rules
void ClearCounters(Zone& z)
{
    // The flag needs a manager, but the three counters are zeroed regardless. Clearing the track
    // afterwards makes this a single pass.
    if (lvl::TutorialManagerVars* m = lvl::TutorialManagerOf(z.display)) m->b_ClearCounters = 1;
    for (int32_t k : {1, 2, 3}) z.SetCounter(k, 0);
    z.Clear();
}
}  // namespace

// Wraps each rule body in a public function of the matching name, which supplies the current
// object through `RunRule`. A name added to the list needs a body above, or the expansion does not
// compile.
#define LVL_DEFINE_ZONE_RULE(name, key) \
    int Tutorial_Zone_##name() { return lvl::zone::RunRule(&name); }
LVL_TUTORIAL_ZONE_RULES(LVL_DEFINE_ZONE_RULE)
#undef LVL_DEFINE_ZONE_RULE
