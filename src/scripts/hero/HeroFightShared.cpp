// What the fight files share: the managers' references, pad tests on the
// hero's own pad and ground-plane geometry.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "collision/COLstruct.h"
#include "engine/WORld/WORworld.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroProcs.h"

namespace hero
{
namespace
{
// Supplies the helpers that the fight code builds on: cached references to managers and tracks,
// vectors and angles about the world's up axis, action starts, and ray casts with readers for what
// was hit. References go through Fight(), which refreshes one shared record on every access. The
// RayHit material readers take no ray of their own but look at the world's last hit, so they must
// be called before another cast replaces it.
constexpr MATH_tdst_Vector kUp{0, 0, 1};
}  // namespace

void FightRefs::Refresh()
{
    // Keys are resolved again only when the cache reports a change; otherwise the stored
    // references stand.
    if (!cache.Refresh()) return;
    // Kind '(' resolves to game objects, read through AI2C_RefToObject; the kind used from
    // fightTrack on resolves to functions, read through AI_ValueToFunction.
    fightManager = AI_ResolveKey('(', kFightManagerKey);
    actorManager = AI_ResolveKey('(', kActorManagerKey);
    ioManager = AI_ResolveKey('(', 0xb60024a9u);
    interfaceManager = AI_ResolveKey('(', 0x0e00027fu);
    marker = AI_ResolveKey('(', 0xbb0000ddu);
    gameState = AI_ResolveKey('(', kGameStateKey);
    powerCopy = AI_ResolveKey('(', 0x057ccbb3u);
    caster = AI_ResolveKey('(', kCasterKey);
    self = AI_ResolveKey('(', kHeroObjectKey);
    fightTrack = AI_ResolveKey('\'', kFightTrackKey);
    timedPower = AI_ResolveKey('\'', 0x33000f7eu);
    finisher = AI_ResolveKey('\'', 0x0a000529u);
    wallVault = AI_ResolveKey('\'', 0x33000f22u);
    walling = AI_ResolveKey('\'', 0x33000166u);
}

FightRefs& Fight()
{
    // One record serves all callers. A field copied out and kept would miss a later refresh, so
    // read it through Fight() each time.
    static FightRefs refs;
    refs.Refresh();
    return refs;
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

float FrameTime()
{
    return AI_EvalFunc_TIMEGetFrameTime_C();
}

// Runs from a to b with its length kept, not normalised; it is zero when one stands straight above
// the other, so check before dividing by the length.
MATH_tdst_Vector FlatTo(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    const MATH_tdst_Vector pa = PosOf(a), pb = PosOf(b);
    return {pb.x - pa.x, pb.y - pa.y, 0.0f};
}

float Length(const MATH_tdst_Vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Distance(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    const MATH_tdst_Vector pa = PosOf(a), pb = PosOf(b);
    return Length({pb.x - pa.x, pb.y - pa.y, pb.z - pa.z});
}

MATH_tdst_Vector RotatedAboutUp(const MATH_tdst_Vector& v, float angle)
{
    return AI_EvalFunc_MATHRotateVectorAroundAxis_C(&v, &kUp, angle);
}

// The sign has to agree with RotatedAboutUp: TurnToward measures an angle here and turns by the
// same sign there.
float SignedAngleAboutUp(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return AI_EvalFunc_MATHSignedAngle_C(&a, &b, &kUp);
}

void FaceAlong(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& dir)
{
    AI_EvalFunc_OBJSetSightUp_C(hero, &dir, &kUp);
}

void StartAction(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    AI_EvalFunc_ACTSetAction_C(hero, action);
    // The restart bit goes to the engine but not into the variable: 212 with the top bit set is
    // recorded as plain 212, so comparisons with mi_Action keep working.
    v.Set(mi_Action, action & 0x7fffffff);
}

OBJ_tdst_GameObject* CastFrom(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray)
{
    // The cast runs on the shared caster object but takes its filter mask from the hero, which is
    // also passed as the last argument.
    return AI_EvalFunc_COLRayCastEx_C(AI2C_RefToObject(Fight().caster), &from, &ray, -1, 0, 0, 1,
                                      AI_EvalFunc_COLGetFilterMask_C(hero), hero);
}

namespace
{
const COL_tdst_GameMaterial* RayHitMaterial()
{
    const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // The material counts only when the last ray hit an object; null otherwise, and without a
    // world.
    return w && w->st_LastRayHit.pst_Object ? w->st_LastRayHit.pst_Material : nullptr;
}
}  // namespace

int32_t RayHitMaterialId()
{
    const COL_tdst_GameMaterial* m = RayHitMaterial();
    // An id of 0xffff stands for none and gives -1, the same answer as no material at all.
    return m && m->uw_Id != 0xffffu ? int32_t(m->uw_Id) : -1;
}

int32_t RayHitMaterialFilter()
{
    const COL_tdst_GameMaterial* m = RayHitMaterial();
    // Only the low 16 flag bits are the filter; no material reads as 0, not -1 as in the id and
    // type readers.
    return m ? int32_t(m->ul_Flags & 0xffffu) : 0;
}

int32_t RayHitMaterialType()
{
    const COL_tdst_GameMaterial* m = RayHitMaterial();
    return m ? int32_t(m->uc_Type) : -1;
}

MATH_tdst_Vector RayHitPoint()
{
    MATH_tdst_Vector p;
    AI_EvalFunc_COLGetRayHitPoint_C(nullptr, &p);
    return p;
}

MATH_tdst_Vector RayHitNormal()
{
    MATH_tdst_Vector n;
    AI_EvalFunc_COLGetRayHitNormal_C(nullptr, &n);
    return n;
}

AI_tdst_Message HeroHitMessage(OBJ_tdst_GameObject* hero)
{
    // Fields not set here stay zero, so the caller has to fill in the kind of hit before sending.
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(hero);
    m.l_Id = 1;
    const MATH_tdst_Vector p = PosOf(hero), s = SightOf(hero);
    m.af_Vector1[0] = p.x, m.af_Vector1[1] = p.y, m.af_Vector1[2] = p.z;
    m.af_Vector2[0] = s.x, m.af_Vector2[1] = s.y, m.af_Vector2[2] = s.z;
    return m;
}

void PlaySound(OBJ_tdst_GameObject* hero, uint32_t key)
{
    AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(key));
}
}  // namespace hero
