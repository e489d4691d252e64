// Cinematic combat shots: some fighting moves of the hero are shown from a
// cut-in angle. A shot starts on a matching sub-state or action when its
// chance passes, holds its position while the move lasts, and then hands
// the camera to the transition, which brings it back to a combat placement
// computed here. The placement search builds up to four candidates around
// the hero and its opponent and takes the nearest one with a free view.

#include "scripts/camera/CAMcombat.h"

#include <cmath>

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/EncounterAliases.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFview.h"

using namespace cam;

namespace
{
// Positions of two request words in the game state object. StartTest reads both and clears the one
// it has served.
constexpr uint32_t kGameStateShotSlowMotion = 20, kGameStateForceShots = 300;
// The first two are compared with sums of unscaled frame time, so slow motion does not stretch
// them. The third is the time scale for shots started on request.
constexpr float kShotPause = 2.0f, kMoveTime = 0.5f, kForcedScale = 0.25f;

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
MATH_tdst_Vector Mul(const MATH_tdst_Vector& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}
MATH_tdst_Vector Z(float h)
{
    return {0.0f, 0.0f, h};
}
MATH_tdst_Vector Rot(const MATH_tdst_Vector& v, const MATH_tdst_Vector& axis, float angle)
{
    return AI_EvalFunc_MATHRotateVectorAroundAxis_C(&v, &axis, angle);
}
// Turning about the downward axis reverses the sense of an angle compared with kUp, so the signs
// used with the two axes can't be exchanged.
constexpr MATH_tdst_Vector kDown{0.0f, 0.0f, -1.0f};

struct Candidate
{
    // s is the vector from p to the looked-at point and keeps its full length, because
    // FindShotPlacement finds that point as p + s for its ray. It is made a unit vector only for
    // the winner.
    MATH_tdst_Vector p, s;
};

/// The candidates of the kind (at most four; a null position is empty).
int BuildCandidates(const CameraVars& c, OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* hero,
                    OBJ_tdst_GameObject* enemy, int32_t kind, Candidate (&out)[4])
{
    MATH_tdst_Vector a;
    Camera_fnv_GetActorPosition(camera, &a, c.mo_TrackedActor);
    const MATH_tdst_Vector h = c.mv_HeroPosition, e = PosOf(enemy), hs = SightOf(hero);
    auto looking = [](const MATH_tdst_Vector& p, const MATH_tdst_Vector& at) { return Candidate{p, Sub(at, p)}; };
    switch (kind)
    {
    case 1:
    {
        // The places are spread around the tracked actor by turning the hero's sight, and they
        // look at a point 0.5 above the enemy.
        const MATH_tdst_Vector at = Add(e, Z(0.5f));
        out[0] = looking(Add(Add(a, Z(1.0f)), Mul(Rot(hs, kDown, 1.57077f), 1.5f)), at);
        out[1] = looking(Add(Add(Add(a, Z(2.0f)), Mul(hs, 0.5f)), Mul(Rot(hs, kDown, 0.785385f), 0.625f)), at);
        out[2] = looking(Add(Add(a, Z(0.55f)), Mul(Rot(hs, kDown, 0.52359f), 2.5f)), at);
        out[3] = looking(Add(Add(a, Z(0.55f)), Mul(Rot(hs, kDown, -0.436325f), 2.25f)), at);
        return 4;
    }
    case 2:
    {
        const MATH_tdst_Vector mid = Add(Add(a, Mul(Sub(e, a), 0.5f)), Z(0.75f));
        // The first place lies 2.25 in front of the hero and looks back along his sight. The other
        // two stand about 75 degrees to either side and look at the raised midpoint of the pair.
        // The fourth entry stays null.
        out[0] = {Add(Add(a, Z(1.25f)), Mul(hs, 2.25f)), Mul(hs, -2.25f)};
        out[1] = looking(Add(Add(a, Z(0.55f)), Mul(Rot(hs, kDown, 1.308975f), 2.0f)), mid);
        out[2] = looking(Add(Add(a, Z(0.55f)), Mul(Rot(hs, kDown, -1.308975f), 2.0f)), mid);
        return 3;
    }
    case 3:
    {
        // v points from the enemy toward the hero with length 2.5, so a quarter turn each way
        // gives the two side views of the pair.
        const MATH_tdst_Vector v = ScaledTo(Add(Sub(h, e), Z(0.55f)), 2.5f), at = Add(e, Z(1.5f));
        out[0] = looking(Add(e, Rot(v, kDown, 1.57077f)), at);
        out[1] = looking(Add(e, Rot(v, kDown, -1.57077f)), at);
        // The view from above is offered only without a slow motion request. Its 0.1 offsets keep
        // the sight from being exactly vertical, and so parallel to the up vector it is later set
        // with.
        if (WordOf(KeyObject(kGameStateObjectKey), kGameStateShotSlowMotion) == 0)
            out[2] = looking(Add(e, {0.1f, 0.1f, 5.5f}), e);
        return 3;
    }
    case 4:
    {
        const MATH_tdst_Vector at = Add(e, Z(0.5f));
        // The aim lies beyond the enemy, at one and a half times the distance from the hero.
        out[0] = looking(Add(a, Z(4.0f)), Add(h, Mul(Sub(e, h), 1.5f)));
        out[1] = looking(Add(Add(a, Z(0.55f)), Mul(hs, 3.0f)), Add(a, Z(1.75f)));
        out[2] = looking(Add(Add(a, Z(3.0f)), Mul(Rot(hs, kDown, -2.356155f), 2.0f)), at);
        out[3] = looking(Add(Add(a, Z(2.0f)), Mul(Rot(hs, kDown, 1.91983f), 1.75f)), at);
        return 4;
    }
    case 6:
    {
        // With a at (0, 0, 0) and q at (4, 0, 3), the second place is q - 2 (a - q) = (12, 0, 9):
        // on the line from the actor through q, three times as far out, looking back.
        const MATH_tdst_Vector q = Add(e, Z(3.0f)), d = Mul(Sub(e, h), 0.5f);
        const MATH_tdst_Vector at = Add(Add(h, Mul(Sub(e, h), 0.75f)), Z(1.5f));
        out[0] = looking(Add(a, Z(4.0f)), Add(h, Mul(Sub(e, h), 0.75f)));
        // The tested segment covers the half of the way from P to Q next to P.
        out[1] = {Sub(q, Mul(Sub(a, q), 2.0f)), Sub(a, q)};
        for (int i = 0; i < 2; ++i)
        {
            // d is half the way from hero to enemy and is doubled after the turn, so the side
            // views stand as far out from the midpoint as the two are apart: 4 units apart on
            // level ground gives 4 sideways.
            const float angle = i == 0 ? 1.570796f : -1.570796f;
            const MATH_tdst_Vector p = Add(Add(Add(Add(h, d), Z(0.55f)), Mul(Rot(d, kUp, angle), 2.0f)), Z(1.5f));
            out[2 + i] = looking(p, at);
        }
        return 4;
    }
    default: return 0;
    }
}

bool HeldShot(int32_t kind, int32_t sub, int32_t action)
{
    // The held range can be wider than the start condition: kind 3 starts only on 1601 but lasts
    // through 1603 and also through 1042. Kind 4 follows the action, the others the sub-state.
    switch (kind)
    {
    case 1:
    case 2: return InRange(sub, 1143, 1145);
    case 3: return InRange(sub, 1601, 1603) || sub == 1042;
    case 4: return InRange(action, 565, 568);
    case 6: return InRange(sub, 2200, 2204);
    default: return true;
    }
}

struct ShotFrame
{
    OBJ_tdst_GameObject* camera;
    // A reference to the camera's own variables, so timers and flags changed through the frame
    // persist between calls.
    CameraVars& c;
    OBJ_tdst_GameObject* hero;
    OBJ_tdst_GameObject* gameState;
    float dt;
};

/// The chance and the vetoes of the kind, then the search; a refusal is
/// kept until the move ends.
void StartTest(ShotFrame& f, int32_t kind, bool closeTarget)
{
    CameraVars& c = f.c;
    // Set before the outcome is known: on a refusal MoveOver still needs the kind to tell when the
    // move has ended.
    c.mi_ShotType = kind;
    const bool forced = WordOf(f.gameState, kGameStateForceShots) != 0;
    const bool slowRequest = WordOf(f.gameState, kGameStateShotSlowMotion) != 0;
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    bool pass = false;
    OBJ_tdst_GameObject* fight = KeyObject(kFightManagerKey);
    const bool slowOrSuspended =
        Fight_Manager_fnb_IsSlowMotion(fight) != 0 || Fight_Manager_fnb_IsFightSuspended(fight) != 0;
    switch (kind)
    {
    // A slow motion request replaces only the dice roll; running slow motion or a suspended fight
    // still vetoes the shot. A close target matters only to kinds 1, 2 and 4, and kind 6 depends
    // on the roll alone.
    case 3: pass = (r < c.mf_SpecialViewChanceB || slowRequest) && !slowOrSuspended; break;
    case 6: pass = r < c.mf_SpecialViewChanceB; break;
    default:
        pass = (r < c.mf_SpecialViewChanceA || c.mb_ForceShot != 0 || forced) && !closeTarget && !slowOrSuspended;
        break;
    }
    int32_t found = 0;
    if (pass)
    {
        // Read before the search, because the search may change the focale itself. The additions
        // below are relative to this value.
        c.mf_ShotFocale = AI_EvalFunc_VIEWGetFocale_C(0);
        Camera_fnb_FindShotPlacement(f.camera, &found, kind);
    }
    if (!found)
    {
        // With this flag set TryCombatShot makes no new attempt, so the chance is rolled once per
        // move and not on every frame of it.
        c.mb_ShotRefused = 1;
        return;
    }
    const bool kindA = kind == 1 || kind == 2 || kind == 4;
    // The request word is cleared only here, after a place was found. A refused shot leaves it
    // standing for a later move.
    if (kindA && forced)
    {
        Camera_fnv_SetTimeScale(f.camera, kForcedScale, 0);
        SetWordOf(f.gameState, kGameStateForceShots, 0);
    }
    else if (kind == 3 && slowRequest)
    {
        Camera_fnv_SetTimeScale(f.camera, kForcedScale, 0);
        SetWordOf(f.gameState, kGameStateShotSlowMotion, 0);
    }
    Camera_fnv_SetPosition(f.camera, &c.mv_ShotPosition);
    c.mv_Sight = c.mv_ShotSight;
    AI_EvalFunc_OBJSetSightUp_C(f.camera, &c.mv_Sight, &kUp);
    if (kind == 1) AI_EvalFunc_VIEWSetFocale_C(0, c.mf_ShotFocale + 0.2f);
    if (kind == 3) AI_EvalFunc_VIEWSetFocale_C(0, c.mf_ShotFocale + 0.4f);
    if (kindA) c.mb_ForceShot = 0;
}

void Attempt(ShotFrame& f)
{
    CameraVars& c = f.c;
    // Pins the timer at the threshold, so waiting frames without a matching move stay eligible and
    // the value does not keep growing.
    c.mf_ShotCooldown = kShotPause;
    int32_t close = 0;
    Camera_fnb_IsTargetCloseInStatus16(f.camera, &close);
    const int32_t s = HeroSubState(f.hero), a = HeroAction(f.hero);
    if (s == 1143)
    {
        if (InRange(a, 606, 617))
        {
            // The action must last longer than 0.5 s without a break. At 0.125 s per frame the
            // fourth frame reaches exactly 0.5 and is not enough; the fifth starts the test. Any
            // other action or sub-state resets the time.
            c.mf_ShotComboTime += f.dt;
            if (c.mf_ShotComboTime > kMoveTime) return StartTest(f, 1, close != 0);
        }
        else
            c.mf_ShotComboTime = 0.0f;
    }
    else
        c.mf_ShotComboTime = 0.0f;
    if ((s == 1144 || s == 1145) && a == 591) return StartTest(f, 2, close != 0);
    if (s == 1601) return StartTest(f, 3, close != 0);
    if (InRange(a, 565, 568))
    {
        // Works like the combo timer, but for the action range of kind 4.
        c.mf_ShotSpinTime += f.dt;
        if (c.mf_ShotSpinTime > kMoveTime) return StartTest(f, 4, close != 0);
    }
    else
        c.mf_ShotSpinTime = 0.0f;
    if (s == 2204) StartTest(f, 6, close != 0);
}

/// True on the frame the running (or refused) shot's move is over.
bool MoveOver(ShotFrame& f)
{
    CameraVars& c = f.c;
    const int32_t kind = c.mi_ShotType;
    // Kind 0 means that no shot is running, so there is nothing to end.
    if (kind != 1 && kind != 2 && kind != 3 && kind != 4 && kind != 6) return false;
    if (HeldShot(kind, HeroSubState(f.hero), HeroAction(f.hero))) return false;
    if (kind == 1) c.mf_ShotComboTime = 0.0f;
    if (kind == 4) c.mf_ShotSpinTime = 0.0f;
    // Kind 2 is held for more than half a second after its move. It borrows the combo timer, which
    // Attempt has set to zero because this kind starts outside sub-state 1143.
    if (kind == 2)
    {
        c.mf_ShotComboTime += f.dt;
        if (c.mf_ShotComboTime <= kMoveTime) return false;
        c.mf_ShotComboTime = 0.0f;
    }
    return true;
}
}  // namespace

