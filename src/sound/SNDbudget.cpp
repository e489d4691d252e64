/*
 * Keeps a list of voices sorted by priority, loudness and age, and maps it onto real voices
 * through the caller's SndVoiceOps table. AddVoice inserts a voice and runs Rebalance, which walks
 * the list from the head, stops the voices beyond the total or their group's limit, then starts
 * silent ones that fit. UpdateVoice moves a voice to its new place without rebalancing, so the
 * change takes effect at the next Rebalance. Init must succeed before voices are added.
 * UpdateVoice and PollVoice free the voice when they answer 0, and StopVoice frees it in every
 * case.
 */
#include "sound/SNDbudget.h"

#include "sound/SNDconvert.h"
#include "sound/SNDmemory.h"

#include <new>

namespace
{
constexpr SndReal kInaudible = -3145728;  // -48 dB
// Ages are lowered once the counter passes this value, long before 32 bits could wrap and make the
// newest voice look the oldest.
constexpr uint32_t kAgeLimit = 268435455;
constexpr uint32_t kAgeDrop = 134217728;

// a goes before b in budget order.
bool Beats(const SndBudgetVoice* a, const SndBudgetVoice* b)
{
    if (a->l_Priority != b->l_Priority) return a->l_Priority > b->l_Priority;
    if (a->r_Loudness != b->r_Loudness) return a->r_Loudness > b->r_Loudness;
    return a->ul_Age > b->ul_Age;
}
}  // namespace

SndVoiceBudget::~SndVoiceBudget()
{
    while (m_pHead) Remove(m_pHead);
    SND_fn_vFreeSnd(m_pGroups);
}

bool SndVoiceBudget::Init(const SndVoiceOps* ops, uint32_t total, const uint32_t* limits, uint32_t groups)
{
    if (!ops || !ops->pfn_Play || !ops->pfn_Update || !ops->pfn_Pause || !ops->pfn_Resume || !ops->pfn_Stop ||
        !ops->pfn_GetPosition || !ops->pfn_Poll)
        return false;
    SND_fn_vFreeSnd(m_pGroups);
    m_pGroups = nullptr;
    m_ulGroups = 0;
    if (groups)
    {
        m_pGroups = static_cast<Group*>(SND_fn_pvMallocSnd_Real(uint32_t(groups * sizeof(Group)), 0));
        if (!m_pGroups) return false;
        // Without a limits array each group may use the whole total.
        for (uint32_t i = 0; i < groups; ++i) m_pGroups[i] = {limits ? limits[i] : total, 0};
        m_ulGroups = groups;
    }
    m_ulTotal = total;
    m_stOps = *ops;
    m_ulInit = 1;
    return true;
}

bool SndVoiceBudget::SetGroups(uint32_t total, const uint32_t* limits, uint32_t groups)
{
    // Living voices carry a group index into the present table. Before a successful Init the
    // stored operations are null, so Init refuses here too.
    if (m_ulCount != 0) return false;
    return Init(&m_stOps, total, limits, groups);
}

bool SndVoiceBudget::Loops(const SndBudgetVoice* voice) const
{
    return m_stOps.pfn_Loops && m_stOps.pfn_Loops(voice->p_Res);
}

bool SndVoiceBudget::GroupFull(const SndBudgetVoice* voice) const
{
    // An index past the table counts as full, so Rebalance never writes outside m_pGroups. With
    // zero groups no voice sounds.
    if (voice->ul_Group >= m_ulGroups) return true;
    const Group& g = m_pGroups[voice->ul_Group];
    return g.ul_Used + voice->ul_Cost > g.ul_Limit;
}

void SndVoiceBudget::Unlink(SndBudgetVoice* v)
{
    (v->p_Previous ? v->p_Previous->p_Next : m_pHead) = v->p_Next;
    (v->p_Next ? v->p_Next->p_Previous : m_pTail) = v->p_Previous;
    v->p_Next = v->p_Previous = nullptr;
    --m_ulCount;
}

void SndVoiceBudget::Insert(SndBudgetVoice* v)
{
    // Ends at the first voice that does not beat v; null puts v at the tail.
    SndBudgetVoice* at = m_pHead;
    while (at && Beats(at, v)) at = at->p_Next;
    v->p_Next = at;
    v->p_Previous = at ? at->p_Previous : m_pTail;
    (v->p_Previous ? v->p_Previous->p_Next : m_pHead) = v;
    (at ? at->p_Previous : m_pTail) = v;
    ++m_ulCount;
}

void SndVoiceBudget::Remove(SndBudgetVoice* v)
{
    Unlink(v);
    delete v;
}

