// The movable box's model: initialisation, messages, the small procedures
// the hero calls, saving, and the motion tracks (pushed or held, tipping,
// delayed drop, falling and landing).
//
// A box at rest has slot 2 empty, its dynamics inactive and zones 0, 1 and 4
// off. A push step, a grab, a drop or a tip starts a motion track in slot 2;
// every motion track ends by putting the box back at rest. mi_BoxState says
// where a physics box is in its fall: 0 at rest or pushed, 1 tipping, 2
// falling, 3 landed. A plain box (mb_Physics 0) only ever knows state 0.

#include "scripts/encounters/objects/BoxProcs.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFdynrotation.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "collision/COLreport.h"
#include "engine/WORld/WORworld.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/BoxVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/levels/LVLvectorArray.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace objects::box;

namespace
{
// Lookup keys of the objects and functions the model uses. The function keys also go to Track,
// which names them in its report when a function can't be found.
constexpr uint32_t kInitKey = 0xb6002469u, kHandlerKey = 0xb600246au, kFallKey = 0xb600246bu,
                   kPushedKey = 0xb600246cu, kTipKey = 0x7b01b361u, kDelayedDropKey = 0x7b029981u,
                   kActorManagerKey = 0x080003b6u, kLandingSound = 0xf0060047u, kDustKey = 0x870053f4u,
                   kSplashEmitterKey = 0x2e005b8bu, kSplashTemplateKey = 0x33000d47u, kGlobalKey = 0x4e000254u;
constexpr int32_t kIoType = 1, kAtRest = 0x4000, kCustomBox = 128, kCustomActor = 2, kGroundMask = 64,
                  kAboveMask = 128, kCrushMaterial = 512, kHeldLet = 202, kNoticeEvent = 352, kActivate = 206;
constexpr int32_t kRestZones = 0x13;  // zones 0, 1 and 4
// The physics set is the plain set plus bit 0x10000. Init picks one of the two from mb_Physics.
constexpr int32_t kPlainDynFlags = 0x20004, kPhysicsDynFlags = 0x30004;
constexpr int32_t kEmissionOff = 0x40000, kWaterFilter = 0x10;
// Restamp walks the footprint in steps of kGridStep. Footprint mode 3 is a square of half width
// kSquareHalf, so 1.5 on a side.
constexpr float kGridStep = 0.95f, kSquareHalf = 0.75f;
// A push covers 0.3 units at 2 units a second, so about 0.15 s of motion, and is followed by a 2 s
// pause. kFace is about the cosine of 45 degrees: a direction within that angle of an axis counts
// as facing it.
constexpr float kPushStep = 0.3f, kPushSpeed = 2.0f, kPushPause = 2.0f, kFace = 0.707f, kStill = 1e-4f;
constexpr const char* kModel = "IO_Box";

// The entries are looked up by position, so their order must match KeyIndex below. A key added in
// one place must be added at the same place in the other.
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', objects::kIoManagerKey}, enemy::KeyRef{'(', enemy::kGameStateKey},
                          enemy::KeyRef{'(', enemy::kHeroObjectKey}, enemy::KeyRef{'(', kActorManagerKey},
                          enemy::KeyRef{'\'', kHandlerKey}, enemy::KeyRef{'\'', kInitKey},
                          enemy::KeyRef{'\'', kFallKey}, enemy::KeyRef{'\'', kPushedKey},
                          enemy::KeyRef{'\'', kTipKey}, enemy::KeyRef{'\'', kDelayedDropKey},
                          enemy::KeyRef{'(', kDustKey}, enemy::KeyRef{'(', kSplashEmitterKey},
                          enemy::KeyRef{'(', kSplashTemplateKey}, enemy::KeyRef{'(', kGlobalKey});
// Indices into g_Keys, in the order of its initialiser. Objects are fetched with g_Keys.Object and
// functions with g_Keys.Function, so an index must be used with the call that fits its entry.
enum KeyIndex : size_t
{
    kManager,
    kGameState,
    kHero,
    kActorManager,
    kHandler,
    kInit,
    kFall,
    kPushed,
    kTip,
    kDelayedDrop,
    kDust,
    kSplashEmitter,
    kSplashTemplate,
    kGlobal,
};

enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

/// The box of a procedure, made the current object; invalid without one or
/// for an object of another model.
struct Box : objects::ObjectTarget<Vars>
{
    // The procedures and tracks build a Box first and test it before they touch V(), because the
    // variable block is usable only on a valid box.
    Box(OBJ_tdst_GameObject* object, const char* caller)
        : ObjectTarget(object, g_Keys.Function(kHandler), g_Check, caller, "not a box")
    {
    }
};

using V3 = MATH_tdst_Vector;

float Dot(const V3& a, const V3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const V3& a)
{
    return std::sqrt(Dot(a, a));
}

bool Finite(const V3& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

V3 Up(OBJ_tdst_GameObject* box)
{
    // Starts as world up, so the result is a defined direction even if the call writes nothing.
    V3 up{0, 0, 1};
    AI_EvalFunc_OBJGetUp_C(box, &up);
    return up;
}

/// The box's local x axis.
V3 Side(OBJ_tdst_GameObject* box)
{
    // An object without matrices gets the world x axis, so callers need no null check.
    const MATH_tdst_Matrix* m = box->pst_Matrices;
    return m ? m->I : V3{1, 0, 0};
}

bool RegistryOpen()
{
    // Gate for the IO manager's registry: adding and removing the box are both skipped while this
    // word of the game state object is zero.
    return enemy::WordOf(g_Keys.Object(kGameState), objects::kRegistryOpenWord) != 0;
}

void Track(int32_t slot, size_t key, uint32_t contentKey)
{
    // When the function can't be found the slot keeps what it had and the content key is reported.
    // The callers don't learn of it and carry on with the state they have set.
    if (AI_tdst_Function* f = g_Keys.Function(key)) AI_EvalFunc_AITrackChange_C(slot, f);
    else enemy::ReportMissing(kModel, contentKey);
}

void EmptySlot2()
{
    AI_EvalFunc_AITrackChange_C(2, nullptr);
}

/// At rest: dynamics inactive, zones 0, 1 and 4 off.
void Rest(OBJ_tdst_GameObject* box)
{
    // The second argument of the zone call is the mask to switch on and the third the mask to
    // switch off: here nothing on and 0x13 off. Move uses the same call the other way round.
    AI_EvalFunc_DYNClearActiveFlag_C(box);
    AI_EvalFunc_COLChangeActiveZones_C(box, 0, kRestZones);
}

/// Moving: dynamics active, every zone on.
void Move(OBJ_tdst_GameObject* box)
{
    AI_EvalFunc_DYNSetActiveFlag_C(box);
    AI_EvalFunc_COLChangeActiveZones_C(box, 0xffff, 0);
}

bool Tips(OBJ_tdst_GameObject* box, const Vars& v)
{
    if (!v.Get(mb_Physics)) return false;
    // The support limits are divided by the frame time, so they grow as frames get shorter: at dt
    // 0.02 they are 4 and 85, at dt 0.01 they are 8 and 170. A zero or NaN frame time gives false
    // before the division.
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    if (!(dt > 0.0f)) return false;
    return AI_EvalFunc_DYNTestSupport_C(box, 0.08f / dt, 1.7f / dt) != 0;
}

bool Spins(OBJ_tdst_GameObject* box)
{
    V3 spin{};
    AI_EvalFunc_DYNGetAngularMomentum_C(box, &spin);
    // Compares the length of the angular momentum with 1e-4, so tiny leftovers of the simulation
    // count as no spin.
    return Length(spin) > kStill;
}

/// The slot of the face toward the direction (up first, then the initial
/// sight, then the side).
Face FaceToward(OBJ_tdst_GameObject* box, const Vars& v, const V3& d)
{
    // The axes are tried in a fixed order and the last needs no threshold, so a result is found
    // for any direction. On an upright box (0.6, 0, 0.8) gives 0.8 against up and so kTop. With an
    // initial sight of (0, 1, 0), (0.6, 0.8, 0) fails up with 0, then passes sight with 0.8 and
    // gives kFront. Up and side are read from the box as it stands now, the sight from Init.
    const float up = Dot(d, Up(box));
    if (std::fabs(up) >= kFace) return up >= 0.0f ? kTop : kBottom;
    const float sight = Dot(d, v.Get(mv_InitSight));
    if (std::fabs(sight) >= kFace) return sight >= 0.0f ? kFront : kBack;
    return Dot(d, Side(box)) >= 0.0f ? kSide : kOppositeSide;
}

void StartTipping(OBJ_tdst_GameObject* box, Vars& v)
{
    // Sends the notice, cancels a push in progress and enters state 1, in which Push and Released
    // do nothing. The caller must still put the tipping track in slot 2. The sub-record value set
    // to 1 here goes back to 0 in that track once the box loses the ground.
    IO_Box_fnv_Notice(box, 0);
    v.Set(mb_Pushing, 0);
    v.Set(mf_PushPause, 0.0f);
    v.Set(mi_BoxState, 1);
    AI_EvalFunc_DYNSetSubRecordValue_C(box, 1.0f);
}

/// The holder lets go of the box: message 2/202 to it, the box detached.
void LetGo(OBJ_tdst_GameObject* box, OBJ_tdst_GameObject* holder)
{
    // The holder is both the receiver and the sender of this message, and the box travels in
    // ul_Object2. The message goes out before the detach, while the box is still the holder's
    // child.
    AI_tdst_Message m{};
    m.ul_Sender = enemy::RefOf(holder);
    m.ul_Object2 = enemy::RefOf(box);
    m.l_Int1 = kHeldLet;
    m.l_Id = enemy::msg::kEvent;
    AI_EvalFunc_MSGSend_C(holder, &m);
    AI_EvalFunc_OBJDetachFromFather_C(box);
}

/// The leash and the distance notice of a held box.
void Held(OBJ_tdst_GameObject* box, Vars& v, OBJ_tdst_GameObject* holder)
{
    // The leash is measured from mv_StartPos, which Init takes after restoring a saved position.
    // Reaching the length is enough: with a leash of 5 the box is let go at exactly 5.
    const V3 at = enemy::PosOf(box), start = v.Get(mv_StartPos);
    const V3 off{at.x - start.x, at.y - start.y, at.z - start.z};
    if (v.Get(mb_LeashOn) && Length(off) >= v.Get(mf_LeashLength))
    {
        LetGo(box, holder);
        IO_Box_fnv_ClearContacts(box);
        IO_Box_fnv_Notice(box, 0);
        EmptySlot2();
        return;
    }
    OBJ_tdst_GameObject* target = v.Object(mo_DistanceTarget);
    if (!target) return;
    const V3 t = enemy::PosOf(target);
    const float d = Length(V3{at.x - t.x, at.y - t.y, at.z - t.z});
    // mb_NoticeWhenFar picks the side of the limit that triggers. With a distance of 4, a far
    // notice goes out at 4.1 and a near one at 3.9, while exactly 4 triggers neither. Clearing
    // mo_DistanceTarget afterwards makes the notice a single one.
    const bool far = v.Get(mb_NoticeWhenFar) != 0;
    if ((far && d > v.Get(mf_NoticeDistance)) || (!far && d < v.Get(mf_NoticeDistance)))
    {
        IO_Box_fnv_Notice(box, 0);
        v.Set(mo_DistanceTarget, 0u);
    }
}

/// Message 106: a physics box drops, at once or after its delay.
void Drop(OBJ_tdst_GameObject* box, Vars& v)
{
    if (!v.Get(mb_Physics)) return;
    // Spin and speed are cleared first, so the drop starts from a standstill whatever motion the
    // box had.
    const V3 zero{0, 0, 0};
    AI_EvalFunc_DYNSetAngularMomentum_C(box, &zero);
    AI_EvalFunc_DYNSetSpeed_C(box, &zero);
    AI_EvalFunc_DYNGroundContactStep_C(box);
    // The falling track expects state 2 or 3 and plays the landing effects from state 2, so the
    // state is set before either track starts. It also makes Push refuse the box during the delay.
    v.Set(mi_BoxState, 2);
    IO_Box_fnv_ClearContacts(box);
    if (v.Get(mf_DropDelay) > 0.0f)
    {
        // Held still while the delay runs. IO_Box_DelayedDropTrack switches the dynamics and zones
        // back on when the time is up.
        Rest(box);
        v.Set(mf_DropTime, AI_EvalFunc_TIMEGet_C());
        Track(2, kDelayedDrop, kDelayedDropKey);
    }
    else
    {
        Move(box);
        Track(2, kFall, kFallKey);
    }
}

/// Messages 109 and 111: the box leaves play for good.
void OutOfPlay(OBJ_tdst_GameObject* box)
{
    // The box leaves the manager's list, both its motion slot and its handler slot are emptied,
    // and its position is saved. With slot 0 empty the handler no longer runs, so later messages
    // aren't taken from the queue by it.
    if (OBJ_tdst_GameObject* manager = g_Keys.Object(kManager))
        if (RegistryOpen()) IO_Manager_fnv_RemoveObject(manager, kIoType, box);
    AI_EvalFunc_OBJSetIdentityFlags_C(box, 0, 0x8000);
    EmptySlot2();
    AI_EvalFunc_AITrackChange_C(0, nullptr);
    IO_Box_fnv_SavePosition(box);
}

/// The crush message to a small object pinched by the box, which leaves the
/// face slots.
void Crush(OBJ_tdst_GameObject* box, Vars& v)
{
    // A found report's index form has its top bit set: only -1 means none.
    int32_t index = AI_EvalFunc_COLReportFindByMaterial_C(box, kAboveMask, kCrushMaterial);
    // A contact above the box is tried first, then one below it, so one object at most is hit in a
    // run.
    if (index == -1) index = AI_EvalFunc_COLReportFindByMaterial_C(box, kGroundMask, kCrushMaterial);
    if (index == -1) return;
    OBJ_tdst_GameObject* other = AI_EvalFunc_COLGetReportOtherObject_C(box, index);
    // The other object must have a zone 2 of size below 1. The tag is tested first, because -1
    // stands for a missing zone whose size would mean nothing. The negated comparison also turns
    // away a NaN size.
    if (!other || AI_EvalFunc_COLGetZoneTag_C(other, 2) == -1 || !(AI_EvalFunc_COLGetZoneSize_C(other, 2) < 1.0f)) return;
    AI_tdst_Message m{};
    m.ul_Sender = enemy::RefOf(box);
    m.l_Int1 = 4 | (1 << 4);
    m.l_Id = enemy::msg::kHurt;
    AI_EvalFunc_MSGSend_C(other, &m);
    const uint32_t ref = enemy::RefOf(other);
    // The object is dropped from the face slots, otherwise it would go on blocking pushes in that
    // direction through IO_Box_fnv_CanMove.
    for (int32_t f = 0; f < kFaces; ++f)
        if (v.Get(mao_FaceContact, f) == ref) v.Set(mao_FaceContact, f, 0u);
}

/// Starts or stops an emitter's emission (none: nothing).
void Emit(OBJ_tdst_GameObject* emitter, bool on)
{
    // The flag means emission is off, so starting clears it and stopping sets it. The call takes
    // the bits to set, then the bits to clear.
    if (emitter) AI_EvalFunc_SFXParticleSetFlags_C(emitter, on ? 0 : kEmissionOff, on ? kEmissionOff : 0);
}

/// The dust emitter and the splash stop emitting.
void StopFx(Vars& v)
{
    // The dust emitter is found by key and is the same object for all boxes, while the splash
    // belongs to this box. Stopping the dust here therefore stops it for another box too.
    Emit(g_Keys.Object(kDust), false);
    Emit(v.Object(mo_SplashFx), false);
}

bool HasZone(OBJ_tdst_GameObject* box, int32_t n)
{
    return AI_EvalFunc_COLGetZoneTag_C(box, n) != -1;
}

/// Where the box meets the ground: its position, or for a physics box with
/// a zone 0 the zone's centre lowered by its size.
V3 ContactPoint(OBJ_tdst_GameObject* box, const Vars& v)
{
    if (!v.Get(mb_Physics) || !HasZone(box, 0)) return enemy::PosOf(box);
    // With the zone's centre at height 1.0 and a size of 0.75 the contact point lies at 0.25. The
    // zone follows a tipped box, which its own position may not show as well.
    V3 c = AI_EvalFunc_COLGetZoneCenter_C(box, 0);
    c.z -= AI_EvalFunc_COLGetZoneSize_C(box, 0);
    return c;
}

bool NonZero(const V3& a)
{
    return a.x != 0.0f || a.y != 0.0f || a.z != 0.0f;
}

/// Re-stamps the marked rectangle: every cell point from its minimum corner
/// in steps of 0.95 (at the box's height) that lost the box's value gets it.
void Restamp(OBJ_tdst_GameObject* box, const Vars& v)
{
    const int32_t value = v.Get(mi_GridValue);
    const V3 lo = v.Get(mv_GridMin), hi = v.Get(mv_GridMax);
    // A zero corner means no rectangle has been marked yet, which is how Init leaves it. The frame
    // test comes last and spreads the walk over time, so a lost cell may stay wrong for some
    // frames.
    if (value == 0 || !NonZero(lo) || !NonZero(hi) || !AI_EvalFunc_AIOneFrameIn11_C(box)) return;
    if (!Finite(lo) || !Finite(hi)) return;
    const float z = enemy::PosOf(box).z;
    // The rectangle is at most a few cells wide; a corrupt one is cut short.
    constexpr int kMaxSteps = 64;
    int nx = 0;
    // The position is computed from the step count instead of being added up, so rounding errors
    // don't build up. For a square from -0.75 to 0.75 the points are -0.75 and 0.20, since the
    // next, 1.15, is past the end: two points along an axis and four in all.
    for (float x = lo.x; x <= hi.x && nx < kMaxSteps; x = lo.x + kGridStep * float(++nx))
    {
        int ny = 0;
        for (float y = lo.y; y <= hi.y && ny < kMaxSteps; y = lo.y + kGridStep * float(++ny))
        {
            // The inside test must come before the cell is read, because the rectangle can reach
            // past the edge of the grid.
            const V3 p{x, y, z};
            if (AI_EvalFunc_GRIDIsInside_C(box, &p) && AI_EvalFunc_GRIDGetCellValue_C(box, &p) != value)
                AI_EvalFunc_GRIDSetCellValue_C(box, &p, value);
        }
    }
}

/// The grid under the box: re-stamped where it stands, moved with it when
/// it moved.
void MarkGrid(OBJ_tdst_GameObject* box, Vars& v)
{
    // Runs at the start of the handler's every run. The marks are added to the cells, not written
    // over them, so what was added at the old place must be taken off exactly before the new place
    // is marked.
    if (!v.Get(mb_MarksGrid) || AI_EvalFunc_GRIDGetAllGridsCount_C() == 0) return;
    const V3 at = enemy::PosOf(box), was = v.Get(mv_GridPos);
    // An exact comparison is enough here: a box that hasn't moved keeps the same coordinates, and
    // the smallest move must shift the marks.
    if (at.x == was.x && at.y == was.y && at.z == was.z)
    {
        Restamp(box, v);
        return;
    }
    const int32_t value = v.Get(mi_GridValue);
    V3 lo = v.Get(mv_GridMin), hi = v.Get(mv_GridMax);
    // Takes the value off by adding its negative over the stored corners. With a value of 3, the
    // old cells get -3 and the new ones +3. The corners must be those of the last marking, and on
    // the first run they are zero, so nothing is taken off.
    if (NonZero(lo) && NonZero(hi)) AI_EvalFunc_GRIDAddRectValue_C(box, &lo, &hi, -value);
    const int32_t mode = v.Get(mi_FootprintMode);
    if (mode >= 0 && mode <= 2)
    {
        // The bounding box corners are relative to the object, so its position is added to get
        // world corners.
        const V3 bmin = AI_EvalFunc_COLGetBVMin_C(box), bmax = AI_EvalFunc_COLGetBVMax_C(box);
        lo = {at.x + bmin.x, at.y + bmin.y, at.z + bmin.z};
        hi = {at.x + bmax.x, at.y + bmax.y, at.z + bmax.z};
    }
    else if (mode == 3)
    {
        lo = {at.x - kSquareHalf, at.y - kSquareHalf, at.z};
        hi = {at.x + kSquareHalf, at.y + kSquareHalf, at.z};
    }
    v.Set(mv_GridMin, lo);
    v.Set(mv_GridMax, hi);
    v.Set(mv_GridPos, at);
    AI_EvalFunc_GRIDAddRectValue_C(box, &lo, &hi, value);
}

/// The first ground contact of a physics box with a zone 0: a splash on
/// water (ground material filter bit 0x10), else four dust bursts about the
/// contact point.
void LandingFx(OBJ_tdst_GameObject* box, const Vars& v)
{
    // Called by the falling track while the state is still 2, before it becomes 3, so the effects
    // come once in a fall.
    if (!v.Get(mb_Physics) || !HasZone(box, 0)) return;
    const V3 c = ContactPoint(box, v);
    if (AI_EvalFunc_COLGetReportMaterialFilter_C(box, kGroundMask) & kWaterFilter)
    {
        if (OBJ_tdst_GameObject* splash = g_Keys.Object(kSplashTemplate))
        {
            const V3 at{c.x, c.y, c.z + 0.25f};
            if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(splash, &at, box))
                fnv_ScaleVectorArray(copy, 2.0f);
        }
        return;
    }
    OBJ_tdst_GameObject* global = g_Keys.Object(kGlobal);
    if (!global) return;
    const V3 down{0, 0, -1};
    for (int i = 0; i < 4; ++i)
    {
        // The offsets are drawn separately for x and y, so the bursts fall in a square 2.4 wide
        // about the contact point, at its height.
        const V3 at{c.x + AI_EvalFunc_MATHRandFloat_C(-1.2f, 1.2f), c.y + AI_EvalFunc_MATHRandFloat_C(-1.2f, 1.2f), c.z};
        Global_fn_GenerateFootStepParticles(global, 0, 1, at, down);
    }
}

/// The box's own splash: a copy of the splash emitter at the box, with a
/// generator of its own, in the default world, not emitting.
void MakeSplash(OBJ_tdst_GameObject* box, Vars& v)
{
    OBJ_tdst_GameObject* source = g_Keys.Object(kSplashEmitter);
    if (!source) return;
    const V3 at = enemy::PosOf(box);
    OBJ_tdst_GameObject* splash = AI_EvalFunc_OBJDuplicate_C(source, &at, box);
    if (!splash) return;
    // The copy needs a generator of its own because its emission is switched on and off for this
    // box alone. It stays off until IO_Box_fnv_DustFx finds the box moving on water.
    AI_EvalFunc_SFXParticleMakeUnique_C(splash);
    AI_EvalFunc_OBJResetWorld_C(splash);
    Emit(splash, false);
    v.Set(mo_SplashFx, enemy::RefOf(splash));
}
}  // namespace

