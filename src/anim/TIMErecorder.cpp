// The time recorder: recording, rewinding and handing the world back.

#include "anim/TIMErecorder.h"

#include <algorithm>
#include <cstring>

#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "anim/EVErecord.h"
#include "collision/COLpass.h"
#include "collision/COLprobe.h"
#include "collision/COLsap.h"
#include "collision/COLstruct.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFmodifier.h"
#include "pc/TIMframe.h"

// Records the state of registered objects into ring tracks and plays those tracks backwards to
// bring the game to an earlier moment. While the state is Recording, Update writes the fast rows
// about every 100 ms and the slow rows about every 500 ms, and notes the length of each sample in
// m_aul_Ring. StartRewind moves the tracks to their ends, then RewindStep walks back through the
// ring slots and steps the entries by the same amount. A stop request is honoured when the current
// slot is used up; StopRewind then sets the game clock back, cuts the tracks and may return to
// Recording. m_ll_History is the time that can still be rewound.
CTimeRecorder* ENG_gpst_TimeRecorder = nullptr;

// Indexed by Row, one distinct bit each. Bit 0x0080 does not occur here because AIOnlyFlag uses
// it; a row that took it would make IsAIOnly true for a recorded object.
const uint32_t CTimeRecorderEntry::RowFlag[RowCount] = {0x0004, 0x0400, 0x0800, 0x1000, 0x0001, 0x0002, 0x0200,
                                                        0x0008, 0x0010, 0x0020, 0x0040, 0x0100, 0x2000};

namespace
{
/// The object's extra flag of each row.
constexpr uint16_t kRowExtra[CTimeRecorderEntry::RowCount] = {0x0400, 0x0080, 0x0002, 0x0001, 0x0100, 0x0200, 0x0040,
                                                              0x1000, 0x2000, 0x4000, 0x8000, 0x0020, 0x0020};
// Counts only when no bit of kAnyRecording is set; Init drops it otherwise.
constexpr uint16_t kAIOnlyExtra = 0x0800;
// The union of the bits in kRowExtra. A row given a new bit there needs it here too, or Init could
// treat its object as AI-only.
constexpr uint16_t kAnyRecording = 0xF7E3;
constexpr uint32_t kRopeType = 20, kBridgeType = 29;
// In µs, like the constants around it: 30 s, well under the 65 s that one duration field can hold.
constexpr int64_t kSecondaryRestate = 30000000;
constexpr int64_t kHierarchyRestate = 5000000;
// An event's duration is a 16-bit count of ms, at most 65,535, so lengths are capped at 65 s
// before they are narrowed.
constexpr int64_t kMaxDurationUs = 65000000;
constexpr uint32_t kRingCleared = 18;

using Row = CTimeRecorderEntry::Row;

// Signed, so that differences between times can go below zero and be clamped instead of wrapping.
int64_t Now() { return int64_t(TIM_gull_TimeUs); }
int64_t Frame() { return int64_t(TIM_gull_FrameTimeUs); }

/// The duration field of an event lasting from t0 to t1 (µs), in ms within 0..65,000.
uint16_t Duration(int64_t t0, int64_t t1)
{
    // The division truncates: 16,667 µs gives 16, a negative span gives 0 and 70 s gives 65,000.
    return uint16_t(std::clamp<int64_t>(t1 - t0, 0, kMaxDurationUs) / CTimeRecorder::TimeUnit);
}
// Takes a length already in ms, unlike Duration, which takes two times in µs.
uint16_t DurationUnits(int64_t units) { return uint16_t(std::clamp<int64_t>(units, 0, kMaxDurationUs / 1000)); }

/// Seconds of track time in an event as µs of game time.
int64_t TrackTimeUs(float trackTime) { return int64_t(trackTime / CTimeRecorder::TickScale * 1000000.0f); }

// A value to compare with the father stored in the newest hierarchy event. An object without the
// hierarchy flag or data gives EVE_C_NoFather, while one that has both gives its father pointer,
// even when that is null.
uintptr_t FatherMark(OBJ_tdst_GameObject* o)
{
    const OBJ_tdst_Hierarchy* h = o->pst_Base ? o->pst_Base->pst_Hierarchy : nullptr;
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && h ? reinterpret_cast<uintptr_t>(h->pst_Father)
                                                                     : EVE_C_NoFather;
}

bool SoundOn() { return SND_gi_EngineRunning && !SND_gb_SoundOff; }
}  // namespace

// ------------------------------------------------------------ entry

