// The voice budget over scripted real voices.

#include "sound/SNDbudget.h"
#include "sound/SNDconvert.h"
#include "sound/SNDmaths.h"
#include "sound/SNDresource.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// Real voices: handle -> resource; every start and stop is recorded.
struct Voices
{
    // Handles count up from 1 and are not handed out twice before a reset, so none can be mistaken
    // for -1, the answer of a refused start.
    int32_t next = 1;
    std::map<int32_t, const SND_tdst_BinRes*> live;
    std::vector<int32_t> stopped;
    bool refuse = false;
} g_Voices;

// The two differ only in their first number, but Loops tells them apart by address: a copy of
// g_Looping would count as a one-shot.
SND_tdst_BinRes g_Looping = {1, 1, 0, 1, nullptr, 0, 0, 0, nullptr};
SND_tdst_BinRes g_OneShot = {2, 1, 0, 1, nullptr, 0, 0, 0, nullptr};

int32_t Play(SND_tdst_BinRes* res, const SndPar*, int32_t)
{
    if (g_Voices.refuse) return -1;
    g_Voices.live[g_Voices.next] = res;
    return g_Voices.next++;
}
int32_t Update(int32_t h, const SndPar*)
{
    return g_Voices.live.count(h) ? 1 : 0;
}
void Pause(int32_t) {}
int32_t Resume(int32_t)
{
    return 1;
}
void Stop(int32_t h)
{
    // A handle that is not live is still recorded, so a needless second stop would show in the
    // stopped list.
    g_Voices.live.erase(h);
    g_Voices.stopped.push_back(h);
}
SndReal Position(int32_t)
{
    return 0;
}
int32_t Poll(int32_t h)
{
    return g_Voices.live.count(h) ? 1 : 0;
}
int32_t Loops(const SND_tdst_BinRes* res)
{
    return res == &g_Looping;
}
const SndVoiceOps kOps = {&Play, &Update, &Pause, &Resume, &Stop, &Position, &Poll, nullptr, &Loops};

// The not-positional flag and the absence of microphone links let these voices do without a
// listener, so the tests that use them turn on priority and age.
SndPar Flat()
{
    SndPar par = {};
    par.r_Pitch = SND_C_RealOne;
    par.ul_Flags = SND_C_SndParNotPositional;
    return par;
}

class SoundBudget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Voices = Voices();
        ASSERT_TRUE(m_Budget.Init(&kOps, 20, nullptr, 1));
    }
    std::vector<SndBudgetVoice*> Fill(int n, SND_tdst_BinRes* res, int32_t priority = 5)
    {
        // The voices come back in the order they were started, so index 0 is the oldest where age
        // decides.
        std::vector<SndBudgetVoice*> out;
        const SndPar par = Flat();
        for (int i = 0; i < n; ++i) out.push_back(m_Budget.AddVoice(res, &par, priority));
        return out;
    }
    SndVoiceBudget m_Budget;
};
}  // namespace

TEST(SoundBudgetTwenty, TheTwentyFirstStopsTheOldest)
{
    for (SND_tdst_BinRes* res : {&g_Looping, &g_OneShot})
    {
        g_Voices = Voices();
        SndVoiceBudget budget;
        ASSERT_TRUE(budget.Init(&kOps, 20, nullptr, 1));
        const SndPar par = Flat();
        std::vector<SndBudgetVoice*> voices;
        for (int i = 0; i < 20; ++i) voices.push_back(budget.AddVoice(res, &par, 5));
        EXPECT_EQ(20u, g_Voices.live.size());
        // Copied now, because the twenty-first voice takes this one's place and leaves -1 in its
        // l_Handle.
        const int32_t oldestHandle = voices[0]->l_Handle;
        SndBudgetVoice* newest = budget.AddVoice(res, &par, 5);
        ASSERT_NE(nullptr, newest);
        EXPECT_NE(-1, newest->l_Handle) << "the newest sounds";
        EXPECT_EQ(std::vector<int32_t>{oldestHandle}, g_Voices.stopped);
        EXPECT_EQ(-1, voices[0]->l_Handle);
        if (res == &g_Looping)
        {
            EXPECT_EQ(1, budget.PollVoice(voices[0])) << "a looping voice stays, silent";
            // 21 voices share 20 places at this point. Stopping one leaves 20, so after Rebalance
            // the silent looping voice must hold a real handle again.
            budget.StopVoice(voices[5]);
            budget.Rebalance();
            EXPECT_NE(-1, voices[0]->l_Handle) << "back when a voice ends";
        }
        else
        {
            EXPECT_EQ(0, budget.PollVoice(voices[0])) << "a one-shot is dropped";
        }
    }
}

