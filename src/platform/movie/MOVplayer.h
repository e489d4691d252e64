#pragma once
// The movie player over FFmpeg: opens any container FFmpeg recognises by its
// contents, decodes the first video stream frame by frame to 32-bit pixels,
// and plays one of its audio streams (its sound tracks) through a streaming
// voice of the audio layer.

#include <cstddef>
#include <cstdint>

struct AUD_Device;

/// Open flags.
enum : uint32_t
{
    MOV_C_Preload = 0x2000,      // read the whole file into memory first
    MOV_C_SoundTrack = 0x4000,   // play sound (the first track unless chosen)
    MOV_C_TrackChosen = 0x200,   // play the tracks given to MOV_SetSoundTrack
    MOV_C_NoFrameBuffers = 0x8000000,
};

/// Copy flags.
enum : uint32_t
{
    MOV_C_Surface32 = 3,         // B, G, R, A bytes per pixel (0xAARRGGBB words)
    MOV_C_CopyAll = 0x80000000,
};

struct MOV_Movie
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Frames = 0;         // frame count
    uint32_t FrameNum = 1;       // the frame the next decode shows, from 1
    uint32_t NumTracks = 0;      // audio streams
    uint32_t FrameRate = 0;      // frames per FrameRateDiv seconds
    uint32_t FrameRateDiv = 1;
};

/// Microseconds from an arbitrary start; the player's pacing reads it.
typedef uint64_t (*MOV_tdpfn_Clock)();
/// Installs the clock (null: the monotonic system clock).
void MOV_SetClock(MOV_tdpfn_Clock clock);

/// The device the following opens play their sound on (null: no sound).
void MOV_SetSoundSystem(AUD_Device* device);
/// The tracks (audio stream indices from 0) the next open with
/// MOV_C_TrackChosen plays; only the first is played.
void MOV_SetSoundTrack(uint32_t count, const uint32_t* tracks);

/// Opens a movie; null when the file is missing, unreadable, not a movie or
/// has no video stream (MOV_GetError says why).
MOV_Movie* MOV_Open(const char* path, uint32_t flags);
/// Text of the last open's failure.
const char* MOV_GetError();
/// Volume of a track of the movie, 0 to 65536 (32768 is full).
void MOV_SetVolume(MOV_Movie* movie, uint32_t track, int32_t volume);
/// 1 when it is not yet time for the current frame, 0 when it is due.
int MOV_Wait(MOV_Movie* movie);
/// Decodes the current frame (and the sound up to it). 0 on success.
int MOV_DoFrame(MOV_Movie* movie);
/// Copies the decoded frame to dest (32-bit pixels, pitch bytes per row,
/// at most destWidth x destHeight pixels at x, y). 0 on success.
int MOV_CopyToBuffer(MOV_Movie* movie, void* dest, uint32_t pitch, uint32_t destWidth, uint32_t destHeight,
                     uint32_t x, uint32_t y, uint32_t flags);
/// Moves to the next frame; after the last, back to frame 1.
void MOV_NextFrame(MOV_Movie* movie);
/// Pauses or resumes the movie's sound.
void MOV_Pause(MOV_Movie* movie, bool paused);
void MOV_Close(MOV_Movie* movie);