namespace
{
// A track's recorded data paired with its playback state. Ref fills both pointers or neither, so
// testing one is enough.
struct TrackRef
{
    EVE_tdst_Track* track;
    EVE_tdst_TrackParams* params;
};

// Finds a row's track through ac_Track. An absent row or an AI-only entry gives two null pointers,
// which lets the helpers below accept any row without a Has test.
TrackRef Ref(const CTimeRecorderEntry* e, Row row)
{
    if (!e->pst_Tracks || e->ac_Track[row] < 0) return {nullptr, nullptr};
    const int32_t i = e->ac_Track[row];
    return {&e->pst_Tracks->pst_Data->pst_AllTracks[i], &e->pst_Tracks->pst_Params[i]};
}

// The event still open at the end of the track, or null when the track is absent or empty.
EVE_tdst_Event* Newest(const CTimeRecorderEntry* e, Row row)
{
    TrackRef r = Ref(e, row);
    if (!r.track || !r.track->pst_AllEvents || !r.track->uw_NumEvents) return nullptr;
    return EVE_GetEvent(r.track, r.params, r.track->uw_NumEvents - 1u);
}

// Sets the final length of the newest event. Events are appended with a provisional 0 or 1 ms,
// since their real length is known only when the next one starts, so Close has to run before
// Append.
void Close(const CTimeRecorderEntry* e, Row row, uint16_t duration)
{
    if (EVE_tdst_Event* ev = Newest(e, row)) ev->uw_Duration = duration;
}

/// A new event after the newest (the ring drops its oldest when full); null
/// for a track that holds no events.
EVE_tdst_Event* Append(const CTimeRecorderEntry* e, Row row, uint16_t duration)
{
    TrackRef r = Ref(e, row);
    if (!r.track || !r.track->pst_AllEvents) return nullptr;
    EVE_tdst_Event* ev = EVE_AppendRingEvent(r.track, r.params, r.track->uw_NumEvents);
    if (ev) ev->uw_Duration = duration;
    return ev;
}

void AppendRecorded(const CTimeRecorderEntry* e, Row row, uint16_t duration)
{
    if (EVE_tdst_Event* ev = Append(e, row, duration)) EVE_RecordState(ev, e->pst_Object);
}

/// The newest key event repeated with duration 0, so a rewind jumps across the cut.
void AppendCut(const CTimeRecorderEntry* e, Row row)
{
    // Fetched before the append, because afterwards the newest event would be the cut itself.
    EVE_tdst_Event* last = Newest(e, row);
    if (!last) return;
    const EVE_tdst_RecordHeader* from = EVE_GetRecord(last);
    EVE_tdst_Event* cut = Append(e, row, 0);
    EVE_tdst_RecordHeader* to = cut ? EVE_GetRecord(cut) : nullptr;
    // The copy is skipped when both events share one record, as memcpy must not be given
    // overlapping memory.
    if (to && from && to != from) std::memcpy(to, from, from->uw_Size);
}

void Cut(const CTimeRecorderEntry* e, Row row)
{
    TrackRef r = Ref(e, row);
    if (!r.track || !r.track->uw_NumEvents) return;
    // Keeps the events up to and including the current one: with the cursor on event 4 of 10, 5
    // remain. The minimum keeps a cursor past the end from growing the track.
    r.track->uw_NumEvents = uint16_t(std::min<uint32_t>(r.params->uw_CurrentEvent + 1u, r.track->uw_NumEvents));
}

float CurrentTime(const CTimeRecorderEntry* e, Row row)
{
    TrackRef r = Ref(e, row);
    return r.params ? r.params->f_Time : 0.0f;
}

bool HasModifier(OBJ_tdst_GameObject* o, uint32_t type) { return MDF_FindModifier(o, type, true, 0) != nullptr; }
}  // namespace

