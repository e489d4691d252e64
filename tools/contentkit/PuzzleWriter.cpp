/*
 * Builds test data for puzzle scripts: a lever model, maps from byte offset to 32-bit word for the
 * variables of four level scripts, and a track list of timed waits. The offsets come from offsetof
 * on the script structs, so they follow a changed layout, but array strides and table sizes are
 * partly written out here and must be kept in step by hand. Object keys of zero are left out of
 * the maps, while plain settings are stored even when zero. Floats are stored as their bit
 * patterns.
 */
#include "contentkit/PuzzleWriter.h"

#include <cstddef>
#include <cstring>

#include "contentkit/TrackListWriter.h"

#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/levels/LVLcarrier.h"
#include "scripts/levels/LVLforges.h"
#include "scripts/levels/LVLmirrors.h"
#include "scripts/levels/LVLteleportPuzzle.h"

namespace contentkit
{
EnemyModel ForgeValveModel(uint32_t forgeKey)
{
    using namespace encounters::lever;
    // Starts from the common lever model and then sets only what a forge valve needs, so changes
    // to that model also reach the valves.
    EnemyModel m = RotatingLeverModel();
    m.Set(mf_MaxAngle, 36000.0f);
    m.Set(mf_MinAngle, -36000.0f);
    m.Set(mb_Notched, 1);
    m.Set(mb_TurnMessages, 1);
    // Matches the single key put in slot 0 below. The two have to change together.
    m.Set(mi_TargetCount, 1);
    m.SetKey(mao_Targets, 0, forgeKey);
    // Code 2 names event 207, the end of the turn.
    m.Set(mai_TurnEndCodes, 0, 2);
    return m;
}

std::map<uint32_t, uint32_t> ForgeWords(const ForgeObjects& o)
{
    using lvl::ForgeVars;
    std::map<uint32_t, uint32_t> w;
    // The struct has separate named members rather than arrays, so these tables let the loops
    // below reach them by index. Their order must match the order in ForgeObjects.
    const size_t valves[] = {offsetof(ForgeVars, o_Valve0), offsetof(ForgeVars, o_Valve1),
                             offsetof(ForgeVars, o_Valve2), offsetof(ForgeVars, o_Valve3)};
    const size_t partners[] = {offsetof(ForgeVars, o_Partner0), offsetof(ForgeVars, o_Partner1),
                               offsetof(ForgeVars, o_Partner2), offsetof(ForgeVars, o_Partner3)};
    const size_t pipes[] = {offsetof(ForgeVars, o_Pipe0), offsetof(ForgeVars, o_Pipe1), offsetof(ForgeVars, o_Pipe2),
                            offsetof(ForgeVars, o_Pipe3), offsetof(ForgeVars, o_Pipe4), offsetof(ForgeVars, o_Pipe5),
                            offsetof(ForgeVars, o_Pipe6), offsetof(ForgeVars, o_Pipe7), offsetof(ForgeVars, o_Pipe8)};
    const size_t flows[4][2] = {{offsetof(ForgeVars, o_Flow0b), offsetof(ForgeVars, o_Flow0c)},
                                {offsetof(ForgeVars, o_Flow1b), offsetof(ForgeVars, o_Flow1c)},
                                {offsetof(ForgeVars, o_Flow2b), offsetof(ForgeVars, o_Flow2c)},
                                {offsetof(ForgeVars, o_Flow3b), offsetof(ForgeVars, o_Flow3c)}};
    const auto put = [&w](size_t offset, uint32_t key) {
        // A zero key adds no entry at all, which differs from an entry holding 0: whoever applies
        // the map sees no word for that offset.
        if (key) w[uint32_t(offset)] = key;
    };
    for (int k = 0; k < 4; ++k)
    {
        put(valves[k], o.valves[k]);
        put(partners[k], o.partners[k]);
        for (int j = 0; j < 2; ++j) put(flows[k][j], o.flows[k][j]);
    }
    for (int s = 0; s < 9; ++s) put(pipes[s], o.pipes[s]);
    put(offsetof(ForgeVars, o_SolvedReceiver1), o.receivers[0]);
    put(offsetof(ForgeVars, o_SolvedReceiver2), o.receivers[1]);
    return w;
}

std::map<uint32_t, uint32_t> CarrierWords(const CarrierObjects& o)
{
    using lvl::CarrierVars;
    std::map<uint32_t, uint32_t> w;
    w[offsetof(CarrierVars, l_CarriersRows)] = lvl::kCarriers;
    w[offsetof(CarrierVars, l_CarriersColumns)] = lvl::kCarrierColumns;
    // Cells are stored row by row, one row per carrier. Carrier 1, column 0 lies 4 *
    // kCarrierColumns bytes past the start of the array, and empty cells are skipped.
    for (int c = 0; c < lvl::kCarriers; ++c)
        for (int k = 0; k < lvl::kCarrierColumns; ++k)
            if (o.carriers[c][k])
                w[uint32_t(offsetof(CarrierVars, ao_Carriers)) + 4u * uint32_t(k + lvl::kCarrierColumns * c)] =
                    o.carriers[c][k];
    if (o.animated) w[offsetof(CarrierVars, o_Animated)] = o.animated;
    if (o.centre) w[offsetof(CarrierVars, o_BeamCentre)] = o.centre;
    // From here on the values are stored unconditionally, since zero is a setting like another and
    // not a missing object.
    w[offsetof(CarrierVars, k_OwnerKey)] = uint32_t(o.ownerKey);
    w[offsetof(CarrierVars, i_TrackSet)] = uint32_t(o.trackSet);
    w[offsetof(CarrierVars, b_NoMessages)] = uint32_t(o.noMessages);
    uint32_t time = 0;
    // The map holds integer words, so the float's bits are copied. A plain cast would store 1.5 as
    // 1 instead of 0x3FC00000.
    std::memcpy(&time, &o.beamTime, 4);
    w[offsetof(CarrierVars, f_BeamTime)] = time;
    return w;
}

std::map<uint32_t, uint32_t> MirrorWords(const MirrorObjects& o)
{
    using lvl::MirrorVars;
    std::map<uint32_t, uint32_t> w;
    const auto bits = [](float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, 4);
        return u;
    };
    // Gives the byte offset of an array element: index 5 with the default size lands 20 bytes past
    // the start.
    const auto at = [](size_t offset, int32_t index, uint32_t size = 4) { return uint32_t(offset) + size * uint32_t(index); };
    const auto key = [&w](uint32_t offset, uint32_t k) {
        if (k) w[offset] = k;
    };
    // Each pair names a row count member and the column count to go with it. The column word is
    // taken to sit 4 bytes after the row word, so the struct must keep the two adjacent.
    for (const auto& [rows, columns] :
         {std::pair{offsetof(MirrorVars, l_MessageDelayRows), 8u}, std::pair{offsetof(MirrorVars, l_TargetRows), 8u},
          std::pair{offsetof(MirrorVars, l_MessageKindRows), 8u},
          std::pair{offsetof(MirrorVars, l_ReceiverMaterialRows), 2u}})
    {
        w[uint32_t(rows)] = 4;
        w[uint32_t(rows) + 4] = columns;
    }
    for (int32_t i = 0; i < lvl::kMirrorEmitters; ++i)
    {
        key(at(offsetof(MirrorVars, ao_Emitter), i), o.emitters[i]);
        w[at(offsetof(MirrorVars, ai_LitMaterial), i)] = uint32_t(o.litMaterials[i]);
        w[at(offsetof(MirrorVars, ab_TiltAboutX), i)] = uint32_t(o.tiltAboutX[i]);
        w[at(offsetof(MirrorVars, af_Tilt), i)] = bits(o.tilts[i]);
        // The target and the beam id do not come from the caller: every emitter gets 0xFFFFFFFF in
        // both words.
        w[at(offsetof(MirrorVars, ai_Target), i)] = uint32_t(-1);
        w[at(offsetof(MirrorVars, ai_BeamId), i)] = uint32_t(-1);
        // Three floats per emitter, packed without gaps: emitter 2, component 1 is word 7, at byte
        // 28.
        for (int32_t c = 0; c < 3; ++c)
            w[at(offsetof(MirrorVars, av_BeamOffset), 3 * i + c)] = bits(o.beamOffsets[i][c]);
    }
    for (int32_t j = 0; j < lvl::kMirrorReceivers; ++j)
    {
        key(at(offsetof(MirrorVars, ao_Receiver), j), o.receivers[j]);
        w[at(offsetof(MirrorVars, ab_AutoOff), j)] = uint32_t(o.autoOff[j]);
        w[at(offsetof(MirrorVars, ab_SendOn), j)] = uint32_t(o.sendOn[j]);
        w[at(offsetof(MirrorVars, ai_EventId), j)] = uint32_t(o.eventIds[j]);
        // Two materials per receiver, in line with the column count of 2 stored above.
        for (int32_t m = 0; m < 2; ++m)
            w[at(offsetof(MirrorVars, ai_ReceiverMaterial), m + 2 * j)] = uint32_t(o.receiverMaterials[j][m]);
        // The stride of 8 must equal the column count stored above. Receiver 1, target 3 is word
        // 11, at byte 44. More than 8 targets per receiver would run into the next row.
        for (int32_t k = 0; k < lvl::kMirrorTargets; ++k)
        {
            key(at(offsetof(MirrorVars, ao_Target), k + 8 * j), o.targets[j][k]);
            w[at(offsetof(MirrorVars, ai_MessageKind), k + 8 * j)] = uint32_t(o.messageKinds[j][k]);
            w[at(offsetof(MirrorVars, af_MessageDelay), k + 8 * j)] = bits(o.messageDelays[j][k]);
        }
    }
    key(offsetof(MirrorVars, o_Source), o.source);
    w[offsetof(MirrorVars, f_BeamWidth)] = bits(o.beamWidth);
    w[offsetof(MirrorVars, k_SaveKey)] = uint32_t(o.saveKey);
    w[offsetof(MirrorVars, b_StartRunning)] = uint32_t(o.startRunning);
    return w;
}