void Camera_fnb_TryCombatShot(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_TryCombatShot"};
    if (!t) return;
    CameraVars& c = t.C();
    ShotFrame f{camera, c, KeyObject(kHeroKey), KeyObject(kGameStateObjectKey), UnscaledFrameTime()};
    c.mf_ShotCooldown += f.dt;
    // An attempt ends the call, so a shot started here is checked for its end on the next call at
    // the earliest.
    if (c.mi_ShotType == 0 && c.mb_ShotRefused == 0 && c.mf_ShotCooldown >= kShotPause)
    {
        Attempt(f);
        return;
    }
    if (!MoveOver(f)) return;
    // The refused move is over, so attempts open again. The cooldown is not restarted and out
    // stays 0, because the camera was never taken over.
    if (c.mb_ShotRefused == 1)
    {
        c.mi_ShotType = 0;
        c.mb_ShotRefused = 0;
        return;
    }
    c.mf_ShotCooldown = 0.0f;
    Camera_fnv_SetTimeScale(camera, 1.0f, 0);
    // The return must be computed before mi_ShotType is cleared, since it takes the kind, and
    // while the camera still stands in the shot, since it compares the camera's sight with the
    // hero's.
    Camera_fnv_ComputeCombatReturn(camera, c.mi_ShotType);
    c.mi_ShotType = 0;
    c.mi_HandOffReason = 6;
    c.mb_HandOff = 1;
    const int32_t state = HeroState(f.hero);
    // In these two hero states the slot keeps its binding, but the end of the shot is still
    // reported.
    if (state != 20 && state != 21) BindSlot(2, kTransitionKey);
    *out = 1;
}