bool CTimeRecorderEntry::Init(OBJ_tdst_GameObject* object)
{
    *this = CTimeRecorderEntry{};
    // The default of 0 is a valid track index, so absent rows need an explicit -1.
    std::fill(std::begin(ac_Track), std::end(ac_Track), int8_t(-1));
    pst_Object = object;
    ll_LastFastSample = ll_ActionStamp = ll_SecondaryStamp = ll_HierarchyStamp = Now();
    uint16_t extra = object->pst_Extended ? object->pst_Extended->uw_RecordFlags : 0;
    // Recording wins: an object that asks for any row gets tracks, and its AI-only bit is ignored.
    if ((extra & kAIOnlyExtra) && (extra & kAnyRecording)) extra &= uint16_t(~kAIOnlyExtra);
    // Such an entry has no tracks. RewindObjects runs its AI during a rewind instead of playing
    // anything back.
    if (extra & kAIOnlyExtra)
    {
        ul_Flags = AIOnlyFlag;
        return true;
    }
    const bool rope = HasModifier(object, kRopeType);
    uint32_t fast = 0, slow = 0;
    bool present[RowCount] = {};
    for (uint32_t row = 0; row < RowCount; ++row)
    {
        if (!(extra & kRowExtra[row])) continue;
        // Rope and Type31 share the extra bit 0x0020. The rope modifier decides between them, so
        // an entry never has both.
        if (row == Rope && !rope) continue;
        if (row == Type31 && (rope || !MDF_FindType31(object))) continue;
        if (row == Vertices && !HasModifier(object, kBridgeType)) continue;
        present[row] = true;
        ul_Flags |= RowFlag[row];
        ++(row < FastRows ? fast : slow);
    }
    if (!fast && !slow) return false;
    // At their regular pace 151 fast events cover about 15 s and 27 slow ones about 13 s, more
    // than the 9 s of MaxHistory. Forced samples and cuts use up events faster.
    pst_Tracks = EVE_CreateRecordTrackList(fast, CTimeRecorder::FastCapacity, slow, CTimeRecorder::SlowCapacity);
    static const struct
    {
        uint16_t type, kind;
    } kEvents[RowCount] = {
        {EVE_C_EventType_Record, EVE_C_Record_Action},    {EVE_C_EventType_Record, EVE_C_Record_Blend},
        {EVE_C_EventType_Record, EVE_C_Record_Secondary}, {EVE_C_EventType_Record, EVE_C_Record_Hierarchy},
        {EVE_C_EventType_Key, EVE_C_KeyFlag_TranslationMask & 0x1},
        {EVE_C_EventType_Key, EVE_C_KeyFlag_Quaternion},  {EVE_C_EventType_Record, EVE_C_Record_Vertices},
        {EVE_C_EventType_Record, EVE_C_Record_AIState},   {EVE_C_EventType_Record, EVE_C_Record_Dynamics},
        {EVE_C_EventType_Record, EVE_C_Record_Father},    {EVE_C_EventType_Snapshot, 0},
        {EVE_C_EventType_Record, EVE_C_Record_Rope},      {EVE_C_EventType_Record, EVE_C_Record_Type31},
    };
    // Tracks are numbered in row order without gaps, so the fast ones come first, matching the
    // fast and slow counts passed above. With Action, Position and AIState present, they get 0, 1
    // and 2.
    int8_t next = 0;
    for (uint32_t row = 0; row < RowCount; ++row)
    {
        if (!present[row]) continue;
        ac_Track[row] = next++;
        TrackRef r = Ref(this, Row(row));
        EVE_PreallocTrackEvent(r.track, r.params, kEvents[row].type, kEvents[row].kind, object);
    }
    return true;
}

void CTimeRecorderEntry::Free()
{
    EVE_FreeTrackList(pst_Tracks);
    pst_Tracks = nullptr;
}

// Ends the current action event and starts the next. The offset, in seconds, places the change in
// the past: 0.02 ends the old event 20 ms before now, and the new one counts from there.
void CTimeRecorderEntry::AppendActionEvent(float offset)
{
    if (!Has(Action)) return;
    const int64_t at = Now() - int64_t(offset * 1000000.0f);
    Close(this, Action, Duration(ll_ActionStamp, at));
    ll_ActionStamp = at;
    AppendRecorded(this, Action, 0);
    // Makes the next Update sample this entry at once and put a cut in its position and rotation
    // keys, so they are not blended across the change.
    i_Force = 1;
}

void CTimeRecorderEntry::AppendSecondaryEvent(float offset)
{
    if (!Has(Secondary)) return;
    const int64_t at = Now() - int64_t(offset * 1000000.0f);
    Close(this, Secondary, Duration(ll_SecondaryStamp, at));
    ll_SecondaryStamp = at;
    AppendRecorded(this, Secondary, 0);
    i_Force = 1;
}

void CTimeRecorderEntry::AppendHierarchyEvent()
{
    if (!Has(Hierarchy)) return;
    const int64_t at = Now();
    Close(this, Hierarchy, Duration(ll_HierarchyStamp, at));
    ll_HierarchyStamp = at;
    AppendRecorded(this, Hierarchy, 1);
    i_Force = 1;
}

// Makes the tracks ready for new recording from the rewound moment. It reads the game clock, so
// StopRewind sets that clock back first.
void CTimeRecorderEntry::EndRewind()
{
    const int64_t now = Now();
    if (Has(Action))
    {
        Cut(this, Action);
        // Dates the event from its real start, so that its next Close covers the part before the
        // rewind too. A track time of 8.33 is 0.5 s, which puts the stamp half a second before
        // now.
        ll_ActionStamp = now - TrackTimeUs(CurrentTime(this, Action));
    }
    Cut(this, Blend);
    if (Has(Secondary))
    {
        Cut(this, Secondary);
        ll_SecondaryStamp = now - TrackTimeUs(CurrentTime(this, Secondary));
    }
    if (Has(Hierarchy))
    {
        Cut(this, Hierarchy);
        ll_HierarchyStamp = now - TrackTimeUs(CurrentTime(this, Hierarchy));
    }
    Cut(this, Position);
    Cut(this, Rotation);
    const Row clock = Has(Action) ? Action : Has(Position) ? Position : Rotation;
    ll_LastFastSample = now - TrackTimeUs(CurrentTime(this, clock));
    // Points into the AI state track, whose events are reused once recording goes on.
    pst_AIStateEvent = nullptr;
    for (Row row : {Vertices, AIState, Dynamics, Father, TrackState, Rope, Type31}) Cut(this, row);
}

