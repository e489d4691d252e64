// Timed spread effect (type 28).

#include "modifier/MDFspread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/LIGHTlight.h"
#include "gfx/MATmaterial.h"
#include "gfx/PGENgenerator.h"
#include "gfx/TEXlist.h"
#include "modifier/MDFfxshared.h"
#include "modifier/MDFnoise.h"
#include "modifier/MDFshadow.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHnoise.h"
#include "sdk/MATHs/MATHvector.h"

// Grows an effect over a skeleton: while a level climbs from 0 to 255, walkers travel from bone to
// bone and particle effects are emitted where they stand. The same update raises sub-material
// levels, darkens a shadow, fades palettes toward a target colour and sets a noisy material
// intensity. SpreadApply picks the work by sub-kind; the other kinds place emitters on request or
// tint a material with the ambient light. Callers only store parameters and state numbers through
// the MDF_Type28 functions, and the next apply acts on them. Loading fills the record, and
// creation from a source gives the copy its own links, effect objects and saved palettes.
const uint8_t MDF_gauc_SpreadLinkMasks[5] = {15, 4, 8, 1, 2};

namespace
{
/// The mask of links read from files that carry none: it meets every selection.
constexpr uint8_t kAllLinks = 0xFF;

// An index above 4 picks the last mask. A link belongs to the selection when its uc_Mask shares a
// bit with the result: index 1 gives 4, which meets a link mask of 5 but not one of 3. Index 0
// gives 15, which covers the other four.
uint8_t SelectedMask(const MDF_tdst_Spread* d) { return MDF_gauc_SpreadLinkMasks[std::min(d->ul_MaskIndex, 4u)]; }

/// The bone matrices of the skeleton: the display's current object's, else the owner's.
const MATH_tdst_Matrix* Bones(OBJ_tdst_GameObject* owner, int32_t* count)
{
    *count = 0;
    OBJ_tdst_GameObject* shown = GDI_gpst_CurrentDisplay ? GDI_gpst_CurrentDisplay->pst_CurrentGameObject : nullptr;
    for (OBJ_tdst_GameObject* o : {shown, owner})
    {
        // Only an object that carries additional matrices can supply bones, so a shown object
        // without them falls through to the owner.
        if (!o || !o->pst_Base || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix)) continue;
        // The return below casts the entries to one run of matrices, so arrays flagged as pointers
        // have to be passed over.
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) continue;
        const OBJ_tdst_AddMatrices* am = o->pst_Base->pst_AddMatrices;
        if (!am || !am->p_Entries || am->l_Count <= 0) continue;
        *count = am->l_Count;
        return static_cast<const MATH_tdst_Matrix*>(am->p_Entries);
    }
    // The count is still 0 here, so BoneOk refuses every bone and no walker can start.
    return nullptr;
}

// Built on the stack for one update. The matrices are borrowed from the object, so they are looked
// up again on each update instead of being kept in the record.
struct Ctx
{
    MDF_tdst_Spread* d;
    const MATH_tdst_Matrix* bones;
    int32_t boneCount;
};

// A bone must exist both in the link table and in the skeleton, since the two sizes are
// independent. With 20 links and 16 matrices, bone 18 is refused.
bool BoneOk(const Ctx& c, uint32_t b) { return b < c.d->ul_LinkCount && int32_t(b) < c.boneCount; }

// Puts a new walker at the origin of bone b, heading along its link i, in the first free slot. The
// walker's f_End is the level at which the bone it heads for starts; AdvanceWalker moves it on
// once the level passes that.
void StartWalker(const Ctx& c, uint32_t b, uint32_t i)
{
    MDF_tdst_Spread* d = c.d;
    if (!BoneOk(c, b) || i >= MDF_Cul_SpreadLinks) return;
    MDF_tdst_SpreadWalker* w = nullptr;
    for (MDF_tdst_SpreadWalker& x : d->ast_Walkers)
        if (!(x.uc_Flags & 1u))
        {
            w = &x;
            break;
        }
    if (!w) return;  // at most 15 walkers
    const MDF_tdst_SpreadBoneLink& L = d->pst_Links[b];
    const MATH_tdst_Matrix& M = c.bones[b];
    w->st_Position = M.T;
    w->uc_From = uint8_t(b);
    w->f_Value = L.af_Start[i];
    w->uc_Next = L.auc_Next[i];
    w->uc_Link = uint8_t(i);
    w->uc_Flags = 1;
    w->st_Segment = M.I;
    if (w->uc_Next == MDF_Cuc_SpreadNoBone)
    {
        if (L.uc_Mask & 0x20) w->st_Segment = M.J;
        if (L.uc_Mask & 0x40) w->st_Segment = M.K;
        w->f_End = L.f_EndTime;
    }
    else if (BoneOk(c, w->uc_Next))
        w->f_End = d->pst_Links[w->uc_Next].f_StartTime;
    else
        w->uc_Flags = 0;  // a next bone beyond the skeleton ends the walker
}

