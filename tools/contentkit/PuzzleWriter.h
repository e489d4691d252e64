#pragma once
// Content of the level puzzles' own objects: the forge's valves (rotating
// levers that turn a quarter turn from notch to notch and tell the forge
// when a turn starts and ends) and the forge's variables over the objects
// it names.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "contentkit/EnemyWriter.h"

namespace contentkit
{
/// A forge valve: a notched rotating lever without limits whose turn start
/// sends 2/239 or 2/240 and whose turn end sends 2/207 to the forge.
EnemyModel ForgeValveModel(uint32_t forgeKey);

/// The objects a forge names, by content key (0: none).
struct ForgeObjects
{
    uint32_t valves[4] = {}, partners[4] = {}, receivers[2] = {};
    /// The nine standing effects o_Pipe0 … o_Pipe8.
    uint32_t pipes[9] = {};
    /// The second and third flow objects of each valve (o_Flow0b, o_Flow0c, …).
    uint32_t flows[4][2] = {};
};
/// The forge's initial words (object references by content key).
std::map<uint32_t, uint32_t> ForgeWords(const ForgeObjects& o);

/// The objects and settings of a carrier mechanism (keys; 0: none).
struct CarrierObjects
{
    /// Per carrier: the mover, the carried object, the layered object, the sender.
    uint32_t carriers[4][4] = {};
    uint32_t animated = 0, centre = 0;
    int32_t ownerKey = -1, trackSet = 0, noMessages = 0;
    float beamTime = 0.0f;
};
/// The mechanism's initial words, its carriers' table with its two
/// dimension words (four rows of four).
std::map<uint32_t, uint32_t> CarrierWords(const CarrierObjects& o);

/// An event-track list of one waiting track of each duration (seconds),
/// each held at its end once started.
std::string WaitTrackList(const std::vector<float>& seconds);
}  // namespace contentkit
