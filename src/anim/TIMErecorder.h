#pragma once
// The time recorder: while it records, every registered object writes its
// states (action, blend, hierarchy, position, rotation, AI state, dynamics...)
// into ring event tracks, and a ring of 26 half-second samples keeps the
// timing; a rewind plays those tracks backwards by the frame time times a
// speed, then hands the world back at the rewound moment with every track
// cut at the present.

#include <cstdint>
#include <vector>

struct EVE_tdst_Event;
struct EVE_tdst_TrackList;
struct OBJ_tdst_GameObject;

/// One registered object and its recorder tracks.
class CTimeRecorderEntry
{
public:
    /// The tracks in the order they are created; the first seven are fast.
    enum Row : uint8_t
    {
        Action,
        Blend,
        Secondary,
        Hierarchy,
        Position,
        Rotation,
        Vertices,
        AIState,
        Dynamics,
        Father,
        TrackState,
        Rope,
        Type31,
        RowCount
    };
    static constexpr uint32_t FastRows = 7;
    /// Entry flags of the rows, and of an entry that only runs its AI.
    static const uint32_t RowFlag[RowCount];
    static constexpr uint32_t AIOnlyFlag = 0x0080;

    int64_t ll_RecordedTime = 0;
    int64_t ll_LastFastSample = 0;
    int64_t ll_ActionStamp = 0;
    int64_t ll_SecondaryStamp = 0;
    int64_t ll_HierarchyStamp = 0;
    OBJ_tdst_GameObject* pst_Object = nullptr;
    EVE_tdst_TrackList* pst_Tracks = nullptr;  ///< owned; null for an AI-only entry
    uint32_t ul_Flags = 0;
    EVE_tdst_Event* pst_AIStateEvent = nullptr;  ///< remembered during a rewind
    int32_t i_Force = 0;
    int8_t ac_Track[RowCount] = {};  ///< track index of each row, -1 when absent

    /// Builds the entry for the object; false when it would record nothing.
    bool Init(OBJ_tdst_GameObject* object);
    void Free();
    bool Has(Row row) const { return ac_Track[row] >= 0; }
    bool IsAIOnly() const { return (ul_Flags & AIOnlyFlag) != 0; }

    void AppendActionEvent(float offset);
    void AppendSecondaryEvent(float offset);
    void AppendHierarchyEvent();
    /// Cuts every track at its current event (the events after the present go).
    void EndRewind();
};

class CTimeRecorder
{
public:
    enum State : int32_t
    {
        Idle = 0,
        Recording = 1,
        Rewinding = 3,
        StopRequested = 4,
        LastStep = 5,
        Paused = 6,
    };
    static constexpr uint32_t RingSize = 26;
    static constexpr int64_t MaxHistory = 9000000;
    static constexpr int64_t SampleLength = 500000;
    static constexpr int64_t FastSampleLength = 100000;
    static constexpr uint32_t FastCapacity = 151;
    static constexpr uint32_t SlowCapacity = 27;
    static constexpr float TickScale = 16.666666f;
    static constexpr int32_t TimeUnit = 1000;

    CTimeRecorder();
    ~CTimeRecorder();
    CTimeRecorder(const CTimeRecorder&) = delete;
    CTimeRecorder& operator=(const CTimeRecorder&) = delete;

    void AddObject(OBJ_tdst_GameObject* object);
    void RemoveObject(OBJ_tdst_GameObject* object);
    void RemoveAll();
    void Start();
    void Stop();
    void Pause();
    void Resume();
    void Restart();
    void StartRewind();
    void RequestStop();
    void Update();
    void RewindStep();
    void ClearHistory();
    void UseTime(int64_t us);
    void ForceSample(OBJ_tdst_GameObject* object);
    void OnActionChanged(OBJ_tdst_GameObject* object);
    void OnSecondaryActionChanged(OBJ_tdst_GameObject* object);
    /// Frees every entry (engine shutdown).
    void Release() { RemoveAll(); }

    bool IsRecording() const { return m_i_State == Recording; }
    bool IsRewinding() const { return m_i_State >= Rewinding && m_i_State <= LastStep; }
    bool IsPaused() const { return m_i_State == Paused; }
    int32_t GetState() const { return m_i_State; }
    void SetState(int32_t state) { m_i_State = state; }
    int64_t GetHistory() const { return m_ll_History; }
    void SetHistory(int64_t history) { m_ll_History = history; }
    float GetRewindSpeed() const { return m_f_RewindSpeed; }
    void SetRewindSpeed(float speed) { m_f_RewindSpeed = speed; }
    float GetActionLeftover() const { return m_f_ActionLeftover; }
    void SetActionLeftover(float seconds) { m_f_ActionLeftover = seconds; }
    uint64_t GetTime() const { return m_ull_Time; }
    /// Moves the time base by us (the AI clock's paused span at its last resume).
    void ShiftTimeBase(int64_t us) { m_ull_Time = uint64_t(int64_t(m_ull_Time) + us); }
    int64_t GetRewindStep() const { return m_ll_RewindStep; }
    uint32_t GetEntryCount() const { return uint32_t(m_Entries.size()); }
    CTimeRecorderEntry* FindEntry(const OBJ_tdst_GameObject* object) const;
    const uint32_t* GetRing() const { return m_aul_Ring; }
    uint32_t GetRingIndex() const { return m_ul_RingIndex; }

private:
    void CloseSample();
    void RewindObjects(float seconds);
    void PlayEntry(CTimeRecorderEntry* entry, float step);
    void StopRewind();
    void FinishObjects();
    int32_t EntryIndex(const OBJ_tdst_GameObject* object) const;

    uint64_t m_ull_Time = 0;
    uint64_t m_ull_PauseTime = 0;
    int32_t m_i_Counter = 0;
    uint32_t m_aul_Ring[RingSize] = {};
    uint32_t m_ul_RingIndex = 0;
    int64_t m_ll_Remaining = 0;
    float m_f_RewindSpeed = 1.0f;
    float m_f_ActionLeftover = 0.0f;
    int64_t m_ll_RewindStep = 16666;
    int64_t m_ll_History = 0;
    int32_t m_i_Force = 0;
    int32_t m_i_HistoryValid = 0;
    int32_t m_i_State = Idle;
    int32_t m_i_SavedState = Idle;
    std::vector<CTimeRecorderEntry*> m_Entries;
};

/// The engine's recorder, created by the engine pre-initialisation; null before and after.
extern CTimeRecorder* ENG_gpst_TimeRecorder;

/// Length in time units (ms) between two times (µs), signed division.
inline int64_t TIM_Length(int64_t t0, int64_t t1) { return (t1 - t0) / CTimeRecorder::TimeUnit; }
