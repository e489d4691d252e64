#pragma once
// The tool layer: the only door between the engine's data side (sound lock)
// and the sound manager with its renderer (tool lock, also taken by the
// renderer's tick). Each locked entry takes the tool lock, traces its line,
// makes one call into the manager and leaves. Without a sound manager the
// entries give a fixed empty answer and take no lock.

#include "sound/SNDtypes.h"

#include <cstdint>

struct SND_tdst_BinRes;
struct SND_tdst_InitParameters;
class SndManager;

/// The one sound manager; null before StartRenderer and after StopRenderer.
extern SndManager* g_pSndManager;

/// 1 when the manager and its renderer came up, else 0.
int32_t StartRenderer(const SND_tdst_InitParameters* parameters);
void StopRenderer();

/// source: the event record starting the voice (its priority), or null.
int32_t PlaySampleTool(SND_tdst_BinRes* res, const SndPar* par, const void* source);
int32_t PlayMultiTrackTool(SND_tdst_BinRes* res, const SndPar* par, const void* source);
int32_t PlaySilenceTool(SND_tdst_BinRes* res, const SndPar* par, const void* source);
void PauseVoiceTool(int32_t voice);
void ResumeVoiceTool(int32_t voice);
void StopVoiceTool(int32_t voice);
int32_t IsVoicePlayingTool(int32_t voice);
int32_t SetVoiceParametersTool(int32_t voice, const void* a, const void* b);
SndReal GetVoicePositionTool(int32_t voice);
void SetDefaultRollOffTool(const SND_tdst_RollOff* rollOff);
void SetDopplerFactorTool(SndReal factor);
int32_t SetProjectDataTool(const void* record);
void SetReverbEffectTool(uint32_t presetId);
/// The renderer-side microphone node, or -1 (as a pointer) without manager.
void* AttachListenerTool(const void* placement);
void SetListenerTool(void* listener, const void* placement);
void DetachListenerTool(void* listener);
/// End of a synchronisation pass: the manager's update, then (unlocked) the
/// MultiTrack players' pass.
void EndOfPassTool();
int32_t IsProjectReadyTool();
void CloseProjectTool();
void* CreateMttChannelTool(uint32_t id);
void ReleaseMttChannelTool(void* channel);
/// A MultiTrack channel's value at a track index, with its fade (value
/// 16.16 dB, duration 16.16 s, curve index).
void SetMttChannelValueTool(SndReal value, SndReal duration, int32_t curve, int32_t track, uint32_t channel);
void SendVoiceCommandTool(const int32_t (&values)[5]);
/// The manager's output mode switched (its voices rebuilt after): 1, or 0
/// when refused or without manager.
int32_t SetOutputModeTool(uint32_t mode);
/// The manager's output mode; 1 without manager.
uint32_t GetOutputModeTool();
/// Layer group 0's parameter at index (values 16.16).
void SetLayerParamTool(SndReal value, SndReal second, int32_t index);
/// A theme part on a voice player: the voice, or -1 (refused, no manager).
int32_t PlayThemePartTool(SND_tdst_BinRes* res, SND_tdst_BinRes* alternative, const SndPar* par, int32_t priority,
                          SndReal offset);
/// The next part of a theme voice: 1, or 0.
int32_t QueueThemePartTool(int32_t voice, SND_tdst_BinRes* res);
/// A track fade of the MultiTrack part a theme voice plays.
void SetThemeTrackFadeTool(int32_t voice, SndReal volume, SndReal duration, int32_t curve, int32_t track,
                           uint32_t channel);

// Without the lock (resource records and voice-data jobs, main thread).
/// data, dataBytes: the block holding a sample's data (the record's offset
/// is into it). -1 without renderer.
intptr_t BeginVoiceDataJob(const uint8_t* fileRecord, SND_tdst_BinRes* res, const uint8_t* data, uint32_t dataBytes,
                           const uint8_t* extra);
int32_t StepVoiceDataJob(intptr_t job);
/// 0 (reported) when the track table leaves the extra data or the count is not 2 to 8.
int32_t ConvertMultiTrackTool(const uint8_t* fileRecord, SND_tdst_BinRes* res, const uint8_t* extra,
                              uint32_t extraBytes);
int32_t ConvertSilenceTool(const uint8_t* fileRecord, SND_tdst_BinRes* res);
void ReleaseResourceDataTool(SND_tdst_BinRes* res);
SndReal GetMultiTrackDurationTool(const SND_tdst_BinRes* res);