// ---------------------------------------------------------------- procedures

void IO_Box_fnv_ClearContacts(OBJ_tdst_GameObject* box)
{
    Box b(box, "IO_Box_fnv_ClearContacts");
    if (!b) return;
    // A zero slot means the face is free, which is what IO_Box_fnv_CanMove tests.
    for (int32_t f = 0; f < kFaces; ++f) b.V().Set(mao_FaceContact, f, 0u);
}

void IO_Box_fnv_RestorePosition(OBJ_tdst_GameObject* box)
{
    Box b(box, "IO_Box_fnv_RestorePosition");
    if (!b) return;
    const int32_t key = b.V().Get(mk_owner);
    if (key == -1)
    {
        enemy::Report(kModel, "IO Box: Object has no mk_owner to use to save it's data", box);
        return;
    }
    // Without a record, or with one that holds no position, the box stays where it was placed. The
    // calls after this one work on the record that FACTLoadKey selected.
    if (!AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryPosition)) return;
    const V3 at = AI_EvalFunc_FACTGetPosition_C();
    if (!Finite(at)) return;
    AI_EvalFunc_OBJSetPos_C(box, &at);
    // The collision zones are given the new position as well, so they don't stay behind at the old
    // place.
    AI_EvalFunc_COLSetZonesOffset_C(box, &at);
}

