#pragma once
// The renderer's side of the full-screen video player: one 32-bit texture
// the movie frames are copied into, drawn as a screen quad over a 640 x 480
// screen space scaled to the back buffer.

#include <cstdint>

struct VIDEO_tdst_Vertex;

/// Clears the back buffer to black and presents it.
void PCRender_ClearAndPresent();
/// True when the device is lost (after a reset was tried) or has no usable
/// objects after a failed reset.
bool PCRender_IsDeviceLost();
/// The renderer's screen offsets added to screen-space positions.
void PCRender_GetScreenOffsets(float* x, float* y);
/// Creates the video texture (one level, 32-bit colour with alpha) of that
/// size, replacing the previous one; false when the device cannot. Without
/// a device there is nothing to draw on and any size up to 4096 is taken.
bool PCRender_CanCreateTexture(uint32_t width, uint32_t height);
/// Copies the texels (0xAARRGGBB, width x height) into the video texture,
/// draws the four-vertex quad with it and presents the frame.
void PCRender_DrawVideoQuad(const VIDEO_tdst_Vertex* quad, const uint32_t* texels, uint32_t width, uint32_t height);
/// Leaves the device free for another thread (the loading screen's) until
/// this thread's next call; every video draw ends so.
void PCRender_ReleaseDeviceThread();
/// Releases the video texture and restores 2D drawing.
void PCRender_ResetVideoState();
/// Releases the device side of the video texture before a device reset.
void PCRender_ReleaseVideoDevice();
/// The video texture's device texture, or null (for the tests).
const void* PCRender_GetVideoTexture();