// Brings one walker to level T: first it crosses each bone whose level has been passed, then it
// interpolates on the segment it ended on. Bone matrices are read afresh, so a walker follows an
// animated skeleton.
void AdvanceWalker(const Ctx& c, MDF_tdst_SpreadWalker* w, float T)
{
    MDF_tdst_Spread* d = c.d;
    const uint8_t mask = SelectedMask(d);
    // One long frame may cross several bones, hence a loop. Links may also form a ring, and the
    // guard ends the loop after 256 steps in that case.
    for (int guard = 0; (w->uc_Flags & 1u) && T > w->f_End && guard < 256; ++guard)
    {
        // The walker has run past the end of a chain; clearing the flag frees its slot for a later
        // StartWalker.
        if (w->uc_Next == MDF_Cuc_SpreadNoBone)
        {
            w->uc_Flags = 0;
            return;
        }
        const uint32_t next = w->uc_Next;
        const MDF_tdst_SpreadBoneLink& N = d->pst_Links[next];
        // Link 0 is left for this walker to follow, and the higher links branch off as new
        // walkers. Only branches to a bone of the selected mask are taken, and a branch is dropped
        // when the slots are full.
        for (uint32_t j = 1; j < MDF_Cul_SpreadLinks; ++j)
        {
            const uint8_t to = N.auc_Next[j];
            if (to == MDF_Cuc_SpreadNoBone || !BoneOk(c, to) || !(d->pst_Links[to].uc_Mask & mask)) continue;
            StartWalker(c, next, j);
        }
        w->uc_From = uint8_t(next);
        w->uc_Next = N.auc_Next[0];
        // Values on the new segment come from the pair of link 0, whichever link the walker
        // started on.
        w->uc_Link = 0;
        if (w->uc_Next == MDF_Cuc_SpreadNoBone)
            w->f_End = N.f_EndTime;
        else if (BoneOk(c, w->uc_Next) && (d->pst_Links[w->uc_Next].uc_Mask & mask))
            w->f_End = d->pst_Links[w->uc_Next].f_StartTime;
        else
        {
            w->uc_Flags = 0;
            return;
        }
    }
    if (!(w->uc_Flags & 1u)) return;
    const MDF_tdst_SpreadBoneLink& F = d->pst_Links[w->uc_From];
    // Progress is measured between the start level of the bone left behind and f_End. With levels
    // 40 and 60, T = 50 gives t = 0.5: the walker is halfway between the bones and its value
    // halfway between start and end. An empty span gives 0 instead of a division by zero.
    const float span = w->f_End - F.f_StartTime;
    const float t = span != 0.0f ? (T - F.f_StartTime) / span : 0.0f;
    const MATH_tdst_Matrix& from = c.bones[w->uc_From];
    if (w->uc_Next == MDF_Cuc_SpreadNoBone)
    {
        MATH_tdst_Vector axis = from.I;
        if (F.uc_Mask & 0x20) axis = from.J;
        if (F.uc_Mask & 0x40) axis = from.K;
        // At the end of a chain f_AxisScale is the factor on the axis, so it sets how far the
        // walker has gone when t reaches 1.
        MATH_ScaleVector(&w->st_Segment, &axis, F.f_AxisScale);
    }
    else
        MATH_SubVector(&w->st_Segment, &c.bones[w->uc_Next].T, &from.T);
    MATH_AddScaleVector(&w->st_Position, &from.T, &w->st_Segment, t);
    const uint32_t i = std::min<uint32_t>(w->uc_Link, MDF_Cul_SpreadLinks - 1);
    w->f_Value = F.af_Start[i] + (F.af_End[i] - F.af_Start[i]) * t;
}

// A null object gives a null generator, so callers can pass empty effect slots without a check of
// their own.
PGEN_tdst_Generator* Generator(OBJ_tdst_GameObject* o) { return o ? PGEN_GetObjectGenerator(o) : nullptr; }

// The walkers share the same effect objects: for each active walker an object's matrix is
// overwritten, its generator is run there, and the next walker moves it on. After the pass the
// objects stand at the last active walker.
void EmitFromWalkers(const Ctx& c, float dt)
{
    MDF_tdst_Spread* d = c.d;
    for (MDF_tdst_SpreadWalker& w : d->ast_Walkers)
    {
        if (!(w.uc_Flags & 1u)) continue;
        const MATH_tdst_Matrix& B = c.bones[w.uc_From];
        MATH_tdst_Matrix frame;
        MATH_SetIdentityMatrix(&frame);
        frame.I = B.J;
        MATH_NegVector(&frame.J, &B.I);
        frame.K = B.K;
        frame.T = w.st_Position;
        // The vectors were written straight into an identity matrix, so its type has to be told
        // that it now holds a translation and a rotation.
        frame.lType |= MATH_Cul_TypeTranslation | MATH_Cul_TypeRotation;
        for (int k = 0; k < 2; ++k)
        {
            OBJ_tdst_GameObject* e = d->apst_Effects[k];
            PGEN_tdst_Generator* g = Generator(e);
            if (!g || !e->pst_Matrices) continue;
            *e->pst_Matrices = frame;
            if (PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(e)) PGEN_Update(e, g, list, dt, true);
        }
        OBJ_tdst_GameObject* cObj = d->apst_Effects[2];
        if (PGEN_tdst_Generator* g = Generator(cObj))
        {
            // Flag 0x40000 is set in both cases. Option bit 0 leaves out 0x100000, which the start
            // of the spread cleared for that option.
            g->ul_Flags |= (d->ul_Options & 1u) ? 0x40000u : 0x140000u;
            if (cObj->pst_Matrices) *cObj->pst_Matrices = frame;
            if (PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(cObj)) PGEN_Emit(cObj, g, list, dt, 0, true);
        }
    }
}

// Checks the type before each cast: 4 for the multi-material and 5 for the layered sub-material. A
// negative or too large index gives null, which lets -1 stand for no second sub-material and lets
// callers loop past the end.
MAT_tdst_LayeredMaterial* SubMaterial(GFX_tdst_Object* multi, int32_t i)
{
    if (!multi || GFX_ul_Type(multi) != 4 || i < 0) return nullptr;
    auto* m = reinterpret_cast<MAT_tdst_MultiMaterial*>(multi);
    if (i >= m->l_NumberOfSubMaterials || !m->dpst_SubMaterial) return nullptr;
    GFX_tdst_Object* s = m->dpst_SubMaterial[i];
    return (s && GFX_ul_Type(s) == 5) ? reinterpret_cast<MAT_tdst_LayeredMaterial*>(s) : nullptr;
}

/// Level byte (the alpha byte of the first layer's animation word) and flags.
void SetSubLevel(MAT_tdst_LayeredMaterial* s, uint32_t level, uint32_t flags)
{
    if (!s || !s->pst_FirstLayer) return;
    MAT_tdst_Layer* l = s->pst_FirstLayer;
    // Only the top byte is replaced: level 128 turns 0x00123456 into 0x80123456. Higher levels are
    // capped at 255 so that the shift cannot lose bits.
    l->ul_AnimWord = (l->ul_AnimWord & 0x00FFFFFFu) | (std::min(level, 255u) << 24);
    l->ul_Flags |= flags;
}

