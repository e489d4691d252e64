#include "DemoMenus.h"

#include "contentkit/AiWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/demo/SCRdemoMenus.h"

namespace demo
{
namespace
{
using namespace scrdemomenus;

contentkit::AiVariable PageIndex(const char* name, uint32_t offset)
{
    contentkit::AiVariable v{name, 0x21, 0, 1, {0}};
    v.offset = offset;
    return v;
}
}  // namespace

std::vector<uint32_t> AddMenuHost(contentkit::ContainerWriter& container)
{
    const contentkit::AiWriter ai;
    contentkit::AiVars vars;
    vars.variables = {PageIndex("mainPage", kMainPageOffset), PageIndex("gamePage", kGamePageOffset)};
    vars.initTracks[0] = kTrackKey;
    container.AddFile(kInstanceKey, ai.Instance(kModelKey, 0));
    container.AddFile(kModelKey, ai.Model({{kVarsKey, ".ova"}, {kTrackKey, ".ofc"}}));
    container.AddFile(kVarsKey, ai.Vars(vars));
    // The compiled track runs in place of its nodes: the file holds none.
    container.AddFile(kTrackKey, ai.Function({}));
    // An AI object that takes messages, with nothing to show or collide, in
    // the room's south-west corner (inside its sector, so it is active).
    constexpr uint32_t kAI = 0x20, kMessages = 0x8000;
    contentkit::Gao host = contentkit::PlacedGao(kAI | kMessages);
    host.name = "menu host";
    host.matrix.t[0] = -5.0f;
    host.matrix.t[1] = -5.0f;
    host.matrix.t[2] = 0.5f;
    host.ext.aiKey = kInstanceKey;
    // The pause takes the world's objects out until the end of the frame that
    // lifts it; the host stays in, so that it sees the front end's forced
    // press in that frame and closes its in-game page.
    host.controlFlags = OBJ_C_ControlFlag_NeverTakenOut;
    container.AddFile(kHostKey, contentkit::WriteGao(host, false));
    return {kHostKey};
}
}  // namespace demo