void Camera_fnv_ComputeCombatReturn(OBJ_tdst_GameObject* camera, int32_t kind)
{
    CameraTarget t{camera, "Camera_fnv_ComputeCombatReturn"};
    if (!t) return;
    CameraVars& c = t.C();
    const MATH_tdst_Vector f = FollowedPoint(camera, c, true);
    int32_t first = 0;
    if (kind != 0)
    {
        const MATH_tdst_Vector mine = SightOf(camera), heros = SightOf(KeyObject(kHeroKey));
        const float angle = AI_EvalFunc_MATHSignedAngle_C(&mine, &heros, &kUp);
        // If the shot looks more than 90 degrees away from the hero's sight, direction 0 is
        // skipped and the search begins at 1.
        if (angle > 1.570796f || angle < -1.570796f) first = 1;
    }
    // The first direction that fits ends the search. If none does, the code goes on with
    // mv_DesiredPosition as it then stands.
    for (int32_t d = first; d < 8; ++d)
    {
        int32_t found = 0;
        Camera_fnb_TryPlacementDirection(camera, &found, d, 1, 1);
        if (found == 1) break;
    }
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(camera, &shift, 0.0f, 1);
    c.mv_TransitionEnd = c.mv_DesiredPosition;
    c.mv_TransitionEnd.z += shift;
    c.mv_ReturnPosition = c.mv_DesiredPosition;
    // The sight is measured from the shifted final position, while mv_ReturnPosition keeps the
    // height without the shift. The null pointer below makes the lift depend on where the camera
    // is now.
    MATH_tdst_Vector d = Sub(Sub(f, c.mv_TransitionEnd), c.mv_CombatTargetOffset);
    float lift = 0.0f;
    Camera_fnf_GetCombatAimLift(camera, &lift, nullptr);
    d.z += lift;
    c.mv_ReturnSight = ScaledTo(d, 1.0f);
}

