#pragma once
// Play-parameter conversion and the renderer's support: the renderer-side
// microphone list, the loudness of a source at the microphones, the
// conversion of a voice's play parameters into what a voice applies, the
// direction of a source as an angle, the pan table and the check of output
// layer results. The first microphone alone drives pan, Dolby, angle and
// doppler; the loudness uses all of them.

#include "sound/SNDtypes.h"

#include <cstdint>

/// A microphone's placement: position, velocity, axis A (front), axis B (side).
struct SND_tdst_MicroPlacement
{
    SND_tdst_Vector st_Position;
    SND_tdst_Vector st_Velocity;
    SND_tdst_Vector st_AxisA;
    SND_tdst_Vector st_AxisB;
};

struct SND_tdst_MicroNode;

void SND_InitMicrophoneList();
/// Null placement: the node is inactive until updated.
SND_tdst_MicroNode* SND_CreateMicrophoneNode(const SND_tdst_MicroPlacement* placement);
void SND_UpdateMicrophoneNode(SND_tdst_MicroNode* node, const SND_tdst_MicroPlacement* placement);
void SND_DestroyMicrophoneNode(SND_tdst_MicroNode* node);
uint32_t SND_GetMicrophoneCount();

/// Loudness (dB) of a source at the microphones.
SndReal SND_fn_rGetNormeSxd(const SndPar* par);
/// kind 0 pan, 1 pan and Dolby, 2 angle; other values keep out's kind.
void SND_fn_vSndParToPrivSndPar(const SndPar* par, PrivSndPar* out, uint32_t kind);
/// As above for a resource of channels channels with its pan flag.
void SND_fn_vBestConvertionForSndParToPrivSndPar(const SndPar* par, PrivSndPar* out, uint32_t kind,
                                                 uint32_t channels, bool panFlag);
/// Direction from axis A towards axis B as a fraction of a turn, in degrees.
float SND_GetSourceAngle(const SND_tdst_Vector* source);

/// Pan byte 0..128 to hundredths of a decibel (-10000 left only .. 10000).
int32_t SND_GetPanTableEntry(uint32_t pan);

/// True for success (0) and "no virtualisation" (0x0878000A); anything else
/// is reported with the call text.
bool SND_CheckDSResult(int32_t result, const char* call);
