#pragma once
// Movie writer for the tests and the demo builder (the game only reads
// movies): Matroska movies in the player's form, and MPEG-2 video streams
// for video textures, from frames a callback paints.

#include <cstdint>
#include <vector>

/// Paints frame `frame` into width x height pixels (0xAARRGGBB words, rows
/// top first).
typedef void (*MOV_tdpfn_Paint)(uint32_t frame, uint32_t* pixels, uint32_t width, uint32_t height, void* user);

/// A Matroska movie of `frames` frames at 30 per second, lossless video and
/// one 16-bit mono sound track at 44,100 Hz per entry of tonesHz (a sine of
/// that frequency at half volume). True when the file is written.
bool MOV_WriteMovie(const char* path, uint32_t frames, uint32_t width, uint32_t height, MOV_tdpfn_Paint paint,
                    void* user, const std::vector<int>& tonesHz);

/// An MPEG-2 video stream of `frames` frames at 25 per second: elementary
/// (system false) or a program stream (system true); a picture group of
/// three with one B picture.
bool MOV_WriteMpeg2(const char* path, uint32_t frames, uint32_t width, uint32_t height, MOV_tdpfn_Paint paint,
                    void* user, bool system);
