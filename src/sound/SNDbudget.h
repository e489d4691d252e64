#pragma once
// The voice budget: at most `total` voices sound at once, chosen by
// priority, then by loudness at the microphones, then by age (the newest
// wins a tie). Voices that lose are stopped; those of looping resources stay
// as silent voices and sound again when room comes back, the others are
// dropped and removed at their next poll or update. Voices below -48 dB
// never sound. The sound manager is one budget; a resource with its own
// voice limit carries a second one. Main thread, under the tool lock.

#include "sound/SNDtypes.h"

#include <cstdint>

struct SND_tdst_BinRes;

/// Operations on real voices. The first seven are required.
struct SndVoiceOps
{
    int32_t (*pfn_Play)(SND_tdst_BinRes* res, const SndPar* par, int32_t priority);  // handle or -1
    int32_t (*pfn_Update)(int32_t handle, const SndPar* par);                         // 1 alive, 0 ended
    void (*pfn_Pause)(int32_t handle);
    int32_t (*pfn_Resume)(int32_t handle);
    void (*pfn_Stop)(int32_t handle);
    SndReal (*pfn_GetPosition)(int32_t handle);
    int32_t (*pfn_Poll)(int32_t handle);  // 1 alive, 0 ended
    /// Group index of a resource; null: group 0.
    uint32_t (*pfn_Group)(SND_tdst_BinRes* res);
    /// The resource's loop flag; null: nothing loops.
    int32_t (*pfn_Loops)(const SND_tdst_BinRes* res);
};

struct SndBudgetVoice
{
    uint32_t ul_Cost;
    int32_t l_Handle;  // -1: silent
    SndReal r_Loudness;
    int32_t l_Priority;
    uint32_t ul_Age;
    SND_tdst_BinRes* p_Res;
    SndPar st_Par;
    uint32_t ul_Group;
    uint32_t ul_Paused;
    uint32_t ul_Dropped;
    SndBudgetVoice* p_Next;
    SndBudgetVoice* p_Previous;
};

class SndVoiceBudget
{
public:
    ~SndVoiceBudget();
    /// False when an operation is missing or the groups cannot be allocated.
    bool Init(const SndVoiceOps* ops, uint32_t total, const uint32_t* limits, uint32_t groups);
    /// Refused while the budget holds a voice.
    bool SetGroups(uint32_t total, const uint32_t* limits, uint32_t groups);
    /// The voice (possibly silent or dropped), or null.
    SndBudgetVoice* AddVoice(SND_tdst_BinRes* res, const SndPar* par, int32_t priority);
    void Rebalance();
    int32_t UpdateVoice(SndBudgetVoice* voice, const SndPar* par);
    int32_t PollVoice(SndBudgetVoice* voice);
    void StopVoice(SndBudgetVoice* voice);
    void PauseVoice(SndBudgetVoice* voice);
    int32_t ResumeVoice(SndBudgetVoice* voice);
    SndReal GetVoicePosition(SndBudgetVoice* voice);
    uint32_t VoiceCount() const { return m_ulCount; }
    /// Voices in budget order (diagnostics and tests).
    const SndBudgetVoice* First() const { return m_pHead; }

    /// The next age stamp. Stamps are renormalised past 268,435,455.
    uint32_t m_ulAgeCounter = 0;

private:
    struct Group
    {
        uint32_t ul_Limit;
        uint32_t ul_Used;
    };
    void Insert(SndBudgetVoice* voice);
    void Unlink(SndBudgetVoice* voice);
    void Remove(SndBudgetVoice* voice);
    bool Loops(const SndBudgetVoice* voice) const;
    bool GroupFull(const SndBudgetVoice* voice) const;

    uint32_t m_ulInit = 0;
    SndBudgetVoice* m_pHead = nullptr;
    SndBudgetVoice* m_pTail = nullptr;
    uint32_t m_ulCount = 0;
    uint32_t m_ulTotal = 0;
    SndVoiceOps m_stOps = {};
    Group* m_pGroups = nullptr;
    uint32_t m_ulGroups = 0;
};
