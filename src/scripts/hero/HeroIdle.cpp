// Reactions and idle sequences. Reactions: the reaction object (0x330005ec)
// plays an action drawn at random from a row of one of two tables (-2 marks
// an empty cell). Idle: while the hero stands, the sequencer steps through
// one of ten sequences (set 1..10), playing each step's action its repeat
// count of times and looping back to the set's loop step at the end (-1).

#include <initializer_list>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
// Drives two independent players from tables kept in the hero's variables, which the two Init
// procedures have to fill first. A reaction request draws a cell and plays it on the reaction
// object, and Kaelor_fnv_UpdateReactionTimer keeps requesting new ones as the holds run out. For
// the idle, Kaelor_fnv_SetIdleSet picks a sequence and rewinds it, and Kaelor_fnv_UpdateIdle
// advances it through NextPlay and EnterStep. The sequence position lives in i_IdleStep and
// i_IdleRepeat, so it carries over from one update to the next.
constexpr int32_t kEmpty = -2, kEnd = -1, kForced = int32_t(0x80000000u);
constexpr int kDraws = 32;

struct IdleRefs
{
    AI2C_KeyCache cache;
    uint32_t reaction = 0;
    void Refresh()
    {
        // The reference is looked up again only when the cache answers true, so users call Refresh
        // before reading it.
        if (cache.Refresh()) reaction = AI_ResolveKey('(', 0x330005ecu);
    }
};
IdleRefs g_Refs;

/// A cell of a reaction row drawn at random until it is not empty; after
/// kDraws empty draws the first non-empty cell, and none (kEmpty) for an
/// empty row or a row outside the table.
int32_t DrawCell(Vars& v, Grid<VarType::I32> table, int32_t row, Var<VarType::I32> column)
{
    if (row < 0 || row >= int32_t(table.outer)) return kEmpty;
    const int32_t columns = int32_t(table.inner);
    // The number of draws is bounded because a row such as 20, -2, -2, -2 has one usable cell and
    // an empty row has none; an open loop might never end.
    for (int i = 0; i < kDraws; ++i)
    {
        const int32_t c = AI_EvalFunc_MATHRandInt_C(0, columns);
        // The range is checked again here, so a draw equal to the column count is discarded
        // instead of reading past the row.
        if (c < 0 || c >= columns || v.GetI(table, row, c) == kEmpty) continue;
        v.Set(column, c);
        return v.GetI(table, row, c);
    }
    // The scan records its column just as a draw does; if it finds nothing, the column variable
    // keeps its former value.
    for (int32_t c = 0; c < columns; ++c)
        if (v.GetI(table, row, c) != kEmpty) return v.Set(column, c), v.GetI(table, row, c);
    return kEmpty;
}

void SetRow(Vars& v, Grid<VarType::I32> table, int32_t row, std::initializer_list<int32_t> cells)
{
    // Only the listed cells are written; cells further along the row keep what they held. That is
    // why the reaction rows spell out their -2 and the action sequences end in -1.
    int32_t c = 0;
    for (int32_t cell : cells) v.SetI(table, row, c++, cell);
}

/// The action of a step; the end (-1) for a step outside the table.
int32_t StepAction(Vars& v, int32_t set, int32_t step)
{
    if (set < 0 || set >= int32_t(ai_IdleActions.outer) || step < 0 || step >= int32_t(ai_IdleActions.inner))
        return kEnd;
    return v.GetI(ai_IdleActions, set, step);
}

int32_t StepRepeats(Vars& v, int32_t set, int32_t step)
{
    // A count of 0 means the step is over at its next end, because NextPlay has already raised the
    // repeat to at least 1.
    if (set < 0 || set >= int32_t(ai_IdleRepeats.outer) || step < 0 || step >= int32_t(ai_IdleRepeats.inner))
        return 0;
    return v.GetI(ai_IdleRepeats, set, step);
}