void IO_Box_fnv_SavePosition(OBJ_tdst_GameObject* box)
{
    Box b(box, "IO_Box_fnv_SavePosition");
    if (!b) return;
    const int32_t key = b.V().Get(mk_owner);
    if (key == -1) return;
    // A missing record is created here, so the first save works. A key of -1 ends the call quietly
    // above, whereas restoring reports it.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    const V3 at = enemy::PosOf(box);
    AI_EvalFunc_FACTSetPosition_C(&at);
}

void IO_Box_fnv_Notice(OBJ_tdst_GameObject* box, int32_t flag)
{
    Box b(box, "IO_Box_fnv_Notice");
    if (!b) return;
    // A nonzero flag adds a report and nothing else: the messages below still go out.
    if (flag != 0) enemy::Report(kModel, "Error", box);
    for (int32_t i = 0; i < 2; ++i)
        if (OBJ_tdst_GameObject* target = AI_ValueToObject(b.V().Get(mao_NoticeTarget, i)))
            AI_EvalFunc_MSGSendId_C(target, enemy::msg::kEvent, kActivate);
    // Without a manager the two direct targets have already had their message, and just the
    // listeners miss theirs.
    OBJ_tdst_GameObject* manager = g_Keys.Object(kManager);
    if (!manager) return;
    AI_tdst_Message m{};
    m.ul_Sender = enemy::RefOf(box);
    m.l_Int1 = kNoticeEvent;
    m.l_Int2 = b.V().Get(mi_NoticeKey);
    m.l_Id = enemy::msg::kEvent;
    IO_Manager_fnv_NotifyListeners(manager, &m);
}