// Covers sub-materials 0 up to l_FirstSub + 3, then the second one if there is one. With
// l_FirstSub = 2 that is 0 to 5; in a material of four, SubMaterial returns null for 4 and 5 and
// they are skipped.
void SetLevels(MDF_tdst_Spread* d, GFX_tdst_Object* M, uint32_t level, uint32_t flags)
{
    for (int32_t i = 0; i <= d->l_FirstSub + 3; ++i) SetSubLevel(SubMaterial(M, i), level, flags);
    if (d->l_SecondSub >= 0) SetSubLevel(SubMaterial(M, d->l_SecondSub), level, flags);
}

// Stores the intensity as a 5-bit value in the top bits of the layer's alpha word and keeps the
// lower 11 bits. An intensity of 0.5 gives 15.5, cut to 15, stored as 0x7800. Sub-material 0 and
// layers without flag 0x8 are left alone.
void SetMaterialLevel(float intensity, GFX_tdst_Object* M)
{
    if (!M || GFX_ul_Type(M) != 4) return;
    auto* multi = reinterpret_cast<MAT_tdst_MultiMaterial*>(M);
    const uint32_t v = uint32_t(std::clamp(intensity, 0.0f, 1.0f) * 31.0f);
    for (int32_t i = 1; i < multi->l_NumberOfSubMaterials; ++i)
    {
        MAT_tdst_LayeredMaterial* s = SubMaterial(M, i);
        if (!s || !s->pst_FirstLayer || !(s->pst_FirstLayer->ul_Flags & 0x8u)) continue;
        s->pst_FirstLayer->ul_Flags |= 0x400u;
        s->pst_FirstLayer->uw_Alpha = uint16_t((s->pst_FirstLayer->uw_Alpha & 0x07FFu) | (v << 11));
    }
}

// Rewrites the live palette from the saved copy, so repeated calls do not build up and a = 0
// brings the saved colours back. A null copy means that nothing could be saved, and then nothing
// is changed.
void FadePalette(MAT_tdst_LayeredMaterial* s, float a, uint32_t mode, float c, const uint32_t* saved, uint32_t target)
{
    if (!s || !s->pst_FirstLayer || !saved) return;
    const TEX_tdst_Texture* t = TEX_List_GetTexture(s->pst_FirstLayer->w_TextureId);
    if (!t || !(t->uw_Flags & 0x40)) return;
    TEX_tdst_Palette* p = TEX_List_GetPalette(t->w_Palette);
    if (!p || !p->pul_Colors) return;
    const uint32_t n = (p->uc_Flags & 1) ? 16 : 256;
    // With palette flag 0x40 the first 24 entries keep their present colours.
    for (uint32_t i = (p->uc_Flags & 0x40) ? 24 : 0; i < n; ++i)
    {
        const uint32_t e = saved[i];
        float u;
        if (mode == 1)
        {
            // Mode 1 sweeps through the entries in order of their saved alpha, with c as the width
            // of the soft edge. For c = 0.5 and a = 0.5 the edge starts at 1.5 * 0.5 - 0.5 = 0.25:
            // alpha 0 gives u = 1, alpha 128 about 0.5 and alpha 255 gives 0. A width of 0 skips
            // the division.
            const float x = c != 0.0f ? (float(e >> 24) / 255.0f - ((c + 1.0f) * a - c)) / c : 1.0f;
            u = x <= 0.0f ? 1.0f : 1.0f - std::min(x, 1.0f);
        }
        else
            u = (c + 1.0f) * a;
        const float lum = float((e & 0xFF) + ((e >> 8) & 0xFF) + ((e >> 16) & 0xFF)) / 765.0f;
        // The target is weighted by the entry's brightness so that dark entries stay dark. The
        // curve rises fast: a brightness of 0.5 already gives 1 - 0.0625 = 0.9375.
        const float k = 1.0f - std::pow(1.0f - lum, 4.0f);
        const uint32_t scaled = MATH_BlendColor(0, target, k);
        // The alpha byte is taken from the saved entry, so blending does not disturb it.
        p->pul_Colors[i] = (MATH_BlendColor(e, scaled, std::clamp(u, 0.0f, 1.0f)) & 0x00FFFFFFu) | (e & 0xFF000000u);
    }
    if (GDI_gpst_CurrentDisplay && GDI_gpst_CurrentDisplay->st_Driver.pfn_Request)
        GDI_gpst_CurrentDisplay->st_Driver.pfn_Request(22, uintptr_t(t->w_Palette));
}

