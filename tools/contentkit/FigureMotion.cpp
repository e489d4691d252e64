#include "contentkit/FigureMotion.h"

#include <algorithm>
#include <cmath>

#include "sdk/MATHs/MATHquaternion.h"

namespace contentkit
{
namespace
{
using V3 = std::array<float, 3>;
using J = FigureJoint;
constexpr float kHalfTurn = 3.14159265f, kDegree = kHalfTurn / 180.0f;

/// A rotation as the rows of a row-vector matrix: p' = x r0 + y r1 + z r2.
struct M3
{
    V3 r[3];
};
constexpr M3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

V3 Sum(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 Apply(V3 p, const M3& m)
{
    V3 out{};
    for (int k = 0; k < 3; ++k) out[k] = p[0] * m.r[0][k] + p[1] * m.r[1][k] + p[2] * m.r[2][k];
    return out;
}
/// a, then b.
M3 Then(const M3& a, const M3& b) { return {{Apply(a.r[0], b), Apply(a.r[1], b), Apply(a.r[2], b)}}; }
M3 RotX(float a) { return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}}; }
M3 RotY(float a) { return {{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}}; }
M3 RotZ(float a) { return {{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }

/// +1 for the joints of side A, -1 for side B, 0 for the trunk.
float Side(J j)
{
    switch (j)
    {
    case J::ThighA: case J::ShinA: case J::FootA: case J::UpperArmA: case J::ForearmA: case J::HandA: return 1.0f;
    case J::ThighB: case J::ShinB: case J::FootB: case J::UpperArmB: case J::ForearmB: case J::HandB: return -1.0f;
    default: return 0.0f;
    }
}

/// The child whose offset gives a limb joint's segment; Count for the others.
J SegmentEnd(J j)
{
    switch (j)
    {
    case J::ThighA: return J::ShinA;
    case J::ShinA: return J::FootA;
    case J::ThighB: return J::ShinB;
    case J::ShinB: return J::FootB;
    case J::UpperArmA: return J::ForearmA;
    case J::ForearmA: return J::HandA;
    case J::UpperArmB: return J::ForearmB;
    case J::ForearmB: return J::HandB;
    default: return J::Count;
    }
}

/// Per joint, how far its segment rests swung forward from straight down
/// (degrees; 0 for the joints without a segment).
using Slants = std::array<float, kFigureJoints>;
Slants RestSlants(const FigureBody& b)
{
    const std::array<V3, kFigureJoints> o = FigureRestOffsets(b);
    Slants s{};
    for (size_t j = 0; j < kFigureJoints; ++j)
        if (const J end = SegmentEnd(J(j)); end != J::Count)
            s[j] = std::atan2(-o[size_t(end)][1], -o[size_t(end)][2]) / kDegree;
    return s;
}

/// The bone's turn for the joint at the pose. A pose's swings count from
/// segments hanging straight down; the bone's own swing takes away how far
/// its segment rests swung beyond its father's.
M3 Local(const FigurePose& p, J j, const Slants& slants)
{
    const auto& a = p.angles[size_t(j)];
    const float side = Side(j);
    const float spread = side == 0.0f ? a[1] : -a[1] * side;
    const J father = FigureFather(j);
    const float swing = a[0] - slants[size_t(j)] + (father == J::Count ? 0.0f : slants[size_t(father)]);
    return Then(Then(RotZ(a[2] * kDegree), RotX(-swing * kDegree)), RotY(spread * kDegree));
}

/// The joints' rotations in the figure's frame.
std::array<M3, kFigureJoints> Globals(const FigurePose& p, const Slants& slants)
{
    std::array<M3, kFigureJoints> g{};
    for (size_t j = 0; j < kFigureJoints; ++j)
    {
        const J father = FigureFather(J(j));
        const M3 local = Local(p, J(j), slants);
        g[j] = father == J::Count ? local : Then(local, g[size_t(father)]);
    }
    return g;
}

float Length(V3 v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float Smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

void SetAngles(FigurePose& p, J j, float swing, float spread = 0.0f, float twist = 0.0f)
{
    p.angles[size_t(j)] = {swing, spread, twist};
}

/// Both arms: the upper arm's swing and spread, the forearm's bend.
void Arms(FigurePose& p, float swingA, float swingB, float spread, float bendA, float bendB)
{
    SetAngles(p, J::UpperArmA, swingA, spread);
    SetAngles(p, J::UpperArmB, swingB, spread);
    SetAngles(p, J::ForearmA, bendA);
    SetAngles(p, J::ForearmB, bendB);
}

/// The sum of the swings from the hips down to the joint's father.
float ChainSwing(const FigurePose& p, J j)
{
    float sum = 0.0f;
    for (J f = FigureFather(j); f != J::Count; f = FigureFather(f)) sum += p.angles[size_t(f)][0];
    return sum;
}

/// Reaches a foot's ankle to the point's y and z with the sole pitched by
/// pitch degrees (toes up positive): the thigh and shin bend in the leg's
/// plane, the knee forward.
void Bend(FigurePose& p, const FigureBody& b, bool sideA, V3 ankle, float pitch)
{
    const J thigh = sideA ? J::ThighA : J::ThighB, shin = sideA ? J::ShinA : J::ShinB, foot = sideA ? J::FootA : J::FootB;
    const V3 hip = FigurePosePlaces(p, b)[size_t(thigh)];
    const float dy = ankle[1] - hip[1], dz = ankle[2] - hip[2];
    const std::array<V3, kFigureJoints> o = FigureRestOffsets(b);
    const float l1 = Length(o[size_t(shin)]), l2 = Length(o[size_t(foot)]);
    const float l = std::clamp(std::sqrt(dy * dy + dz * dz), std::fabs(l1 - l2) + 0.01f, 0.999f * (l1 + l2));
    const float towards = std::atan2(-dy, -dz);
    const float atHip = std::acos(std::clamp((l1 * l1 + l * l - l2 * l2) / (2 * l1 * l), -1.0f, 1.0f));
    const float atKnee = std::acos(std::clamp((l1 * l1 + l2 * l2 - l * l) / (2 * l1 * l2), -1.0f, 1.0f));
    const float above = ChainSwing(p, thigh);
    const float thighSwing = (towards + atHip) / kDegree - above, shinSwing = -(kHalfTurn - atKnee) / kDegree;
    SetAngles(p, thigh, thighSwing);
    SetAngles(p, shin, shinSwing);
    SetAngles(p, foot, pitch - (above + thighSwing + shinSwing));
}

/// Places a foot's ankle at the point of the figure's frame: bent as Bend
/// does, the leg leaning across to reach the point's x (the pelvis's twist
/// carries the hip aside).
void Plant(FigurePose& p, const FigureBody& b, bool sideA, V3 ankle, float pitch)
{
    Bend(p, b, sideA, ankle, pitch);
    const J thigh = sideA ? J::ThighA : J::ThighB, foot = sideA ? J::FootA : J::FootB;
    const std::array<V3, kFigureJoints> at = FigurePosePlaces(p, b);
    const float across = ankle[0] - at[size_t(foot)][0], down = at[size_t(thigh)][2] - at[size_t(foot)][2];
    const float lean = std::atan2(across, down) / kDegree * (sideA ? 1.0f : -1.0f);
    p.angles[size_t(thigh)][1] = lean;
    p.angles[size_t(foot)][1] = -lean;
}

/// The ankle standing under its hip at its rest height, moved by (dy, dz).
V3 RestAnkle(const FigureBody& b, bool sideA, float dy = 0.0f, float dz = 0.0f)
{
    const std::array<V3, kFigureJoints> at = FigureRestPlaces(b);
    const V3 ankle = at[size_t(sideA ? J::FootA : J::FootB)], hip = at[size_t(sideA ? J::ThighA : J::ThighB)];
    return {ankle[0], hip[1] + dy, ankle[2] + dz};
}

FigurePose Mix(const FigurePose& a, const FigurePose& b, float t)
{
    FigurePose out;
    for (size_t j = 0; j < kFigureJoints; ++j)
        for (int k = 0; k < 3; ++k) out.angles[j][k] = a.angles[j][k] + (b.angles[j][k] - a.angles[j][k]) * t;
    for (int k = 0; k < 3; ++k) out.hips[k] = a.hips[k] + (b.hips[k] - a.hips[k]) * t;
    return out;
}

struct KeyPose
{
    float phase;
    FigurePose pose;
};

/// The keys' poses eased into one another.
FigurePose Keyed(const std::vector<KeyPose>& keys, float phase)
{
    if (phase <= keys.front().phase) return keys.front().pose;
    for (size_t i = 1; i < keys.size(); ++i)
        if (phase <= keys[i].phase)
        {
            const float t = (phase - keys[i - 1].phase) / (keys[i].phase - keys[i - 1].phase);
            return Mix(keys[i - 1].pose, keys[i].pose, Smooth(t));
        }
    return keys.back().pose;
}

/// Standing: the hips lowered by drop, the feet at rest, the arms hanging
/// a little bent.
FigurePose Standing(const FigureBody& b, float drop = 0.01f)
{
    FigurePose p;
    p.hips = {0, 0, -drop};
    Arms(p, 2.0f, 2.0f, 4.0f, 10.0f, 10.0f);
    Plant(p, b, true, RestAnkle(b, true), 0.0f);
    Plant(p, b, false, RestAnkle(b, false), 0.0f);
    return p;
}

FigurePose Stand(float phase, const FigureBody& b)
{
    const float s = std::sin(2 * kHalfTurn * phase);
    FigurePose p = Standing(b, 0.012f - 0.004f * s);
    SetAngles(p, J::Chest, 1.5f * s);
    SetAngles(p, J::Head, -1.0f * s);
    Arms(p, 2.0f, 2.0f, 4.0f + 1.5f * s, 10.0f, 10.0f);
    return p;
}

/// How a cycle's feet meet the ground.
struct Gait
{
    float stance;            ///< share of the cycle a foot is on the ground
    float heelPitch;         ///< toes up at the strike
    float toePitch;          ///< heel up at the push-off
    float roll;              ///< share of the stance after which the heel rises
    float lift;              ///< height of the swing's arc
    float hips, bob, bobAt;  ///< hips lowered by hips, moving by bob, highest at phase bobAt
    float lean;              ///< the trunk leans forward
    float armSwing, armBend;
};
constexpr Gait kWalk{0.6f, 12.0f, -35.0f, 0.55f, 0.07f, 0.03f, 0.02f, 0.25f, 3.0f, 18.0f, 15.0f};
constexpr Gait kRun{0.35f, 0.0f, -40.0f, 0.45f, 0.24f, 0.07f, 0.035f, 0.425f, 9.0f, 35.0f, 85.0f};

constexpr V3 kHeel{0, 0.06f, 0}, kBall{0, -0.11f, 0};

/// The ankle of a foot that rests on the ground at placement (where the
/// ankle stands when the foot is flat), pitched about the heel (toes up) or
/// the ball (heel up).
V3 RolledAnkle(V3 placement, float ankleHeight, float pitch)
{
    const V3 pivot = pitch > 0.0f ? kHeel : kBall;
    const V3 ground = Sum(placement, {pivot[0], pivot[1], -ankleHeight});
    const V3 back = {-pivot[0], -pivot[1], ankleHeight};
    return pitch == 0.0f ? placement : Sum(ground, Apply(back, RotX(-pitch * kDegree)));
}

/// A foot at its own phase t of the cycle: where its ankle is and its pitch.
std::pair<V3, float> FootAt(const Gait& g, float t, float stride, V3 rest)
{
    const float travel = stride * g.stance;
    auto contact = [&](float u) {
        const float pitch = u < 0.15f ? g.heelPitch * (1.0f - u / 0.15f)
                            : u > g.roll ? g.toePitch * (u - g.roll) / (1.0f - g.roll)
                                         : 0.0f;
        const V3 placement{rest[0], rest[1] - 0.5f * travel + travel * u, rest[2]};
        return std::pair{RolledAnkle(placement, rest[2], pitch), pitch};
    };
    if (t < g.stance) return contact(t / g.stance);
    const float w = (t - g.stance) / (1.0f - g.stance), e = Smooth(w);
    const auto [from, pitchFrom] = contact(1.0f);
    const auto [to, pitchTo] = contact(0.0f);
    V3 ankle = Sum(from, {0, (to[1] - from[1]) * e, (to[2] - from[2]) * e});
    ankle[2] += g.lift * std::sin(kHalfTurn * w);
    return {ankle, pitchFrom + (pitchTo - pitchFrom) * e};
}

/// Walk and run: foot A strikes at phase 0, foot B half a cycle later; the
/// arms swing against the legs, the pelvis and the chest twist apart.
FigurePose Cycle(const Gait& g, float phase, float stride, const FigureBody& b)
{
    FigurePose p;
    const float c = std::cos(2 * kHalfTurn * phase);
    p.hips = {0, 0, -g.hips + g.bob * std::cos(4 * kHalfTurn * (phase - g.bobAt))};
    SetAngles(p, J::Hips, -0.3f * g.lean, 0.0f, -5.0f * c);
    SetAngles(p, J::Chest, -0.7f * g.lean, 0.0f, 12.0f * c);
    SetAngles(p, J::Head, g.lean, 0.0f, -7.0f * c);
    const float swingA = -g.armSwing * c, swingB = g.armSwing * c;
    Arms(p, swingA, swingB, 5.0f, g.armBend + 10.0f * std::max(0.0f, swingA) / g.armSwing,
         g.armBend + 10.0f * std::max(0.0f, swingB) / g.armSwing);
    for (const bool sideA : {true, false})
    {
        const float t = std::fmod(phase + (sideA ? 0.0f : 0.5f), 1.0f);
        const auto [ankle, pitch] = FootAt(g, t, stride, RestAnkle(b, sideA));
        Plant(p, b, sideA, ankle, pitch);
    }
    return p;
}

FigurePose Stop(float phase, const FigureBody& b)
{
    FigurePose step = Standing(b, 0.04f);
    SetAngles(step, J::Chest, -4.0f);
    Arms(step, 15.0f, -12.0f, 5.0f, 25.0f, 15.0f);
    Plant(step, b, true, RestAnkle(b, true, -0.28f), 0.0f);
    Plant(step, b, false, RestAnkle(b, false, 0.25f, 0.03f), -15.0f);
    return Keyed({{0.0f, step}, {1.0f, Standing(b)}}, phase);
}

/// The feet step round one after the other while the trunk leads the turn.
FigurePose Turn(float phase, const FigureBody& b)
{
    FigurePose p = Standing(b, 0.03f);
    const float lead = 25.0f * std::sin(kHalfTurn * phase);
    SetAngles(p, J::Hips, 0.0f, 0.0f, 0.4f * lead);
    SetAngles(p, J::Chest, -3.0f, 0.0f, 0.6f * lead);
    Arms(p, 8.0f, -5.0f, 10.0f, 20.0f, 15.0f);
    const float liftA = 0.07f * std::max(0.0f, std::sin(2 * kHalfTurn * phase));
    const float liftB = 0.07f * std::max(0.0f, -std::sin(2 * kHalfTurn * phase));
    Plant(p, b, true, RestAnkle(b, true, -0.05f * liftA / 0.07f, liftA), 0.0f);
    Plant(p, b, false, RestAnkle(b, false, 0.05f * liftB / 0.07f, liftB), 0.0f);
    return p;
}

FigurePose Crouch(const FigureBody& b, float depth, float lean)
{
    FigurePose p;
    p.hips = {0, 0.4f * depth, -depth};
    SetAngles(p, J::Chest, -lean);
    SetAngles(p, J::Head, 0.6f * lean);
    Plant(p, b, true, RestAnkle(b, true), 0.0f);
    Plant(p, b, false, RestAnkle(b, false), 0.0f);
    return p;
}

/// Legs at angles (thigh forward, knee bent back) without touching the ground.
void Legs(FigurePose& p, float thighA, float kneeA, float thighB, float kneeB)
{
    SetAngles(p, J::ThighA, thighA);
    SetAngles(p, J::ShinA, -kneeA);
    SetAngles(p, J::FootA, 0.5f * kneeA - thighA);
    SetAngles(p, J::ThighB, thighB);
    SetAngles(p, J::ShinB, -kneeB);
    SetAngles(p, J::FootB, 0.5f * kneeB - thighB);
}

FigurePose Jump(float phase, const FigureBody& b)
{
    FigurePose crouch = Crouch(b, 0.12f, 15.0f);
    Arms(crouch, -35.0f, -35.0f, 8.0f, 20.0f, 20.0f);
    FigurePose push;
    Legs(push, -8.0f, 4.0f, -12.0f, 6.0f);
    SetAngles(push, J::FootA, -30.0f);
    SetAngles(push, J::FootB, -30.0f);
    Arms(push, 120.0f, 110.0f, 12.0f, 30.0f, 30.0f);
    FigurePose tuck;
    SetAngles(tuck, J::Chest, -12.0f);
    Legs(tuck, 75.0f, 110.0f, 60.0f, 95.0f);
    Arms(tuck, 70.0f, 80.0f, 25.0f, 60.0f, 60.0f);
    FigurePose reach;
    SetAngles(reach, J::Chest, -5.0f);
    Legs(reach, 25.0f, 35.0f, 15.0f, 25.0f);
    Arms(reach, 45.0f, 40.0f, 45.0f, 30.0f, 30.0f);
    // The push takes a frame or two of a second's item, the tuck holds
    // through the rise, the legs reach down for the fall.
    return Keyed({{0.0f, crouch}, {0.025f, push}, {0.06f, tuck}, {0.12f, tuck}, {0.25f, reach}, {1.0f, reach}}, phase);
}

FigurePose Fall(float phase, const FigureBody&)
{
    const float s = std::sin(2 * kHalfTurn * phase);
    FigurePose p;
    SetAngles(p, J::Chest, -6.0f);
    Legs(p, 30.0f + 12.0f * s, 55.0f + 10.0f * s, 30.0f - 12.0f * s, 55.0f - 10.0f * s);
    Arms(p, 60.0f + 15.0f * s, 60.0f - 15.0f * s, 55.0f, 35.0f, 35.0f);
    return p;
}

FigurePose Land(float phase, const FigureBody& b)
{
    FigurePose deep = Crouch(b, 0.28f, 25.0f);
    Arms(deep, 35.0f, 30.0f, 20.0f, 40.0f, 40.0f);
    return Keyed({{0.0f, deep}, {0.3f, deep}, {1.0f, Standing(b)}}, phase);
}

FigurePose Hang(float phase, const FigureBody&)
{
    const float s = std::sin(2 * kHalfTurn * phase);
    FigurePose p;
    Arms(p, 172.0f, 172.0f, -8.0f, 8.0f, 8.0f);
    SetAngles(p, J::Hips, -3.0f * s);
    SetAngles(p, J::Head, -10.0f);
    Legs(p, 8.0f + 4.0f * s, 12.0f, 4.0f + 4.0f * s, 18.0f);
    return p;
}

FigurePose Climb(float phase, const FigureBody& b)
{
    FigurePose hang = Hang(0.0f, b);
    FigurePose pull;
    pull.hips = {0, 0, 0.25f};
    SetAngles(pull, J::Chest, -15.0f);
    Arms(pull, 140.0f, 140.0f, 25.0f, 110.0f, 110.0f);
    Legs(pull, 40.0f, 60.0f, 20.0f, 40.0f);
    FigurePose press;
    press.hips = {0, -0.2f, 0.55f};
    SetAngles(press, J::Hips, -30.0f);
    SetAngles(press, J::Chest, -15.0f);
    Arms(press, -15.0f, -15.0f, 15.0f, 10.0f, 10.0f);
    Legs(press, 100.0f, 120.0f, 10.0f, 30.0f);
    return Keyed({{0.0f, hang}, {0.35f, pull}, {0.7f, press}, {1.0f, Standing(b)}}, phase);
}

/// The guard the strikes start and end in: side B's arm (the sword's) forward.
FigurePose Guard(const FigureBody& b)
{
    FigurePose p = Standing(b, 0.06f);
    SetAngles(p, J::Chest, -4.0f, 0.0f, 10.0f);
    Arms(p, 20.0f, 45.0f, 10.0f, 50.0f, 40.0f);
    Plant(p, b, true, RestAnkle(b, true, 0.12f), 0.0f);
    Plant(p, b, false, RestAnkle(b, false, -0.15f), 0.0f);
    return p;
}

FigurePose Strike(float phase, const FigureBody& b)
{
    FigurePose up = Guard(b);
    SetAngles(up, J::Chest, 6.0f, 0.0f, -20.0f);
    Arms(up, 30.0f, 160.0f, 15.0f, 40.0f, 50.0f);
    FigurePose cut = Guard(b);
    cut.hips = {0, -0.08f, -0.12f};
    SetAngles(cut, J::Chest, -18.0f, 0.0f, 20.0f);
    Arms(cut, -20.0f, 35.0f, 15.0f, 30.0f, 5.0f);
    Plant(cut, b, true, RestAnkle(b, true, 0.3f, 0.02f), -20.0f);
    Plant(cut, b, false, RestAnkle(b, false, -0.4f), 0.0f);
    return Keyed({{0.0f, Guard(b)}, {0.3f, up}, {0.5f, cut}, {0.65f, cut}, {1.0f, Guard(b)}}, phase);
}

FigurePose Sweep(float phase, const FigureBody& b)
{
    FigurePose back = Guard(b);
    SetAngles(back, J::Chest, 0.0f, 0.0f, -40.0f);
    SetAngles(back, J::UpperArmB, 80.0f, 60.0f, 0.0f);
    FigurePose across = Guard(b);
    SetAngles(across, J::Chest, -8.0f, 0.0f, 45.0f);
    SetAngles(across, J::UpperArmB, 85.0f, -30.0f, 0.0f);
    SetAngles(across, J::ForearmB, 10.0f);
    return Keyed({{0.0f, Guard(b)}, {0.3f, back}, {0.55f, across}, {0.7f, across}, {1.0f, Guard(b)}}, phase);
}

FigurePose Hurt(float phase, const FigureBody& b)
{
    FigurePose thrown = Standing(b, 0.06f);
    thrown.hips = {0, 0.06f, -0.06f};
    SetAngles(thrown, J::Chest, 22.0f);
    SetAngles(thrown, J::Head, 18.0f);
    Arms(thrown, 45.0f, 40.0f, 35.0f, 30.0f, 35.0f);
    Plant(thrown, b, true, RestAnkle(b, true), 0.0f);
    Plant(thrown, b, false, RestAnkle(b, false), 0.0f);
    FigurePose hunched = Standing(b, 0.08f);
    SetAngles(hunched, J::Chest, -18.0f);
    SetAngles(hunched, J::Head, 8.0f);
    Arms(hunched, 20.0f, 25.0f, 8.0f, 60.0f, 60.0f);
    return Keyed({{0.0f, Standing(b)}, {0.15f, thrown}, {0.45f, hunched}, {1.0f, Standing(b)}}, phase);
}

FigurePose Death(float phase, const FigureBody& b)
{
    FigurePose buckle = Crouch(b, 0.3f, -10.0f);
    Arms(buckle, 10.0f, 15.0f, 20.0f, 20.0f, 20.0f);
    SetAngles(buckle, J::Head, 15.0f);
    FigurePose falling;
    falling.hips = {0, 0.25f, -0.55f};
    SetAngles(falling, J::Hips, 50.0f);
    SetAngles(falling, J::Head, 10.0f);
    Legs(falling, 40.0f, 70.0f, 30.0f, 50.0f);
    Arms(falling, 60.0f, 50.0f, 50.0f, 20.0f, 20.0f);
    FigurePose lying;
    lying.hips = {0, 0.35f, -b.hipHeight + 0.12f};
    SetAngles(lying, J::Hips, 90.0f);
    SetAngles(lying, J::Head, -15.0f);
    Legs(lying, 5.0f, 10.0f, -5.0f, 5.0f);
    Arms(lying, 10.0f, 20.0f, 55.0f, 15.0f, 25.0f);
    return Keyed({{0.0f, Standing(b)}, {0.15f, buckle}, {0.4f, falling}, {0.6f, lying}, {1.0f, lying}}, phase);
}

/// Frames between keys: about a twelfth of a cycle (of the item when the
/// motion does not repeat), at least one.
uint16_t KeyStep(const FigureClip& clip, uint16_t frames)
{
    const float span = FigureMotionLoops(clip.motion) ? float(frames) / float(std::max<uint16_t>(clip.cycles, 1)) : float(frames);
    return uint16_t(std::clamp(int(std::lround(span / 12.0f)), 1, 10));
}

TrackEvent KeyEvent(uint16_t duration, uint16_t keyFlags, std::vector<KeyField> fields)
{
    TrackEvent e;
    e.duration = duration;
    e.flags = 0x0080;
    e.keyFlags = keyFlags;
    e.key = std::move(fields);
    return e;
}
}  // namespace

bool FigureMotionLoops(FigureMotion motion)
{
    switch (motion)
    {
    case FigureMotion::Stand: case FigureMotion::Walk: case FigureMotion::Run: case FigureMotion::Fall:
    case FigureMotion::Hang: return true;
    default: return false;
    }
}

FigurePose FigurePoseAt(const FigureClip& clip, float phase, const FigureBody& b)
{
    phase = std::clamp(phase, 0.0f, 1.0f);
    const float cycle = FigureMotionLoops(clip.motion) ? std::fmod(phase * float(std::max<uint16_t>(clip.cycles, 1)), 1.0f) : phase;
    switch (clip.motion)
    {
    case FigureMotion::Stand: return Stand(cycle, b);
    case FigureMotion::Walk: return Cycle(kWalk, cycle, clip.stride, b);
    case FigureMotion::Run: return Cycle(kRun, cycle, clip.stride, b);
    case FigureMotion::Stop: return Stop(cycle, b);
    case FigureMotion::Turn: return Turn(cycle, b);
    case FigureMotion::Jump: return Jump(cycle, b);
    case FigureMotion::Fall: return Fall(cycle, b);
    case FigureMotion::Land: return Land(cycle, b);
    case FigureMotion::Hang: return Hang(cycle, b);
    case FigureMotion::Climb: return Climb(cycle, b);
    case FigureMotion::Strike: return Strike(cycle, b);
    case FigureMotion::Sweep: return Sweep(cycle, b);
    case FigureMotion::Hurt: return Hurt(cycle, b);
    case FigureMotion::Death: return Death(cycle, b);
    }
    return Standing(b);
}

std::array<float, 4> FigureJointRotation(const FigurePose& pose, FigureJoint joint, const FigureBody& body)
{
    // The bone turns as its rest axes do under the pose: its axes A_j B_j
    // relative to the father's A_f B_f, so the key is A_j L_j A_f^T (L_j
    // the pose's own turn of the joint, A its rest axes).
    const std::array<std::array<float, 9>, kFigureJoints> axes = FigureRestAxes(body);
    auto rows = [](const std::array<float, 9>& a) { return M3{{{a[0], a[1], a[2]}, {a[3], a[4], a[5]}, {a[6], a[7], a[8]}}}; };
    auto transposed = [](const M3& m) {
        M3 t{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) t.r[r][c] = m.r[c][r];
        return t;
    };
    const FigureJoint father = FigureFather(joint);
    const M3 own = rows(axes[size_t(joint)]);
    const M3 fatherAxes = father == J::Count ? kIdentity : rows(axes[size_t(father)]);
    const M3 key = Then(Then(own, Local(pose, joint, RestSlants(body))), transposed(fatherAxes));
    return FigureQuaternion({key.r[0][0], key.r[0][1], key.r[0][2], key.r[1][0], key.r[1][1], key.r[1][2], key.r[2][0],
                             key.r[2][1], key.r[2][2]});
}

std::array<std::array<float, 3>, kFigureJoints> FigurePosePlaces(const FigurePose& pose, const FigureBody& body)
{
    const std::array<V3, kFigureJoints> offsets = FigureRestOffsets(body);
    const std::array<M3, kFigureJoints> g = Globals(pose, RestSlants(body));
    std::array<V3, kFigureJoints> at{};
    for (size_t j = 0; j < kFigureJoints; ++j)
    {
        const J father = FigureFather(J(j));
        at[j] = father == J::Count ? Sum(offsets[j], pose.hips) : Sum(at[size_t(father)], Apply(offsets[j], g[size_t(father)]));
    }
    return at;
}

std::vector<Track> FigureTracks(const FigureClip& clip, uint16_t frames, const FigureBody& body,
                                const FigureEntries& entries)
{
    const uint16_t step = KeyStep(clip, frames);
    std::vector<uint16_t> at;
    for (uint32_t f = 0; f < frames; f += step) at.push_back(uint16_t(f));
    at.push_back(frames);
    std::vector<FigurePose> poses;
    for (uint16_t f : at) poses.push_back(FigurePoseAt(clip, frames ? float(f) / float(frames) : 0.0f, body));
    auto duration = [&](size_t k) { return uint16_t(k + 1 < at.size() ? at[k + 1] - at[k] : 0); };
    const std::array<FigureLocalRest, kFigureJoints> rest = FigureLocalRests(body);
    std::vector<Track> tracks;
    for (size_t j = 0; j < kFigureJoints; ++j)
    {
        Track move, turn;
        move.flags = turn.flags = 0x8003;
        move.value = turn.value = uint16_t(entries[j]);
        const V3 r = rest[j].offset;
        if (j != size_t(J::Hips))
            move.events = {KeyEvent(frames, 0x0001, key::Floats({r[0], r[1], r[2]})),
                           KeyEvent(0, 0x0001, key::Floats({r[0], r[1], r[2]}))};
        std::array<float, 4> last{0, 0, 0, 1};
        for (size_t k = 0; k < poses.size(); ++k)
        {
            if (j == size_t(J::Hips))
            {
                const V3 o = Sum(r, poses[k].hips);
                move.events.push_back(KeyEvent(duration(k), 0x0001, key::Floats({o[0], o[1], o[2]})));
            }
            // Each key on the side of the last one: the engine interpolates
            // between neighbouring keys as they are stored.
            std::array<float, 4> q = FigureJointRotation(poses[k], J(j), body);
            if (q[0] * last[0] + q[1] * last[1] + q[2] * last[2] + q[3] * last[3] < 0.0f)
                for (float& c : q) c = -c;
            last = q;
            turn.events.push_back(KeyEvent(duration(k), 0x0010, key::Floats({q[0], q[1], q[2], q[3]})));
        }
        tracks.push_back(std::move(move));
        tracks.push_back(std::move(turn));
    }
    return tracks;
}
}  // namespace contentkit
