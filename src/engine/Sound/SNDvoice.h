#pragma once
// The voice manager: the characters' spoken lines, one at a time. Lines are
// sound events kept in voice banks (bank sets named "VM_%05d" after the
// bank key, or resident banks that need no loading); requests wait in a
// ring of ten entries, each started its delay after the previous line
// ended, so two lines never talk over each other. Played entries are kept
// 13 seconds so that a time rewind can replay the line being spoken at the
// rewind point. While a line plays the music manager holds its changes.
// Game time is TIM_gf_Time. Main thread; the sound calls lock.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct SND_tdst_BankSet;

class CVoiceManager
{
public:
    static constexpr int32_t kMaxBanks = 19;
    static constexpr int32_t kQueueSize = 10;

    /// Bank states.
    enum : int32_t
    {
        Resident = 0,
        Unloaded = 1,
        Loading = 2,
        Unloading = 3,
        Loaded = 4,
    };

    /// Current-entry states (QueryCurrent).
    enum : int32_t
    {
        Nothing = 0,
        Playing = 1,
        Ready = 2,
        Waiting = 3,
        Ended = 4,
    };

    /// The singleton; it lives for the whole program, emptied at sound
    /// start-up, shutdown and world reinitialisation.
    static CVoiceManager* GetInstance();
    ~CVoiceManager();

    /// Registers a bank (the ids are copied): resident (state 0) or
    /// unloaded (1). The new count; with 19 banks nothing is stored, a line
    /// is logged and the count is answered unchanged.
    int32_t AddBank(OBJ_tdst_GameObject* owner, uint32_t key, uint32_t count, const uint32_t* ids, int resident);
    /// Frees the bank; the last bank takes its place. Unknown key: nothing.
    void RemoveBank(uint32_t key);
    void LoadBank(uint32_t key);
    void UnloadBank(uint32_t key);
    /// Unloads every other loaded bank and loads this one.
    void SetActiveBank(uint32_t key);
    bool IsBankReady(uint32_t key) const;
    int32_t GetBankCount() const { return m_l_BankCount; }
    /// The bank's state, -1 for an unknown key.
    int32_t GetBankState(uint32_t key) const;

    /// A line PlayVoice queued: the bank, the line, the speaker, the mode
    /// and the game time at which it falls due.
    struct PlayedLine
    {
        uint32_t ul_Bank;
        int32_t l_Line;
        OBJ_tdst_GameObject* p_Speaker;
        int32_t l_Mode;
        float f_Due;
    };
    /// Told of every line PlayVoice queues (null: nobody); for traces and tests.
    using PlayObserver = void (*)(const PlayedLine& line);
    static void SetPlayObserver(PlayObserver observer);

    /// Queues line index of the bank; a bank not ready is a caller error
    /// (reported, nothing queued). 0 for a line without event, else 1 when
    /// queued.
    int32_t PlayVoice(OBJ_tdst_GameObject* object, uint32_t key, int32_t index, int32_t mode, float delay);
    /// Modes: 0 append, 1 interrupt, 2 skip then append, 3 replace pending.
    void QueueVoice(OBJ_tdst_GameObject* object, uint32_t event, int32_t mode, float delay);
    /// Stops the current line (0.03-second fade) when it plays and stop is set.
    void StopCurrent(int stop);
    /// As StopCurrent, then drops the requests after a playing line, or
    /// every pending request when none plays.
    void SkipCurrent(int stop);
    /// Drops every kept request of the object.
    void RemoveObject(OBJ_tdst_GameObject* object);
    int32_t QueryCurrent() const;
    /// True when nothing is queued or playing.
    bool IsQueueEmpty() const { return m_l_Current == m_l_Count; }
    /// The current entry's instance, -1 when none.
    int32_t GetCurrentInstance() const;
    void SetPaused(bool paused) { m_i_Paused = paused ? 1 : 0; }

    void Reset();
    /// The per-frame step (while the sound is on, after the music manager).
    void Update();
    /// After a time rewind: drops requests queued after now and replays the
    /// line that was being spoken.
    void OnRewind();

private:
    struct Bank
    {
        OBJ_tdst_GameObject* p_Owner;
        uint32_t ul_Key;
        uint32_t ul_Count;
        uint32_t* pul_Ids;
        int32_t l_State;
        SND_tdst_BankSet* p_Request;
    };
    struct Entry
    {
        OBJ_tdst_GameObject* p_Object;
        uint32_t ul_Event;
        int32_t l_Instance;  // -1 not started
        float f_Start, f_Delay, f_Queued;
    };

    Bank* Find(uint32_t key) const;
    void RequestLoad(Bank* bank, int32_t mode);
    void RequestUnload(Bank* bank, int32_t mode);
    void StepBanks();
    Entry& At(int32_t k) { return m_ast_Entries[(m_l_Oldest + k) % kQueueSize]; }
    const Entry& At(int32_t k) const { return m_ast_Entries[(m_l_Oldest + k) % kQueueSize]; }
    bool Insert(int32_t k, const Entry& e);
    void Remove(int32_t k);
    void Idle();
    void PlayCurrent();
    void Advance();
    void Forget(float now);

    int32_t m_i_Paused = 0;
    int32_t m_l_BankCount = 0;
    Bank* m_apst_Banks[kMaxBanks + 1] = {};
    // The ring: m_l_Count kept entries from m_l_Oldest on (played ones, then
    // the current one, then pending ones); m_l_Current is the current
    // entry's rank among them (== m_l_Count: nothing pending).
    Entry m_ast_Entries[kQueueSize] = {};
    int32_t m_l_Oldest = 0, m_l_Count = 0, m_l_Current = 0;
};