// Answers 1 if the face toward the direction has no contact in its slot. The answer is 0 for an
// invalid box or a direction that isn't finite. The slots are filled by IO_Box_fnv_UpdateContacts,
// so the answer is as fresh as the last run of the pushed track.
void IO_Box_fnv_CanMove(OBJ_tdst_GameObject* box, int32_t* out, const MATH_tdst_Vector& direction)
{
    *out = 0;
    Box b(box, "IO_Box_fnv_CanMove");
    if (!b || !Finite(direction)) return;
    *out = b.V().Get(mao_FaceContact, FaceToward(box, b.V(), direction)) == 0u ? 1 : 0;
}

void IO_Box_fnv_OtherLength(OBJ_tdst_GameObject* box, float* out, float length)
{
    *out = 0.0f;
    Box b(box, "IO_Box_fnv_OtherLength");
    if (!b) return;
    // With A = 2 and B = 3, a length of 3 gives 2 and a length of 2 gives 3, as does any other
    // value. The exact comparison works because IO_Box_fnv_Grab stores A or B itself, not the
    // measured length.
    const float second = b.V().Get(mf_EventObject_Length_B);
    *out = second == length ? b.V().Get(mf_EventObject_Length_A) : second;
}

void IO_Box_fnv_Grab(OBJ_tdst_GameObject* box, float* out)
{
    *out = 0.0f;
    Box b(box, "IO_Box_fnv_Grab");
    if (!b) return;
    Vars& v = b.V();
    v.Set(mi_BoxState, 0);
    v.Set(mb_Pushing, 0);
    Track(2, kPushed, kPushedKey);
    OBJ_tdst_GameObject* manager = g_Keys.Object(kManager);
    const float grabbed = manager ? IO_Manager_fnf_GetGrabLength(manager) : 0.0f;
    const float a = v.Get(mf_EventObject_Length_A), c = v.Get(mf_EventObject_Length_B);
    // The measured length is snapped to the matching variable: with A = 2, a grab of 2.005 is
    // stored as exactly 2. If neither length is within 0.01, the previous grab length stays, is
    // returned, and an error is reported.
    if (std::fabs(grabbed - a) <= 0.01f) v.Set(mf_GrabLength, a);
    else if (std::fabs(grabbed - c) <= 0.01f) v.Set(mf_GrabLength, c);
    else
        enemy::Report(kModel,
                      "Bad event object length. It does not match the one entered in mf_EventObject_Length_A or "
                      "mf_EventObject_Length_B.",
                      box);
    *out = v.Get(mf_GrabLength);
}

