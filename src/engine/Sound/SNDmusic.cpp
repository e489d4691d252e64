// The music manager (see SNDmusic.h). The current, previous and
// before-previous music form a short history: a new piece pushes it down,
// and the older entries still playing are stopped when the next one starts.

#include "engine/Sound/SNDmusic.h"

#include <initializer_list>

#include "engine/Sound/SNDinterface.h"
#include "sound/SNDproject.h"

namespace
{
// Fade-out time of a current or override music that is stopped or replaced with a fade.
constexpr float kFadeSeconds = 1.0f;

int32_t PlayMusic(uint32_t event, int forced = 0)
{
    return SND_PlayEvent(nullptr, 0, event, forced);
}

bool InPieces(int32_t slot)
{
    return slot >= 3 && slot <= 5;
}
}  // namespace

CMusicManager* CMusicManager::GetInstance()
{
    static CMusicManager s_Instance;
    return &s_Instance;
}

void CMusicManager::Reset()
{
    *this = CMusicManager();
}

bool CMusicManager::Plays(const Music& m) const
{
    // A music without a real slot, such as the entry PlayOneShot leaves, does not count as playing
    // even while it sounds.
    return m.l_Slot < kNoSlot && SND_IsPlaying(m.l_Instance);
}

bool CMusicManager::IsSpecial(uint32_t event) const
{
    if (!event) return false;
    // Compares in whichever form events currently have: editor ids once the flag is set, handles
    // before.
    return SND_gi_EditorIdFlag ? event == kSpecialEvent : event == SND_fn_hGetSoundEventHandleFromEditorId(kSpecialEvent);
}

uint32_t CMusicManager::GetSlotEvent(int32_t slot) const
{
    return slot >= 0 && slot < kNoSlot ? m_aul_SlotEvents[slot] : 0;
}

int32_t CMusicManager::GetPlayingSlot() const
{
    return Plays(m_st_Current) ? m_st_Current.l_Slot : kNoSlot;
}

int32_t CMusicManager::GetOverrideInstance() const
{
    return OverridePlays() ? m_st_Override.l_Instance : -1;
}

int32_t CMusicManager::CountPlaying() const
{
    return int32_t(OverridePlays()) + Plays(m_st_Current) + Plays(m_st_Previous) + Plays(m_st_BeforePrevious);
}

// Stops nothing itself: the before-previous entry is simply forgotten, so callers run StopOlder
// first. With A playing, B makes A the previous music; when C comes, StopOlder cuts A and B
// becomes the previous one.
void CMusicManager::Push(int32_t slot, uint32_t event, int32_t instance)
{
    m_st_BeforePrevious = m_st_Previous;
    const int32_t s = m_st_Current.l_Slot;
    // The event is read from the slot table, not from the current entry, so SetSlotEvent must push
    // before it overwrites the table.
    m_st_Previous = {s, s < kNoSlot ? m_aul_SlotEvents[s] : 0, m_st_Current.l_Instance};
    m_st_Current = {slot, event, instance};
}

void CMusicManager::StopOlder()
{
    for (const Music* m : {&m_st_Previous, &m_st_BeforePrevious})
        if (SND_IsPlaying(m->l_Instance)) SND_Stop(m->l_Instance, 0.0f);
}

void CMusicManager::FadeOutAndHold(int32_t slot, uint32_t event)
{
    // The stop comes before the push, because afterwards the current entry is the new piece, which
    // has no instance yet. Update starts that piece once the fading one is silent.
    SND_Stop(m_st_Current.l_Instance, kFadeSeconds);
    m_i_RestartPending = 1;
    Push(slot, event, -1);
}

int32_t CMusicManager::Start(int32_t slot)
{
    const uint32_t event = m_aul_SlotEvents[slot];
    const int32_t instance = PlayMusic(event);
    // A refused or failed play leaves the history as it was.
    if (instance <= 0) return -1;
    Push(slot, event, instance);
    return instance;
}

// ------------------------------------------------------------ requests