/// Skips the steps the hero's form rules out and applies the step's own
/// effects; answers the action to play.
int32_t EnterStep(OBJ_tdst_GameObject* hero, Vars& v, int32_t set)
{
    int32_t step = v.Get(i_IdleStep);
    // The tests run in sequence order, so a step reached by a skip is tested too. In set 6 (1, 25,
    // 28, 26, ...) a hero without b_AltForm and with no layer above 50 goes from 25 past 28 to 26;
    // with b_AltForm he stops at 28.
    if (StepAction(v, set, step) == 25)
    {
        int32_t above = 0;
        Kaelor_fnb_HasLayerAbove50(hero, &above);
        if (v.Get(b_AltForm) || !above) ++step;
    }
    if (StepAction(v, set, step) == 28 && !v.Get(b_AltForm)) ++step;
    // Entering 37 starts a ten-second wait, during which Kaelor_fnv_UpdateIdle returns early
    // unless the action is 1.
    if (StepAction(v, set, step) == 37)
    {
        v.Set(f_MoveStateTime, AI_EvalFunc_TIMEGet_C());
        v.Set(f_IdleDelay, 10.0f);
    }
    // The loop step is not put through the skips above, so it has to name a step that suits both
    // forms. A set without a loop entry starts again at 0.
    if (StepAction(v, set, step) == kEnd)
        step = set >= 0 && uint32_t(set) < ai_IdleLoopStep.count ? v.Get(ai_IdleLoopStep[uint32_t(set)]) : 0;
    // The step is stored after the skips, so NextPlay later compares the repeats of the step
    // really played.
    v.Set(i_IdleStep, step);
    return StepAction(v, set, step);
}

/// The sequence's next play once the current action has ended.
void NextPlay(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t set = v.Get(i_IdleSet);
    // Counts the play that just ended. Set 2 (1, 24, end; repeats 1, 2) with life 25 or more: the
    // first end moves to step 1 and plays 24, the next raises the repeat to 1 and plays 24 again,
    // the third reaches 2, meets the end mark and loops to step 0.
    v.Set(i_IdleRepeat, v.Get(i_IdleRepeat) + 1);
    if (v.Get(i_IdleRepeat) >= StepRepeats(v, set, v.Get(i_IdleStep)))
    {
        v.Set(i_IdleRepeat, 0);
        const bool leavingFirst = v.Get(i_IdleStep) == 0 && !v.Get(i_IdleFirstPass);
        v.Set(i_IdleStep, v.Get(i_IdleStep) + 1);
        if (leavingFirst)
        {
            v.Set(i_IdleFirstPass, 1);
            // Checked once per start of a set, since i_IdleFirstPass stays 1 until
            // Kaelor_fnv_SetIdleSet clears it.
            if (v.Get(i_Life) < 25)
            {
                // Action 29 plays in place of step 2, so its end is counted as a play of that
                // step.
                v.Set(i_IdleStep, 2);
                AI_EvalFunc_ACTSetAction_C(hero, 29 | kForced);
                return;
            }
        }
    }
    const int32_t action = EnterStep(hero, v, set);
    // A negative action, such as the end mark, leaves the current one running.
    if (action >= 0) AI_EvalFunc_ACTSetAction_C(hero, action | kForced);
    if (set != 1) return;
    const int32_t step = v.Get(i_IdleStep);
    // Set 1 slows down as it goes: 15 for step 0, 10 for steps 1 and 2, then 5 from step 3, the
    // step it loops on.
    AI_EvalFunc_ANISetFrequency_C(hero, 0, step == 0 ? 15.0f : step <= 2 ? 10.0f : 5.0f);
}
}  // namespace

void Kaelor_fnv_InitReactionTables(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_InitReactionTables");
    if (!t) return;
    Vars& v = t.V();
    const std::initializer_list<int32_t> b[9] = {{0, 1, 2, 3},        {4, 5, 3, -2},   {4, 5, -2, -2},
                                                 {17, 13, 21, -2},    {17, 21, -2, -2}, {4, 6, -2, -2},
                                                 {6, 7, -2, -2},      {16, 3, -2, -2}, {20, -2, -2, -2}};
    for (int32_t r = 0; r < 9; ++r) SetRow(v, ai_ReactionB, r, b[r]);
    const std::initializer_list<int32_t> a[5] = {{5, -2, -2}, {7, 8, -2}, {13, 4, -2}, {11, -2, -2}, {11, 5, 18}};
    for (int32_t r = 0; r < 5; ++r) SetRow(v, ai_ReactionA, r, a[r]);
}

