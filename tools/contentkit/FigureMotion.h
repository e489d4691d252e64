#pragma once
// Keyframed motions of a figure (contentkit/FigureWriter.h): each motion
// gives, at any phase of its action item, the joints' rotations from rest
// and the hips' offset, and becomes the bone tracks of the item's track
// list (a translation and a rotation track per joint, keyed every few
// frames; the engine interpolates between keys). Walk and run cycles place
// the feet by two-bone IK where the ground holds them: a foot in contact
// moves back at the stride's pace, rolling from heel to toe, so that it
// stays planted while the action's root motion carries the owner forward.

#include <array>
#include <cstdint>
#include <vector>

#include "contentkit/FigureWriter.h"
#include "contentkit/TrackListWriter.h"

namespace contentkit
{
enum class FigureMotion : uint8_t
{
    Stand,   ///< breathing, one breath a cycle
    Walk,    ///< a cycle of two steps
    Run,     ///< a cycle of two strides with a flight between them
    Stop,    ///< from a step back to standing
    Turn,    ///< a turn on the spot: the feet step round, the body leads
    Jump,    ///< crouch, push off, knees tucked through the rise, legs down for the fall
    Fall,    ///< a cycle: arms up, the legs paddling
    Land,    ///< a crouch on landing that rises back to standing
    Hang,    ///< a cycle: hanging by the hands above the head, the legs swaying
    Climb,   ///< pulled up over a ledge: the arms press, a knee comes up, standing
    Strike,  ///< the sword arm (side B) raised and cut down in front, a lunge
    Sweep,   ///< the sword arm swept across from side B to side A
    Hurt,    ///< struck in front: thrown back, hunched, recovered
    Death,   ///< the knees give, falls on the back and lies still
};

struct FigureClip
{
    FigureMotion motion = FigureMotion::Stand;
    /// Cycles of a cyclic motion (stand, walk, run, fall, hang) in the item.
    uint16_t cycles = 1;
    /// Walk and run: the owner's root travel over one cycle.
    float stride = 0.0f;
};

/// Whether the motion repeats (its last key is its first).
bool FigureMotionLoops(FigureMotion motion);

struct FigurePose
{
    /// Per joint: swing (the far end of a limb forward, a trunk joint's top
    /// back), spread (a limb's far end outward, a trunk joint's top toward
    /// side A) and twist (about the joint's length; the front toward side A
    /// for the trunk), in degrees, applied twist first.
    std::array<std::array<float, 3>, kFigureJoints> angles{};
    std::array<float, 3> hips{0, 0, 0};  ///< the hips' offset from rest
};

/// The pose at a phase (0 to 1) of an item playing the clip.
FigurePose FigurePoseAt(const FigureClip& clip, float phase, const FigureBody& body);
/// A joint's bone's turn relative to its father's at the pose, as the keys
/// store it: a unit quaternion (x, y, z, w) of the engine's convention, the
/// rest axes of both bones (FigureRestAxes) turned by the pose.
std::array<float, 4> FigureJointRotation(const FigurePose& pose, FigureJoint joint, const FigureBody& body);
/// Where the joints are at the pose, in the figure's frame.
std::array<std::array<float, 3>, kFigureJoints> FigurePosePlaces(const FigurePose& pose, const FigureBody& body);

/// The bone tracks of an item of frames frames playing the clip, in joint
/// order: each joint's translation track (its rest offset, the hips moved by
/// the pose) then its rotation track, on the joint's entry.
std::vector<Track> FigureTracks(const FigureClip& clip, uint16_t frames, const FigureBody& body,
                                const FigureEntries& entries);
}  // namespace contentkit