std::map<uint32_t, uint32_t> TeleportWords(const TeleportObjects& o)
{
    using lvl::TeleportPuzzleVars;
    std::map<uint32_t, uint32_t> w;
    const auto key = [&w](size_t offset, uint32_t k) {
        if (k) w[uint32_t(offset)] = k;
    };
    // Both counts are stored as the caller gives them, while the loop below runs over 17 rows of 5
    // regardless.
    w[offsetof(TeleportPuzzleVars, l_StationsRows)] = o.stationRows;
    w[offsetof(TeleportPuzzleVars, l_StationsColumns)] = o.stationColumns;
    // The row stride is five words: station 3, entry 2 is word 17, at byte 68. Empty entries get
    // no word.
    for (uint32_t s = 0; s < 17; ++s)
        for (uint32_t r = 0; r < 5; ++r)
            key(offsetof(TeleportPuzzleVars, ao_Stations) + 4 * (r + 5 * s), o.stations[s][r]);
    // Steps are stored even when zero, because 0 is a usable index here and not an absent key.
    for (uint32_t k = 0; k < 9; ++k)
        w[uint32_t(offsetof(TeleportPuzzleVars, ai_StationOfStep)) + 4 * k] = uint32_t(o.stationOfStep[k]);
    for (uint32_t k = 0; k < 8; ++k)
        w[uint32_t(offsetof(TeleportPuzzleVars, ai_DestinationOfStep)) + 4 * k] = uint32_t(o.destinationOfStep[k]);
    key(offsetof(TeleportPuzzleVars, o_FirstPoint), o.firstPoint);
    key(offsetof(TeleportPuzzleVars, o_FirstLook), o.firstLook);
    key(offsetof(TeleportPuzzleVars, o_RestartPoint), o.restartPoint);
    key(offsetof(TeleportPuzzleVars, o_RestartLook), o.restartLook);
    key(offsetof(TeleportPuzzleVars, o_ExitTrigger), o.exitTrigger);
    key(offsetof(TeleportPuzzleVars, o_ExitTarget), o.exitTarget);
    key(offsetof(TeleportPuzzleVars, o_StartTrigger), o.startTrigger);
    w[offsetof(TeleportPuzzleVars, i_RestartStep)] = uint32_t(o.restartStep);
    w[offsetof(TeleportPuzzleVars, k_LoopSound)] = uint32_t(o.loopSound);
    w[offsetof(TeleportPuzzleVars, b_LoopSoundOn)] = uint32_t(o.loopSoundOn);
    w[offsetof(TeleportPuzzleVars, k_TransferSound)] = uint32_t(o.transferSound);
    w[offsetof(TeleportPuzzleVars, k_DoneSound)] = uint32_t(o.doneSound);
    // Fixed at 0xFFFFFFFF and not offered to the caller, unlike the sound keys above.
    w[offsetof(TeleportPuzzleVars, i_LoopSoundHandle)] = uint32_t(-1);
    return w;
}

// Makes one track per entry, in order, each with a single event whose duration carries the wait.
// An empty input gives a list without tracks.
std::string WaitTrackList(const std::vector<float>& seconds)
{
    TrackList list;
    for (float t : seconds)
    {
        Track wait;
        wait.flags = 0x8000 | 0x0004;
        wait.value = 0xFFFF;
        wait.events.resize(1);
        // Durations count 60 to the second and are cut, not rounded: 1.5 gives 90, and 0.01 gives
        // 0. The product must lie between 0 and 65535, so waits can be neither negative nor longer
        // than about 1092 seconds; converting a float outside that range is undefined.
        wait.events[0].duration = uint16_t(t * 60.0f);
        list.tracks.push_back(wait);
    }
    return TrackListWriter::Write(list, false, false);
}
}  // namespace contentkit
