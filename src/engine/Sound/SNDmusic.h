#pragma once
// The music manager: seven music slots, each holding one music event, and
// the rule of which plays. Slot 0 is the base music; after the pieces of
// slots 3 and 4 it comes back, after slot 5 nothing does; slot 6 is an
// override played over the rest that hands back to the slot asked for
// meanwhile; slots 1 and 2 play until replaced. A change cross-fades: the
// old music fades out over one second and the new one starts when nothing
// older plays. Changes wait while a voice line plays (the voice manager
// sets the voice-speaking flag). Main thread; the sound calls lock.

#include <cstdint>

class CMusicManager
{
public:
    static constexpr int32_t kNoSlot = 7;
    /// Editor id of the special event: while it is current slots 3 to 5 are refused.
    static constexpr uint32_t kSpecialEvent = 459056;

    /// The singleton; it lives for the whole program, emptied at sound
    /// start-up, shutdown and world reinitialisation.
    static CMusicManager* GetInstance();

    /// Stores the slot's event (0..6); slot 6 plays at once as the override
    /// (refused while one plays), slot 0 may start at once. The instance id
    /// or -1.
    int32_t SetSlotEvent(int32_t slot, uint32_t event);
    /// Asks for the slot to play; the instance id, or -1 when refused, held
    /// back (it starts later) or empty.
    int32_t PlaySlot(int32_t slot);
    /// Slot 6 stops the override, another slot the current music when it is
    /// that slot; both with a 1-second fade.
    void StopSlot(int32_t slot);
    /// Plays the event once beside the slots, untracked once it started.
    int32_t PlayOneShot(uint32_t event);
    /// How many of override, current, previous and before-previous play.
    int32_t CountPlaying() const;
    /// After a resume: the current slot plays its slot's event again when it changed.
    void RestartCurrent();
    /// After a time rewind: slot 0's music that no longer plays starts again, forced.
    void OnRewind();
    /// The per-frame step (while the sound is on, before the voice manager).
    void Update();
    void Reset();

    /// Set by the voice manager while a voice line plays.
    void SetVoiceSpeaking(bool speaking) { m_i_VoiceSpeaking = speaking ? 1 : 0; }
    bool IsVoiceSpeaking() const { return m_i_VoiceSpeaking != 0; }

    // Queries of the AI functions.
    /// The current slot while its instance plays, else 7.
    int32_t GetPlayingSlot() const;
    /// The current music's instance when its slot is below 7, else -1.
    int32_t GetCurrentInstance() const { return m_st_Current.l_Slot < kNoSlot ? m_st_Current.l_Instance : -1; }
    /// The override's instance while it plays, else -1.
    int32_t GetOverrideInstance() const;
    uint32_t GetSlotEvent(int32_t slot) const;

private:
    struct Music
    {
        int32_t l_Slot = kNoSlot;
        uint32_t ul_Event = 0;
        int32_t l_Instance = -1;
    };

    bool Plays(const Music& m) const;
    bool OverridePlays() const { return Plays(m_st_Override); }
    bool IsSpecial(uint32_t event) const;
    void Push(int32_t slot, uint32_t event, int32_t instance);
    void StopOlder();
    void FadeOutAndHold(int32_t slot, uint32_t event);
    int32_t Start(int32_t slot);
    void ReturnTo(int32_t slot, bool hold);
    void BackToZero();
    void EndOverride();

    int32_t m_i_VoiceSpeaking = 0;   // set and cleared by the voice manager
    int32_t m_i_RestartPending = 0;  // the current music was faded out; the new piece starts later
    int32_t m_i_OverrideStopNGo = 0; // the override's event is a StopNGo event
    Music m_st_Current, m_st_Previous, m_st_BeforePrevious;
    Music m_st_Override;               // slot 6 while an override exists
    int32_t m_l_ReturnSlot = kNoSlot;  // asked for while the override played
    uint32_t m_aul_SlotEvents[7] = {};
};
