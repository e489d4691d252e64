// Look control: turns the two look bones of an animated object towards a
// point on top of this frame's pose, within limits chosen by a kind, and
// eases them back when the current action does not allow looking.
//
// Angles: a bone's forward is its sight (-J); yaw is measured about the
// world's vertical (z) against the root's rest direction, pitch against the
// horizontal plane.

#include "anim/ANIplayer.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"

#include <cmath>

int32_t (*ANI_gpfn_GetBoneIndex)(OBJ_tdst_GameObject* object, int32_t role) = &OBJ_GetBoneIndex;

namespace
{
constexpr float kPi = 3.14159265f;

void Sight(const MATH_tdst_Matrix* m, MATH_tdst_Vector* out) { MATH_NegVector(out, &m->J); }

float Yaw(const MATH_tdst_Vector& rest, const MATH_tdst_Vector& d)
{
    float cross = rest.x * d.y - rest.y * d.x;
    float dot = rest.x * d.x + rest.y * d.y;
    return std::atan2(cross, dot);
}

float Pitch(const MATH_tdst_Vector& d) { return std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// One angle's move by the rate towards its goal, clamped. A goal still between
// the current angle and the current angle plus the last turn is reached
// directly. A goal reached (directly or at rate 1) or lying behind the current
// angle in the direction of the last turn leaves the remembered turn at 0, so
// the next frame moves by the rate again.
float Approach(float current, float goal, float rate, float lo, float hi, float* last)
{
    float diff = goal - current;
    if (*last != 0.0f && diff * *last >= 0.0f && std::fabs(diff) <= std::fabs(*last))
    {
        *last = 0.0f;
        return Clamp(goal, lo, hi);
    }
    bool settle = rate >= 1.0f || diff * *last < 0.0f;
    float next = Clamp(current + diff * rate, lo, hi);
    *last = settle ? 0.0f : next - current;
    return next;
}

// Rotates v about the unit axis by angle (right-handed).
void Rotate(MATH_tdst_Vector* v, const MATH_tdst_Vector& k, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    float dot = k.x * v->x + k.y * v->y + k.z * v->z;
    MATH_tdst_Vector cross{k.y * v->z - k.z * v->y, k.z * v->x - k.x * v->z, k.x * v->y - k.y * v->x};
    MATH_InitVector(v, v->x * c + cross.x * s + k.x * dot * (1 - c), v->y * c + cross.y * s + k.y * dot * (1 - c),
                    v->z * c + cross.z * s + k.z * dot * (1 - c));
}

// Rotates the axes of m about a world axis by angle (the translation stays).
void Turn(MATH_tdst_Matrix* m, const MATH_tdst_Vector* axis, float angle)
{
    Rotate(&m->I, *axis, angle);
    Rotate(&m->J, *axis, angle);
    Rotate(&m->K, *axis, angle);
    m->lType |= MATH_Cul_TypeRotation;
}

void Apply(OBJ_tdst_GameObject* bone, float yaw, float pitch)
{
    if (std::fabs(yaw) < 1e-5f && std::fabs(pitch) < 1e-5f) return;
    MATH_tdst_Matrix* g = bone->pst_Matrices;
    MATH_tdst_Vector up{0, 0, 1};
    if (std::fabs(yaw) >= 1e-5f) Turn(g, &up, yaw);
    if (std::fabs(pitch) >= 1e-5f)
    {
        MATH_tdst_Vector side = g->I;
        MATH_NormalizeVector(&side, &side);
        Turn(g, &side, -pitch);  // the sight is -J: a positive pitch lifts it
    }
    // Only the rotation changes: the local translation is kept.
    MATH_tdst_Matrix* local = OBJ_GetFather(bone) ? OBJ_GetLocalMatrix(bone) : nullptr;
    MATH_tdst_Vector keep = local ? local->T : MATH_tdst_Vector{};
    OBJ_ComputeLocalMatrix(bone);
    if (local) local->T = keep;
}
}  // namespace

void ANI_LookAt(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* target, float rate, int kind, bool frontLimit,
                bool free, bool secondTakesAll, bool secondTakesNone)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim || !anim->pst_Skeleton || !anim->pst_ActionKit || !anim->pst_CurrentAction) return;
    OBJ_tdst_GameObject* b0 = GRP_GetObject(anim->pst_Skeleton, ANI_gpfn_GetBoneIndex(object, 0));
    OBJ_tdst_GameObject* b1 = GRP_GetObject(anim->pst_Skeleton, ANI_gpfn_GetBoneIndex(object, 1));
    OBJ_tdst_GameObject* root = GRP_GetObject(anim->pst_Skeleton, 0);
    if (!b0 || !b1 || !root) return;

    // 1. Permission of the current item (and of the blend-out action's).
    bool allowed = false;
    ACT_tdst_Action* a = anim->pst_CurrentAction;
    if (anim->uc_CurrentItem < a->uc_NbItems) allowed = (a->pst_Items[anim->uc_CurrentItem].uc_Flags & 0x04) != 0;
    ANI_tdst_ActionPlayer* out = anim->apst_Players[1];
    if (allowed && (anim->uc_Players & 0x02) && out && out->w_Action >= 0 && out->w_Action < anim->pst_ActionKit->uw_NbActions)
    {
        ACT_tdst_Action* old = anim->pst_ActionKit->apst_Actions[out->w_Action];
        allowed = old && out->uc_Item < old->uc_NbItems && (old->pst_Items[out->uc_Item].uc_Flags & 0x04);
    }
    if (allowed)
        anim->uc_LookCounter = 0;
    else
    {
        if (anim->uc_LookCounter < 6) anim->uc_LookCounter++;
        if (anim->uc_LookCounter > 5) return;
        rate = 0.4f;
    }

    // 2. Limits.
    float yawLimit = kPi / 2, pitchUp = kPi / 4, pitchDown = -kPi / 4;
    if (kind == 0) yawLimit = 2.0943952f, pitchUp = 1.0471976f, pitchDown = -1.0471976f;
    static const float kOffsets[4] = {0.0f, 0.5235988f, 0.6108653f, 0.37088245f};
    float o = (kind >= 0 && kind < 4) ? kOffsets[kind] : 0.0f;
    float lowWindow = o - kPi / 4, highWindow = o + 0.43633232f;
    if (free) yawLimit = pitchUp = highWindow = kPi, pitchDown = lowWindow = -kPi;

    // 3. Angles against the root's rest direction.
    MATH_tdst_Vector rest, d0, d1;
    Sight(root->pst_Matrices, &rest);
    Sight(b0->pst_Matrices, &d0);
    Sight(b1->pst_Matrices, &d1);
    float goalYaw = 0.0f, goalPitch = 0.0f;
    if (allowed && target)
    {
        MATH_tdst_Vector to;
        MATH_SubVector(&to, target, &b0->pst_Matrices->T);
        goalYaw = Yaw(rest, to);
        goalPitch = Pitch(to) - Pitch(rest);
        if (frontLimit && std::fabs(goalYaw) > yawLimit + 0.17453294f) goalYaw = goalPitch = 0.0f;
    }

    // 4. Bone 0 turns by the rate towards its goal, bone 1 takes its share.
    float yaw0 = Yaw(rest, d0), pitch0 = Pitch(d0) - Pitch(rest);
    float* last = anim->af_LookTurn;
    float newYaw0 = Approach(yaw0, goalYaw, rate, -yawLimit, yawLimit, &last[0]);
    float newPitch0 = Approach(pitch0, goalPitch + (allowed && target ? o : 0.0f), rate, lowWindow, highWindow, &last[1]);
    float share = secondTakesAll ? 1.0f : secondTakesNone ? 0.0f : 1.0f / 3.0f;
    // Bone 1 is measured in bone 0's space: its own yaw over bone 0's, clamped
    // by the pitch limits as the kind gives them; it has no pitch of its own
    // and moves with bone 0.
    float goal1 = goalYaw * share;
    float relative1 = Yaw(rest, d1) - yaw0;
    float newRelative1 = Approach(relative1, goal1, rate, pitchDown, pitchUp, &last[2]);
    Apply(b0, newYaw0 - yaw0, newPitch0 - pitch0);
    Apply(b1, (newYaw0 - yaw0) + (newRelative1 - relative1), newPitch0 - pitch0);
}
