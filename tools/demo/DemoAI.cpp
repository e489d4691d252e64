#include "DemoAI.h"

#include "DemoSound.h"
#include "contentkit/AiWriter.h"
#include "scripts/demo/SCRdemo.h"

namespace demo
{
namespace
{
using namespace scrdemo;
using contentkit::AiNode;

contentkit::AiVariable Int(const char* name, uint32_t offset, uint32_t value)
{
    contentkit::AiVariable v{name, 0x21, 0, 1, {value}};
    v.offset = offset;
    return v;
}

/// The integer array of the movers' keys: its dimension word, then the keys.
contentkit::AiVariable Movers(const std::vector<uint32_t>& keys)
{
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
}  // namespace

void AddGlobalAI(contentkit::ContainerWriter& container, const FlowStart& start)
{
    const contentkit::AiWriter ai;
    contentkit::AiVars vars;
    vars.variables = {Int("startList", kStartListOffset, start.listKey), Int("camera", kCameraOffset, start.cameraKey),
                      Int("interstitial", kInterstitialOffset, start.interstitial), Int("counter", kCounterOffset, 0),
                      Int("ambient", kAmbientOffset, kAmbientEvent), Int("hum", kHumOffset, kHumEvent),
                      Int("humObject", kHumObjectOffset, start.humObjectKey), Int("passes", kPassesOffset, 0)};
    if (!start.moverKeys.empty()) vars.variables.push_back(Movers(start.moverKeys));
    vars.initTracks[0] = kCounterTrackKey;
    vars.initTracks[1] = kFlowTrackKey;
    contentkit::AiTable table;
    table.entries = {contentkit::AiDynFunction{kAddOneId, kModelKey, kCounterTrackKey, 0, {}}};
    container.AddFile(kInstanceKey, ai.Instance(kModelKey, 0));
    container.AddFile(kModelKey, ai.Model({{kVarsKey, ".ova"},
                                           {kCounterTrackKey, ".ofc"},
                                           {kFlowTrackKey, ".ofc"},
                                           {kTableKey, ".ttt"}}));
    container.AddFile(kVarsKey, ai.Vars(vars));
    container.AddFile(kCounterTrackKey, ai.Function(CounterTrack()));
    // The compiled track runs in place of its nodes: the file holds none.
    container.AddFile(kFlowTrackKey, ai.Function({}));
    container.AddFile(kTableKey, ai.Table(table));
    container.SetGlobalAIKey(kInstanceKey);
}
}  // namespace demo