// ------------------------------------------------------------ recorder

CTimeRecorder::CTimeRecorder() { m_Entries.reserve(20); }

CTimeRecorder::~CTimeRecorder() { RemoveAll(); }

int32_t CTimeRecorder::EntryIndex(const OBJ_tdst_GameObject* object) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i]->pst_Object == object) return int32_t(i);
    return -1;
}

CTimeRecorderEntry* CTimeRecorder::FindEntry(const OBJ_tdst_GameObject* object) const
{
    const int32_t i = EntryIndex(object);
    return i < 0 ? nullptr : m_Entries[size_t(i)];
}

// Registers an object that has at least one recording bit or the AI-only bit. An object with both
// control flags set, or one already registered, is ignored, so each object has at most one entry.
void CTimeRecorder::AddObject(OBJ_tdst_GameObject* object)
{
    if (!object || !object->pst_Extended || !(object->pst_Extended->uw_RecordFlags & 0xFFE3)) return;
    constexpr uint32_t kBoth = OBJ_C_ControlFlag_NoDisplay | OBJ_C_ControlFlag_AIDisabled;
    if ((object->ul_ControlFlags & kBoth) == kBoth || FindEntry(object)) return;
    auto* e = new CTimeRecorderEntry;
    if (!e->Init(object))
    {
        e->Free();
        delete e;
        return;
    }
    m_Entries.push_back(e);
    e->AppendActionEvent(0.0f);
    e->AppendSecondaryEvent(0.0f);
    e->AppendHierarchyEvent();
    // Makes the next Update a sample frame, so the slow rows get their first events without
    // waiting up to half a second.
    m_i_Force = 1;
}

void CTimeRecorder::RemoveObject(OBJ_tdst_GameObject* object)
{
    const int32_t i = EntryIndex(object);
    if (i < 0) return;
    CTimeRecorderEntry* e = m_Entries[size_t(i)];
    // The last entry fills the gap, so the order of entries changes and index i then names another
    // entry. RewindObjects relies on this when an object goes away during its loop.
    m_Entries[size_t(i)] = m_Entries.back();
    m_Entries.pop_back();
    e->Free();
    delete e;
}

void CTimeRecorder::RemoveAll()
{
    // Removed in the middle of a rewind (its world closes): the sounds the
    // rewind muted and paused come back, as at the rewind's own stop.
    if (IsRewinding())
    {
        if (SoundOn()) SND_ResumeAll();
        SND_gi_SoundAllowed = 1;
    }
    for (CTimeRecorderEntry* e : m_Entries)
    {
        e->Free();
        delete e;
    }
    m_Entries.clear();
    m_i_State = Idle;
}

void CTimeRecorder::Start()
{
    if (m_Entries.empty())
    {
        m_i_State = Idle;
        return;
    }
    m_i_State = Recording;
    m_ull_Time = TIM_gull_TimeUs;
    m_i_Counter = 0;
    for (CTimeRecorderEntry* e : m_Entries)
    {
        // Stamps left from before the start are moved to now, so idle time is not counted into the
        // events that the two calls below close.
        e->ll_LastFastSample = e->ll_ActionStamp = e->ll_SecondaryStamp = e->ll_HierarchyStamp = Now();
        e->AppendActionEvent(0.0f);
        e->AppendSecondaryEvent(0.0f);
    }
}

// Brings the open sample up to the present before a stop or a rewind. The ring index stays put, so
// the partial length lies in the slot where StartRewind begins.
void CTimeRecorder::CloseSample()
{
    const int64_t now = Now();
    m_aul_Ring[m_ul_RingIndex] = uint32_t(std::max<int64_t>(0, TIM_Length(int64_t(m_ull_Time), now)));
    m_ull_Time = uint64_t(now);
    const uint16_t sample = DurationUnits(m_aul_Ring[m_ul_RingIndex]);
    for (CTimeRecorderEntry* e : m_Entries)
    {
        if (e->IsAIOnly()) continue;
        const uint16_t F = Duration(e->ll_LastFastSample, now);
        // Measured from the event's own start, not from the last fast sample, because an action
        // event can span many samples.
        Close(e, Row::Action, Duration(e->ll_ActionStamp, now));
        Close(e, Row::Blend, F);
        Close(e, Row::Secondary, Duration(e->ll_SecondaryStamp, now));
        e->ll_LastFastSample += int64_t(F) * TimeUnit;
        e->i_Force = 0;
        Close(e, Row::Hierarchy, Duration(e->ll_HierarchyStamp, now));
        for (Row row : {Row::Position, Row::Rotation})
        {
            Close(e, row, F);
            // A last key of the present pose, so that a rewind starts from where the object is
            // now.
            AppendRecorded(e, row, 1);
        }
        Close(e, Row::Vertices, F);
        for (Row row : {Row::AIState, Row::Dynamics, Row::Father, Row::TrackState, Row::Rope, Row::Type31})
            Close(e, row, sample);
    }
}