void Kaelor_fnv_RequestReaction(OBJ_tdst_GameObject* obj, int32_t row, float hold)
{
    Target t(obj, "Kaelor_fnv_RequestReaction");
    if (!t) return;
    g_Refs.Refresh();
    Vars& v = t.V();
    v.Set(i_ReactionRowA, row);
    v.Set(f_ReactionTime, AI_EvalFunc_TIMEGet_C());
    // Time and hold are stored before the draw, so the hold runs even when no cell or reaction
    // object is found.
    v.Set(f_ReactionHoldA, hold);
    const int32_t action = DrawCell(v, ai_ReactionA, row, i_ReactionColA);
    OBJ_tdst_GameObject* reaction = AI2C_RefToObject(g_Refs.reaction);
    if (reaction && action != kEmpty) AI_EvalFunc_ACTSetAction_C(reaction, action);
}

void Kaelor_fnv_RequestReactionEx(OBJ_tdst_GameObject* obj, int32_t row, int32_t start, float hold)
{
    Target t(obj, "Kaelor_fnv_RequestReactionEx");
    if (!t) return;
    g_Refs.Refresh();
    Vars& v = t.V();
    v.Set(i_ReactionRowB, row);
    v.Set(f_ReactionHoldB, hold);
    // With start 0 only the row and the hold are replaced. The time stays, so the new hold is
    // measured from the earlier request.
    if (!start) return;
    v.Set(f_ReactionTime, AI_EvalFunc_TIMEGet_C());
    const int32_t action = DrawCell(v, ai_ReactionB, row, i_ReactionColB);
    const int32_t blend = int32_t(AI_EvalFunc_MATHRandFloat_C(4.0f, 50.0f));
    OBJ_tdst_GameObject* reaction = AI2C_RefToObject(g_Refs.reaction);
    if (reaction && action != kEmpty) AI_EvalFunc_ACTSetActionEx_C(reaction, action, action, 16, blend);
}

void Kaelor_fnv_UpdateReactionTimer(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateReactionTimer");
    if (!t) return;
    g_Refs.Refresh();
    Vars& v = t.V();
    // A hold of -1 waits for the reaction object's action to end; any other
    // counts seconds from the last request.
    const auto due = [&](float hold) {
        if (hold != -1.0f) return AI_EvalFunc_TIMEElapsed_C(v.Get(f_ReactionTime), hold) != 0;
        // Without a reaction object a hold of -1 never comes due.
        OBJ_tdst_GameObject* reaction = AI2C_RefToObject(g_Refs.reaction);
        return reaction && AI_EvalFunc_ACTGetStateBit_C(reaction) != 0;
    };
    // Hold A goes first, and while it runs hold B is not looked at. With A at 3 nothing happens
    // for three seconds; then A is cleared and a row B reaction follows at once, whatever B holds.
    // With both at 0 the timer is idle.
    if (const float holdA = v.Get(f_ReactionHoldA); holdA != 0.0f)
    {
        if (!due(holdA)) return;
        v.Set(f_ReactionHoldA, 0.0f);
    }
    else if (const float holdB = v.Get(f_ReactionHoldB); holdB == 0.0f || !due(holdB))
    {
        return;
    }
    // The fresh random hold is never 0, so the chain of row B reactions keeps itself going.
    Kaelor_fnv_RequestReactionEx(obj, v.Get(i_ReactionRowB), 1, AI_EvalFunc_MATHRandFloat_C(1.0f, 5.0f));
}

