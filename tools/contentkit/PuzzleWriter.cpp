#include "contentkit/PuzzleWriter.h"

#include <cstddef>
#include <cstring>

#include "contentkit/TrackListWriter.h"

#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/levels/LVLcarrier.h"
#include "scripts/levels/LVLforges.h"

namespace contentkit
{
EnemyModel ForgeValveModel(uint32_t forgeKey)
{
    using namespace encounters::lever;
    EnemyModel m = RotatingLeverModel();
    m.Set(mf_MaxAngle, 36000.0f);
    m.Set(mf_MinAngle, -36000.0f);
    m.Set(mb_Notched, 1);
    m.Set(mb_TurnMessages, 1);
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
    for (int c = 0; c < lvl::kCarriers; ++c)
        for (int k = 0; k < lvl::kCarrierColumns; ++k)
            if (o.carriers[c][k])
                w[uint32_t(offsetof(CarrierVars, ao_Carriers)) + 4u * uint32_t(k + lvl::kCarrierColumns * c)] =
                    o.carriers[c][k];
    if (o.animated) w[offsetof(CarrierVars, o_Animated)] = o.animated;
    if (o.centre) w[offsetof(CarrierVars, o_BeamCentre)] = o.centre;
    w[offsetof(CarrierVars, k_OwnerKey)] = uint32_t(o.ownerKey);
    w[offsetof(CarrierVars, i_TrackSet)] = uint32_t(o.trackSet);
    w[offsetof(CarrierVars, b_NoMessages)] = uint32_t(o.noMessages);
    uint32_t time = 0;
    std::memcpy(&time, &o.beamTime, 4);
    w[offsetof(CarrierVars, f_BeamTime)] = time;
    return w;
}

std::string WaitTrackList(const std::vector<float>& seconds)
{
    TrackList list;
    for (float t : seconds)
    {
        Track wait;
        wait.flags = 0x8000 | 0x0004;
        wait.value = 0xFFFF;
        wait.events.resize(1);
        wait.events[0].duration = uint16_t(t * 60.0f);
        list.tracks.push_back(wait);
    }
    return TrackListWriter::Write(list, false, false);
}
}  // namespace contentkit
