// The voice manager (see SNDvoice.h).

#include "engine/Sound/SNDvoice.h"

#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"
#include "sound/SNDbank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr float kCutFade = 0.03f;
constexpr float kKeepSeconds = 13.0f;
// Share of a line's duration within which a rewind replays it: a 5-second line started at 10 is
// replayed for times before 14.
constexpr float kRewindReplayShare = 0.8f;

// Builds the bank set's name in place: key 42 gives VM_00042. The longest result, with a negative
// ten-digit number, takes 15 bytes with its terminator. A temporary lives until the end of the
// full expression, long enough for the request calls below.
struct SetName
{
    char sz[16];
    explicit SetName(uint32_t key) { std::snprintf(sz, sizeof sz, "VM_%05d", int(key)); }
};

float Now()
{
    return TIM_gf_Time;
}

CVoiceManager::PlayObserver g_pfnPlayObserver = nullptr;

/// A streamed line waits while more than one music instance plays.
bool MayPlay(uint32_t event)
{
    // Two music instances can play during a cross-fade; a streamed line waits until one of them
    // has ended.
    return !SND_IsEventStreamed(event) || CMusicManager::GetInstance()->CountPlaying() < 2;
}
}  // namespace

CVoiceManager* CVoiceManager::GetInstance()
{
    static CVoiceManager s_Instance;
    return &s_Instance;
}

CVoiceManager::~CVoiceManager()
{
    Reset();
}

// ------------------------------------------------------------ banks

CVoiceManager::Bank* CVoiceManager::Find(uint32_t key) const
{
    // AddBank does not look for duplicates; of two banks with the same key the first one is found.
    for (int32_t i = 0; i < m_l_BankCount; ++i)
        if (m_apst_Banks[i]->ul_Key == key) return m_apst_Banks[i];
    return nullptr;
}

int32_t CVoiceManager::GetBankState(uint32_t key) const
{
    const Bank* b = Find(key);
    return b ? b->l_State : -1;
}

int32_t CVoiceManager::AddBank(OBJ_tdst_GameObject* owner, uint32_t key, uint32_t count, const uint32_t* ids,
                               int resident)
{
    if (m_l_BankCount >= kMaxBanks)
    {
        ERR_LogPrintf("CVoiceManager::AddBank: bank %d refused, %d banks are registered.", int(key), kMaxBanks);
        return m_l_BankCount;
    }
    // Without ids the stored count is 0 as well, so the index check in PlayVoice refuses every
    // line before the null table is read.
    uint32_t* copy = count && ids ? new uint32_t[count] : nullptr;
    if (copy) std::memcpy(copy, ids, count * sizeof(uint32_t));
    m_apst_Banks[m_l_BankCount++] =
        new Bank{owner, key, copy ? count : 0, copy, resident ? Resident : Unloaded, nullptr};
    return m_l_BankCount;
}

void CVoiceManager::RemoveBank(uint32_t key)
{
    for (int32_t i = 0; i < m_l_BankCount; ++i)
    {
        if (m_apst_Banks[i]->ul_Key != key) continue;
        delete[] m_apst_Banks[i]->pul_Ids;
        delete m_apst_Banks[i];
        // The last bank fills the gap, so the order of banks is not kept. When the removed bank is
        // the last, it is copied onto itself and the slot is then cleared.
        m_apst_Banks[i] = m_apst_Banks[--m_l_BankCount];
        m_apst_Banks[m_l_BankCount] = nullptr;
        return;
    }
}

// A request the bank sets refuse (unknown set) leaves the bank as it was,
// so it never waits for a load that was not queued.
void CVoiceManager::RequestLoad(Bank* bank, int32_t mode)
{
    if (SND_tdst_BankSet* set = RequestBankSetLoad(SetName(bank->ul_Key).sz, mode))
    {
        bank->p_Request = set;
        bank->l_State = Loading;
    }
}

void CVoiceManager::RequestUnload(Bank* bank, int32_t mode)
{
    if (SND_tdst_BankSet* set = RequestBankSetUnload(SetName(bank->ul_Key).sz, mode))
    {
        bank->p_Request = set;
        bank->l_State = Unloading;
    }
}

// A bank still unloading may be asked for again: the new request replaces the old one and
// StepBanks follows the load instead.
void CVoiceManager::LoadBank(uint32_t key)
{
    Bank* b = Find(key);
    if (b && (b->l_State == Unloaded || b->l_State == Unloading)) RequestLoad(b, 0);
}

// Resident banks are left alone, and so is a bank that is still loading.
void CVoiceManager::UnloadBank(uint32_t key)
{
    Bank* b = Find(key);
    if (b && b->l_State == Loaded) RequestUnload(b, 0);
}