SndBudgetVoice* SndVoiceBudget::AddVoice(SND_tdst_BinRes* res, const SndPar* par, int32_t priority)
{
    auto* v = new (std::nothrow) SndBudgetVoice();
    if (!v || !par) return delete v, nullptr;
    v->ul_Cost = 1;
    v->l_Handle = -1;
    v->r_Loudness = SND_fn_rGetNormeSxd(par);
    if (m_ulAgeCounter > kAgeLimit)
    {
        // With the counter at 268435456, an age of 268435455 becomes 134217727, just below the
        // restarted counter. Ages up to 134217728 become 0. No pair changes order, so the list
        // needs no new sort.
        for (SndBudgetVoice* o = m_pHead; o; o = o->p_Next) o->ul_Age = o->ul_Age > kAgeDrop ? o->ul_Age - kAgeDrop : 0;
        m_ulAgeCounter = kAgeDrop;
    }
    v->ul_Age = m_ulAgeCounter++;
    v->l_Priority = priority;
    v->p_Res = res;
    v->st_Par = *par;
    v->ul_Group = m_stOps.pfn_Group ? m_stOps.pfn_Group(res) : 0;
    Insert(v);
    Rebalance();
    // A voice that does not loop gets no second chance. If Rebalance already dropped it, it is
    // freed at once; otherwise the caller gets it marked, and its next poll or update frees it.
    if (v->l_Handle == -1 && !Loops(v))
    {
        if (v->ul_Dropped)
        {
            Remove(v);
            return nullptr;
        }
        v->ul_Dropped = 1;
    }
    return v;
}

void SndVoiceBudget::Rebalance()
{
    // The first pass only stops voices, so room is free before the second starts any. Silent
    // voices are counted here as if they sounded.
    uint32_t running = 0;
    for (uint32_t g = 0; g < m_ulGroups; ++g) m_pGroups[g].ul_Used = 0;
    for (SndBudgetVoice* v = m_pHead; v; v = v->p_Next)
    {
        if (v->ul_Dropped) continue;
        const bool over = running + v->ul_Cost > m_ulTotal || GroupFull(v) || v->r_Loudness <= kInaudible;
        if (!over)
        {
            m_pGroups[v->ul_Group].ul_Used += v->ul_Cost;
            running += v->ul_Cost;
        }
        else if (v->l_Handle != -1)
        {
            m_stOps.pfn_Stop(v->l_Handle);
            v->l_Handle = -1;
            if (!Loops(v)) v->ul_Dropped = 1;
        }
    }
    running = 0;
    for (uint32_t g = 0; g < m_ulGroups; ++g) m_pGroups[g].ul_Used = 0;
    for (SndBudgetVoice* v = m_pHead; v; v = v->p_Next)
    {
        if (v->ul_Dropped) continue;
        // A full total ends the walk, while a full group only skips the voice, since another group
        // may have room.
        if (running + v->ul_Cost > m_ulTotal) break;
        if (GroupFull(v) || v->r_Loudness <= kInaudible) continue;
        // A paused silent voice is not started and uses no room; it can start at the first
        // Rebalance after ResumeVoice.
        if (v->l_Handle == -1 && !v->ul_Paused)
        {
            v->l_Handle = m_stOps.pfn_Play(v->p_Res, &v->st_Par, v->l_Priority);
            if (v->l_Handle == -1) v->ul_Dropped = 1;
        }
        if (v->l_Handle == -1) continue;
        m_pGroups[v->ul_Group].ul_Used += v->ul_Cost;
        running += v->ul_Cost;
    }
}

int32_t SndVoiceBudget::UpdateVoice(SndBudgetVoice* v, const SndPar* par)
{
    if (!v->ul_Dropped && (v->l_Handle == -1 || m_stOps.pfn_Update(v->l_Handle, par)))
    {
        v->st_Par = *par;
        v->r_Loudness = SND_fn_rGetNormeSxd(par);
        // The sort keys have changed, so the voice is linked anew to keep the list in budget
        // order.
        Unlink(v);
        Insert(v);
        return 1;
    }
    v->l_Handle = -1;
    Remove(v);
    return 0;
}

int32_t SndVoiceBudget::PollVoice(SndBudgetVoice* v)
{
    // A silent voice has no real voice to ask and counts as alive.
    if (!v->ul_Dropped && (v->l_Handle == -1 || m_stOps.pfn_Poll(v->l_Handle))) return 1;
    Remove(v);
    return 0;
}

void SndVoiceBudget::StopVoice(SndBudgetVoice* v)
{
    if (v->l_Handle != -1) m_stOps.pfn_Stop(v->l_Handle);
    Remove(v);
}

void SndVoiceBudget::PauseVoice(SndBudgetVoice* v)
{
    v->ul_Paused = 1;
    if (v->l_Handle != -1) m_stOps.pfn_Pause(v->l_Handle);
}

int32_t SndVoiceBudget::ResumeVoice(SndBudgetVoice* v)
{
    v->ul_Paused = 0;
    return v->l_Handle != -1 ? m_stOps.pfn_Resume(v->l_Handle) : -1;
}

SndReal SndVoiceBudget::GetVoicePosition(SndBudgetVoice* v)
{
    return v->l_Handle == -1 ? SND_C_MinusOne : m_stOps.pfn_GetPosition(v->l_Handle);
}
