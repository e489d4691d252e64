#include "DemoModifiers.h"

#include "DemoSound.h"

#include "contentkit/ModifierWriter.h"

namespace demo
{
namespace
{
constexpr uint32_t kExtended = 0x2000;

contentkit::Gao Placed(const contentkit::Gao& shown, const char* name, float x, float y, float z,
                       const contentkit::ModifierRecord& modifier)
{
    contentkit::Gao g = shown;
    g.identity |= kExtended;
    g.name = name;
    g.matrix.t[0] = x;
    g.matrix.t[1] = y;
    g.matrix.t[2] = z;
    g.matrix.type |= 2;
    g.ext.modifierList = contentkit::ModifierList({modifier}, {});
    return g;
}

/// The door zone (kDoorZoneCentre) as its object (at kDoorZoneObject, six
/// units north, its axes the world's) holds it: the door's sound, played at
/// the zone and not at the object, and the room's reverb on entering a
/// sphere of radius 2, the area's music slot 4 on leaving a wider one.
contentkit::SoundZoneFields DoorZone()
{
    float local[3];
    for (int i = 0; i < 3; ++i) local[i] = kDoorZoneCentre[i] - kDoorZoneObject[i];
    contentkit::SoundZoneFields z;
    z.zone = {2, {local[0], local[1], local[2], 2}};
    z.enter = {{kDoorEvent, 2}, {kRoomReverbEvent, 2}};
    z.exit = {{kStingEvent, 4}};
    z.exitZone = {2, {local[0], local[1], local[2], 3}};
    return z;
}
}  // namespace

std::vector<contentkit::Gao> ModifierObjects(const contentkit::Gao& shown)
{
    const contentkit::ModifierForm f{};
    float lampMin[3] = {0.9f, 0.9f, 0.95f}, lampMax[3] = {1.1f, 1.1f, 1.05f}, lampSpeed[3] = {0.7f, 0.7f, 0.5f};
    contentkit::ShadowFields shadow;
    shadow.colour = 0x80808080u;  // half-strength grey silhouette
    return {
        // Flag 0x10: the pole keeps still where the vertex alpha is 0.
        Placed(shown, "banner", -4, 5, 2, {1, 0, contentkit::SineBlock(28, 0x1 | 0x10, 0, 0.3f, 2, 0.1f, -1, f)}),
        Placed(shown, "breathing lamp", -3, 3, 1, {26, 0, contentkit::NoiseScaleBlock(lampMin, lampMax, lampSpeed, f)}),
        Placed(shown, "sign", 4, 5, 1, {5, 0, contentkit::SkipWordBlock(f)}),
        Placed(shown, "crate", -2, -2, 0.5f, {6, 0, contentkit::ShadowBlock(shadow, f)}),
        Placed(shown, "urn", 3, -3, 0.5f, {12, 0, contentkit::MirrorBlock(0x1, 0.0f, f)}),
        Placed(contentkit::Gao{}, "door sound zone", kDoorZoneObject[0], kDoorZoneObject[1], kDoorZoneObject[2],
               {15, 0, contentkit::SoundZoneBlock(DoorZone(), f)}),
    };
}
}  // namespace demo