int32_t CMusicManager::SetSlotEvent(int32_t slot, uint32_t event)
{
    if (slot < 0 || slot >= kNoSlot) return -1;
    // Slot 6 is the override: it is kept outside the history and the slot table, starts at once,
    // and is refused while another override plays.
    if (slot == 6)
    {
        if (OverridePlays()) return -1;
        StopOlder();
        m_st_Override = {6, event, PlayMusic(event)};
        if (SND_IsStopNGoEvent(event)) m_i_OverrideStopNGo = 1;
        return m_st_Override.l_Instance;
    }
    int32_t result = -1;
    const Music& c = m_st_Current;
    // Only slot 0 can start music from here, and only when nothing is current, its own event
    // changes, or the special event comes in. Otherwise the event is just stored and the answer is
    // -1.
    const bool change = c.l_Slot == kNoSlot || (c.l_Slot == 0 && event != m_aul_SlotEvents[0]) ||
                        (IsSpecial(event) && event != c.ul_Event);
    if (slot == 0 && !m_i_OverrideStopNGo && change)
    {
        StopOlder();
        // During a rewind the piece becomes current without an instance; OnRewind can then start
        // it with a forced play.
        if (!SND_gi_SoundAllowed)
            Push(0, event, -1);
        else if (Plays(c) && (m_i_VoiceSpeaking || OverridePlays()))
            FadeOutAndHold(0, event);
        else
        {
            const int32_t instance = PlayMusic(event);
            if (instance <= 0)
            {
                // The event is stored even though the play failed, so a later PlaySlot(0) can try
                // it again.
                m_aul_SlotEvents[0] = event;
                return -1;
            }
            Push(0, event, instance);
            result = instance;
        }
    }
    // Written last, since both the change test and Push need the slot's old event.
    m_aul_SlotEvents[slot] = event;
    return result;
}

int32_t CMusicManager::PlaySlot(int32_t slot)
{
    if (slot < 0 || slot >= kNoSlot) return -1;
    if (m_i_OverrideStopNGo || (OverridePlays() && InPieces(slot)))
    {
        // Remembered for EndOverride: a request for slot 4 during the override is carried out when
        // the override ends.
        m_l_ReturnSlot = slot;
        return -1;
    }
    const Music& c = m_st_Current;
    if (IsSpecial(c.ul_Event) && InPieces(slot)) return -1;
    // A playing slot 4 or 5 is not interrupted by a request for slot 0.
    if (slot == 0 && (c.l_Slot == 4 || c.l_Slot == 5) && SND_IsPlaying(c.l_Instance)) return -1;
    const uint32_t event = m_aul_SlotEvents[slot];
    if (!event || (c.ul_Event == event && Plays(c))) return -1;
    StopOlder();
    const bool playing = Plays(c);
    // In these cases the old piece fades out first and the new one waits: an override plays, slot
    // 0 follows a playing slot 3, or a voice speaks over playing music. Slots 4 and 5 do not wait
    // for a voice.
    if (OverridePlays() || (slot == 0 && c.l_Slot == 3 && playing) ||
        (m_i_VoiceSpeaking && slot != 4 && slot != 5 && playing))
    {
        FadeOutAndHold(slot, event);
        return -1;
    }
    return Start(slot);
}

void CMusicManager::StopSlot(int32_t slot)
{
    if (slot == 6)
    {
        if (OverridePlays()) SND_Stop(m_st_Override.l_Instance, kFadeSeconds);
        // Cleared at once, while the instance stays stored so that Update notices when the fade
        // has ended and calls EndOverride.
        m_i_OverrideStopNGo = 0;
        return;
    }
    // The entry is kept, so Update sees the end of the fade and goes from slot 3 or 4 back to slot
    // 0.
    if (m_st_Current.l_Slot == slot && SND_IsPlaying(m_st_Current.l_Instance))
        SND_Stop(m_st_Current.l_Instance, kFadeSeconds);
}

int32_t CMusicManager::PlayOneShot(uint32_t event)
{
    StopOlder();
    m_st_BeforePrevious = m_st_Previous;
    const int32_t instance = PlayMusic(event);
    // The current music stays as it is. Having no slot, this entry neither counts as playing nor
    // delays a pending restart.
    m_st_Previous = {kNoSlot, 0, instance};
    return instance;
}

