#pragma once
// The Global object (0x4e000254) of the game-flow model in a kit world: its
// model's variables file from the kit's flow layout, its set-up track in
// slot 2 (which enters the main track there), its reload track, and a
// message box. Every kit world with the hero carries one, as every game
// world list does.

#include <cstdint>
#include <map>

#include "contentkit/FlowWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/support/HeroWorld.h"

namespace flowtest
{
constexpr uint32_t kGlobalModelKey = 0x3d7a0001u;

/// The Global's word object; initWords by byte offset over the layout's
/// defaults. Without run its set-up (and so its main track) never runs: its
/// words keep what a test writes.
inline herotest::HeroWorld::WordObject GlobalWordObject(std::map<uint32_t, uint32_t> initWords = {}, bool run = true)
{
    contentkit::FlowModel m;
    m.layout = contentkit::FlowLayout::Global;
    m.initWords = std::move(initWords);
    m.initTracks[flow::kGlobalSlot] = run ? flow::kGlobalInitKey : 0;
    herotest::HeroWorld::WordObject o{flow::kGlobalKey, kGlobalModelKey, {}};
    o.vars = contentkit::FlowVariables(m);
    o.functionKeys = {flow::kGlobalInitKey, flow::kGlobalMainKey, flow::kGlobalReloadKey};
    o.identity = OBJ_C_IdentityFlag_Msg;
    o.wordCount = sizeof(flow::GlobalVars) / 4;
    // Out of every scene's way: the kit's objects stand about the origin.
    o.position = {0.0f, 0.0f, -500.0f};
    return o;
}
}  // namespace flowtest
