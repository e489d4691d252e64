#pragma once
// Test movies made with the ffmpeg program: flat colours coding the frame
// number and sound tracks of distinct tones.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/TestSupport.h"

namespace kootest
{

/// Tone of sound track t (Hz) of the clips below.
inline int ClipToneHz(int track)
{
    return 300 + 400 * track;
}

/// Red of frame n (0-based); blue is 255 minus it, green 0.
inline uint32_t ClipRed(uint32_t frame)
{
    return frame * 8;
}

/// The centre pixel of frame n as the player copies it (0xAARRGGBB).
inline uint32_t ClipPixel(uint32_t frame)
{
    return 0xFF000000u | ClipRed(frame) << 16 | (255u - ClipRed(frame));
}

/// Writes a Matroska clip of frames frames at 30 per second, width x height,
/// with tracks tone tracks (made once per run of the executable). True on
/// success.
inline bool MakeClip(const std::string& path, int frames, int width, int height, int tracks)
{
    std::string command = "ffmpeg -v error -y -f lavfi -i \"color=c=black:s=" + std::to_string(width) + "x" +
                          std::to_string(height) + ":r=30:d=" + std::to_string(frames / 30.0) +
                          ",format=bgr0,geq=r='N*8':g='0':b='255-N*8'\"";
    for (int t = 0; t < tracks; t++)
        command += " -f lavfi -i \"sine=f=" + std::to_string(ClipToneHz(t)) + ":sample_rate=44100:d=" +
                   std::to_string(frames / 30.0) + "\"";
    command += " -map 0";
    for (int t = 0; t < tracks; t++) command += " -map " + std::to_string(t + 1);
    command += " -c:v ffv1 -c:a pcm_s16le -f matroska";
    return CachedFile(command, path,
                      [&](const std::string& out) { return std::system((command + " \"" + out + "\"").c_str()) == 0; });
}

/// Dominant frequency of a 16-bit mono signal from its zero crossings.
inline double ZeroCrossingHz(const int16_t* samples, size_t count, uint32_t rate)
{
    size_t crossings = 0;
    for (size_t i = 1; i < count; i++)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) crossings++;
    return count ? crossings * double(rate) / (2.0 * double(count)) : 0.0;
}

}  // namespace kootest
