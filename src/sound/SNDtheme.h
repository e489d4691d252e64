#pragma once
// Theme players: the engine's music sequencer. The theme list holds one
// theme player per theme id; each play of a theme builds a playlist from
// the theme record (loop groups and repeats unrolled, the loop start, the
// end part) and hands its parts one by one to a transition voice, which
// plays them without a gap and asks for the next one near each part's end.
// Playing a theme again while it plays queues the new playlist: it takes
// over at the next part boundary, after the end part, or at the same part
// position (aligned switch, mode 3); MultiTrack parts can fade chosen
// tracks out before such a change and back in after it.
//
// A playlist's handle (what the resource layer keeps as the theme's voice)
// is an index into the list's playlist table. The voice's need-next and
// part-started notifications arrive through the voice player's hooks with
// the voice's id, from the renderer's tick (queued calls, sound lock).

#include "sound/SNDtypes.h"

#include <cstdint>

struct SND_tdst_BinRes;

/// At resource start-up: an empty list, the voice hooks installed.
void SND_ThemeList_Create();
/// Stops every theme player and frees the list.
void SND_ThemeList_Destroy();

/// A new playlist of the theme (its voice started or the playlist queued
/// behind the playing one); -1 when it cannot play.
int32_t SND_ThemeList_Play(uint32_t themeId, SND_tdst_BinRes* theme, const SndPar* par);
void SND_ThemeList_Stop(int32_t playlist);
void SND_ThemeList_Pause(int32_t playlist);
void SND_ThemeList_Resume(int32_t playlist);
/// 1 while it plays; 0 once finished (the playlist is then freed).
int32_t SND_ThemeList_IsPlaying(int32_t playlist);
/// 1 queued or updated; 0 when the playlist has finished (freed).
int32_t SND_ThemeList_SetParameters(int32_t playlist, const SndPar* par);
/// 16.16 s; -1.0 when no theme player holds it.
SndReal SND_ThemeList_GetPosition(int32_t playlist);
/// Frees every theme player that holds no playlist.
void SND_ThemeList_Purge();
/// Every frame: deferred track fades that are due.
void SND_ThemeList_Update();
/// Stops the theme players of a theme resource that is unloaded.
void SND_ThemeList_Forget(const SND_tdst_BinRes* theme);

/// The parts a playlist of the theme plays, in order (loop groups and
/// repeats unrolled); the end part is not among them.
uint32_t SND_ThemePlaylistParts(const SND_tdst_BinRes* theme, SND_tdst_BinRes** out, uint32_t capacity);