void IO_Box_fnv_Push(OBJ_tdst_GameObject* box, const MATH_tdst_Vector& direction)
{
    Box b(box, "IO_Box_fnv_Push");
    // A box that is tipping, falling or landed can't be pushed, as a push would put the pushed
    // track in place of the one that is running.
    if (!b || b.V().Get(mi_BoxState) != 0) return;
    const float length = Length(direction);
    // Refuses zero, NaN and infinite directions, since the direction is divided by its length
    // below.
    if (!std::isfinite(length) || length <= 0.0f)
    {
        enemy::Report(kModel, "a push without a finite direction is refused", box);
        return;
    }
    Vars& v = b.V();
    // Sets up a fresh step and moves nothing yet: IO_Box_fnv_PushStep does the moving from the
    // pushed track. A push during an earlier step or its pause starts the count again from zero.
    // The direction is stored at unit length, so (0, 3, 4) becomes (0, 0.6, 0.8) and doesn't
    // change the speed.
    v.Set(mb_Pushing, 1);
    v.Set(mf_PushDone, 0.0f);
    v.Set(mf_PushStep, kPushStep);
    v.Set(mv_PushDir, V3{direction.x / length, direction.y / length, direction.z / length});
    v.Set(mf_PushPause, 0.0f);
    Track(2, kPushed, kPushedKey);
}

int32_t IO_Box_fnv_IsFree(OBJ_tdst_GameObject* box)
{
    Box b(box, "IO_Box_fnv_IsFree");
    if (!b) return 0;
    // A plain box is free in any case, and a physics box is free in state 0.
    return b.V().Get(mb_Physics) && b.V().Get(mi_BoxState) != 0 ? 0 : 1;
}

void IO_Box_fnv_GetDragStartSound(OBJ_tdst_GameObject* box, int32_t* out)
{
    Box b(box, "IO_Box_fnv_GetDragStartSound");
    *out = b ? b.V().Get(mk_SoundDragStart) : 0;
}

void IO_Box_fnv_GetDragStopSound(OBJ_tdst_GameObject* box, int32_t* out)
{
    Box b(box, "IO_Box_fnv_GetDragStopSound");
    *out = b ? b.V().Get(mk_SoundDragStop) : 0;
}

void IO_Box_fnv_GetDragLoopSound(OBJ_tdst_GameObject* box, int32_t* out)
{
    Box b(box, "IO_Box_fnv_GetDragLoopSound");
    *out = b ? b.V().Get(mk_SoundDragLoop) : 0;
}

