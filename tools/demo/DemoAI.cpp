/*
 * Writes the AI files of the demo: instances, models, variables, tracks and a translation table,
 * linked to each other by key. AddScript writes the flow script's set, which AddGlobalAI names as
 * the global instance and AddRoomScript attaches to a new object instead. Both use the same fixed
 * keys. AddMoverAI writes a separate set for the mover, whose motion is a node list built by
 * MoverTrack.
 */
#include "DemoAI.h"

#include <bit>

#include "DemoSound.h"
#include "contentkit/AiWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/demo/SCRdemoEffects.h"
#include "scripts/demo/SCRdemoMover.h"

namespace demo
{
namespace
{
using namespace scrdemo;
using contentkit::AiNode;

// Makes a one-word integer variable. The offset has to match the script's own variable layout,
// since the list order does not set it.
contentkit::AiVariable Int(const char* name, uint32_t offset, uint32_t value)
{
    contentkit::AiVariable v{name, 0x21, 0, 1, {value}};
    v.offset = offset;
    return v;
}

/// The integer array of the movers' keys: its dimension word, then the keys.
contentkit::AiVariable Movers(const std::vector<uint32_t>& keys)
{
    // The count carries bit 30 as well as the length. Three keys give 0x40000003 and the four
    // words 3, key, key, key.
    contentkit::AiVariable v{"movers", 0x21, 0, uint32_t(keys.size()) | (1u << 30), {uint32_t(keys.size())}};
    v.words.insert(v.words.end(), keys.begin(), keys.end());
    v.offset = kMoversOffset;
    return v;
}

/// Calls the dynamic function that adds 1 to the counter; its body follows
/// the call in the same list (the track runner passes over it).
contentkit::AiFunction CounterTrack()
{
    constexpr uint8_t kConstant = 0x01, kKeyword = 0x02, kInstanceVar = 0x14, kCall = 0x1b, kEndArgs = 0x10,
                      kBodyStart = 0x1c, kBodyEnd = 0x1d;
    constexpr int16_t kInt = 0x21, kAddAssign = 0x899;
    contentkit::AiFunction f;
    // The first two nodes are the call and the end of its empty argument list. The body then
    // pushes the counter and 1 before the add-assign, as operands come before their operator.
    f.nodes = {
        AiNode{0, kAddOneId, 0, kCall},
        AiNode{0, 0, 0, kEndArgs},
        AiNode{0, kAddOneId, 0, kBodyStart},
        AiNode{int32_t(kCounterOffset), kInt, 0, kInstanceVar},
        AiNode{1, kInt, 0, kConstant},
        AiNode{0, kAddAssign, 0, kKeyword},
        AiNode{0, 0, 0, kBodyEnd},
    };
    return f;
}
/// The mover's motion, in postfix order (see SCRdemoMover.h).
contentkit::AiFunction MoverTrack()
{
    constexpr uint8_t kConstant = 0x01, kKeyword = 0x02, kFunction = 0x03, kField = 0x04, kInstanceVar = 0x14;
    constexpr int16_t kFloat = 0x22, kMul = 0x8a9, kAdd = 0x8a8, kAddAssign = 0x899, kX = 0x200, kY = 0x201, kZ = 0x202;
    constexpr int16_t kFrameTime = 0x1bbf, kCos = 0x179c, kSin = 0x179b, kStart = 0x3e83, kMakeVector = 0x1770,
                      kSetPos = 0x1fa6;
    // Constants sit in the node's integer slot as raw float bits, so 1.0f is stored as 0x3F800000.
    const auto number = [](float f) { return AiNode{std::bit_cast<int32_t>(f), kFloat, 0, kConstant}; };
    // The same node serves as the target of the add-assign and as the operand of the cosine and
    // sine.
    const AiNode angle{int32_t(kMoverAngleOffset), kFloat, 0, kInstanceVar};
    const auto call = [](int16_t id) { return AiNode{0, id, 0, kFunction}; };
    const auto keyword = [](int16_t id) { return AiNode{0, id, 0, kKeyword}; };
    const auto field = [](int16_t id) { return AiNode{0, id, 0, kField}; };
    contentkit::AiFunction f;
    // The angle is advanced first, so the position uses the new value. The next three groups leave
    // x, y and z for the vector call, whose result the position call takes. The path is a circle
    // around the start point at constant z: at angle 0 the object is one radius along x from the
    // start.
    f.nodes = {
        // angle += TIMEGetFrameTime() * speed
        angle, call(kFrameTime), number(kMoverSpeed), keyword(kMul), keyword(kAddAssign),
        // radius * cos(angle) + start.x
        number(kMoverRadius), angle, call(kCos), keyword(kMul), call(kStart), field(kX), keyword(kAdd),
        // radius * sin(angle) + start.y
        number(kMoverRadius), angle, call(kSin), keyword(kMul), call(kStart), field(kY), keyword(kAdd),
        // start.z
        call(kStart), field(kZ),
        call(kMakeVector), call(kSetPos),
    };
    return f;
}
}  // namespace

namespace
{
/// The script's instance, model, variables, tracks and translation table.
void AddScript(contentkit::ContainerWriter& container, const FlowStart& start)
{
    const contentkit::AiWriter ai;
    contentkit::AiVars vars;
    vars.variables = {Int("startList", kStartListOffset, start.listKey), Int("camera", kCameraOffset, start.cameraKey),
                      Int("interstitial", kInterstitialOffset, start.interstitial), Int("counter", kCounterOffset, 0),
                      Int("ambient", kAmbientOffset, kAmbientEvent), Int("hum", kHumOffset, kHumEvent),
                      Int("humObject", kHumObjectOffset, start.humObjectKey), Int("passes", kPassesOffset, 0)};
    // With no mover keys the array variable is left out altogether rather than written empty.
    if (!start.moverKeys.empty()) vars.variables.push_back(Movers(start.moverKeys));
    // A track set here is named by key only; it also needs its entry in the model's list and its
    // file, both added below.
    vars.initTracks[0] = kCounterTrackKey;
    vars.initTracks[1] = kFlowTrackKey;
    vars.initTracks[kEffectsTrackSlot] = kEffectsTrackKey;
    contentkit::AiTable table;
    // Ties kAddOneId to the track whose nodes hold the function's body. CounterTrack uses the same
    // id in its call and its body start, so the three must change together.
    table.entries = {contentkit::AiDynFunction{kAddOneId, kModelKey, kCounterTrackKey, 0, {}}};
    container.AddFile(kInstanceKey, ai.Instance(kModelKey, 0));
    // Lists each file of the model with an extension for its kind; a new track needs a line here
    // as well as an AddFile call.
    container.AddFile(kModelKey, ai.Model({{kVarsKey, ".ova"},
                                           {kCounterTrackKey, ".ofc"},
                                           {kFlowTrackKey, ".ofc"},
                                           {kTableKey, ".ttt"},
                                           {kEffectsTrackKey, ".ofc"}}));
    container.AddFile(kVarsKey, ai.Vars(vars));
    // Of the script's three tracks, only this one is written with nodes.
    container.AddFile(kCounterTrackKey, ai.Function(CounterTrack()));
    // The compiled track runs in place of its nodes: the file holds none.
    container.AddFile(kFlowTrackKey, ai.Function({}));
    container.AddFile(kTableKey, ai.Table(table));
    container.AddFile(kEffectsTrackKey, ai.Function({}));
}
}  // namespace

void AddGlobalAI(contentkit::ContainerWriter& container, const FlowStart& start)
{
    // Writes the files first, then names the instance they define.
    AddScript(container, start);
    container.SetGlobalAIKey(kInstanceKey);
}

uint32_t AddRoomScript(contentkit::ContainerWriter& container, uint32_t humObjectKey,
                       const std::vector<uint32_t>& moverKeys)
{
    // The values are positional: start list, camera, interstitial, hum object, movers. Reordering
    // the fields of FlowStart would silently change what the zeros mean.
    AddScript(container, {0u, 0u, 0u, humObjectKey, moverKeys});
    constexpr uint32_t kAI = 0x20, kMsg = 0x8000;
    contentkit::Gao object = contentkit::PlacedGao(kAI | kMsg);
    // This key is what joins the placed object to the script's instance.
    object.ext.aiKey = kInstanceKey;
    container.AddFile(kRoomObjectKey, contentkit::WriteGao(object, false));
    return kRoomObjectKey;
}
}  // namespace demo