void CTimeRecorder::Update()
{
    if (m_i_State != Recording) return;
    const int64_t now = Now(), frame = Frame();
    // With no history yet, a forced frame adds nothing and only sets the flag; growth starts with
    // the next Update.
    if (m_i_HistoryValid && (m_ll_History > 0 || !m_i_Force))
        m_ll_History = std::min(m_ll_History + frame, MaxHistory);
    else
        m_i_HistoryValid = 1;

    bool sampleFrame = false;
    uint16_t sample = 0;
    // A forced sample can be shorter than 500 ms. That is why the real length goes into the ring
    // and the rewind reads it from there.
    if (now >= int64_t(m_ull_Time) + SampleLength || m_i_Force)
    {
        // The time base can lie ahead of now, as ClearHistory puts it 1 ms ahead. The length would
        // then be negative, and 0 is stored instead.
        m_aul_Ring[m_ul_RingIndex] = uint32_t(std::max<int64_t>(0, TIM_Length(int64_t(m_ull_Time), now)));
        sample = DurationUnits(m_aul_Ring[m_ul_RingIndex]);
        m_ull_Time = uint64_t(now);
        m_i_Force = 0;
        // The index now names the open sample's slot. It may still hold an old length until the
        // next sample or CloseSample overwrites it.
        m_ul_RingIndex = (m_ul_RingIndex + 1) % RingSize;
        sampleFrame = true;
    }

    for (CTimeRecorderEntry* e : m_Entries)
    {
        if (e->IsAIOnly()) continue;
        OBJ_tdst_GameObject* o = e->pst_Object;
        e->ll_RecordedTime += frame;

        // The hierarchy first: a change is a sample of the keys too.
        bool hierarchyFrame = false;
        if (e->Has(Row::Hierarchy))
        {
            const EVE_tdst_Event* newest = Newest(e, Row::Hierarchy);
            const uintptr_t recorded = EVE_GetRecordedFather(newest);
            // A new event is written when there is none, when the father changed, or after 5 s.
            if (!newest || recorded != FatherMark(o) || now - e->ll_HierarchyStamp >= kHierarchyRestate)
            {
                Close(e, Row::Hierarchy, Duration(e->ll_HierarchyStamp, now));
                AppendRecorded(e, Row::Hierarchy, 1);
                e->ll_HierarchyStamp = now;
                hierarchyFrame = true;
            }
        }

        const bool fast = hierarchyFrame || now >= e->ll_LastFastSample + FastSampleLength || e->i_Force || sampleFrame;
        uint16_t F = 0;
        if (fast)
        {
            // The sub-millisecond rest stays with the next sample, so the
            // durations add up to the recorded time instead of drifting.
            F = Duration(e->ll_LastFastSample, now);
            e->ll_LastFastSample += int64_t(F) * TimeUnit;
            Close(e, Row::Blend, F);
            AppendRecorded(e, Row::Blend, 1);
        }
        // Repeats an unchanged secondary action after 30 s, before its duration could reach the 65
        // s cap.
        if (e->Has(Row::Secondary) && now - e->ll_SecondaryStamp > kSecondaryRestate) e->AppendSecondaryEvent(0.0f);
        if (fast)
        {
            for (Row row : {Row::Position, Row::Rotation})
            {
                if (!e->Has(row)) continue;
                Close(e, row, F);
                // After Close, so the old key keeps its true length F; the copy then takes no time
                // and the new key follows it.
                if (e->i_Force) AppendCut(e, row);
                AppendRecorded(e, row, 1);
            }
        }
        e->i_Force = 0;
        if (fast)
        {
            Close(e, Row::Vertices, F);
            AppendRecorded(e, Row::Vertices, 1);
        }
        // The rows below are written only on sample frames and closed with the length stored in
        // the ring, so their events line up with its slots.
        if (!sampleFrame) continue;
        for (Row row : {Row::AIState, Row::Dynamics, Row::Father, Row::TrackState, Row::Rope, Row::Type31})
        {
            if (!e->Has(row)) continue;
            Close(e, row, sample);
            EVE_tdst_Event* ev = Append(e, row, 1);
            if (!ev) continue;
            // The AI state also takes the newest action event and the seconds since it began.
            // PlayEntry uses them on the last step to restore the action.
            if (row == Row::AIState)
                EVE_RecordAIState(ev, o, Newest(e, Row::Action),
                                  float(now - e->ll_ActionStamp) / 1000000.0f);
            else
                EVE_RecordState(ev, o);
        }
    }
}

