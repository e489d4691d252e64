#pragma once
// The sound manager: between the tool layer (which calls it under the tool
// lock) and the renderer. It owns the renderer, the software mixing chain's
// end (the mixer, pulled by the renderer through a resampler) and its voices,
// and limits the renderer's voices with a voice budget of "NB_AUDIBLE_VOICES"
// voices. A resource with a voice limit carries a second budget of its own;
// a dispatch handle says which budget (or the renderer) holds a voice.
//
// Software-mixed samples (marked for software mixing, or streamed) play
// through a sample player whose chain ends in the mixer (a looping one
// through the looping player), silences as a silence node in the mixer,
// MultiTracks through the MultiTrack player.

#include "sound/SNDbudget.h"
#include "sound/SNDtypes.h"

#include <cstdint>
#include <vector>

struct RDSound3D;
struct SND_tdst_BinRes;
struct SND_tdst_InitParameters;
struct SND_tdst_MicroPlacement;
class TMixer;
class TResampler;

class PPlayer;
class SSilence;

struct SndManagerVoice
{
    uint32_t ul_Kind;      // the resource's loop flag
    uint32_t ul_Software;  // 0: renderer voice through the budget
    SndBudgetVoice* p_BudgetVoice;
    PPlayer* p_Player = nullptr;  // software samples: the player, its output in the mixer
    int32_t l_MixerKey = -1;
    SSilence* p_Silence = nullptr;  // silences: the node in the mixer
    uint32_t ul_Theme = 0;          // the player is a theme part's voice player

    bool Software() const { return p_Player || p_Silence; }
    bool Finished() const;
};

/// A MultiTrack channel's values, one per track index (16.16 dB), set by
/// the channel changes of events; made with the project's channel list.
struct SndMttChannel
{
    uint32_t ul_Id;
    SndReal* p_Values;
    uint32_t ul_Count;
};

/// Empties the table (nothing for null).
void SndManager_InitChannelValues(SndMttChannel* channel);
/// Frees the values; count 0.
void SndManager_FreeChannelValues(SndMttChannel* channel);

class SndManager
{
public:
    ~SndManager();
    /// 0, or -1 when the renderer or the chain cannot be made (all undone).
    int32_t Init(const SndFormat* format, const SND_tdst_InitParameters* parameters);

    int32_t PlayResource(SND_tdst_BinRes* res, const SndPar* par, int32_t priority);
    int32_t UpdateVoice(int32_t voice, const SndPar* par);
    int32_t PollVoice(int32_t voice);
    void StopVoice(int32_t voice);
    void PauseVoice(int32_t voice);
    int32_t ResumeVoice(int32_t voice);
    SndReal GetVoicePosition(int32_t voice);
    /// Stores value at the track index of the channel's table (grown with
    /// zeros; an unknown channel or a negative index stores nothing) and
    /// passes all five to every software voice's player.
    void SetVoiceParameter(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel);
    void SendVoiceCommand(const int32_t (&values)[5]);
    /// A theme part (and its alternative, played next) on a voice player
    /// in the mixer, from offset (16.16 s). Parts must be software-mixed.
    int32_t PlayThemePart(SND_tdst_BinRes* res, SND_tdst_BinRes* alternative, const SndPar* par, int32_t priority,
                          SndReal offset);
    /// The players' end callback (a part fully played out) and loop
    /// callback (a part near its end), engine-wide; each gets the voice id.
    static void SetNotifyCallbacks(void (*end)(void*), void (*loop)(void*));
    /// The next part of a theme voice: 1 queued, 0 refused.
    int32_t QueueThemePart(int32_t voice, SND_tdst_BinRes* res);
    /// A track fade on the part a theme voice plays (MultiTrack parts).
    void SetThemeTrackFade(int32_t voice, SndReal volume, SndReal duration, int32_t curve, int32_t track,
                           uint32_t channel);
    /// Once per engine frame: the budget is rebalanced, the renderer ticks.
    void Update();
    /// 1 when the voices could be rebuilt for the renderer's voice count.
    int32_t ReinitVoices();
    /// 1 when the renderer took the mode (1 or 3); the manager's mode and
    /// spatialisation kind then follow the renderer's.
    int32_t SetOutputMode(uint32_t mode);
    uint32_t GetOutputMode() const { return m_ulOutputMode; }
    /// 0 (pan) in mode 1, 2 (angle) in mode 3.
    uint32_t GetSpatialisationKind() const { return m_ulSpatialKind; }
    /// Stores value at the index of layer group 0's parameters (grown with
    /// zeros; a negative index stores nothing).
    void SetLayerParam(SndReal value, SndReal second, int32_t index);
    /// Layer group 0's value at index; 0 beyond the table.
    SndReal GetLayerParam(int32_t index) const;
    uint32_t VoiceCount() const;

    SndVoiceBudget m_Budget;
    SndVoiceOps m_stOps = {};
    RDSound3D* m_pRenderer = nullptr;
    TMixer* m_pMixer = nullptr;
    TResampler* m_pResampler = nullptr;
    SndFormat m_stFormat = {0, 0, 0, 0};

private:
    /// Mode and kind from the renderer's mode; false (mode 1) for another.
    bool FollowRendererMode();
    uint32_t m_ulOutputMode = 1;
    uint32_t m_ulSpatialKind = 0;
    uint32_t m_ulRequestedMode = 1;
    std::vector<SndReal> m_LayerParams;  // layer group 0
    SndManagerVoice* Find(int32_t voice) const;
    int32_t PlaySoftware(SND_tdst_BinRes* res, const SndPar* par);
    int32_t PlaySilence(SND_tdst_BinRes* res);
    int32_t Store(SndManagerVoice* v);
    void Remove(int32_t voice);
    std::vector<SndManagerVoice*> m_Voices;  // the voice is the index
};

/// Makes the manager (holder set) with the renderer: the one already made,
/// else one on the default output device. 0, or -1.
int32_t SndManager_Create(SndManager** holder, const SndFormat* format, const SND_tdst_InitParameters* parameters);
void SndManager_Destroy(SndManager** holder);