namespace demo
{
// Writes the mover's files under their own keys, apart from the flow script's. The caller still
// has to give an object the instance key, as no object is made here.
void AddMoverAI(contentkit::ContainerWriter& container)
{
    const contentkit::AiWriter ai;
    contentkit::AiVars vars;
    // Type 0x22 is the float type that MoverTrack uses for this variable, and the zero word is
    // 0.0f, so the motion begins at angle 0.
    contentkit::AiVariable angle{"angle", 0x22, 0, 1, {0}};
    // MoverTrack addresses the angle by this same offset, so the two must stay equal.
    angle.offset = kMoverAngleOffset;
    vars.variables = {angle};
    vars.initTracks[0] = kMoverStartTrackKey;
    vars.initTracks[1] = kMoverMoveTrackKey;
    container.AddFile(kMoverInstanceKey, ai.Instance(kMoverModelKey, 0));
    container.AddFile(kMoverModelKey, ai.Model({{kMoverVarsKey, ".ova"},
                                                {kMoverStartTrackKey, ".ofc"},
                                                {kMoverMoveTrackKey, ".ofc"}}));
    container.AddFile(kMoverVarsKey, ai.Vars(vars));
    // The compiled track runs in place of its nodes: the file holds none.
    container.AddFile(kMoverStartTrackKey, ai.Function({}));
    // Unlike the start track, this one carries its motion as nodes.
    container.AddFile(kMoverMoveTrackKey, ai.Function(MoverTrack()));
}
}  // namespace demo