void CTimeRecorder::Stop()
{
    if (!m_Entries.empty()) CloseSample();
    // StopRewind compares this with the rewound time: a recorder stopped at 20 s and rewound to 17
    // s goes back to Recording.
    m_ull_PauseTime = TIM_gull_TimeUs;
    m_i_State = Idle;
}

// Closes no sample, unlike Stop; it only notes when the pause began, for Resume to measure.
void CTimeRecorder::Pause()
{
    if (m_Entries.empty())
    {
        m_i_State = Idle;
        return;
    }
    m_ull_PauseTime = TIM_gull_TimeUs;
    m_i_State = Paused;
}

void CTimeRecorder::Resume()
{
    if (m_Entries.empty())
    {
        m_i_State = Idle;
        return;
    }
    m_i_State = Recording;
    // Takes the pause out of what is shifted below. Paused at 10 s and resumed at 14 s, an action
    // begun at 9 s is dated 13 s and so has lasted 1 s.
    const int64_t shift = Now() - int64_t(m_ull_PauseTime);
    m_ull_Time = uint64_t(int64_t(m_ull_Time) + shift);
    for (CTimeRecorderEntry* e : m_Entries)
    {
        e->ll_LastFastSample += shift;
        e->ll_ActionStamp += shift;
        e->ll_HierarchyStamp += shift;
    }
}

// Throws the recorded events away but keeps the entries and their tracks. A paused recorder
// resumes, while an idle one stays idle.
void CTimeRecorder::Restart()
{
    if (m_Entries.empty())
    {
        m_i_State = Idle;
        return;
    }
    if (m_i_State == Paused) Resume();
    std::fill(m_aul_Ring, m_aul_Ring + kRingCleared, 0u);
    m_ll_History = 0;
    m_f_ActionLeftover = 0.0f;
    m_ull_Time = TIM_gull_TimeUs;
    for (CTimeRecorderEntry* e : m_Entries)
    {
        if (e->IsAIOnly()) continue;
        e->ll_LastFastSample = 0;
        if (TrackRef r = Ref(e, Row::Action); r.track && r.track->pst_AllEvents)
            for (uint32_t i = 0; i < r.params->uw_RingCapacity; ++i) EVE_ClearRecordEvent(&r.track->pst_AllEvents[i]);
        e->ll_ActionStamp = Now();
        for (uint32_t row = 0; row < CTimeRecorderEntry::RowCount; ++row)
        {
            TrackRef r = Ref(e, Row(row));
            if (!r.track) continue;
            r.track->uw_NumEvents = 0;
            r.params->uw_RingStart = 0;
            r.params->uw_CurrentEvent = 0;
            r.params->f_Time = 0.0f;
        }
        e->AppendActionEvent(0.0f);
        e->AppendSecondaryEvent(0.0f);
        e->AppendHierarchyEvent();
        e->ll_HierarchyStamp = Now();
    }
}

void CTimeRecorder::ClearHistory()
{
    m_ll_History = 0;
    m_i_Force = 1;
    m_ull_Time = TIM_gull_TimeUs + uint64_t(TimeUnit);
    std::fill(m_aul_Ring, m_aul_Ring + kRingCleared, 0u);
}

// Spends rewindable time without rewinding. The history stops at 0: taking 5 s from 3 s leaves
// none.
void CTimeRecorder::UseTime(int64_t us)
{
    m_ll_History = std::max<int64_t>(0, m_ll_History - us);
    if (m_i_State == Recording) m_i_Force = 1;
}

void CTimeRecorder::ForceSample(OBJ_tdst_GameObject* object)
{
    if (CTimeRecorderEntry* e = FindEntry(object)) e->i_Force = 1;
}

void CTimeRecorder::OnActionChanged(OBJ_tdst_GameObject* object)
{
    if (CTimeRecorderEntry* e = FindEntry(object)) e->AppendActionEvent(m_f_ActionLeftover);
    // The leftover serves one change only and is cleared even when the object has no entry, so it
    // cannot shift a later, unrelated action.
    m_f_ActionLeftover = 0.0f;
}

void CTimeRecorder::OnSecondaryActionChanged(OBJ_tdst_GameObject* object)
{
    if (CTimeRecorderEntry* e = FindEntry(object)) e->AppendSecondaryEvent(0.0f);
}