// Queues the unloads, then the load, and processes them in one go. The bank's state changes to
// Loaded in StepBanks, so IsBankReady stays false until a later Update even if the load is already
// done.
void CVoiceManager::SetActiveBank(uint32_t key)
{
    for (int32_t i = 0; i < m_l_BankCount; ++i)
    {
        Bank* b = m_apst_Banks[i];
        if (b->ul_Key != key && b->l_State == Loaded) RequestUnload(b, 1);
    }
    Bank* b = Find(key);
    if (b && (b->l_State == Unloaded || b->l_State == Unloading)) RequestLoad(b, 1);
    ProcessBankSetRequests();
}

bool CVoiceManager::IsBankReady(uint32_t key) const
{
    const Bank* b = Find(key);
    return b && (b->l_State == Resident || b->l_State == Loaded);
}

// A set that failed to load goes back to unloaded so that a later load can try again.
void CVoiceManager::StepBanks()
{
    for (int32_t i = 0; i < m_l_BankCount; ++i)
    {
        Bank* b = m_apst_Banks[i];
        if (b->l_State == Loading)
        {
            // A status other than the two tested leaves the bank loading, to be asked again next
            // frame.
            const int32_t status = GetBankSetLoadStatus(b->p_Request);
            if (status == 3) b->l_State = Loaded;
            if (status == 1) b->l_State = Unloaded;
        }
        else if (b->l_State == Unloading && GetBankSetUnloadStatus(b->p_Request) == 2)
            b->l_State = Unloaded;
    }
}

// ------------------------------------------------------------ queue

int32_t CVoiceManager::PlayVoice(OBJ_tdst_GameObject* object, uint32_t key, int32_t index, int32_t mode, float delay)
{
    const Bank* b = Find(key);
    if (!b) return 0;
    if (b->l_State != Resident && b->l_State != Loaded)
    {
        ERR_LogPrintf("CVoiceManager::PlayVoice: Bank %d is not loaded.", int(key));
        return 0;
    }
    if (index < 0 || uint32_t(index) >= b->ul_Count || !b->pul_Ids[index]) return 0;
    QueueVoice(object, b->pul_Ids[index], mode, delay);
    // The due time is the one known at queueing; Advance counts the delay anew when an earlier
    // line ends.
    if (g_pfnPlayObserver) g_pfnPlayObserver({key, index, object, mode, Now() + delay});
    return 1;
}

void CVoiceManager::SetPlayObserver(PlayObserver observer)
{
    g_pfnPlayObserver = observer;
}

// Rank k counts from the oldest entry, and k equal to the count appends. Entries move up from the
// end so that none is overwritten before it is copied. Inserting at m_l_Current makes the new
// entry the current one.
bool CVoiceManager::Insert(int32_t k, const Entry& e)
{
    if (m_l_Count == kQueueSize) return false;
    for (int32_t i = m_l_Count; i > k; --i) At(i) = At(i - 1);
    At(k) = e;
    ++m_l_Count;
    return true;
}

void CVoiceManager::Remove(int32_t k)
{
    for (int32_t i = k; i + 1 < m_l_Count; ++i) At(i) = At(i + 1);
    --m_l_Count;
    // Removing a played entry shifts the ranks, so the current rank follows its entry. Removing
    // the current entry makes the next one current.
    if (k < m_l_Current) --m_l_Current;
    if (!m_l_Count) Idle();
}

void CVoiceManager::Idle()
{
    m_l_Oldest = m_l_Count = m_l_Current = 0;
}

void CVoiceManager::QueueVoice(OBJ_tdst_GameObject* object, uint32_t event, int32_t mode, float delay)
{
    const float now = Now();
    const Entry e = {object, event, -1, now + delay, delay, now};
    switch (mode)
    {
    case 0: Insert(m_l_Count, e); break;
    case 1:
        if (QueryCurrent() == Playing)
        {
            // Checked before the stop, so a full ring does not cut a line without queueing its
            // replacement.
            if (m_l_Count == kQueueSize) return;
            SND_Stop(At(m_l_Current).l_Instance, kCutFade);
            // The cut line stays current until its fade is over; Advance then reaches the new
            // entry, ahead of the older pending ones.
            Insert(m_l_Current + 1, e);
        }
        else
            Insert(m_l_Current, e);
        break;
    case 2:
        SkipCurrent(1);
        Insert(m_l_Count, e);
        break;
    case 3:
        // Lets a playing line finish and drops what follows it: with rank 2 playing and 5 entries
        // the count becomes 3, and the new entry takes rank 3.
        m_l_Count = QueryCurrent() == Playing ? m_l_Current + 1 : m_l_Current;
        if (!m_l_Count) Idle();
        Insert(m_l_Count, e);
        break;
    default: break;
    }
}