// Runs the spread, the palette fade and the intensity fade, in that order. They share w, the
// factor on the material intensity; a later part that is active replaces the value of an earlier
// one. A frozen modifier returns before any clock moves.
void SpreadUpdate(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    if (m->ul_Flags & MDF_Cul_Frozen) return;
    const float dt = TIM_gf_FrameTime;
    OBJ_tdst_GameObject* owner = m->pst_Owner;
    GFX_tdst_Object* M = MDF_OwnerMaterial(owner);
    if (M && GFX_ul_Type(M) != 4) M = nullptr;
    Ctx c{d, nullptr, 0};
    c.bones = Bones(owner, &c.boneCount);
    // Without links a zero count makes BoneOk fail for every bone, so the start bone is not looked
    // up.
    if (!d->pst_Links) c.boneCount = 0;
    MDF_tdst_Shadow* shadow = nullptr;
    // Takes the owner's first modifier of type 6, whose colour is faded out along with the spread.
    for (MDF_tdst_Modifier* x = owner && owner->pst_Extended ? owner->pst_Extended->pst_Modifiers : nullptr; x;
         x = x->pst_Next)
        if (x->pst_Desc && x->pst_Desc->ul_Type == 6)
        {
            shadow = static_cast<MDF_tdst_Shadow*>(x->p_Data);
            break;
        }
    float w = 1.0f;
    switch (d->ul_State)
    {
    case 1:
    {
        d->ul_State = 2;
        // The next case adds dt in this same update, so the first step runs at exactly 0. The
        // other clocks that start at -dt rely on the same trick.
        d->f_Elapsed = -dt;
        // Clearing all slots lets a request during a running spread start over from the start
        // bone.
        for (MDF_tdst_SpreadWalker& x : d->ast_Walkers) x = MDF_tdst_SpreadWalker{};
        // Each used link of the start bone gets a walker whatever the selected mask; AdvanceWalker
        // applies the mask from the next bone on.
        if (c.bones && BoneOk(c, d->ul_StartBone))
            for (uint32_t i = 0; i < MDF_Cul_SpreadLinks; ++i)
                if (d->pst_Links[d->ul_StartBone].auc_Next[i] != MDF_Cuc_SpreadNoBone) StartWalker(c, d->ul_StartBone, i);
        for (int k = 0; k < 3; ++k)
            if (PGEN_tdst_Generator* g = Generator(d->apst_Effects[k]))
            {
                // Takes back 0x10000, which state 3 sets on the generators when a spread ends.
                // Flag 0x400 is cleared only on the first two effects and only with option 0x8.
                g->ul_Flags &= ~(0x10000u | 0x400000u | 0x800000u | ((k < 2 && (d->ul_Options & 0x8u)) ? 0x400u : 0u));
                if (k == 2 && (d->ul_Options & 1u)) g->ul_Flags &= ~(0x100000u | 0x2000u);
            }
        // The fade scales this stored level; scaling the live colour on each update would
        // compound.
        if (shadow) d->uc_ShadowLevel = uint8_t(shadow->ul_Colour >> 24);
    }
        [[fallthrough]];
    case 2:
    {
        d->f_Elapsed += dt;
        const float k = d->f_Duration > 0.0f ? std::min(d->f_Elapsed / d->f_Duration, 1.0f) : 1.0f;
        if (shadow)
        {
            // A stored level of 200 at k = 0.25 gives 150, or 0x96, and the multiplication copies
            // that byte into all four channels: 0x96969696.
            const uint32_t b = uint32_t(float(d->uc_ShadowLevel) * (1.0f - k)) & 0xFFu;
            shadow->ul_Colour = b * 0x01010101u;
        }
        const float L = std::max(k, 0.0f) * 255.0f;
        d->f_Level = L;
        // Walkers run ahead of the material level by f_LevelOffset: at L = 100 with an offset of
        // 20 they are at 120. The cap keeps them within the 0 to 255 range.
        const float T = std::min(L + d->f_LevelOffset, 255.0f);
        if (c.bones)
        {
            // StartWalker fills the first free slot. A branch that lands behind the current slot
            // is advanced in this same pass, while one in an earlier slot stays at its bone's
            // origin until the next update.
            for (MDF_tdst_SpreadWalker& x : d->ast_Walkers)
                if (x.uc_Flags & 1u) AdvanceWalker(c, &x, T);
            EmitFromWalkers(c, dt);
        }
        SetLevels(d, M, uint32_t(L), 0x10u);
        // Runs once per spread: flag 0x2000000 blocks a repeat until the end of state 4 clears it.
        // It needs a reference object and option bit 0 off.
        if (L + d->f_LevelOffset >= 255.0f && !(d->ul_Options & 1u) && d->pst_Reference)
            if (PGEN_tdst_Generator* g = Generator(d->apst_Effects[2]); g && !(g->ul_Flags & 0x2000000u))
                g->ul_Flags = (g->ul_Flags | 0x2000000u) & ~0x100000u;
        // An intensity of zero holds w at zero here, so noise cannot light the material again;
        // only the palette or fade steps below can replace w.
        w = d->f_Intensity == 0.0f ? 0.0f
                                   : std::max(1.0f - (d->f_FadeOutTime > 0.0f ? d->f_Elapsed / d->f_FadeOutTime : 1.0f),
                                              0.0f);
        if (k < 1.0f) break;
        d->ul_State = 3;
    }
        [[fallthrough]];
    case 3:
        // Reached once, when the duration is over: the levels are pinned at 255 and the generators
        // flagged, then the closing clock starts in the same update.
        SetLevels(d, M, 255, 0x10u | 0x800u);
        for (int k = 0; k < 3; ++k)
            if (PGEN_tdst_Generator* g = Generator(d->apst_Effects[k])) g->ul_Flags |= 0x50000u;
        d->ul_State = 4;
        d->f_CloseElapsed = -dt;
        [[fallthrough]];
    case 4:
    {
        // Forces the intensity to 0 at the end of this function. The bit outlives the spread and
        // stays set until SpreadReinit clears it.
        d->ul_Options |= 0x4u;
        d->f_CloseElapsed += dt;
        // Without a closing time k is 2, so the spread ends in the same update.
        const float k = d->f_CloseDuration > 0.0f ? d->f_CloseElapsed / d->f_CloseDuration : 2.0f;
        if (k > 1.0f)
        {
            d->ul_State = 0;
            if (PGEN_tdst_Generator* g = Generator(d->apst_Effects[2])) g->ul_Flags &= ~0x2000000u;
            // Hides the effect objects only when this record owns them. They are taken off the
            // display lists first and are not freed here; SpreadDestroy does that.
            if (d->ul_Ownership & 1u)
                for (OBJ_tdst_GameObject* e : d->apst_Effects)
                    if (e)
                    {
                        if (GDI_gpst_CurrentDisplay) GDI_DepthLists_ForgetObject(GDI_gpst_CurrentDisplay, e);
                        e->uc_StateFlags |= OBJ_C_StateFlag_KeptHidden;
                    }
        }
        break;
    }
    default:
        break;
    }
    // Palettes, only with a multi-material whose first sub-material exists.
    MAT_tdst_LayeredMaterial* first = SubMaterial(M, d->l_FirstSub);
    if (first)
    {
        MAT_tdst_LayeredMaterial* second = SubMaterial(M, d->l_SecondSub);
        // The copy must be taken before the first FadePalette call, or it would hold faded
        // colours. The flag is set even when a save returns null, so a failed save is not tried
        // again on each update.
        if (!d->b_PalettesSaved)
        {
            d->apul_SavedPalettes[0] = MDF_Spread_SavePalette(first, M);
            d->apul_SavedPalettes[1] = MDF_Spread_SavePalette(second, M);
            d->b_PalettesSaved = true;
        }
        // State 1 waits one update, 2 fades in, 3 holds, 4 fades back and 0 is idle. Progress is
        // not reset by a request, so turning around halfway continues from the colours reached.
        switch (d->ul_PaletteState)
        {
        case 1:
            d->ul_PaletteState = 2;
            break;
        case 2:
            d->f_Progress += d->f_FadeInTime > 0.0f ? dt / d->f_FadeInTime : 1.0f;
            // Equals 1 minus the time faded so far over f_PaletteScaleTime: a fade-in of 2 s, a
            // scale time of 4 s and progress 0.5 give 0.75. A scale time of 0 leaves w at 1.
            w = std::max(1.0f - (d->f_PaletteScaleTime > 0.0f ? d->f_FadeInTime / d->f_PaletteScaleTime : 0.0f) *
                                    d->f_Progress,
                         0.0f);
            if (d->f_Progress >= 1.0f)
            {
                d->f_Progress = 1.0f;
                d->ul_PaletteState = 3;
                d->f_HoldElapsed = -dt;
            }
            FadePalette(first, d->f_Progress, 0, d->f_Sharpness, d->apul_SavedPalettes[0], d->ul_TargetColour);
            FadePalette(second, d->f_Progress, 0, d->f_Sharpness, d->apul_SavedPalettes[1], d->ul_TargetColour);
            break;
        case 3:
            d->f_HoldElapsed += dt;
            if (d->f_HoldTime <= 0.0f || d->f_HoldElapsed / d->f_HoldTime >= 1.0f) d->ul_PaletteState = 4;
            w = 0.0f;
            break;
        case 4:
            d->f_Progress -= d->f_FadeInTime > 0.0f ? dt / d->f_FadeInTime : 1.0f;
            if (d->f_Progress < 0.0f)
            {
                // Clamped before the calls below, so the last step of the fade back writes the
                // saved colours exactly.
                d->f_Progress = 0.0f;
                d->ul_PaletteState = 0;
            }
            w = 1.0f - d->f_Progress;
            FadePalette(first, d->f_Progress, 0, d->f_Sharpness, d->apul_SavedPalettes[0], d->ul_TargetColour);
            // Option 0x2 changes only the way back, and only for the second sub-material: its
            // entries return in order of their alpha.
            FadePalette(second, d->f_Progress, (d->ul_Options & 2u) ? 1u : 0u, d->f_Sharpness, d->apul_SavedPalettes[1],
                        d->ul_TargetColour);
            break;
        default:
            break;
        }
    }
    // Comes last, so a running fade overrides the w of the spread and the palette.
    switch (d->ul_FadeState)
    {
    case 1:
        d->ul_FadeState = 2;
        d->f_FadeElapsed = -dt;
        [[fallthrough]];
    case 2:
        // State 2 does not end by itself: once faded out, w is held at 0 until another fade
        // request arrives.
        d->f_FadeElapsed += dt;
        w = std::max(1.0f - (d->f_FadeOutTime > 0.0f ? d->f_FadeElapsed / d->f_FadeOutTime : 1.0f), 0.0f);
        break;
    case 3:
        d->ul_FadeState = 4;
        d->f_FadeElapsed = -dt;
        [[fallthrough]];
    case 4:
        d->f_FadeElapsed += dt;
        w = d->f_FadeInTime2 > 0.0f ? std::min(d->f_FadeElapsed / d->f_FadeInTime2, 1.0f) : 1.0f;
        if (w >= 1.0f) d->ul_FadeState = 0;
        break;
    default:
        break;
    }
    if (d->ul_Options & 0x4u)
        d->f_Intensity = 0.0f;
    else
    {
        // The noise position swings between 0 and 60. A step may overshoot a limit, and the next
        // update turns it round.
        if (d->f_NoisePosition <= 0.0f) d->f_NoiseDirection = 1.0f;
        if (d->f_NoisePosition >= 60.0f) d->f_NoiseDirection = -1.0f;
        d->f_NoisePosition += dt * d->f_NoiseFrequency * d->f_NoiseDirection;
        const float n = MDF_Noise1(&MATH_gst_Noise, d->f_NoisePosition + d->f_NoiseOffset) * d->f_NoiseAmplitude;
        // Noise in either direction only dims: n = -0.3 with w = 0.5 gives 0.7 * 0.5 = 0.35.
        d->f_Intensity = std::max(1.0f - std::fabs(n), 0.0f) * w;
    }
    SetMaterialLevel(d->f_Intensity, M);
}