// Does nothing without entries or history. Otherwise sound is disallowed until StopRewind or
// RemoveAll allows it again.
void CTimeRecorder::StartRewind()
{
    if (m_Entries.empty() || m_ll_History <= 0) return;
    SND_gi_SoundAllowed = 0;
    // A stopped recorder needs no closing here, as Stop already did it.
    if (m_i_State == Recording) CloseSample();
    m_i_SavedState = m_i_State;
    m_i_State = Rewinding;
    if (m_ll_History >= MaxHistory)
        m_ll_History = int64_t(float(MaxHistory) - (float(SampleLength) - float(m_aul_Ring[m_ul_RingIndex]) / 60.0f));
    // The µs left in the current slot. Each slot is zeroed once its length has been taken over.
    m_ll_Remaining = int64_t(m_aul_Ring[m_ul_RingIndex]) * 1000;
    m_aul_Ring[m_ul_RingIndex] = 0;
    for (CTimeRecorderEntry* e : m_Entries)
    {
        if (e->IsAIOnly()) continue;
        EVE_RunAllTracks(e->pst_Tracks, true);
        EVE_SetTracksToEnd(e->pst_Tracks);
    }
}

// The rewind goes on to the start of the current slot before it ends, so it stops on a sample
// boundary.
void CTimeRecorder::RequestStop()
{
    if (m_i_State == Rewinding) m_i_State = StopRequested;
}

void CTimeRecorder::RewindStep()
{
    if (!IsRewinding()) return;
    const int64_t raw = int64_t(-(float(Frame()) * m_f_RewindSpeed));
    // Rounds to whole ms, the unit of the recorded durations, and goes back at least 1 ms at any
    // speed from 0 up. A frame of 16,667 µs at speed 1 gives -17,000; a raw step of -200 gives
    // -1,000.
    int64_t step = ((raw + 500) / 1000) * 1000 - 1000;
    const int64_t before = m_ll_Remaining;
    m_ll_Remaining += step;
    if (m_ll_Remaining <= 0)
    {
        if (m_i_State == StopRequested || m_ll_History <= 0)
        {
            // The last step is shortened to what was left in the slot, so the time lands exactly
            // on its start.
            step = -before;
            m_ll_Remaining = 0;
            m_i_State = LastStep;
        }
        else
        {
            // Adding RingSize first keeps the unsigned index from wrapping below 0. What overshot
            // the old slot is taken from the previous one: 5,000 left and a step of -17,000 give
            // -12,000, and a 500 ms slot makes that 488,000.
            m_ul_RingIndex = (m_ul_RingIndex + RingSize - 1) % RingSize;
            m_ll_Remaining += 1000 * int64_t(m_aul_Ring[m_ul_RingIndex]);
            m_aul_Ring[m_ul_RingIndex] = 0;
        }
    }
    m_ll_RewindStep = step;
    m_ull_Time = uint64_t(int64_t(m_ull_Time) + step);
    // The last step can be 0 when nothing was left in the slot; no track moves then, but
    // StopRewind still has to run.
    if (step < 0) RewindObjects(float(step) / 1000000.0f);
    if (m_i_State == LastStep) StopRewind();
}

// Steps one entry's tracks by a negative track time. The order matters: the action is restored
// from the AI state event remembered in the previous step, before the AI state track itself moves.
void CTimeRecorder::PlayEntry(CTimeRecorderEntry* e, float step)
{
    OBJ_tdst_GameObject* o = e->pst_Object;
    auto play = [&](Row row) {
        TrackRef r = Ref(e, row);
        if (r.track && r.track->pst_AllEvents && r.track->uw_NumEvents)
            EVE_PlayRecordedTrack(o, e->pst_Tracks->pst_Data, r.params, r.track, step);
    };
    play(Row::Blend);
    float seconds = 0.0f;
    const EVE_tdst_ActionRecord* held = EVE_GetAIStateAction(e->pst_AIStateEvent, &seconds);
    if (m_i_State == LastStep && e->Has(Row::AIState) && held)
        EVE_RestoreActionState(o, held, seconds);
    else
        play(Row::Action);
    play(Row::Secondary);
    // The flag is off while the hierarchy and key rows play and on for the rows after them; the
    // caller's value is put back at the end.
    const bool hierarchy = EVE_gb_Hierarchy;
    EVE_gb_Hierarchy = false;
    for (Row row : {Row::Hierarchy, Row::Position, Row::Rotation, Row::Vertices}) play(row);
    if (o == AI_gpst_MainActors[0]) OBJ_ComputeLocalMatrix(o);
    EVE_gb_Hierarchy = true;
    play(Row::AIState);
    // Remembered for the next step, which may be the last and then takes the held action from it.
    if (TrackRef r = Ref(e, Row::AIState); r.track && r.track->uw_NumEvents)
        e->pst_AIStateEvent = EVE_GetEvent(r.track, r.params, r.params->uw_CurrentEvent);
    for (Row row : {Row::Dynamics, Row::Father, Row::TrackState, Row::Rope, Row::Type31}) play(row);
    EVE_gb_Hierarchy = hierarchy;
}

