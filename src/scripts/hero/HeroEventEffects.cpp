// The hero's event messages that dress its animations: the held object
// taken into the hand or destroyed, footfalls and contacts raising surface
// particles by state, the hand and effect-bone flashes, the ground and wall
// probes and the weapon tip probe.

#include "scripts/hero/HeroEventEffects.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/flow/FLWaliases.h"

using namespace hero;

namespace
{
using V = MATH_tdst_Vector;
constexpr uint32_t kBarSpark = 0x2e004f22u, kGroundDust = 0x2e010ecfu, kHandFlash = 0x2e005b3au;
constexpr uint32_t kTipSpark = 0x2e004efdu, kBoneFlash = 0x8700536eu;
constexpr V kNone{0, 0, 0}, kDown{0, 0, -1};

V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

/// Surface particles of the material on the global particle object.
void Surface(int32_t type, int32_t material, const V& at, const V& normal)
{
    Global_fn_GenerateFootStepParticles(ObjectOfKey(kGlobalKey), type, material, at, normal);
}

void Source(uint32_t key, const V& at, const V* i = nullptr, const V* j = nullptr, const V* k = nullptr)
{
    if (OBJ_tdst_GameObject* o = ObjectOfKey(key)) AI_EvalFunc_SFXParticleAddSource_C(o, &at, i, j, k, nullptr);
}

void Source(uint32_t key, const V& at, const V& i, const V& j, const V& k)
{
    Source(key, at, &i, &j, &k);
}

V BonePos(Vars& v, Var<VarType::Obj> bone)
{
    OBJ_tdst_GameObject* o = v.Object(bone);
    return o ? PosOf(o) : kNone;
}

/// The ground report (mask 64): type 0 particles of its material at p and
/// dust below p when the other object asks for it; false without a report.
bool GroundContact(OBJ_tdst_GameObject* hero, const V& p)
{
    if (!AI_EvalFunc_COLReportExists_C(hero, 64)) return false;
    const int32_t material = AI_EvalFunc_COLGetReportMaterialType_C(hero, 64);
    if (material != -1) Surface(0, material, p, kDown);
    OBJ_tdst_GameObject* other = AI_EvalFunc_COLGetReportOtherObject_C(hero, 64);
    if (other && AI_EvalFunc_OBJTestDesignFlags_C(other, 4)) Source(kGroundDust, Add(p, {0, 0, -0.5f}));
    return true;
}

/// Events 218 and 219: the foot's contact by state; 1 when handled.
int32_t FootContact(OBJ_tdst_GameObject* hero, Vars& v, int32_t number)
{
    const V p = BonePos(v, number == 218 ? mo_FootBoneA : mo_FootBoneB);
    const V sight = SightOf(hero);
    switch (v.Get(mi_BhvState))
    {
    case 7:
        if (v.Get(mi_WallMaterial) != -1) Surface(3, v.Get(mi_WallMaterial), p, sight);
        return 1;
    case 9:
        if (v.Get(mi_BarSwingPhase) != 2) break;
        Source(kBarSpark, p, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        return 1;
    case 8:
        if (v.Get(mi_GroundMaterial) != -1)
        {
            Surface(0, v.Get(mi_GroundMaterial), p, kDown);
            Surface(2, v.Get(mi_GroundMaterial), Add(p, sight, -0.25f), kNone);
        }
        return 1;
    case 15:
        if (AI_EvalFunc_COLReportExists_C(hero, 64) && AI_EvalFunc_COLGetReportMaterialId_C(hero, 64) != -1)
        {
            const int32_t material = AI_EvalFunc_COLGetReportMaterialType_C(hero, 64);
            Surface(0, material, p, kDown);
            const float along = AI_EvalFunc_MATHRandInt_C(0, 1) ? 0.15f : -0.15f;
            Surface(2, material, Add(p, SideOf(hero), along), kNone);
        }
        return 1;
    case 5:
        if (AI_EvalFunc_COLReportExists_C(hero, 128))
        {
            const int32_t material = AI_EvalFunc_COLGetReportMaterialType_C(hero, 128);
            const V normal = v.Get(mv_ContactNormal);
            if (material != -1)
                Surface(3, material, p, v.Get(mi_BhvSubState) == 1056 ? V{-normal.x, -normal.y, -normal.z} : sight);
        }
        return 1;
    default: break;
    }
    if (!GroundContact(hero, p)) return 0;
    // Wet feet for ten seconds out of the water: the footfall marks its own
    // foot's footprint bit (0x1 foot A, 0x2 foot B), which the feet placement
    // reads at the end of the frame.
    if (!v.Get(mb_SpecialGround) && !AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SpecialGroundTime), 10.0f))
        v.Set(mi_ContactEventBits, v.Get(mi_ContactEventBits) | (number == 218 ? 0x1 : 0x2));
    return 0;
}

