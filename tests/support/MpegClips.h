#pragma once
// MPEG-2 test streams made with the ffmpeg program, and a source that reads
// one of them from memory 2,048 bytes at a time.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/TestSupport.h"

namespace kootest
{

/// Encodes the lavfi source graph as MPEG-2 (GOP of 3, one B picture) in the
/// container ("mpeg2video", "mpeg" or "mpegts"), once per run of the
/// executable. True on success.
inline bool MakeMpeg(const std::string& path, const std::string& graph, const std::string& container)
{
    const std::string command = "ffmpeg -v error -y -f lavfi -i \"" + graph +
                                "\" -c:v mpeg2video -g 3 -bf 1 -q:v 1 -f " + container;
    return CachedFile(command, path,
                      [&](const std::string& out) { return std::system((command + " \"" + out + "\"").c_str()) == 0; });
}

/// Flat grey pictures of luminance 64, 128, 192, 64, ... (frames of them).
inline std::string GreyGraph(int frames, int size = 32)
{
    return "color=c=black:s=" + std::to_string(size) + "x" + std::to_string(size) + ":r=30:d=" +
           std::to_string(frames / 30.0 - 0.001) + ",format=yuv420p,geq=lum='64*(mod(N,3)+1)':cb=128:cr=128";
}

/// The bytes a memory source serves.
struct MemorySource
{
    std::string bytes;
    size_t position = 0;
    int32_t Read(uint8_t* buffer)
    {
        size_t count = std::min<size_t>(2048, bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return int32_t(count);
    }
};

}  // namespace kootest