// On a request it adds an emitter for each placed object at the owner, then f_Delay later clears
// draw bit 0x8 on the owner's visual. A time mark of 0 means that no delay is running.
void PlacementUpdate(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    OBJ_tdst_GameObject* owner = m->pst_Owner;
    if (!owner || !owner->pst_Matrices) return;
    if (d->ul_Pending)
    {
        d->ul_Pending = 0;
        for (int i = 0; i < 4; ++i)
        {
            OBJ_tdst_GameObject* o = d->apst_Placed[i];
            PGEN_tdst_Generator* g = Generator(o);
            if (!g || !MDF_OwnerVisual(o)) continue;
            MATH_tdst_Vector at;
            // The offset is added along the world axes and does not turn with the owner, while the
            // emitter's axes are the owner's.
            MATH_AddVector(&at, &owner->pst_Matrices->T, &d->ast_Offsets[i]);
            PGEN_AddEmitter(g, o, &at, &owner->pst_Matrices->I, &owner->pst_Matrices->J, &owner->pst_Matrices->K,
                            nullptr);
        }
        d->f_TimeMark = MDF_f_AITime();
    }
    if (d->f_TimeMark > 0.0f && MDF_f_AITime() - d->f_TimeMark > d->f_Delay)
    {
        if (OBJ_tdst_Visual* v = MDF_OwnerVisual(owner)) v->ul_DrawMask &= ~0x8u;
        d->f_TimeMark = 0.0f;
    }
}

// Multiplies the ambient light at the owner by ul_FirstValue, channel by channel, and keeps the
// light's top byte. Dividing by 256 rounds down: 128 and 128 give 64, and 255 and 255 give 254.
// The target is the owner's layered material itself or the chosen sub-material.
void LightColourUpdate(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    OBJ_tdst_Visual* v = MDF_OwnerVisual(m->pst_Owner);
    GFX_tdst_Object* material = v ? v->pst_Material : nullptr;
    if (!material) return;
    MAT_tdst_LayeredMaterial* target = nullptr;
    if (GFX_ul_Type(material) == 5)
        target = reinterpret_cast<MAT_tdst_LayeredMaterial*>(material);
    else
        target = SubMaterial(material, int32_t(d->ul_SubMaterial));
    if (!target) return;
    const uint32_t light = LIGHT_ComputeAmbient(m->pst_Owner, v);
    uint32_t out = light & 0xFF000000u;
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t a = (light >> (8 * i)) & 0xFF, b = (d->ul_FirstValue >> (8 * i)) & 0xFF;
        out |= ((a * b / 256) & 0xFF) << (8 * i);
    }
    target->ul_Colour = out;
}

void SpreadCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Spread*>(MDF_AllocData(m, sizeof(MDF_tdst_Spread), source));
    if (!source) return;
    d->ul_Ownership |= 1u;
    // The saved palettes belong to the source, and both records would free them. The copy starts
    // without any and saves its own on its first update with a material.
    d->apul_SavedPalettes[0] = d->apul_SavedPalettes[1] = nullptr;
    d->b_PalettesSaved = false;
    if (d->ul_SubKind == 1)
    {
        // A request or delay pending in the source is not carried over to the copy.
        d->ul_Pending = 0;
        d->f_TimeMark = 0.0f;
    }
    if (d->ul_SubKind == 0)
    {
        // The copy owns a copy of the links, so that either record can go first.
        const auto* src = static_cast<const MDF_tdst_Spread*>(source);
        d->pst_Links = nullptr;
        if (src->pst_Links && src->ul_LinkCount)
        {
            const uint32_t bytes = src->ul_LinkCount * uint32_t(sizeof(MDF_tdst_SpreadBoneLink));
            d->pst_Links = static_cast<MDF_tdst_SpreadBoneLink*>(OBJ_p_Alloc(bytes));
            std::memcpy(d->pst_Links, src->pst_Links, bytes);
        }
        for (OBJ_tdst_GameObject*& e : d->apst_Effects)
        {
            // Without a super world to hold it there is no copy of the effect
            // object; the source's own is never taken over (it would be removed twice).
            if (!e || !WOR_gpst_SuperWorld)
            {
                e = nullptr;
                continue;
            }
            OBJ_tdst_GameObject* dup = OBJ_GameObject_Duplicate(WOR_gpst_SuperWorld, e, false, false, nullptr);
            if (OBJ_tdst_Visual* v = MDF_OwnerVisual(dup); v && v->pst_GO && PGEN_GetObjectGenerator(dup))
            {
                // The duplicated object gets its own generator, because the update changes
                // generator flags and would otherwise affect the source's effect too. If the
                // duplication fails, the visual keeps the generator it has.
                GFX_tdst_Object* copy = PGEN_Duplicate(v->pst_GO);
                if (copy)
                {
                    GFX_Object_Release(v->pst_GO);
                    v->pst_GO = GFX_Object_Retain(copy);
                }
            }
            e = dup;
        }
    }
}

void SpreadDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    if (!d) return;
    if (d->ul_SubKind == 0)
    {
        OBJ_Free(d->pst_Links);
        // Only owned effects are removed, and not while the world itself is closing. Each one
        // leaves the super world before it is removed as an object.
        if ((d->ul_Ownership & 1u) && !WOR_gb_ClosingWorld)
            for (OBJ_tdst_GameObject* e : d->apst_Effects)
                if (e)
                {
                    if (WOR_gpst_SuperWorld) WOR_World_RemoveObject(WOR_gpst_SuperWorld, e);
                    OBJ_GameObject_Remove(e, false);
                }
    }
    OBJ_Free(d->apul_SavedPalettes[0]);
    OBJ_Free(d->apul_SavedPalettes[1]);
    // Must come last, since d points into the data freed here.
    MDF_FreeData(m);
}

bool ReadLinks(MDF_tdst_Spread* d, OBJ_tdst_LoadCursor* c, uint32_t v)
{
    const uint32_t n = OBJ_Cursor_U32(c);
    const uint32_t k = v < 14 ? 3 : 7;
    // The size of one record in the file, checked against the remaining data before the count is
    // used to allocate. Version 15 gives 4 + 56 + 1 + 7 + 1 + 8 = 77 bytes, version 13 gives 33.
    const uint32_t recordSize = 4 + 8 * k + 1 + k + (v > 12 ? 1 : 0) + (v > 14 ? 8 : 0);
    if (c->b_Bad || !OBJ_Cursor_Fits(c, n, recordSize)) return false;
    // The record owns the new table from here on, so a read that fails later leaves it for
    // SpreadDestroy to free.
    OBJ_Free(d->pst_Links);
    d->pst_Links = n ? static_cast<MDF_tdst_SpreadBoneLink*>(OBJ_p_Alloc(n * sizeof(MDF_tdst_SpreadBoneLink))) : nullptr;
    d->ul_LinkCount = n;
    for (uint32_t i = 0; i < n; ++i)
    {
        MDF_tdst_SpreadBoneLink& L = d->pst_Links[i];
        std::memset(&L, 0, sizeof L);
        L.f_StartTime = OBJ_Cursor_Float(c);
        for (uint32_t j = 0; j < k; ++j) L.af_Start[j] = OBJ_Cursor_Float(c);
        for (uint32_t j = 0; j < k; ++j) L.af_End[j] = OBJ_Cursor_Float(c);
        L.uc_Unused = OBJ_Cursor_U8(c);
        // Slots that older files lack must become the no-bone value; left at 0 they would lead to
        // bone 0.
        for (uint32_t j = 0; j < MDF_Cul_SpreadLinks; ++j) L.auc_Next[j] = j < k ? OBJ_Cursor_U8(c) : MDF_Cuc_SpreadNoBone;
        L.uc_Mask = v > 12 ? OBJ_Cursor_U8(c) : kAllLinks;
        if (v > 14)
        {
            L.f_EndTime = OBJ_Cursor_Float(c);
            L.f_AxisScale = OBJ_Cursor_Float(c);
        }
        // Each link must stay inside the table. The skeleton is not known here, which is why
        // BoneOk still tests against its size at run time.
        for (uint8_t b : L.auc_Next)
            if (b != MDF_Cuc_SpreadNoBone && b >= n)
            {
                OBJ_Cursor_ContentError(c, "spread link to a bone beyond the links");
                return false;
            }
    }
    return !c->b_Bad;
}

