/*
 * Loops a sound by moving one sub-player from part to part behind a voice link that stays in
 * place. Creation splits the data, starts the sub-player on the intro, or on the loop when there
 * is none, and hooks two callbacks to the link. The first readies the loop data, the second
 * switches the sub-player to it and connects it again, and the pair serves each further pass. The
 * stored play parameters are given again after a switch.
 */
#include "sound/SNDstreamsample.h"

#include "sound/SNDdecoder.h"
#include "sound/SNDerror.h"
#include "sound/SNDlink.h"
#include "sound/SNDmultitrack.h"
#include "sound/SNDresource.h"

#include <new>

namespace
{
// Intro and loop parts of a sample's data. Coded data cannot be entered
// in the middle: its loop is the whole data.
void SplitParts(PStreamSample* p, const SND_tdst_BinRes* res)
{
    if (res->ul_Type == SND_C_ResMultiTrack)
    {
        p->st_Loop = SND_MultiTrackDescriptor(res);
        p->st_Intro = p->st_Loop;
        p->st_Intro.ul_DataSize = 0;
        p->r_LoopOffset = 0;
        return;
    }
    const SND_tdst_SourceDescriptor whole = SND_SampleDescriptor(res);
    const uint32_t frameBytes = res->uw_Channels * 2u;
    const bool pcm = res->ul_DecoderType == 1;
    // Only PCM with its loop flag set gets an intro; a start of 0 leaves the intro empty, and
    // playback then begins in the loop.
    const uint32_t start = pcm && res->ul_LoopFlag ? res->ul_AttackBytes : 0;
    p->st_Intro = whole;
    p->st_Intro.ul_DataSize = start;
    p->st_Intro.ul_Frames = start / frameBytes;
    p->st_Loop = whole;
    if (pcm)
    {
        if (whole.p_Data) p->st_Loop.p_Data = whole.p_Data + start;
        p->st_Loop.ul_FileOffset = whole.ul_FileOffset + start;
        p->st_Loop.ul_DataSize = res->ul_EndBytes - start;
        p->st_Loop.ul_Frames = (res->ul_EndBytes - start) / frameBytes;
    }
    // Widened to 64 bits because the shift would overflow from 65536 frames up; 22050 frames at
    // 44100 give 0.5.
    p->r_LoopOffset = res->ul_Rate ? SndReal((uint64_t(start / frameBytes) << 16) / res->ul_Rate) : 0;
}

// Keeps the result of the preparation, so after a result of 0 it is tried again at the part's end.
void OnNearEnd(void* context)
{
    auto* p = static_cast<PStreamSample*>(context);
    if (p->ul_Prepared || !p->p_Sub) return;
    p->ul_Prepared = uint32_t(p->p_Sub->PrepareSwitch(&p->st_Loop, p->p_Res));
}

void OnEnd(void* context)
{
    auto* p = static_cast<PStreamSample*>(context);
    if (!p->p_Sub) return;
    if (!p->ul_Prepared) OnNearEnd(p);
    p->p_Link->Disconnect(nullptr);
    // Cleared so that the next near-end call readies the following pass. If the switch below
    // fails, the link is not connected again.
    p->ul_Prepared = 0;
    if (!p->p_Sub->Switch(&p->st_Loop, p->p_Res)) return;
    p->p_Link->Reset();
    if (p->p_Link->Connect(p->p_Sub->Output()) != 0) return;
    p->p_Sub->SetPlayParameters(&p->st_Par);
    p->ul_InLoop = 1;
    ++p->ul_Loops;
}
}  // namespace

int32_t PStreamSample_Create(PStreamSample** out, SND_tdst_BinRes* res, const SndFormat* output, const SndPar* par)
{
    if (!out || !res || !output || !par || (res->ul_Type != SND_C_ResSample && res->ul_Type != SND_C_ResMultiTrack))
        return -1;
    *out = nullptr;
    auto* p = new (std::nothrow) PStreamSample;
    if (!p) return -1;
    p->p_Res = res;
    p->st_Par = *par;
    SplitParts(p, res);
    const bool intro = p->st_Intro.ul_DataSize != 0;
    // The steps stop at the first failure; both pointers start as null, so destroying the
    // half-built player frees just what was made.
    if (TVoiceLink_Create(&p->p_Link, output, true) != 0 ||
        SND_CreatePlayer(&p->p_Sub, intro ? &p->st_Intro : &p->st_Loop, output, res, par) != 0 ||
        p->p_Link->Connect(p->p_Sub->Output()) != 0)
    {
        PStreamSample_Destroy(&p);
        return -1;
    }
    p->ul_InLoop = intro ? 0 : 1;
    p->ul_Loops = p->ul_InLoop;
    p->p_Link->SetNearEndCallback(&OnNearEnd, p);
    p->p_Link->SetEndCallback(&OnEnd, p);
    // Given again although the sub-player was created with par, since this call applies the pitch
    // limit.
    p->SetPlayParameters(par);
    *out = p;
    return 0;
}

void PStreamSample_Destroy(PStreamSample** player)
{
    if (!player || !*player) return;
    delete *player;
    *player = nullptr;
}

PStreamSample::~PStreamSample()
{
    // The link goes first, as it is connected to the sub-player's output.
    delete p_Link;
    delete p_Sub;
}

SndNode* PStreamSample::Output() const
{
    return p_Link;
}

void PStreamSample::SetPlayParameters(const SndPar* par)
{
    if (!par) return;
    st_Par = *par;
    if (p_Res->ul_Type == SND_C_ResSample && p_Res->ul_Streamed && st_Par.r_Pitch > SND_C_RealOne)
    {
        SND_fn_vDisplayErrorFormat(29,
                                   "Pitch factor cannot be greater than 1.0 for streamed resources 0x%x.\nPitch ratio "
                                   "will be clamp to 1.0)",
                                   p_Res->ul_EditorId);
        st_Par.r_Pitch = SND_C_RealOne;
    }
    if (p_Sub) p_Sub->SetPlayParameters(&st_Par);
}

SndReal PStreamSample::GetPosition() const
{
    if (!p_Sub) return SND_C_MinusOne;
    const SndReal position = p_Sub->GetPosition();
    // The sub-player counts from the start of its part: 0.2 in a loop that starts at 0.5 gives
    // 0.7. A negative answer is passed on unchanged.
    return ul_InLoop && position >= 0 ? position + r_LoopOffset : position;
}

bool PStreamSample::IsFinished() const
{
    return !p_Sub || !p_Link || p_Link->IsFinished();
}

void PStreamSample::SetParameter(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel)
{
    if (p_Sub && p_Res->ul_Type == SND_C_ResMultiTrack) p_Sub->SetParameter(value, duration, curve, track, channel);
}

void PStreamSample::Pause()
{
    if (p_Sub) p_Sub->Pause();
    if (p_Link) p_Link->Pause();
}

void PStreamSample::Resume()
{
    if (p_Sub) p_Sub->Resume();
    if (p_Link) p_Link->Resume();
}
