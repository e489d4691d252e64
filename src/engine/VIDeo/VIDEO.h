#pragma once
// The full-screen video player: movies asked for by the scripts and those the
// loading screen hands over, decoded frame by frame into one texture and
// drawn as a screen quad over a 640 x 480 screen space.

#include <atomic>
#include <cstdint>
#include <vector>

struct MOV_Movie;
struct AUD_Device;

/// The texture the frames are copied into (32-bit pixels, 0xAARRGGBB).
struct VIDEO_tdst_Texture
{
    uint32_t ul_Width;
    uint32_t ul_Height;
    uint32_t ul_Pitch;  // bytes per row
    std::vector<uint32_t> aul_Texels;
};

/// One corner of the screen quad: position in the 640 x 480 space and
/// texture coordinates.
struct VIDEO_tdst_Vertex
{
    float x, y, u, v;
};

/// 1 while a movie plays (read by the frame while the loading-screen
/// thread plays one).
extern std::atomic<int> VIDEO_gb_Playing;
/// The sound engine's output device, or null when sound is off; with null
/// the player opens a device of its own for each movie.
extern AUD_Device* VIDEO_gpst_SoundDevice;

int VIDEO_RequestByNumber(int kind, int number, int skippable, int loop);
int VIDEO_RequestByName(const char* name, int skippable, int loop);
void VIDEO_SetCurrentBink(MOV_Movie* movie);
/// Gives the movie player the sound engine's device, or the player's own
/// when sound is off; movies opened afterwards play their sound on it.
void VIDEO_SelectSoundSystem();
int VIDEO_Load();
int VIDEO_Update();
int VIDEO_ShowFrame();
void VIDEO_DrawFrame();
/// Stops and frees the movie. Ends the loading screen's wait for its next
/// movie (opened or not); otherwise switches the dynamic loader on again.
void VIDEO_Close();
void VIDEO_Pause();
void VIDEO_Resume();
void VIDEO_SetLoop(int on);
void VIDEO_SkipNextClear();
void VIDEO_InvalidateQuad();
/// After a device reset: re-creates the renderer's video texture at once
/// while a movie plays, else at the next movie frame; rebuilds the quad.
void VIDEO_RestoreAfterReset();

// The player's state, read by the loading screen and the tests.
const VIDEO_tdst_Texture* VIDEO_GetTexture();
const VIDEO_tdst_Vertex* VIDEO_GetQuad();  // four vertices
MOV_Movie* VIDEO_GetMovie();
const char* VIDEO_GetFileName();