void IO_Box_fnv_Released(OBJ_tdst_GameObject* box)
{
    Box b(box, "IO_Box_fnv_Released");
    // Once the box tips or falls, its own track is in charge, and emptying slot 2 here would stop
    // that track halfway.
    if (!b || b.V().Get(mi_BoxState) != 0) return;
    Vars& v = b.V();
    // A box let go over an edge goes straight into tipping instead of being put to rest without
    // support.
    if (Tips(box, v))
    {
        StartTipping(box, v);
        Track(2, kTip, kTipKey);
        return;
    }
    EmptySlot2();
    StopFx(v);
    // A box that is still turning keeps its dynamics active, since Rest would freeze it in the
    // middle of the turn.
    if (v.Get(mb_Physics) && Spins(box)) return;
    Rest(box);
    if (v.Get(mb_Physics)) IO_Box_fnv_ClearContacts(box);
}

// A push has two phases, told apart by mf_PushPause: the motion while it is zero, then the pause.
// The out value is 1 on the one run in which the pause falls below zero and the push ends.
void IO_Box_fnv_PushStep(OBJ_tdst_GameObject* box, int32_t* out)
{
    *out = 0;
    Box b(box, "IO_Box_fnv_PushStep");
    if (!b || !b.V().Get(mb_Pushing)) return;
    Vars& v = b.V();
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    const float pause = v.Get(mf_PushPause);
    if (pause > 0.0f)
    {
        v.Set(mf_PushPause, pause - dt);
        if (pause - dt < 0.0f)
        {
            v.Set(mb_Pushing, 0);
            *out = 1;
        }
        return;
    }
    const float was = v.Get(mf_PushDone), step = v.Get(mf_PushStep);
    float done = was + kPushSpeed * dt;
    if (done >= step)
    {
        // Cut to the step, so long frames don't overshoot. At dt 0.02 the box moves 0.04 a run and
        // has done 0.28 after seven runs. The eighth would reach 0.32, so it is cut to 0.30 and
        // moves the box by 0.02.
        done = step;
        v.Set(mf_PushPause, kPushPause);
    }
    v.Set(mf_PushDone, done);
    const V3 dir = v.Get(mv_PushDir), at = enemy::PosOf(box);
    const float moved = done - was;
    // The move is added to the current position, not to the start of the step, so a shift caused
    // by collisions in between is kept.
    const V3 to{at.x + dir.x * moved, at.y + dir.y * moved, at.z + dir.z * moved};
    AI_EvalFunc_OBJSetPos_C(box, &to);
}

void IO_Box_fnv_UpdateContacts(OBJ_tdst_GameObject* box)
{
    Box b(box, "IO_Box_fnv_UpdateContacts");
    if (!b) return;
    Vars& v = b.V();
    // Needs mv_LastPos to hold the position from before this frame's motion, which is why the
    // pushed track updates it after this call. Height is ignored, so going up or down alone
    // doesn't count as moving.
    const V3 at = enemy::PosOf(box), last = v.Get(mv_LastPos);
    const V3 d{at.x - last.x, at.y - last.y, 0.0f};
    const float length = Length(d);
    if (length > 0.01f)
    {
        // Only the contact on the face that leads the motion stays.
        const V3 n{d.x / length, d.y / length, 0.0f};
        const Face lead = FaceToward(box, v, n);
        for (int32_t f = 0; f < kFaces; ++f)
            if (f != lead) v.Set(mao_FaceContact, f, 0u);
    }
    const V3 sight = v.Get(mv_InitSight), side = Side(box), up = Up(box);
    // Entry f is the direction of slot f, so the order here must match the values of Face.
    const V3 faces[kFaces] = {sight, {-sight.x, -sight.y, -sight.z}, side, {-side.x, -side.y, -side.z},
                              up,    {-up.x, -up.y, -up.z}};
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    for (int32_t f = 0; f < kFaces; ++f)
    {
        int32_t index = 0;
        OBJ_tdst_GameObject* other =
            WOR_gpst_CurrentWorld ? COL_Report_FindMostOpposed(box, WOR_gpst_CurrentWorld, &faces[f], kFace, &index)
                                  : nullptr;
        // A found contact overwrites its slot, but finding none leaves the old one: a box standing
        // still keeps its contacts until motion clears them above. The hero is left out, otherwise
        // the one who pushes or holds the box would block it.
        if (other && other != hero) v.Set(mao_FaceContact, f, enemy::RefOf(other));
    }
    // Runs after the slots are filled, so that a crushed object is removed from them and not
    // entered again in the same run.
    Crush(box, v);
}