/// Event 245: the hand flash, lowering the glow layers of the value.
void HandFlash(OBJ_tdst_GameObject* hero, Vars& v, int32_t value, float level)
{
    auto lower = [&](int32_t layer) { Kaelor_fnv_LowerLayerLevel(hero, layer, level); };
    V p = BonePos(v, value == 0 || value == 3 ? mo_Bone10 : mo_Bone20);
    if (value == 1) lower(0), lower(3);
    else if (value == 2) lower(5);
    else if (value == 3) lower(1);
    else if (value == 0) lower(2), lower(4);
    Source(kHandFlash, p, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
}

/// Event 268: a short ray down from the sword's tip.
void TipProbe(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* weapon = v.Object(mo_EquippedWeapon);
    if (!weapon) return;
    const V p = Add(PosOf(weapon), UpOf(weapon), 0.5f), ray{0, 0, -0.5f};
    if (!AI_EvalFunc_COLRayCastEx_C(ObjectOfKey(kCasterKey), &p, &ray, -1, 0, 0, 1, AI_EvalFunc_COLGetFilterMask_C(hero),
                                    ObjectOfKey(kHeroObjectKey)))
        return;
    V hit;
    AI_EvalFunc_COLGetRayHitPoint_C(hero, &hit);
    const int32_t id = AI_EvalFunc_COLGetReportMaterialId_C(hero, 0xFFFF);
    const int32_t type = AI_EvalFunc_COLGetReportMaterialType_C(hero, 0xFFFF);
    if (id == 53) Source(kTipSpark, Add(hit, {0, 0, 0.25f}));
    else if (type != -1) Surface(1, type, hit, SightOf(hero));
}

/// Event 269: the effect bone's flash just above the hero's feet.
void BoneFlash(OBJ_tdst_GameObject* hero, Vars& v, int32_t value)
{
    const V p = BonePos(v, value ? mo_EffectBoneA : mo_EffectBoneB);
    OBJ_tdst_GameObject* flash = ObjectOfKey(kBoneFlash);
    if (!flash) return;
    AI_EvalFunc_SFXParticleSetParam_C(flash, 23, PosOf(hero).z + 0.3f);
    AI_EvalFunc_SFXParticleSetParam_C(flash, 1, 0.15f);
    AI_EvalFunc_SFXParticleAddSource_C(flash, &p, &kNone, &kNone, &kNone, nullptr);
}

void TakeInHand(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* held = v.Object(mo_HeldObject);
    OBJ_tdst_GameObject* hand = AI_EvalFunc_ANIGetBoneObject_C(hero, 4);
    if (!held || !hand) return;
    AI_EvalFunc_OBJAttachToFather_C(held, hand);
    const V at{0.0409f, 0.0377f, 0.27f}, x{1, 0, 0}, sight{0, 1, 0}, up{0, 0, -1};
    AI_EvalFunc_OBJSetLocalMatrix_C(held, &at, &x, &sight, &up);
}

void DestroyHeld(Vars& v)
{
    OBJ_tdst_GameObject* held = v.Object(mo_HeldObject);
    if (!held) return;
    AI_EvalFunc_OBJDetachFromFather_C(held);
    AI_EvalFunc_OBJ_Destroy_C(held);
    if (AI_EvalFunc_OBJIsDestroyed_C(held)) v.Set(mo_HeldObject, 0u);
}
}  // namespace

bool hero::EffectEvent(OBJ_tdst_GameObject* hero, Vars& v, const AI_tdst_Message& m, int32_t* handled)
{
    switch (m.l_Int1)
    {
    case 215: TakeInHand(hero, v); break;
    case 216: DestroyHeld(v); break;
    case 218:
    case 219: *handled = FootContact(hero, v, m.l_Int1); break;
    case 245: HandFlash(hero, v, m.l_Int2, m.f_Float1); break;
    case 246: AI_EvalFunc_OBJShareVisual_C(AI_EvalFunc_ANIGetBoneObject_C(hero, 22), nullptr); break;
    case 257: GroundContact(hero, PosOf(hero)); break;
    case 258:
    case 259:
        if (v.Get(mi_BhvState) == 7 && v.Get(mi_GroundMaterial) != -1)
        {
            const V p = BonePos(v, m.l_Int1 == 258 ? mo_Bone10 : mo_Bone20);
            Surface(0, v.Get(mi_GroundMaterial), p, kDown);
            Surface(2, v.Get(mi_GroundMaterial), p, kNone);
        }
        break;
    case 262:
    {
        const V at = PosOf(hero), sight = SightOf(hero);
        Kaelor_fnv_UpdateWallMaterial(hero, &at, &sight, 1);
    }
        if (v.Get(mi_WallMaterial) != -1) Surface(3, v.Get(mi_WallMaterial), PosOf(hero), SightOf(hero));
        break;
    case 268: TipProbe(hero, v); break;
    case 269: BoneFlash(hero, v, m.l_Int2); break;
    default: return false;
    }
    return true;
}
