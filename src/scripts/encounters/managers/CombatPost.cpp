// The combat post's model: its start-up, the choice of a point in a free
// area and the next post of a network.

#include "scripts/encounters/managers/CombatPostProcs.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/managers/CombatPostVars.h"
#include "scripts/encounters/managers/FightManagerNetwork.h"
#include "scripts/enemies/EnemyCommon.h"

using namespace encounters::post;

namespace
{
// Prepares combat posts and answers where a fighter should go next. Init fixes the data the choice
// depends on, a minimum radius for a free area or the link set for a network post. ChooseAreaPoint
// then samples the circle around the post through the line probe, while GetNextPost hands the walk
// to the shared network code.
constexpr const char* kModel = "Combat_Post";
// A step of 0.05 turn is 18 degrees, so twenty samples go once round the circle.
constexpr float kKeepAway = 2.5f, kFarEnough = 4.0f, kTurn = 6.283185f, kStep = 0.05f, kLastT = 20.0f;
constexpr int kImprovements = 4;
constexpr int32_t kMessagesFlag = 0x8000, kAtRest = 0x4000;
using V = MATH_tdst_Vector;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', 0x0800287eu});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

struct Post : objects::ObjectTarget<Vars>
{
    explicit Post(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(0), g_Check, kModel, "not a combat post")
    {
    }
};

V Sub(const V& a, const V& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const V& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
}  // namespace

int Combat_Post_trk_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISetOrder_C(self, 64);
    AI_EvalFunc_OBJSetIdentityFlags_C(self, 0, kMessagesFlag);
    Post p(self);
    if (!p) return AI_Cl_CompiledDone;
    Vars& v = p.V();
    if (v.Get(i_PostKind) == kFreeArea)
    {
        if (v.Get(f_Radius) < kMinRadius) v.Set(f_Radius, kMinRadius);
    }
    else
        v.Set(p_LinkSet, AI_Handle_Of(AI_EvalFunc_NETGetFirstLinkSet_C(self), AI_tden_HandleKind::Network));
    return AI_Cl_CompiledDone;
}

int Combat_Post_trk_AtRest()
{
    AI_EvalFunc_OBJSetDesignFlags_C(AI_gpst_CurrentGameObject, kAtRest, 0);
    return AI_Cl_CompiledDone;
}

void Combat_Post_fnv_ChooseAreaPoint(OBJ_tdst_GameObject* post, MATH_tdst_Vector* out, const MATH_tdst_Vector& target)
{
    Post p(post);
    // The post's own position is the answer when the object fails the post check.
    const V at = post ? enemy::PosOf(post) : V{0, 0, 0};
    *out = at;
    if (!p) return;
    const float radius = p.V().Get(f_Radius);
    V d{};
    AI_EvalFunc_OBJGetSight_C(post, &d);
    d.z = 0.0f;
    if (const float l = Length(d); l > 0.0f) d = {d.x / l, d.y / l, 0.0f};
    AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    float t = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    float best = 0.0f;
    int improvements = 0;
    // The random start lies within the first turn and the whole part of t is dropped for the
    // angle, so later turns probe nearly the same directions until the limit.
    for (; t < kLastT; t += kStep)
    {
        const float angle = std::fmod(t, 1.0f) * kTurn, c = std::cos(angle), s = std::sin(angle);
        const V on{at.x + radius * (d.x * c - d.y * s), at.y + radius * (d.x * s + d.y * c), at.z};
        V reached{};
        Combat_Post_fnv_ProbeLine(post, &reached, 0, 0, at, on);
        const float e = Length(Sub(reached, target));
        // A point must be at least 2.5 from the target and beat the best so far. Distances 2.6,
        // 3.1, 2.9 and 4.2 make three improvements, and 4.2 ends the search because it reaches 4.
        if (e < kKeepAway || e <= best) continue;
        best = e;
        *out = reached;
        if (++improvements == kImprovements || e >= kFarEnough) return;
    }
    // The output already holds the best point found.
    if (improvements > 0) return;
    V to = Sub(target, at);
    to.z = 0.0f;
    const float l = Length(to);
    // Guards the division: a target straight above or on the post has no horizontal direction.
    if (l > 0.0f)
    {
        *out = {at.x + to.x / l * kKeepAway, at.y + to.y / l * kKeepAway, at.z};
        return;
    }
    enemy::Report(kModel, "AI Error: Combat Navigation AI - Is Bad", post);
    *out = {at.x + 0.1f, at.y + 0.1f, at.z};
}

void Combat_Post_fno_GetNextPost(OBJ_tdst_GameObject*, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor,
                                 OBJ_tdst_GameObject* post)
{
    // The first parameter is ignored; the walk starts from the given post.
    Network_fno_NextNodeOfWalker(kModel, out, actor, post);
}