void IO_Box_fnv_DustFx(OBJ_tdst_GameObject* box)
{
    Box b(box, "IO_Box_fnv_DustFx");
    if (!b) return;
    Vars& v = b.V();
    if (!AI_EvalFunc_COLReportExists_C(box, kGroundMask))
    {
        StopFx(v);
        return;
    }
    const V3 c = ContactPoint(box, v), at = enemy::PosOf(box), last = v.Get(mv_LastPos);
    V3 h{0, 0, 0};
    // The flat unit direction from the box to the hero. It stays zero without a hero or with one
    // straight above, and the motion then counts as not toward the hero.
    if (OBJ_tdst_GameObject* hero = g_Keys.Object(kHero))
    {
        const V3 p = enemy::PosOf(hero);
        h = {p.x - c.x, p.y - c.y, 0.0f};
        const float n = Length(h);
        h = n > 0.0f ? V3{h.x / n, h.y / n, 0.0f} : V3{0, 0, 0};
    }
    V3 m{at.x - last.x, at.y - last.y, 0.0f};
    const float moved = Length(m);
    // Standing still stops both emitters. It also protects the division by the distance below, and
    // the negated test catches NaN.
    if (!(moved > kStill))
    {
        StopFx(v);
        return;
    }
    m = {m.x / moved, m.y / moved, 0.0f};
    // The extent along the motion: the other length when the box moves
    // toward or away from the hero, else the grabbed one.
    const float grab = v.Get(mf_GrabLength);
    float other = 0.0f;
    IO_Box_fnv_OtherLength(box, &other, grab);
    // With a grabbed length of 2 and another of 3, pulling toward the hero gives 3 along the
    // motion and 2 across it. The effect then sits 1.5 behind the contact point, at the trailing
    // edge. The absolute value makes pushing away and pulling closer alike.
    const bool towardHero = std::fabs(Dot(m, h)) > 0.707107f;
    const float along = towardHero ? other : grab, across = towardHero ? grab : other;
    V3 point{c.x - m.x * along * 0.5f, c.y - m.y * along * 0.5f, c.z};
    if (AI_EvalFunc_COLGetReportMaterialFilter_C(box, kGroundMask) & kWaterFilter)
    {
        if (OBJ_tdst_GameObject* splash = v.Object(mo_SplashFx))
        {
            point.z += 0.5f;
            Emit(splash, true);
            AI_EvalFunc_OBJSetPos_C(splash, &point);
        }
        return;
    }
    OBJ_tdst_GameObject* dust = g_Keys.Object(kDust);
    if (!dust) return;
    point.z += 0.1f;
    Emit(dust, true);
    // Grows with the extent across the motion, so a wider trailing edge gets a larger value: 0.8
    // for a width of 2.
    AI_EvalFunc_SFXParticleSetParam_C(dust, 1, 0.4f * across);
    AI_EvalFunc_SFXParticleSetParam_C(dust, 2, 0.1f);
    AI_EvalFunc_OBJSetPos_C(dust, &point);
    const V3 up{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(dust, &m, &up);
}

// ---------------------------------------------------------------- registered functions

int IO_Box_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Box b(self, "IO_Box_Init");
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    AI_EvalFunc_MSGEnable_C(self);
    Rest(self);
    v.Set(mi_BoxState, 0);
    IO_Box_fnv_ClearContacts(self);
    const bool physics = v.Get(mb_Physics) != 0;
    AI_EvalFunc_DYNChangeFlags_C(self, physics ? kPhysicsDynFlags : kPlainDynFlags, 0);
    if (physics) AI_EvalFunc_DYNChangeRotationFlags_C(self, 4, 0);
    // A missing flag is reported, but initialisation goes on.
    for (int32_t flag : {4096, 256, kAtRest})
        if (!AI_EvalFunc_OBJTestDesignFlags_C(self, flag)) enemy::Report(kModel, "a design flag is missing", self);
    AI_EvalFunc_DYNSetMass_C(self, 1.0f);
    AI_EvalFunc_DYNSetSubRecordValue_C(self, 0.0f);
    const V3 gravity{0, 0, -25.0f};
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    Rest(self);
    AI_EvalFunc_OBJSetCustomBits_C(self, kCustomBox, 0);
    // A box that already has its splash keeps it, so running this again makes no second copy.
    if (!v.Object(mo_SplashFx)) MakeSplash(self, v);
    // Must come before the position is read below, so that the leash, the last position and the
    // start all refer to the restored place.
    IO_Box_fnv_RestorePosition(self);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
    const V3 at = enemy::PosOf(self), sight = enemy::SightOf(self);
    v.Set(mv_StartPos, at);
    v.Set(mv_InitSight, sight);
    v.Set(mv_InitSight2, sight);
    v.Set(mv_InitSight3, sight);
    v.Set(mv_InitPos, at);
    v.Set(mv_LastPos, at);
    AI_EvalFunc_COLSetZoneTag_C(self, 2, 64);
    AI_EvalFunc_COLSetFilterMask_C(self, AI_EvalFunc_COLGetFilterMask_C(self) | 0x3c00);
    v.Set(mi_Clear48, 0);
    if (v.Get(mf_EventObject_Length_A) < 1.0f || v.Get(mf_EventObject_Length_B) < 1.0f)
        enemy::Report(kModel, "a grab length is below 1", self);
    if (RegistryOpen())
        if (OBJ_tdst_GameObject* manager = g_Keys.Object(kManager))
        {
            IO_Manager_fnv_AddObject(manager, kIoType, self);
            IO_Manager_fnv_SetObjectKey(manager, self, v.Get(mi_NoticeKey));
        }
    // Zero corners tell MarkGrid and Restamp that nothing has been marked yet.
    const V3 zero{0, 0, 0};
    v.Set(mv_GridMin, zero);
    v.Set(mv_GridMax, zero);
    v.Set(mv_GridPos, zero);
    // The handler starts last, when the variables it reads have been set up.
    Track(0, kHandler, kHandlerKey);
    return AI_Cl_CompiledDone;
}

int IO_Box_Handler()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Box b(self, "IO_Box_Handler");
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    // The grid is kept up to date before the messages, whatever they do and even when there are
    // none.
    MarkGrid(self, v);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Copied out of the queue, so the handling below doesn't depend on the queue's storage.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        switch (m.l_Id)
        {
            case enemy::msg::kState:
                if (m.l_Int1 == 1) IO_Box_fnv_SavePosition(self);
                break;
            case 103: IO_Box_fnv_Released(self); break;
            case 106: Drop(self, v); break;
            case 107: Track(2, kInit, kInitKey); break;
            case 109:
            // Returns at once, leaving messages still in the queue untouched, because the box is
            // out of play.
            case enemy::msg::kStop: OutOfPlay(self); return AI_Cl_CompiledDone;
            // Does what IO_Box_fnv_Grab does to the state and the track, but leaves the grab
            // length alone.
            case 213:
                Track(2, kPushed, kPushedKey);
                v.Set(mi_BoxState, 0);
                v.Set(mb_Pushing, 0);
                break;
            default: break;
        }
    }
    return AI_Cl_CompiledDone;
}

int IO_Box_PushedTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Box b(self, "IO_Box_PushedTrack");
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    Move(self);
    int32_t done = 0;
    // The order matters: the step moves the box, then the contacts and the dust compare its
    // position with mv_LastPos, and after that mv_LastPos catches up. If it were updated earlier,
    // both would see no motion.
    IO_Box_fnv_PushStep(self, &done);
    IO_Box_fnv_UpdateContacts(self);
    IO_Box_fnv_DustFx(self);
    v.Set(mv_LastPos, enemy::PosOf(self));
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(self);
    // Losing support comes before the end of the push and the leash, whether the box is held or
    // not.
    if (Tips(self, v))
    {
        if (father) StopFx(v);
        IO_Box_fnv_ClearContacts(self);
        StartTipping(self, v);
        // The state is already 1 here, so a call to IO_Box_fnv_Released from within the release
        // does nothing and can't put the box to rest.
        if (father) Kaelor_fnv_ReleaseInteractObject(father);
        Track(2, kTip, kTipKey);
        return AI_Cl_CompiledDone;
    }
    // A finished push ends the track only without a holder. A held box stays in it, ready for the
    // next push, and is checked against its leash below.
    if (done && !father)
    {
        Rest(self);
        v.Set(mi_BoxState, 0);
        EmptySlot2();
        return AI_Cl_CompiledDone;
    }
    if (father) Held(self, v, father);
    return AI_Cl_CompiledDone;
}