TEST_F(SoundBudget, LowerPriorityAndInaudibleVoices)
{
    // Twenty voices at priority 5 take every place. Neither newcomer at priority 1 may push one
    // out, which the empty stopped list below confirms.
    Fill(20, &g_OneShot, 5);
    SndBudgetVoice* loop = Fill(1, &g_Looping, 1)[0];
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ(-1, loop->l_Handle) << "a lower priority is silent at once";
    SndBudgetVoice* once = Fill(1, &g_OneShot, 1)[0];
    ASSERT_NE(nullptr, once);
    EXPECT_EQ(0, m_Budget.PollVoice(once)) << "removed at its next poll";
    EXPECT_TRUE(g_Voices.stopped.empty());

    // A source at -48 dB or less never sounds, even with room.
    SND_InitMicrophoneList();
    SND_tdst_RollOff saved;
    // The default roll-off outlives this test, so it is saved here and put back at the end.
    SND_fn_vGetDefaultRollOff(&saved);
    const SND_tdst_RollOff def = {SND_C_RealOne, SND_C_MinusOne, SND_C_MinusOne, SND_C_MinusOne};
    SND_fn_vSetDefaultRollOff(&def);
    const SND_tdst_MicroPlacement p = {{0, 0, 0}, {0, 0, 0}, {SND_C_RealOne, 0, 0}, {0, SND_C_RealOne, 0}};
    SND_tdst_MicroNode* micro = SND_CreateMicrophoneNode(&p);
    SndVoiceBudget roomy;
    ASSERT_TRUE(roomy.Init(&kOps, 20, nullptr, 1));
    SndPar far = {};
    far.r_Pitch = SND_C_RealOne;
    far.st_Position = {300 * SND_C_RealOne, 0, 0};
    far.ul_NbMicroLinks = 1;
    far.ast_Links[0] = {micro, 1};
    // Alone among 20 places and at priority 9, so only its level can keep it silent.
    SndBudgetVoice* distant = roomy.AddVoice(&g_Looping, &far, 9);
    ASSERT_NE(nullptr, distant);
    EXPECT_EQ(-1, distant->l_Handle);
    far.st_Position.x = 3 * SND_C_RealOne;
    // The answer is 1 because a silent looping voice still exists. The new position, 3 units away
    // instead of 300, counts at the Rebalance that follows.
    EXPECT_EQ(1, roomy.UpdateVoice(distant, &far));
    roomy.Rebalance();
    EXPECT_NE(-1, distant->l_Handle) << "starts when the listener comes closer";
    SND_InitMicrophoneList();
    SND_fn_vSetDefaultRollOff(&saved);
}

TEST_F(SoundBudget, OwnLimitAndNoVoices)
{
    SndVoiceBudget own;
    ASSERT_TRUE(own.Init(&kOps, 2, nullptr, 1));
    const SndPar par = Flat();
    SndBudgetVoice* a = own.AddVoice(&g_OneShot, &par, 1);
    own.AddVoice(&g_OneShot, &par, 1);
    SndBudgetVoice* c = own.AddVoice(&g_OneShot, &par, 1);
    ASSERT_NE(nullptr, c);
    EXPECT_NE(-1, c->l_Handle) << "the third sounds at once";
    EXPECT_EQ(0, own.PollVoice(a)) << "the oldest of three is dropped";

    SndVoiceBudget none;
    // With no places at all a one-shot still gets a record, which ends at its first poll. That
    // differs from the refused start below, where AddVoice answers null.
    ASSERT_TRUE(none.Init(&kOps, 0, nullptr, 1));
    SndBudgetVoice* once = none.AddVoice(&g_OneShot, &par, 1);
    ASSERT_NE(nullptr, once);
    EXPECT_EQ(0, none.PollVoice(once)) << "ends at its first poll";
    SndBudgetVoice* loop = none.AddVoice(&g_Looping, &par, 1);
    EXPECT_EQ(1, none.PollVoice(loop)) << "a looping one stays silent";
    none.StopVoice(loop);
    EXPECT_EQ(0u, none.VoiceCount());

    // Priority 9 beats the voices at priority 1, so the budget does ask Play, which now answers
    // -1. SetUp clears the flag for the next fixture test.
    g_Voices.refuse = true;
    EXPECT_EQ(nullptr, own.AddVoice(&g_OneShot, &par, 9)) << "a refused one-shot is removed at once";
    SndVoiceOps missing = kOps;
    missing.pfn_Poll = nullptr;
    EXPECT_FALSE(own.Init(&missing, 2, nullptr, 1));
}

TEST_F(SoundBudget, AgeRenormalisationKeepsTheOrder)
{
    // Five below 268435455, so the ten voices that follow carry the counter to that bound and
    // their ages must be renumbered on the way.
    m_Budget.m_ulAgeCounter = 268435450;
    std::vector<SndBudgetVoice*> voices = Fill(10, &g_Looping);
    EXPECT_LT(m_Budget.m_ulAgeCounter, 268435455u) << "renormalised";
    std::vector<const SndBudgetVoice*> order;
    for (const SndBudgetVoice* v = m_Budget.First(); v; v = v->p_Next) order.push_back(v);
    ASSERT_EQ(10u, order.size());
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(voices[9 - i], order[i]) << "newest first";
    // 10 + 11 = 21 voices, one more than the places. Only voices[0] may lose its handle, which
    // shows that the renumbered ages still compare correctly with new ones.
    Fill(11, &g_Looping);
    EXPECT_EQ(-1, voices[0]->l_Handle) << "the oldest still loses";
    EXPECT_NE(-1, voices[9]->l_Handle);
}