void Camera_fnb_IsTargetCloseInStatus16(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsTargetCloseInStatus16"};
    if (!t) return;
    OBJ_tdst_GameObject* fight = KeyObject(kFightManagerKey);
    const MATH_tdst_Vector hero = PosOf(KeyObject(kHeroKey));
    for (uint32_t ref : t.C().mao_TargetList)
    {
        OBJ_tdst_GameObject* target = AI2C_RefToObject(ref);
        if (!target || Fight_Manager_fni_GetActorCombatStatus(fight, target) != 16) continue;
        const MATH_tdst_Vector p = PosOf(target);
        if (MATH_f_Distance(&p, &hero) < 3.0f)
        {
            *out = 1;
            return;
        }
    }
}

void Camera_fnb_FindShotPlacement(OBJ_tdst_GameObject* camera, int32_t* out, int32_t kind)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_FindShotPlacement"};
    if (!t) return;
    CameraVars& c = t.C();
    auto& positions = c.mav_ShotCandidatePos;
    auto& sights = c.mav_ShotCandidateSight;
    // Cleared first so that no candidates of an earlier shot remain when there is no opponent.
    for (int32_t i = 0; i < 4; ++i)
        positions.a[i] = sights.a[i] = {0.0f, 0.0f, 0.0f};
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    OBJ_tdst_GameObject* enemy = AI2C_RefToObject(uint32_t(WordOf(hero, hero::mo_NearEnemy.offset)));
    if (!enemy) return;
    Candidate built[4] = {};
    // The returned count is not needed: places the kind leaves empty are still null from the
    // initialisation and are skipped in the loop below.
    BuildCandidates(c, camera, hero, enemy, kind, built);
    for (int32_t i = 0; i < 4; ++i)
    {
        positions.a[i] = built[i].p;
        sights.a[i] = built[i].s;
    }
    const MATH_tdst_Vector at = PosOf(camera);
    int32_t best = -1;
    float nearest = 0.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        const MATH_tdst_Vector p = positions.a[i], s = sights.a[i];
        if (MATH_b_NulVectorWithEpsilon(&p, 0.0f)) continue;
        // From the looked-at point back to the camera position.
        const MATH_tdst_Vector from = Add(p, s), back = Mul(s, -1.0f);
        OBJ_tdst_GameObject* hit = nullptr;
        Camera_fnb_CastObstacleRay(camera, &hit, &from, &back, -1, 0, 0, 0x61);
        RecordLastHit(c, hit);
        if (hit)
        {
            positions.a[i] = sights.a[i] = {0.0f, 0.0f, 0.0f};
            continue;
        }
        const float d = MATH_f_Distance(&at, &p);
        // Nearness is measured from the camera's present position, and on a tie the earlier
        // candidate stays.
        if (best < 0 || d < nearest) best = i, nearest = d;
    }
    if (best < 0) return;
    if (kind == 3 && best == 2) AI_EvalFunc_VIEWSetFocale_C(0, 1.6f);
    sights.a[best] = ScaledTo(sights.a[best], 1.0f);
    c.mv_ShotPosition = positions.a[best];
    c.mv_ShotSight = sights.a[best];
    *out = 1;
}
