#pragma once
// The animated pieces of the demo data: a lever whose three-bone skeleton
// loops a two-item action and leaves a ribbon behind its tip, and a platform
// moved by its own event track.
// Answers the files to put into the content container by key.

#include <cstdint>
#include <map>
#include <string>

namespace contentkit
{

struct AnimationDemoKeys
{
    uint32_t lever = 0x0200A001u, platform = 0x0200A002u;
    uint32_t bones[3] = {0x0200A011u, 0x0200A012u, 0x0200A013u};
    uint32_t skeleton = 0x0200A020u, kit = 0x0200A021u, action = 0x0200A022u;
    uint32_t pull = 0x0200A030u, release = 0x0200A031u, platformTrack = 0x0200A032u;
    uint32_t world = 0x0200A040u, objects = 0x0200A041u;
    /// The material of the ribbon trailing between the lever's middle bone
    /// and its tip (none: 0xFFFFFFFF).
    uint32_t trailMaterial = 0xFFFFFFFFu;
};

std::map<uint32_t, std::string> AnimationDemoFiles(const AnimationDemoKeys& keys = {});

}  // namespace contentkit