void Kaelor_fnv_SetIdleSet(OBJ_tdst_GameObject* obj, int32_t set)
{
    Target t(obj, "Kaelor_fnv_SetIdleSet");
    // A set outside 1 to 10 is refused before anything is written, so the running sequence goes on
    // undisturbed.
    if (!t || set < 1 || set > 10) return;
    t.V().Set(i_IdleSet, set);
    for (auto i : {i_IdleStep, i_IdleRepeat, i_IdleFirstPass}) t.V().Set(i, 0);
}

void Kaelor_fnb_HasLayerAbove50(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_HasLayerAbove50");
    if (!t) return;
    for (uint32_t k = 0; k < af_LayerLevel.count; ++k)
        if (t.V().Get(af_LayerLevel[k]) > 50.0f) *out = 1;
}

void Kaelor_fnv_UpdateIdle(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateIdle");
    if (!t) return;
    Vars& v = t.V();
    const int32_t action = v.Get(i_Action);
    // Action 1 passes without waiting; any other action has to outlast f_IdleDelay first.
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_MoveStateTime), v.Get(f_IdleDelay)) && action != 1) return;
    if (action == 2)
    {
        v.Set(f_IdleDelay, 16.0f);
        AI_EvalFunc_ACTSetActionEx_C(obj, 1 | kForced, 23, 16, 12);
    }
    else if (action == 37)
    {
        // This branch does not call NextPlay, so the sequence stays on its step while the action
        // reads 37. The next wait is random: a draw of 1 gives 8 seconds, a draw of 3 gives 16.
        v.Set(f_MoveStateTime, AI_EvalFunc_TIMEGet_C());
        v.Set(f_IdleDelay, 4.0f * float(AI_EvalFunc_MATHRandInt_C(1, 7)) + 4.0f);
        AI_EvalFunc_ACTSetActionEx_C(obj, 37 | kForced, AI_EvalFunc_MATHRandInt_C(0, 2) ? 40 : 39, 16, 12);
    }
    else if (AI_EvalFunc_ACTGetStateBit_C(obj)) NextPlay(obj, v);
}

void Kaelor_fnv_InitIdleTables(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_InitIdleTables");
    if (!t) return;
    Vars& v = t.V();
    const std::initializer_list<int32_t> actions[11] = {
        {1, -1},
        {1, 24, 1, 24, -1},
        {1, 24, -1},
        {1, 24, 38, 37, -1},
        {1, 24, 25, 38, 37, -1},
        {1, 25, 38, 37, -1},
        {1, 25, 28, 26, 27, 33, 32, 36, 37, -1},
        {1, 25, 28, 26, 27, 33, 34, 35, 36, 37, -1},
        {1, 25, 28, 26, 31, 27, 35, 33, 32, 36, 37, -1},
        {1, 25, 28, 26, 30, 35, 31, 27, 34, 27, 36, 37, -1},
        {1, 26, 27, 31, 27, 34, 30, 27, -1}};
    // Each count belongs to the action in the same column. The 0 in set 3 acts like 1, since the
    // play that ended is counted before the comparison.
    const std::initializer_list<int32_t> repeats[11] = {{1},
                                                        {1, 2, 3, 3},
                                                        {1, 2},
                                                        {1, 2, 1, 0},
                                                        {2, 1, 1, 1, 1},
                                                        {3, 1, 1, 1, 1},
                                                        {3, 1, 1, 1, 1, 1, 2, 1, 1, 1},
                                                        {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                                        {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                                        {1, 1, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1},
                                                        {1, 1, 2, 1, 3, 1, 1, 5}};
    for (int32_t s = 0; s < 11; ++s)
    {
        SetRow(v, ai_IdleActions, s, actions[s]);
        SetRow(v, ai_IdleRepeats, s, repeats[s]);
        // Sets 1 and 10 play their first three steps once per start and then loop from step 3: set
        // 1 stays on its last 24, set 10 returns to 31. The others restart whole.
        v.Set(ai_IdleLoopStep[uint32_t(s)], s == 1 || s == 10 ? 3 : 0);
    }
}