// The state is worked out on each call and not stored. An instance other than -1 means the line
// was started, so the start time and the music are tested just for lines not yet started.
int32_t CVoiceManager::QueryCurrent() const
{
    if (m_l_Current == m_l_Count) return Nothing;
    const Entry& e = At(m_l_Current);
    if (e.l_Instance != -1) return SND_IsPlaying(e.l_Instance) ? Playing : Ended;
    if (Now() < e.f_Start || !MayPlay(e.ul_Event)) return Waiting;
    return Ready;
}

int32_t CVoiceManager::GetCurrentInstance() const
{
    return m_l_Current < m_l_Count ? At(m_l_Current).l_Instance : -1;
}

void CVoiceManager::StopCurrent(int stop)
{
    if (stop && QueryCurrent() == Playing) SND_Stop(At(m_l_Current).l_Instance, kCutFade);
}

void CVoiceManager::SkipCurrent(int stop)
{
    if (m_l_Current == m_l_Count) return;
    // Read before the stop, since afterwards the line may count as ended. A playing line must stay
    // in the ring for Advance to clear the voice-speaking flag.
    const bool playing = QueryCurrent() == Playing;
    StopCurrent(stop);
    m_l_Count = playing ? m_l_Current + 1 : m_l_Current;
    if (!m_l_Count) Idle();
}

void CVoiceManager::RemoveObject(OBJ_tdst_GameObject* object)
{
    for (int32_t k = 0; k < m_l_Count;)
    {
        if (At(k).p_Object == object)
            Remove(k);
        else
            ++k;
    }
}

void CVoiceManager::Reset()
{
    for (int32_t i = 0; i < m_l_BankCount; ++i)
    {
        delete[] m_apst_Banks[i]->pul_Ids;
        delete m_apst_Banks[i];
        m_apst_Banks[i] = nullptr;
    }
    m_l_BankCount = 0;
    m_i_Paused = 0;
    Idle();
}

// ------------------------------------------------------------ frame step

// A line that cannot play (refused or failed) counts as played and ended,
// so the queue never waits on it.
void CVoiceManager::PlayCurrent()
{
    Entry& e = At(m_l_Current);
    const int32_t instance = SND_PlayEvent(e.p_Object, 1, e.ul_Event, 0);
    // 0 marks a line that was tried without success, as opposed to -1 for one not started. The
    // speaking flag is set in both cases and cleared by Advance.
    e.l_Instance = instance > 0 ? instance : 0;
    CMusicManager::GetInstance()->SetVoiceSpeaking(true);
}

void CVoiceManager::Advance()
{
    At(m_l_Current).l_Instance = -1;
    ++m_l_Current;
    CMusicManager::GetInstance()->SetVoiceSpeaking(false);
    if (m_l_Current == m_l_Count) return;
    Entry& next = At(m_l_Current);
    // The delay runs from the end of the previous line: with a delay of 0.5 and an end at 20.0 the
    // next line is due at 20.5. A line due at once starts in this same step.
    next.f_Start = Now() + next.f_Delay;
    if (QueryCurrent() == Ready) PlayCurrent();
}

void CVoiceManager::Forget(float now)
{
    int32_t old = 0;
    for (int32_t k = 0; k < m_l_Current; ++k)
        if (now - At(k).f_Queued > kKeepSeconds) ++old;
    // Drops entries by moving the start of the ring, with wrap-around: from 8, three old entries
    // lead to 11 % 10 = 1. The count and the current rank shrink equally, so the current entry
    // stays the same.
    m_l_Oldest = (m_l_Oldest + old) % kQueueSize;
    m_l_Count -= old;
    m_l_Current -= old;
    if (!m_l_Count) Idle();
}

void CVoiceManager::Update()
{
    // Banks are followed even while the voices are paused, so loads still complete.
    StepBanks();
    if (m_i_Paused) return;
    // The state is read once, so a line started in this step is first checked for its end in the
    // next one.
    const int32_t state = QueryCurrent();
    if (state == Ready) PlayCurrent();
    if (state == Ended) Advance();
    if (m_l_Count) Forget(Now());
}

void CVoiceManager::OnRewind()
{
    const float now = Now();
    // Runs from the end so that a removal does not shift entries still to be visited.
    for (int32_t k = m_l_Count - 1; k >= 0; --k)
        if (At(k).f_Queued > now) Remove(k);
    if (!m_l_Count) return Idle();
    // Holds when every kept line is past its replay share: nothing is pending then.
    m_l_Current = m_l_Count;
    for (int32_t k = 0; k < m_l_Count; ++k)
    {
        Entry& e = At(k);
        const bool waits = e.f_Start > now;
        if (!waits && e.f_Start + kRewindReplayShare * SND_GetEventDuration(e.ul_Event) <= now) continue;
        // The first line not yet over becomes current and those after it are pending again.
        // Clearing the instance makes it count as not started, so Update plays it later if it
        // cannot start here.
        m_l_Current = k;
        e.l_Instance = -1;
        if (!waits && MayPlay(e.ul_Event)) PlayCurrent();
        return;
    }
}
