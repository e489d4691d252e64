#pragma once
// A humanoid figure for an animated owner: a low-poly skinned mesh (head,
// torso with the pelvis, upper and lower arms and legs, hands, feet) built
// round a skeleton of given proportions, its colour-band texture and its lit
// material, and the files that let a bone of the owner's skeleton show it:
// the bone takes the look of a group member whose additional references
// name the owner's bone matrices, when the owner's bone map gives the bone
// mode 0 (the first action the owner plays applies the map). The look
// object and the skin bone's own object (the skeleton's, which the owner's
// bone is copied from) must be objects of the owner's world: the post-load
// fix-up of a world's objects gives a group its members and a visual its
// references.
//
// The figure stands on its origin facing -y (the sight of an object is its
// negated y axis), z up; side A of its limbs lies on +x, side B on -x.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "contentkit/GraphicWriter.h"

namespace contentkit
{
/// The joints of a figure, fathers before their children.
enum class FigureJoint : uint8_t
{
    Hips,
    Chest,
    Head,
    ThighA,
    ShinA,
    FootA,
    ThighB,
    ShinB,
    FootB,
    UpperArmA,
    ForearmA,
    HandA,
    UpperArmB,
    ForearmB,
    HandB,
    Count
};
inline constexpr size_t kFigureJoints = size_t(FigureJoint::Count);
/// The joint above j; Count for the hips (whose father is the owner's root).
FigureJoint FigureFather(FigureJoint j);

/// Proportions, in metres: the joints' rest offsets (FigureRestOffsets) and
/// the mesh's widths. The defaults are the hero's.
struct FigureBody
{
    float hipHeight = 1.0f;      ///< hips joint above the soles
    float hipHalfWidth = 0.15f;  ///< the legs' joints to either side of the hips
    float hipDrop = 0.05f;       ///< the legs' joints below the hips joint
    float thigh = 0.42f, shin = 0.42f;       ///< the knee below the hip joint, the ankle below the knee
    float kneeBack = 0.05f, ankleBack = 0.05f;  ///< and behind it (+y)
    float chest = 0.35f;  ///< hips joint to chest joint
    float shoulderHalfWidth = 0.25f, shoulderRise = 0.1f;
    float upperArm = 0.28f, forearm = 0.28f;    ///< the elbow below the shoulder, the wrist below the elbow
    float elbowBack = 0.1f, wristBack = 0.1f;   ///< and behind it
    float neck = 0.17f;   ///< chest joint to head joint (the base of the neck)
    float head = 0.30f;   ///< head joint to the top of the head
    float girth = 1.0f;   ///< scales every width of the mesh
    /// The head bone's J axis points where the face looks (its sight, -J,
    /// to the back of the head): for a head its owner's scripts turn by
    /// setting that sight away from what it looks at.
    bool headSightBack = false;
    /// The hand bones' K axis runs out of the fist along the hand's front
    /// (-y with the arm hanging), their J axis up the forearm: for an owner
    /// whose scripts hang what the hand holds along the hand bone's +z (a
    /// blade swept along it).
    bool handsGrip = false;
};

/// Colours, 0x00RRGGBB.
struct FigureColours
{
    uint32_t skin = 0xD8A080, hair = 0x3A2414, tunic = 0xE020E0, belt = 0x302014, buckle = 0xE0C040,
             trousers = 0x2848C8, boots = 0x4A2C18;
};

struct FigureLook
{
    FigureBody body;
    FigureColours colours;
    bool longSleeves = false;  ///< the tunic's sleeves reach the wrists
};

/// A joint's rest offset from its father joint in the figure's frame (from
/// the owner's origin for the hips).
std::array<std::array<float, 3>, kFigureJoints> FigureRestOffsets(const FigureBody& body);
/// Where the joints rest in the figure's frame.
std::array<std::array<float, 3>, kFigureJoints> FigureRestPlaces(const FigureBody& body);
/// The joints' axes at rest in the figure's frame, rows I, J, K: the bind
/// pose of the mesh, from which the motions turn the bones. The upper and
/// lower limbs lie along their I axis and bend about their K axis (the knees
/// forward, the elbows back), as the engine's two-bone chains aim them; the
/// trunk, the head (but with headSightBack: half a turn about the vertical),
/// the hands (but with handsGrip: a quarter turn about I) and the feet are
/// unturned. A skeleton's own
/// files may rest every bone unturned: the motions' keys set each joint's
/// turn and offset.
std::array<std::array<float, 9>, kFigureJoints> FigureRestAxes(const FigureBody& body);
/// A joint's rest relative to its father, as a bone's local matrix and as
/// keys hold it: its turn (a unit quaternion x, y, z, w) and its offset in
/// the father's axes.
struct FigureLocalRest
{
    std::array<float, 4> turn;
    std::array<float, 3> offset;
};
std::array<FigureLocalRest, kFigureJoints> FigureLocalRests(const FigureBody& body);
/// The unit quaternion (x, y, z, w) of a rotation given by its rows, in the
/// engine's convention.
std::array<float, 4> FigureQuaternion(const std::array<float, 9>& rows);

/// The entries of the joints in the owner's skeleton group.
using FigureEntries = std::array<int32_t, kFigureJoints>;

/// The renderer's skinning shader takes three bones a point: no point of the
/// mesh is weighted to more.
inline constexpr size_t kFigureBonesPerPoint = 3;
/// The mesh, skinned to the entries' bones: one element of sub-material 0,
/// points shared round each part (their UVs apart) so that the normals the
/// renderer computes after skinning are smooth.
Geometry FigureGeometry(const FigureLook& look, const FigureEntries& entries);

/// The texture: kFigureTextureSize square, one band of rows per colour
/// (0xAARRGGBB, row 0 first).
inline constexpr uint32_t kFigureTextureSize = 64;
std::vector<uint32_t> FigureTexels(const FigureColours& colours);

struct FigureKeys
{
    uint32_t geometry, material, texture;
    uint32_t look;         ///< the group member that carries the mesh and the references
    uint32_t groupRecord;  ///< the skin bone's group record and its table
    uint32_t groupTable;
    uint32_t boneMap;      ///< the owner's default bone map
    uint32_t owner;        ///< the animated object the references name
};

/// {key, bytes} of the figure's files: geometry, material, texture, the
/// look object, the group record and table, and the bone map that gives
/// the skin bone at skinEntry mode 0.
std::vector<std::pair<uint32_t, std::string>> FigureFiles(const FigureLook& look, const FigureEntries& entries,
                                                          int32_t skinEntry, const FigureKeys& keys);
/// Makes a skeleton bone the figure's skin bone: a member of the figure's
/// group (the bone map then gives it the look).
void ShowsFigure(Gao& bone, const FigureKeys& keys);
}  // namespace contentkit
