#pragma once
// Sound maths: 16.16 arithmetic, decibels and gains, the twelve fade curves,
// the distance law and roll-off, doppler, pan and Dolby surround, the 16.16
// vector functions and the sound random numbers. Everything is integer fixed
// point except SND_fn_rDivRealRealSnd; level conversions are table lookups.

#include "sound/SNDtypes.h"

// Fixed-point arithmetic.
SndReal SND_fn_rMulRealRealQuickSnd(SndReal a, SndReal b);
/// Exact product, rounded toward zero, modulo 2^32.
SndReal SND_fn_rMulRealRealSnd(SndReal a, SndReal b);
/// a / b in floating point, truncated toward zero; a zero b gives the largest
/// value of a's sign (0 for a zero a).
SndReal SND_fn_rDivRealRealSnd(SndReal a, SndReal b);
SndReal SND_fn_rDivRealRealQuickSnd(SndReal a, SndReal b);
SndReal SND_fn_rAbsRealSnd(SndReal a);
SndReal SND_fn_rPseudoNormeRealSnd(SndReal x, SndReal y, SndReal z);
/// Either output may be null.
void SND_fn_vSndRealTwinToSndReal(uint32_t twin, SndReal* high, SndReal* low);
uint32_t SND_fn_rtSndRealToSndRealTwin(SndReal a, SndReal b);

// Vectors (16.16).
SndReal SND_fn_rNormeVectorSnd(const SND_tdst_Vector* v);
SndReal SND_fn_rPseudoNormeVectorSnd(const SND_tdst_Vector* v);
SndReal SND_fn_rScalaireVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v);
SndReal SND_fn_rPseudoScalaireNormeVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v);
void SND_fn_vProduitVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v, SND_tdst_Vector* out);

// Levels and fades.
/// Linear amplitude gain of a level (1.0 at 0 dB, 0 at -92.53125 dB or below).
SndReal DecibelToGain(SndReal level);
/// The gain in the 2^24 scale shifted right by 25 - k (k = 8: gain x 128).
int32_t DecibelToGainScaled(SndReal level, int32_t k);
/// The level of a gain (1.0 = 0 dB), at least -96 dB.
SndReal GainToDecibel(SndReal gain);
/// Level of fade curve 0..11 at progress 0..1.0; other curves -96 dB.
SndReal GetFadeCurveLevel(SndReal progress, int32_t curve);
SndReal FadeLevel(SndReal progress, int32_t curve, SndReal start, SndReal end);

// Roll-off and distance.
void SND_fn_vSetDefaultRollOff(const SND_tdst_RollOff* record);
void SND_fn_vGetDefaultRollOff(SND_tdst_RollOff* record);
SndReal DistanceLaw(SndReal distance, SndReal distSatur);
SndReal SND_fn_rDistanceToVolume(SndReal distance);
/// Null record: the default.
SndReal SND_fn_rDistanceToVolumeEx(SndReal distance, const SND_tdst_RollOff* record);

// Doppler, pan and Dolby.
void SND_fn_vSetDopplerFactor(SndReal factor);
SndReal SND_fn_rGetDopplerFactor();
SndReal SND_fn_rDopplerPitch(const SND_tdst_Vector* source, const SND_tdst_Vector* sourceVelocity,
                             const SND_tdst_Vector* micro, const SND_tdst_Vector* microVelocity);
/// 0..128, 64 centre.
uint8_t SND_fn_ucPositionToPan(const SND_tdst_Vector* source, const SND_tdst_Vector* micro,
                               const SND_tdst_Vector* ignored, const SND_tdst_Vector* sideAxis);
uint8_t SND_fn_ucPositionToDolby(const SND_tdst_Vector* source, const SND_tdst_Vector* micro,
                                 const SND_tdst_Vector* frontAxis);
/// Levels of the two sides for a pan byte; nothing written when either is null.
void SND_fn_vVolPanToVolLR(SndReal level, uint8_t pan, SndReal ignored, SndReal* left, SndReal* right);
float SND_fn_fGetDolbyLtCoef(int32_t angle);
float SND_fn_fGetDolbyRtCoef(int32_t angle);
int32_t SND_fn_lSoundAngleToDolbyAngle(int32_t current, int32_t angle);

// Random numbers (the engine's 15-bit generator).
void SeedSoundRandom();
SndReal GetSoundRandom(SndReal maximum);