void CMusicManager::RestartCurrent()
{
    const int32_t slot = m_st_Current.l_Slot;
    // Does something only when the slot was given another event after its music started.
    if (slot >= kNoSlot || m_st_Current.ul_Event == m_aul_SlotEvents[slot]) return;
    StopOlder();
    Start(slot);
}

void CMusicManager::OnRewind()
{
    // Forced, so that it plays even while SND_gi_SoundAllowed is cleared. Only slot 0 is brought
    // back this way.
    if (m_st_Current.l_Slot == 0 && !SND_IsPlaying(m_st_Current.l_Instance))
        m_st_Current.l_Instance = PlayMusic(m_st_Current.ul_Event, 1);
}

// ------------------------------------------------------------ frame step

void CMusicManager::ReturnTo(int32_t slot, bool hold)
{
    const uint32_t event = m_aul_SlotEvents[slot];
    // An empty slot, or one whose event already plays, needs no change.
    if (!event || (m_st_Current.ul_Event == event && Plays(m_st_Current))) return;
    StopOlder();
    if (hold)
        FadeOutAndHold(slot, event);
    else
        Start(slot);
}

void CMusicManager::BackToZero()
{
    const bool playing = Plays(m_st_Current);
    // The same conditions as in PlaySlot: fade and wait under an override, after slot 3, or while
    // a voice speaks over the music.
    ReturnTo(0, OverridePlays() || (m_st_Current.l_Slot == 3 && playing) || (m_i_VoiceSpeaking && playing));
}

void CMusicManager::EndOverride()
{
    m_st_Override = Music();
    m_i_OverrideStopNGo = 0;
    const Music& c = m_st_Current;
    const bool playing = Plays(c);
    // Carries out the request PlaySlot stored. Slots 3 and 5 do not replace the special event;
    // without a stored piece, a silent slot 0 or 3 leads back to slot 0.
    switch (m_l_ReturnSlot)
    {
    case 3:
        if (!IsSpecial(c.ul_Event)) ReturnTo(3, OverridePlays() || (m_i_VoiceSpeaking && playing));
        break;
    case 4: ReturnTo(4, OverridePlays()); break;
    case 5:
        if (!IsSpecial(c.ul_Event)) ReturnTo(5, OverridePlays());
        break;
    default:
        if ((c.l_Slot == 0 || c.l_Slot == 3) && !playing) BackToZero();
        break;
    }
    // Cleared so that the next override does not repeat this return.
    m_l_ReturnSlot = kNoSlot;
}

void CMusicManager::Update()
{
    // Handled before the end-of-piece test, which then already sees the music EndOverride chose.
    if (m_st_Override.l_Slot == 6 && !SND_IsPlaying(m_st_Override.l_Instance)) EndOverride();
    // A piece ended: its instance was started and is gone (a held piece
    // waiting for its restart has none yet).
    const Music& c = m_st_Current;
    // An instance of -1 is a held piece that has not started, so it must not count as ended.
    const bool ended = c.l_Instance != -1 && !SND_IsPlaying(c.l_Instance);
    if (!m_i_OverrideStopNGo && ended)
    {
        // Slots 3 and 4 give way to slot 0, slot 5 to silence, while an ended slot 0 stays
        // current.
        if (c.l_Slot == 3 || c.l_Slot == 4)
            BackToZero();
        else if (c.l_Slot == 5)
            m_st_Current = Music();
    }
    for (Music* m : {&m_st_Previous, &m_st_BeforePrevious})
        if (!Plays(*m)) m->l_Instance = -1;
    // The held piece starts only when the whole history is silent, so it never overlaps the one
    // fading out.
    if (m_i_RestartPending && m_st_Current.l_Slot < kNoSlot && !Plays(m_st_Previous) &&
        !Plays(m_st_BeforePrevious) && !Plays(m_st_Current))
    {
        m_st_Current.l_Instance = PlayMusic(m_st_Current.ul_Event);
        m_i_RestartPending = 0;
    }
}