void CTimeRecorder::RewindObjects(float seconds)
{
    m_ll_History = std::max<int64_t>(0, int64_t(float(m_ll_History) + seconds * 1000000.0f));
    if (WOR_gpst_CurrentWorld) WOR_gpst_CurrentWorld->f_TimeMarker = 0.0f;
    const int64_t stepUs = int64_t(seconds * 1000000.0f);
    const bool rewinding = IsRewinding();
    // The index advances inside the loop, because an entry removed on the way is replaced by the
    // last one, which must be visited at the same index.
    for (size_t i = 0; i < m_Entries.size();)
    {
        CTimeRecorderEntry* e = m_Entries[i];
        OBJ_tdst_GameObject* o = e->pst_Object;
        if (e->IsAIOnly())
        {
            AI_tdst_Instance* ai = o->pst_Extended ? o->pst_Extended->pst_AI : nullptr;
            if (!ai || !(o->ul_ControlFlags & OBJ_C_ControlFlag_Live) || (o->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled))
            {
                ++i;
                continue;
            }
            AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = o;  // the instance runs as its object
            const bool goOn = AI_RunInstance(ai) != 0;
            // A run that removed its own object took the entry with it: the
            // entry moved into its place is visited next. (A new entry at the
            // freed one's address names another object.)
            const bool kept = i < m_Entries.size() && m_Entries[i] == e && e->pst_Object == o;
            if (kept && goOn && rewinding) AI_TriggerEvent(o, 7);
            if (!goOn) break;  // the instance ended the AI pass
            if (kept) ++i;
            continue;
        }
        // The entry steps back only while its history holds the whole step:
        // it never plays before its first sample.
        if (e->ll_RecordedTime + stepUs >= 0)
        {
            e->ll_RecordedTime += stepUs;
            PlayEntry(e, seconds * TickScale);
            ++i;
            continue;
        }
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)
        {
            // Created during the recorded time: it goes, and the entry moved
            // into its place is visited next.
            if (WOR_tdst_World* world = WOR_gpst_CurrentWorld)
            {
                COL_SAP_RemoveObject(o, world);
                WOR_World_RemoveObject(world, o);
            }
            OBJ_GameObject_Remove(o, false);
            // Removing the object may already have dropped its entry. RemoveObject only compares
            // the pointer, so it does not read the removed object.
            if (i < m_Entries.size() && m_Entries[i] == e) RemoveObject(o);
            continue;
        }
        ++i;
    }
    for (CTimeRecorderEntry* e : m_Entries)
    {
        if (!e->Has(Row::Hierarchy)) OBJ_ComputeLocalMatrix(e->pst_Object);
        if (rewinding) AI_TriggerEvent(e->pst_Object, 7);
    }
}

void CTimeRecorder::FinishObjects()
{
    m_i_Counter = 0;
    for (CTimeRecorderEntry* e : m_Entries)
    {
        OBJ_tdst_GameObject* o = e->pst_Object;
        // Before the tracks are reset below, because the cut needs their current event and time.
        if (!e->IsAIOnly()) e->EndRewind();
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ANI_ApplyActionPlayersNow(o, 3);  // reference matrix
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base && o->pst_Base->pst_Dynamics)
            o->pst_Base->pst_Dynamics->ul_Flags |= 0x800000u;
        // The zone matrix takes over the rewound position before the collisions are computed
        // below.
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDM) && o->pst_Extended && o->pst_Extended->pst_Collision)
            if (COL_tdst_ZoneSet* z = o->pst_Extended->pst_Collision->pst_ZoneSet; z && z->pst_Matrix)
                *z->pst_Matrix = *o->pst_Matrices;
        if (!e->IsAIOnly()) EVE_ResetAllTracks(e->pst_Tracks);
    }
    if (WOR_tdst_World* world = WOR_gpst_CurrentWorld)
    {
        COL_ComputeWorldCollisions(world);
        COL_ComputeElementCollisions(world);
    }
    if (SoundOn())
    {
        SND_StopRewoundSounds();
        SND_ResumeAll();
        CVoiceManager::GetInstance()->OnRewind();
        CMusicManager::GetInstance()->OnRewind();
    }
}

void CTimeRecorder::StopRewind()
{
    if (m_Entries.empty())
    {
        m_i_State = Idle;
        return;
    }
    // Set before FinishObjects, whose entries date their stamps from the game clock.
    TIM_gull_TimeUs = m_ull_Time;
    FinishObjects();
    m_i_State = Idle;
    // Recording goes on if it was not idle before the rewind, or if it was last stopped or paused
    // at or after the moment reached.
    if (m_i_SavedState != Idle || m_ull_PauseTime >= m_ull_Time)
    {
        m_i_State = Recording;
        // With all history used up, the next Update adds no time and only sets the flag again.
        if (m_ll_History == 0) m_i_HistoryValid = 0;
    }
    SND_gi_SoundAllowed = 1;
}