int IO_Box_TipTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Box b(self, "IO_Box_TipTrack");
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    Move(self);
    const int32_t state = v.Get(mi_BoxState);
    // On the ground the box goes on sliding until it either loses contact and falls, in state 2,
    // or settles. Settled means no speed, no spin and enough support, all three, since a box
    // balanced on an edge can be still for a moment.
    if (state == 1)
    {
        if (!AI_EvalFunc_COLReportExists_C(self, kGroundMask))
        {
            AI_EvalFunc_DYNSetSubRecordValue_C(self, 0.0f);
            v.Set(mi_BoxState, 2);
        }
        else if (Length(AI_EvalFunc_DYNGetSpeed_C(self)) <= kStill && !Spins(self) && !Tips(self, v))
        {
            v.Set(mi_BoxState, 0);
            EmptySlot2();
        }
        return AI_Cl_CompiledDone;
    }
    if (state != 2)
    {
        enemy::Report(kModel, "the tipping track runs in another state", self);
        return AI_Cl_CompiledDone;
    }
    // No object under the box means it is still in the air, so the track waits for the next run.
    OBJ_tdst_GameObject* ground = AI_EvalFunc_COLGetReportOtherObject_C(self, kGroundMask);
    if (!ground) return AI_Cl_CompiledDone;
    if (Tips(self, v))
    {
        // Caught on an edge as it falls: it slides off as when it first
        // tipped (a falling box slides on nothing and would stay balanced
        // on the edge for good).
        v.Set(mi_BoxState, 1);
        AI_EvalFunc_DYNSetSubRecordValue_C(self, 1.0f);
        return AI_Cl_CompiledDone;
    }
    if (AI_EvalFunc_OBJGetCustomBits_C(ground) & kCustomActor)
    {
        // Falling onto actors: they are pushed aside and the box keeps falling.
        if (OBJ_tdst_GameObject* manager = g_Keys.Object(kActorManager))
            Actor_Manager_fn_Repulse_At(manager, g_Keys.Object(kHero), enemy::PosOf(self), 1.3f, 0.1f, 100.0f, -3.0f, 3.0f);
        return AI_Cl_CompiledDone;
    }
    // The state stays 2 at the handover, so the falling track takes its first ground contact as
    // the landing and plays the effects and the sound.
    AI_EvalFunc_DYNGroundContactStep_C(self);
    Track(2, kFall, kFallKey);
    return AI_Cl_CompiledDone;
}

int IO_Box_DelayedDropTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Box b(self, "IO_Box_DelayedDropTrack");
    if (!b) return AI_Cl_CompiledDone;
    // The wait ends strictly after the delay: dropped at 10 with a delay of 0.5, the box still
    // waits at 10.5. Drop has already set state 2, so the falling track can start as it is.
    if (AI_EvalFunc_TIMEGet_C() <= b.V().Get(mf_DropTime) + b.V().Get(mf_DropDelay)) return AI_Cl_CompiledDone;
    Move(self);
    Track(2, kFall, kFallKey);
    return AI_Cl_CompiledDone;
}

int IO_Box_FallTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Box b(self, "IO_Box_FallTrack");
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    const int32_t state = v.Get(mi_BoxState);
    // This just reports: the track carries on with the fall even so.
    if ((state != 2 && state != 3) || AI_EvalFunc_OBJGetFatherOrNull_C(self))
        enemy::Report(kModel, "the falling track runs in another state or on a held box", self);
    Move(self);
    AI_EvalFunc_DYNGroundContactStep_C(self);
    if (!AI_EvalFunc_COLReportExists_C(self, kGroundMask)) return AI_Cl_CompiledDone;
    // The effects and the sound belong to the first contact. State 3, set right after, keeps them
    // from repeating while the box settles or bounces.
    if (state == 2)
    {
        LandingFx(self, v);
        AI_EvalFunc_SNDPlay_C(self, 0, int32_t(kLandingSound));
    }
    v.Set(mi_BoxState, 3);
    // Touching the ground isn't enough: the dynamics stay active until the box has come to rest,
    // and then it returns to state 0 with slot 2 empty.
    if (!AI_EvalFunc_DYNIsAtRest_C(self)) return AI_Cl_CompiledDone;
    Rest(self);
    v.Set(mi_Clear48, 0);
    v.Set(mi_BoxState, 0);
    EmptySlot2();
    return AI_Cl_CompiledDone;
}

int IO_Box_OnRemove()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Box b(self, "IO_Box_OnRemove");
    if (!b) return AI_Cl_CompiledDone;
    if (RegistryOpen())
        if (OBJ_tdst_GameObject* manager = g_Keys.Object(kManager))
        {
            IO_Manager_fnv_RemoveObject(manager, kIoType, self);
            IO_Manager_fnv_SetObjectKey(manager, self, 0);
        }
    if (OBJ_tdst_GameObject* splash = b.V().Object(mo_SplashFx))
    {
        // Cleared before the destroy call, so that if the removal has to run again it skips this
        // block and goes on to save the position.
        b.V().Set(mo_SplashFx, 0u);
        // The splash goes; when that was this very object's run, the
        // removal goes on at the next one.
        if (AI_EvalFunc_OBJ_Destroy_C(splash) != 1000) return AI_Cl_CompiledDone;
    }
    IO_Box_fnv_SavePosition(self);
    return AI_Cl_CompiledDone;
}

int IO_Box_GroundStep()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Box b(self, "IO_Box_GroundStep");
    // A spinning box is left out, as are plain boxes and objects that aren't boxes.
    if (b && b.V().Get(mb_Physics) && !Spins(self)) AI_EvalFunc_DYNGroundContactStep_C(self);
    return AI_Cl_CompiledDone;
}

int IO_Box_Save()
{
    // A box without an owner key saves nothing, and the call still ends as done.
    IO_Box_fnv_SavePosition(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