// Reads the fields strictly in file order, with version tests deciding which ones are present, and
// returns the number of bytes consumed. Reordering two reads would shift everything after them.
uint32_t SpreadLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    const uint32_t v = OBJ_Cursor_U32(c);
    d->ul_InstanceKey = OBJ_Cursor_U32(c);
    d->ul_SubKind = OBJ_Cursor_U32(c);
    // Passes on the key with the address of the field that is to receive the object; nothing is
    // queued once the cursor has gone bad.
    auto key = [&](OBJ_tdst_GameObject** out) {
        const uint32_t k = OBJ_Cursor_U32(c);
        if (!c->b_Bad) MDF_QueueObjectRef(ctx, k, out);
    };
    switch (d->ul_SubKind)
    {
    case 0:
        // Bit 0x4 is run-time state that forces the intensity to 0, so a loaded record must not
        // start with it.
        d->ul_Options = OBJ_Cursor_U32(c) & ~0x4u;
        d->f_Duration = OBJ_Cursor_Float(c);
        if (v > 2) d->f_CloseDuration = OBJ_Cursor_Float(c);
        // Versions 4 to 7 hold a value here that is not kept; it is read to keep the cursor in
        // step.
        if (v > 3 && v <= 7) OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
        key(&d->apst_Effects[0]);
        if (v > 4) key(&d->apst_Effects[1]);
        if (v > 0) key(&d->apst_Effects[2]);
        if (v > 5)
        {
            d->f_FadeInTime = OBJ_Cursor_Float(c);
            d->f_HoldTime = OBJ_Cursor_Float(c);
            d->f_Param4 = OBJ_Cursor_Float(c);
        }
        if (v > 6)
        {
            d->f_Sharpness = OBJ_Cursor_Float(c);
            d->ul_TargetColour = OBJ_Cursor_U32(c);
        }
        if (v > 7)
        {
            d->f_NoiseFrequency = OBJ_Cursor_Float(c);
            d->f_NoiseAmplitude = OBJ_Cursor_Float(c);
            d->f_PaletteScaleTime = OBJ_Cursor_Float(c);
            d->f_FadeOutTime = OBJ_Cursor_Float(c);
            d->f_FadeInTime2 = OBJ_Cursor_Float(c);
        }
        d->l_FirstSub = v >= 10 ? int32_t(OBJ_Cursor_U32(c)) : 0;
        d->l_SecondSub = v >= 17 ? int32_t(OBJ_Cursor_U32(c)) : -1;
        if (v > 10) d->ul_StartBone = OBJ_Cursor_U32(c);
        if (v >= 10 && !ReadLinks(d, c, v))
        {
            c->b_Bad = true;
            return uint32_t(c->pc - start);
        }
        if (v > 11) d->f_LevelOffset = float(OBJ_Cursor_U32(c));
        if (v >= 16) key(&d->pst_Reference);
        // The start bone can be checked only after the link table has been read. A record without
        // links is accepted with any start bone.
        if (!c->b_Bad && d->ul_LinkCount && d->ul_StartBone >= d->ul_LinkCount)
        {
            c->b_Bad = true;
            OBJ_Cursor_ContentError(c, "spread start bone beyond the links");
        }
        break;
    case 1:
        for (int i = 0; i < 3; ++i) key(&d->apst_Placed[i]);
        d->f_Delay = OBJ_Cursor_Float(c);
        if (v > 8)
            for (int i = 0; i < 3; ++i) OBJ_Cursor_Vector(c, &d->ast_Offsets[i]);
        if (v >= 10)
        {
            key(&d->apst_Placed[3]);
            OBJ_Cursor_Vector(c, &d->ast_Offsets[3]);
        }
        break;
    case 2:
        OBJ_Cursor_Vector(c, &d->st_Vector);
        d->f_Value = OBJ_Cursor_Float(c);
        break;
    case 3:
        d->ul_FirstValue = OBJ_Cursor_U32(c);
        d->ul_SubMaterial = OBJ_Cursor_U32(c);
        break;
    default:
        c->b_Bad = true;
        OBJ_Cursor_ContentError(c, "spread effect of an unknown sub-kind");
        break;
    }
    return uint32_t(c->pc - start);
}

// Undoes what a finished effect leaves behind: the forced zero intensity of kind 0 and the cleared
// draw bit of kind 1.
void SpreadReinit(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    if (!d) return;
    if (d->ul_SubKind == 0) d->ul_Options &= ~0x4u;
    if (d->ul_SubKind == 1)
        if (OBJ_tdst_Visual* v = MDF_OwnerVisual(m->pst_Owner)) v->ul_DrawMask |= 0x8u;
}

void SpreadApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    if (!d) return;
    switch (d->ul_SubKind)
    {
    case 0: SpreadUpdate(m); break;
    case 1: PlacementUpdate(m); break;
    case 3: LightColourUpdate(m); break;
    // Sub-kind 2 is loaded but has no update, so it ends up here.
    default: break;
    }
}
}  // namespace

