#pragma once
// The Global object (0x4e000254) of the game-flow model in a kit world: its
// model's variables file from the kit's flow layout, its set-up track in
// slot 2 (which enters the main track there), its reload track, and a
// message box. Every kit world with the hero carries one, as every game
// world list does. Also the Menus object (0x0e0001f6) that worlds opening
// the in-game menu hold.

#include <cstdint>
#include <map>

#include "contentkit/AiWriter.h"
#include "contentkit/FlowWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"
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

constexpr uint32_t kMenusModelKey = 0x3d7a0002u, kUniverseModelKey = 0x3d7a0003u, kUniverseVarsKey = 0x3d7a0004u;

/// The Menus object's word object: its model's variables file from the
/// kit's menus layout (initWords by byte offset over its defaults) and the
/// model's tracks, none running: the menu opens only when a script asks.
inline herotest::HeroWorld::WordObject MenusWordObject(std::map<uint32_t, uint32_t> initWords = {})
{
    contentkit::FlowModel m;
    m.layout = contentkit::FlowLayout::Menus;
    m.initWords = std::move(initWords);
    herotest::HeroWorld::WordObject o{flow::kMenusKey, kMenusModelKey, {}};
    o.vars = contentkit::FlowVariables(m);
    o.functionKeys = {flow::kMenusMainKey,      flow::kMenusPauseWatchKey,  flow::kMenusIdleKey,
                      flow::kMenusBuildKey,     flow::kMenusBindActionsKey, flow::kMenusDestroyKey,
                      flow::kMenusFadeInKey,    flow::kMenusOpeningKey,     flow::kMenusFadeOutKey};
    o.identity = OBJ_C_IdentityFlag_Msg;
    o.wordCount = sizeof(flow::MenusVars) / 4;
    o.position = {0.0f, 0.0f, -600.0f};
    return o;
}

/// The Menus object in the world and, when the world has no global
/// instance, the universe as that instance, as the engine loads it before
/// any world list: the menu's pause takes the objects of the world table's
/// first world out of the active tables. universeWords: the universe's
/// initial words by byte offset.
inline void AddMenus(herotest::HeroWorld& w, std::map<uint32_t, uint32_t> universeWords = {})
{
    w.wordObjects.push_back(MenusWordObject());
    if (w.globalAIKey != herotest::kNoKey) return;
    const contentkit::AiWriter ai;
    w.extraFiles.push_back({flow::kUniverseKey, ai.Instance(kUniverseModelKey, 0)});
    w.extraFiles.push_back({kUniverseModelKey, ai.Model({{kUniverseVarsKey, ".ova"}})});
    contentkit::FlowModel universe;
    universe.initWords = std::move(universeWords);
    w.extraFiles.push_back({kUniverseVarsKey, ai.Vars(contentkit::FlowVariables(universe))});
    w.globalAIKey = flow::kUniverseKey;
}

/// The Menus object's variables in a loaded world; null without one.
inline const flow::MenusVars* MenusIn(const herotest::HeroWorld& w)
{
    return flow::MenusOf(w.Other(flow::kMenusKey));
}
}  // namespace flowtest
