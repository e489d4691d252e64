#pragma once
// The looping sample player: the intro (the data before the loop start)
// plays once, then the loop part repeats without a gap. A sample player
// plays the current part into a voice link in direct mode; near a part's
// end the loop part's data is readied (a stream opens its file), and at the
// end, inside the same pull, the sample player switches to the loop part.

#include "sound/SNDplayer.h"

class TVoiceLink;

class PStreamSample : public PPlayer
{
public:
    ~PStreamSample() override;
    SndNode* Output() const override;
    /// Stored, streamed resources limited to pitch 1.0, passed on.
    void SetPlayParameters(const SndPar* par) override;
    /// The sub-player's, counted from the sample's start.
    SndReal GetPosition() const override;
    bool IsFinished() const override;
    void Pause() override;
    void Resume() override;
    /// MultiTrack channel values reach a MultiTrack sub-player.
    void SetParameter(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel) override;

    SND_tdst_SourceDescriptor st_Intro = {};
    SND_tdst_SourceDescriptor st_Loop = {};
    PPlayer* p_Sub = nullptr;  // a sample's or a MultiTrack's player
    TVoiceLink* p_Link = nullptr;
    SND_tdst_BinRes* p_Res = nullptr;
    uint32_t ul_InLoop = 0;
    SndReal r_LoopOffset = 0;  // loop start, seconds
    uint32_t ul_Prepared = 0;
    uint32_t ul_Loops = 0;     // loop parts begun
    SndPar st_Par = {};
};

/// A looping sample (type 1) or MultiTrack (type 13, which loops its
/// whole stream): 0 with the player, or -1 (all undone).
int32_t PStreamSample_Create(PStreamSample** out, SND_tdst_BinRes* res, const SndFormat* output, const SndPar* par);
void PStreamSample_Destroy(PStreamSample** player);