// An owner can carry several type 28 modifiers; the instance key tells them apart, and the first
// match wins.
MDF_tdst_Modifier* MDF_Type28_Find(OBJ_tdst_GameObject* owner, uint32_t key)
{
    if (!owner || !owner->pst_Extended) return nullptr;
    for (MDF_tdst_Modifier* m = owner->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
        if (m->pst_Desc && m->pst_Desc->ul_Type == 28 && m->p_Data &&
            static_cast<MDF_tdst_Spread*>(m->p_Data)->ul_InstanceKey == key)
            return m;
    return nullptr;
}

namespace
{
// Maps the public index to a field for both the setter and the getter. Index 5 has no field, so
// setting it does nothing and reading it gives 0.
float* ParamField(MDF_tdst_Spread* d, uint32_t index)
{
    switch (index)
    {
    case 0: return &d->f_Duration;
    case 1: return &d->f_CloseDuration;
    case 2: return &d->f_FadeInTime;
    case 3: return &d->f_HoldTime;
    case 4: return &d->f_Param4;
    case 6: return &d->f_FadeOutTime;
    case 7: return &d->f_NoiseFrequency;
    case 8: return &d->f_NoiseAmplitude;
    case 9: return &d->f_NoiseOffset;
    case 10: return &d->f_FadeInTime2;
    case 11: return &d->f_PaletteScaleTime;
    default: return nullptr;
    }
}
}  // namespace

void MDF_Type28_SetParam(MDF_tdst_Modifier* m, uint32_t index, float value)
{
    if (!m || !m->p_Data) return;
    if (float* f = ParamField(static_cast<MDF_tdst_Spread*>(m->p_Data), index)) *f = value;
}

float MDF_Type28_GetParam(MDF_tdst_Modifier* m, uint32_t index)
{
    if (!m || !m->p_Data) return 0.0f;
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    // Index 12 is the progress of the spread and can only be read: 1.5 s of a 6 s duration gives
    // 0.25. Without a duration it is 1.
    if (index == 12) return d->f_Duration > 0.0f ? std::min(std::max(d->f_Elapsed, 0.0f) / d->f_Duration, 1.0f) : 1.0f;
    const float* f = ParamField(d, index);
    return f ? *f : 0.0f;
}

void MDF_Type28_SetFlag(MDF_tdst_Modifier* m, uint32_t flag, bool on)
{
    if (!m || !m->p_Data) return;
    // Flags 0, 1 and 2 map to option bits 0x2, 0x8 and 0x1. Bit 0x4 is left out because the update
    // manages it itself.
    static const uint32_t bits[3] = {0x2u, 0x8u, 0x1u};
    if (flag > 2) return;
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    if (on)
        d->ul_Options |= bits[flag];
    else
        d->ul_Options &= ~bits[flag];
}

void MDF_Type28_SetMaskIndex(MDF_tdst_Modifier* m, uint32_t index)
{
    if (m && m->p_Data) static_cast<MDF_tdst_Spread*>(m->p_Data)->ul_MaskIndex = std::min(index, 4u);
}

void MDF_Type28_SetReference(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* object)
{
    if (m && m->p_Data) static_cast<MDF_tdst_Spread*>(m->p_Data)->pst_Reference = object;
}

// Only writes a state number, so the effect begins on the next apply. Kind 1 takes any request
// number as its single placement request. Request 4 goes straight to the palette's fade back and
// skips what is left of the fade in or hold.
void MDF_Type28_Request(MDF_tdst_Modifier* m, uint32_t request)
{
    if (!m || !m->p_Data) return;
    auto* d = static_cast<MDF_tdst_Spread*>(m->p_Data);
    if (d->ul_SubKind == 1)
    {
        d->ul_Pending = 1;
        return;
    }
    if (d->ul_SubKind != 0) return;
    switch (request)
    {
    case 0: d->ul_State = 1; break;
    case 1: d->ul_PaletteState = 1; break;
    case 2: d->ul_FadeState = 1; break;
    case 3: d->ul_FadeState = 3; break;
    case 4: d->ul_PaletteState = 4; break;
    default: break;
    }
}

uint32_t MDF_Spread_ActiveWalkers(const MDF_tdst_Spread* d)
{
    uint32_t n = 0;
    for (const MDF_tdst_SpreadWalker& w : d->ast_Walkers) n += (w.uc_Flags & 1u) ? 1u : 0u;
    return n;
}

const MDF_tdst_Desc MDF_gst_Desc_Spread = {28, SpreadCreate, SpreadDestroy, SpreadApply, MDF_EmptyOperation,
                                           SpreadLoad, SpreadReinit, nullptr};

// Returns a copy of the sub-material's palette, owned by the caller, or null when there is none to
// save. With the own-copy option the texture is first switched to a palette variant, so that
// fading does not recolour other users of the shared one.
uint32_t* MDF_Spread_SavePalette(MAT_tdst_LayeredMaterial* s, GFX_tdst_Object* M)
{
    if (!s || !s->pst_FirstLayer) return nullptr;
    const int32_t shared = s->pst_FirstLayer->w_TextureId;
    const TEX_tdst_Texture* t = TEX_List_GetTexture(shared);
    if (!t) return nullptr;
    if (s->ul_Options & MAT_Cul_OptionOwnCopy)
    {
        if (!(t->uw_Flags & TEX_Cuw_Paletted) || (t->uw_Flags & TEX_Cuw_Variant)) return nullptr;
        const int16_t variant = TEX_List_MakePaletteVariant(shared);
        if (variant != shared)
        {
            // Every sub-material showing the shared texture moves to the variant.
            auto* multi = M && GFX_ul_Type(M) == 4 ? reinterpret_cast<MAT_tdst_MultiMaterial*>(M) : nullptr;
            const int32_t n = multi ? multi->l_NumberOfSubMaterials : 0;
            // Step -1 handles s itself, which need not be part of M; the test below keeps it from
            // being handled a second time.
            for (int32_t i = -1; i < n; ++i)
            {
                MAT_tdst_LayeredMaterial* other = i < 0 ? s : SubMaterial(M, i);
                if (!other || !other->pst_FirstLayer || other->pst_FirstLayer->w_TextureId != shared) continue;
                if (i >= 0 && other == s) continue;
                other->pst_FirstLayer->w_TextureId = variant;
                // Each switched layer moves one reference: the variant gains one and the shared
                // texture loses one.
                TEX_List_RetainTexture(variant);
                TEX_List_RemoveTexture(shared);
            }
            // The palette must be read from the variant, because t still points at the shared
            // texture.
            t = TEX_List_GetTexture(variant);
        }
    }
    const TEX_tdst_Palette* p = t ? TEX_List_GetPalette(t->w_Palette) : nullptr;
    if (!p || !p->pul_Colors || !(t->uw_Flags & TEX_Cuw_Paletted)) return nullptr;
    const uint32_t n = (p->uc_Flags & TEX_Cuc_Pal16) ? 16 : 256;
    // The buffer has 256 entries whatever the palette size; for a 16-colour palette the rest is
    // zero.
    auto* out = static_cast<uint32_t*>(OBJ_p_Alloc(256 * 4));
    std::memset(out, 0, 256 * 4);
    std::memcpy(out, p->pul_Colors, n * 4);
    return out;
}
