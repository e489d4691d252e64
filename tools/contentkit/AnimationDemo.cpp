#include "contentkit/AnimationDemo.h"

#include "contentkit/ActionWriter.h"
#include "contentkit/EffectModifierWriter.h"
#include "contentkit/ModifierWriter.h"
#include "contentkit/TrackListWriter.h"
#include "contentkit/WorldWriter.h"

#include <cmath>

namespace contentkit
{
namespace
{
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kAnims = 0x2, kHierarchy = 0x400000, kEvents = 0x2000000,
                   kBoneMatrices = 0x200000;

TrackEvent Key(uint16_t duration, uint16_t keyFlags, std::vector<KeyField> fields, uint16_t eventFlags = 0x0080)
{
    TrackEvent e;
    e.duration = duration;
    e.flags = eventFlags;
    e.keyFlags = keyFlags;
    e.key = std::move(fields);
    return e;
}

// A quaternion about x by angle (the lever's bend).
std::vector<KeyField> AboutX(float angle)
{
    return key::Floats({std::sin(angle / 2), 0, 0, std::cos(angle / 2)});
}

// One track per bone (bone index i): the bones bend from one angle to another.
std::string BoneList(float from, float to, uint16_t frames)
{
    TrackList list;
    for (uint16_t bone = 0; bone < 3; bone++)
    {
        Track t;
        t.flags = 0x8003;
        t.value = bone;
        float share = float(bone + 1) / 3.0f;
        t.events = {Key(frames, 0x0010, AboutX(from * share)), Key(0, 0x0010, AboutX(to * share))};
        list.tracks.push_back(t);
    }
    return TrackListWriter::Write(list);
}
}  // namespace

std::map<uint32_t, std::string> AnimationDemoFiles(const AnimationDemoKeys& k)
{
    std::map<uint32_t, std::string> files;
    // The lever: its skeleton, a kit of one action of two items (pull, release) that loops.
    for (int i = 0; i < 3; i++)
    {
        Gao bone;
        bone.name = "lever bone";
        bone.identity = kBase | kHierarchy;
        bone.matrix.t[2] = float(i);
        bone.fatherKey = i ? k.bones[i - 1] : 0xFFFFFFFFu;
        bone.localMatrix.t[2] = i ? 1.0f : 0.0f;
        files[k.bones[i]] = WriteGao(bone, false);
    }
    files[k.skeleton] = ActionWriter::Group({k.bones[0], k.bones[1], k.bones[2]});
    files[k.pull] = BoneList(0.0f, 1.2f, 45);
    files[k.release] = BoneList(1.2f, 0.0f, 30);
    Action action;
    action.loopItem = 0;
    ActionItem pull, release;
    pull.lists = {k.pull, 0, 0, 0, 0, 0, 0, 0};
    release.lists = {k.release, 0, 0, 0, 0, 0, 0, 0};
    action.items = {pull, release};
    files[k.action] = ActionWriter::Write(action);
    files[k.kit] = ActionWriter::Kit({k.action});
    Gao lever;
    lever.name = "lever";
    lever.identity = kBase | kExtended | kAnims | kBoneMatrices;
    lever.animWords[2] = k.skeleton;
    lever.actionKitKey = k.kit;
    // The bone matrix set the pose fills each frame; a trail from the middle
    // bone to the tip, a new sample every frame.
    lever.addMatrices.assign(3, Matrix{});
    const float noOffset[3] = {0, 0, 0};
    lever.ext.modifierList = ModifierList(
        {{9, 0, TrailBlock(4, 0, {{1, 0.25f}, {2, 0.25f}}, k.trailMaterial, 0, 0.0f, 0, noOffset, {})}}, {});
    files[k.lever] = WriteGao(lever, false);

    // The platform: a track of its own moving it up and back down, looping.
    Track rise;
    rise.flags = 0x8003;
    rise.value = 0xFFFF;
    rise.events = {Key(120, 0x0001, key::Floats({0, 0, 0}), 0x0084), Key(120, 0x0001, key::Floats({0, 0, 3})),
                   Key(0, 0x0001, key::Floats({0, 0, 0}))};
    TrackList platformList;
    platformList.tracks = {rise};
    files[k.platformTrack] = TrackListWriter::Write(platformList);
    Gao platform;
    platform.name = "platform";
    platform.identity = kBase | kExtended | kEvents;
    platform.ext.eventsKey = k.platformTrack;
    files[k.platform] = WriteGao(platform, false);

    Wow world;
    world.name = "animation demo";
    world.objectListKey = k.objects;
    files[k.objects] = WriteObjectList({k.lever, k.platform}, false);
    files[k.world] = WriteWow(world, false);
    return files;
}

}  // namespace contentkit
