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

/// The objects and settings of a mirror puzzle (keys; 0: none).
struct MirrorObjects
{
    uint32_t emitters[14] = {}, source = 0, receivers[4] = {};
    /// Per receiver, its targets, their message kinds (0: 110, 1: 111) and delays.
    uint32_t targets[4][8] = {};
    int32_t messageKinds[4][8] = {};
    float messageDelays[4][8] = {};
    int32_t autoOff[4] = {}, sendOn[4] = {1, 1, 1, 1}, eventIds[4] = {-1, -1, -1, -1};
    /// Per receiver, its two faded sub-materials (0: none).
    int32_t receiverMaterials[4][2] = {};
    int32_t litMaterials[14] = {}, tiltAboutX[14] = {};
    float tilts[14] = {};
    /// Each beam's start relative to its emitter, in the emitter's frame.
    float beamOffsets[14][3] = {};
    float beamWidth = 0.5f;
    int32_t saveKey = -1, startRunning = 1;
};
/// The puzzle's initial words, its 2-D arrays with their dimension words.
std::map<uint32_t, uint32_t> MirrorWords(const MirrorObjects& o);

/// The objects and settings of a teleport sequence puzzle (keys; 0: none).
struct TeleportObjects
{
    /// Per station: trigger, absorb target, arrival point, voice object, effect object.
    uint32_t stations[17][5] = {};
    uint32_t stationRows = 17, stationColumns = 5;
    int32_t stationOfStep[9] = {}, destinationOfStep[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t firstPoint = 0, firstLook = 0, restartPoint = 0, restartLook = 0, exitTrigger = 0, exitTarget = 0,
             startTrigger = 0;
    int32_t restartStep = 0, loopSound = 0, loopSoundOn = 0, transferSound = 0, doneSound = 0;
};
/// The puzzle's initial words, its stations' table with its two dimension words.
std::map<uint32_t, uint32_t> TeleportWords(const TeleportObjects& o);

/// An event-track list of one waiting track of each duration (seconds),
/// each held at its end once started.
std::string WaitTrackList(const std::vector<float>& seconds);
}  // namespace contentkit
