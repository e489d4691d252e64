/*
 * Gives objects a shadow by drawing a caster from below into a texture and then drawing that
 * texture over the receivers it touches. A caster first takes a state through CreateShadow. During
 * the frame RenderShadowTexture gives it a shadow texture and stores the light's view and
 * projection in the state, while AddReceiver records the matrices of objects that may be shadowed.
 * ProjectShadows tests the rendered states against the recorded receivers, frees the textures and
 * empties the receiver list, so it has to come after both. DropFrame abandons a frame's work
 * without drawing.
 */
#include "render/ShadowMgr.h"

#include <cmath>
#include <cstring>

#include "collision/COLvolume.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/GFXobject.h"
#include "gfx/MATmaterial.h"
#include "gfx/pending/GFXpending.h"
#include "modifier/MDFshadow.h"
#include "render/PCDriver.h"
#include "render/PCPixelShader.h"
#include "render/PCRender.h"
#include "render/PCRenderSettings.h"
#include "render/PCTextureMgr.h"
#include "render/PCTextureStageState.h"
#include "render/PCVertexShaderState.h"

ShadowMgr g_ShadowMgr;

namespace
{

constexpr uint32_t kCasterBlend = 0x4600;     // no texture, no depth write, colour and alpha from the factor
constexpr uint32_t kReceiverBlend = 0xF0214;  // filtered, alpha test, no depth write, dest x (1 - src colour)
// Marks a texture slot number as a shadow texture: shadow 3 is asked for as 0x80000003.
constexpr uint32_t kShadowNamespace = 0x80000000u;
constexpr uint32_t kNoShadowControlFlag = 0x800000;

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    // Null has to be accepted, since DestroyShadow blanks the object of receiver records still in
    // the list.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

/// The object's world matrix with its scale baked in; identity without one.
GPU_Matrix WorldOf(OBJ_tdst_GameObject* o)
{
    GPU_Matrix m;
    const MATH_tdst_Matrix* world = OBJ_pst_GetAbsoluteMatrix(o);
    if (world)
        PCR_EngineMatrixTo4x4(world, &m);
    else
        GPU_MatrixIdentity(&m);
    return m;
}

/// The caster's bounding volume as a sphere while the receivers are tested;
/// the volume is put back as it was on destruction.
class SphereVolume
{
public:
    // Converts the volume in place, so the intersection test sees a sphere; a cylinder goes
    // through a box first. The volume must fit the 18 floats of m_af_Saved. Without an object or
    // volume the size stays 0 and the destructor restores nothing.
    explicit SphereVolume(OBJ_tdst_GameObject* o) : m_pst_Object(o)
    {
        if (!o || !o->pst_BV) return;
        m_ul_Size = OBJ_ul_BVSize(o->ul_IdentityFlags);
        std::memcpy(m_af_Saved, o->pst_BV, m_ul_Size);
        if (OBJ_BV_GetType(o->pst_BV) == OBJ_C_BV_Cylinder) OBJ_BV_ConvertType(o->pst_BV, OBJ_C_BV_AABBox);
        if (OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_Sphere) OBJ_BV_ConvertType(o->pst_BV, OBJ_C_BV_Sphere);
    }
    ~SphereVolume()
    {
        if (m_ul_Size) std::memcpy(m_pst_Object->pst_BV, m_af_Saved, m_ul_Size);
    }
    SphereVolume(const SphereVolume&) = delete;
    SphereVolume& operator=(const SphereVolume&) = delete;

private:
    OBJ_tdst_GameObject* m_pst_Object;
    uint32_t m_ul_Size = 0;
    float m_af_Saved[18] = {};
};

/// The material's flag byte (the low byte of its options) has 0x80, the
/// receiving mark, and not 0x40, which decals carry.
bool ReceivesShadows(GFX_tdst_Object* material)
{
    if (!material || GFX_ul_Type(material) != GFX_C_Type_Material) return false;
    const uint32_t flags = reinterpret_cast<MAT_tdst_LayeredMaterial*>(material)->ul_Options & 0xFF;
    return (flags & 0xC0) == 0x80;
}

/// Bounding radius of a copy of the object's volume taken as a sphere.
float SphereRadius(OBJ_tdst_GameObject* o)
{
    if (!o->pst_BV) return 0.0f;
    OBJ_tdst_BV copy;
    std::memcpy(&copy, o->pst_BV, OBJ_ul_BVSize(o->ul_IdentityFlags));
    if (OBJ_BV_GetType(&copy) == OBJ_C_BV_Cylinder) OBJ_BV_ConvertType(&copy, OBJ_C_BV_AABBox);
    if (OBJ_BV_GetType(&copy) != OBJ_C_BV_Sphere) OBJ_BV_ConvertType(&copy, OBJ_C_BV_Sphere);
    return OBJ_f_BV_GetRadius(&copy);
}

} // namespace

// Drawing casters, recording receivers and projecting each ask this again, so the answer may
// change in mid-frame.
bool ShadowMgr::AreShadowsOn()
{
    return (PCR_GetSettingsRenderFlags() & PCR_RENDERFLAG_R5G6B5_TARGETS) && PCR_GetShadowQuality() > 0 &&
           g_PCRender.IsReady() && g_PCTextureMgr.GetShadowSize() > 0;
}

// Derives the light's orthographic box from a bounding radius. Near is held at 0.1 or more; above
// that limit, far comes out as EyeDistance plus radius. The square's side is an arc length, close
// to the radius itself for small casters, and it doubles in one step once the radius passes 1.75.
ShadowMgr_tdst_LightFrustum ShadowMgr::ComputeLightFrustum(float radius)
{
    const float d = EyeDistance;
    ShadowMgr_tdst_LightFrustum f;
    f.f_Near = d - radius;
    if (!(f.f_Near > 0.1f)) f.f_Near = 0.1f;
    f.f_Far = 2.0f * radius + f.f_Near;
    // asin has no value beyond 1: a caster as wide as the eye distance or
    // wider gets the widest square.
    const float ratio = radius / d < 1.0f ? radius / d : 1.0f;
    f.f_Size = d * std::asin(ratio);
    if (radius > 1.75f) f.f_Size *= 2.0f;
    return f;
}

// Maps the light's clip space to texture coordinates with y flipped. At scale 0.5, x from -1 to 1
// becomes 0 to 1; at 0.05 it becomes 0 to 0.1. A depth of 0.5 lands on 0.
void ShadowMgr::BiasMatrix(GPU_Matrix* out)
{
    const float s = (PCR_GetSettingsRenderFlags() & PCR_RENDERFLAG_SHADOWSCALING) ? 0.5f : 0.05f;
    const GPU_Matrix b = {{{s, 0, 0, 0}, {0, -s, 0, 0}, {0, 0, 2.5f, 0}, {s, s, -1.25f, 1}}};
    *out = b;
}

// A non-null p_ModifierData is what marks a state as taken, which is why CreateShadow refuses
// null.
ShadowMgr_tdst_State* ShadowMgr::FindState(const OBJ_tdst_GameObject* owner)
{
    if (!owner || !m_ul_StatesInUse) return nullptr;
    for (ShadowMgr_tdst_State& s : m_ast_States)
        if (s.p_ModifierData && s.pst_Caster == owner) return &s;
    return nullptr;
}

int32_t ShadowMgr::CreateShadow(OBJ_tdst_GameObject* owner, void* modifierData)
{
    if (!owner || !modifierData) return -1;
    for (uint32_t n = 0; n < MaxShadowStates; n++)
    {
        ShadowMgr_tdst_State& s = m_ast_States[n];
        if (s.p_ModifierData) continue;
        s = ShadowMgr_tdst_State{};
        s.l_Index = (int32_t)n;
        // 0 is a valid texture index, so having none has to be -1.
        s.l_ShadowIndex = -1;
        s.p_ModifierData = modifierData;
        s.pst_Caster = owner;
        m_ul_StatesInUse++;
        return (int32_t)n;
    }
    return -1;  // all states taken: the object casts no shadow
}

void ShadowMgr::FreeShadowIndex(ShadowMgr_tdst_State* s)
{
    if (s->l_ShadowIndex >= 0 && s->l_ShadowIndex < (int32_t)MaxShadows) m_auc_ShadowUsed[s->l_ShadowIndex] = 0;
    s->l_ShadowIndex = -1;
}

void ShadowMgr::DestroyShadow(OBJ_tdst_GameObject* owner)
{
    ShadowMgr_tdst_State* s = FindState(owner);
    if (!s) return;
    FreeShadowIndex(s);
    *s = ShadowMgr_tdst_State{};
    s->l_ShadowIndex = -1;
    m_ul_StatesInUse--;
    // A receiver record of this frame must not outlive its object either.
    for (uint32_t i = 0; i < m_ul_ReceiverCount; i++)
        if (m_ast_Receivers[i].pst_Object == owner) m_ast_Receivers[i].pst_Object = nullptr;
}

void ShadowMgr::RequestClear(OBJ_tdst_GameObject* owner)
{
    if (ShadowMgr_tdst_State* s = FindState(owner)) s->uc_ClearRequest = 1;
}

// The index stays reserved until FreeShadowIndex or DropFrame releases it. False means the caster
// goes without a shadow.
bool ShadowMgr::AssignShadowTextureIndex(ShadowMgr_tdst_State* s)
{
    for (uint32_t n = 0; n < MaxShadows; n++)
    {
        // A shadow texture whose creation failed is never handed out: the
        // silhouette would land on the back buffer.
        const PCTexture* t = g_PCTextureMgr.GetShadow(n);
        if (m_auc_ShadowUsed[n] || !t || !t->m_pst_Device) continue;
        m_auc_ShadowUsed[n] = 1;
        s->l_ShadowIndex = (int32_t)n;
        return true;
    }
    return false;
}

// The states keep their owner and modifier data; only this frame's textures and receivers are
// given up.
void ShadowMgr::DropFrame()
{
    for (ShadowMgr_tdst_State& s : m_ast_States)
    {
        s.uc_Rendered = 0;
        s.l_ShadowIndex = -1;
    }
    std::memset(m_auc_ShadowUsed, 0, sizeof(m_auc_ShadowUsed));
    m_ul_ReceiverCount = 0;
}

void ShadowMgr::RenderShadowTexture(OBJ_tdst_GameObject* object, GEO_tdst_Geometry* g)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !g || !AreShadowsOn()) return;
    ShadowMgr_tdst_State* s = FindState(object);
    if (!s) return;
    // Tests the display's current object, not the one passed in.
    if (d->pst_CurrentGameObject && (d->pst_CurrentGameObject->ul_ControlFlags & kNoShadowControlFlag)) return;
    // With all 16 shadow textures taken this frame the caster casts none.
    if (s->l_ShadowIndex < 0 && !AssignShadowTextureIndex(s)) return;
    s->uc_Rendered = 1;

    // A caster drawn again before ProjectShadows keeps its texture. The clear request is spent on
    // the first draw, so later ones do not ask for it again.
    PCDRV_v_SetRenderTarget(s->l_ShadowIndex, s->uc_ClearRequest);
    s->uc_ClearRequest = 0;

    GPU_Device* device = g_PCRender.GetDevice();
    PCDRV_v_SetTextureBlend(-1, kCasterBlend, 0);
    g_PCTextureStageState.SetFogEnable(false);
    const auto* data = static_cast<const MDF_tdst_Shadow*>(s->p_ModifierData);
    g_PCTextureStageState.SetTextureFactor(data ? data->ul_Colour : 0xFFFFFFFFu);
    // Written to the device past the state cache, so the modulate operations are put back by hand
    // after the draw.
    device->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    device->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);

    const GPU_Matrix savedWorldView = g_PCVertexShaderState.GetWorldView();
    const GPU_Matrix savedProjection = g_PCVertexShaderState.GetProjection();

    // Looking up at the caster from EyeDistance below it.
    const MATH_tdst_Matrix* world = OBJ_pst_GetAbsoluteMatrix(object);
    const GPU_Vector3 at = world ? GPU_Vector3{world->T.x, world->T.y, world->T.z} : GPU_Vector3{0, 0, 0};
    // The view runs along z, so up has to be another axis; z would be parallel to it and give no
    // valid view.
    const GPU_Vector3 eye = {at.x, at.y, at.z - EyeDistance}, up = {0, 1, 0};
    GPU_MatrixLookAtRH(&s->st_LightView, &eye, &at, &up);
    GPU_Matrix worldView = WorldOf(object);
    GPU_MatrixMultiply(&worldView, &worldView, &s->st_LightView);
    g_PCVertexShaderState.SetWorldView(worldView);

    const ShadowMgr_tdst_LightFrustum f = ComputeLightFrustum(SphereRadius(object));
    // View and projection stay in the state because ProjectShadows needs the same pair to find
    // where the silhouette lies.
    GPU_MatrixOrthoRH(&s->st_LightProjection, f.f_Size, f.f_Size, f.f_Near, f.f_Far);
    g_PCVertexShaderState.SetProjection(s->st_LightProjection);

    // Uses the display's current points, so a deformed caster throws its deformed outline.
    for (int32_t e = 0; e < g->l_NbElements; e++)
        d->st_Driver.pfn_DrawElement(&g->dst_Element[e], d->pst_CurrentPoints, GEO_Work(d)->pst_UVs, g->l_NbPoints);

    g_PCVertexShaderState.SetWorldView(savedWorldView);
    g_PCVertexShaderState.SetProjection(savedProjection);
    device->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE2X);
    device->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
    PCDRV_v_SetRenderTarget(-1, 0);
    g_PCTextureStageState.SetFogEnable(true);
}

void ShadowMgr::AddReceiver(OBJ_tdst_GameObject* object)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!object || !d || !AreShadowsOn()) return;
    if (m_ul_ReceiverCount >= MaxReceivers) return;  // later receivers of the frame get no shadow
    // The matrix is copied now because the display may have moved on to other objects when
    // ProjectShadows runs. The camera's current matrix is preferred, then the top of the stack.
    const MATH_tdst_Matrix* mv = d->st_Camera.pst_CurrentMatrix ? d->st_Camera.pst_CurrentMatrix
                                                                 : d->st_MatrixStack.pst_Top;
    ShadowMgr_tdst_Receiver& r = m_ast_Receivers[m_ul_ReceiverCount++];
    r.pst_Object = object;
    if (mv)
        PCR_EngineMatrixTo4x4(mv, &r.st_ModelView);
    else
        GPU_MatrixIdentity(&r.st_ModelView);
}

void ShadowMgr::ProjectShadows()
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !AreShadowsOn())
    {
        // Emptied even with nothing drawn; old records would otherwise fill the list and meet a
        // later frame's casters.
        m_ul_ReceiverCount = 0;
        return;
    }
    g_PCPixelShaderSet.Select(1);
    GPU_Matrix bias;
    BiasMatrix(&bias);
    OBJ_tdst_GameObject* const savedObject = d->pst_CurrentGameObject;
    GFX_tdst_Object* const savedGraphic = d->pst_CurrentGraphicObject;
    const uint32_t savedObjectFlags = d->ul_ObjectFlags;
    for (ShadowMgr_tdst_State& s : m_ast_States)
    {
        if (!s.uc_Rendered) continue;
        s.uc_Rendered = 0;
        GPU_Matrix t;
        // Leads from world space through the light's clip space to shadow texture coordinates; row
        // vectors make the order left to right.
        GPU_MatrixMultiply(&t, &s.st_LightView, &s.st_LightProjection);
        GPU_MatrixMultiply(&t, &t, &bias);

        g_PCVertexShaderState.SetLighting(false);
        if (d->puc_WorkArea)
        {
            GEO_tdst_WorkWords* w = GEO_Work(d);
            w->ul_ConstantColour = 0;
            w->ul_SecondColour = 0;
            w->pul_Colours = nullptr;
        }
        d->ul_CurrentDrawMask &= ~0x800u;
        // Receivers are drawn from their own points, never a deformed copy.
        d->ul_ObjectFlags &= ~GDI_Cul_OF_DeformedPoints;
        PCDRV_v_SetTextureBlend((int32_t)(kShadowNamespace | (uint32_t)s.l_ShadowIndex), kReceiverBlend, 0);

        if (s.pst_Caster && s.pst_Caster->pst_BV)
        {
            // Lives only for the receiver loop, so the caster's own volume is back before the next
            // state is handled.
            SphereVolume sphere(s.pst_Caster);
            for (uint32_t i = 0; i < m_ul_ReceiverCount; i++)
            {
                ShadowMgr_tdst_Receiver& r = m_ast_Receivers[i];
                OBJ_tdst_Visual* v = VisualOf(r.pst_Object);
                GEO_tdst_Geometry* g = v ? GEO_pst_FromObject(v->pst_GO) : nullptr;
                if (!g || !r.pst_Object->pst_BV) continue;
                d->pst_CurrentGameObject = r.pst_Object;
                d->pst_CurrentGraphicObject = &g->st_Header;
                if (!COL_BVsIntersect(r.pst_Object, s.pst_Caster)) continue;
                PCStream_Bind(g->ul_VertexFormat, g->pst_VertexBuffer, v->ul_DrawMask);
                g_PCVertexShaderState.SetWorldView(r.st_ModelView);
                // The receiver's world matrix comes first, so its local points map straight to
                // texture coordinates. SetShadowMapMatrix puts the result in the registers of the
                // texture transform, which the null call after the loop gives back.
                GPU_Matrix map = WorldOf(r.pst_Object);
                GPU_MatrixMultiply(&map, &map, &t);
                g_PCVertexShaderState.SetShadowMapMatrix(&map);
                for (int32_t e = 0; e < g->l_NbElements; e++)
                {
                    GEO_tdst_Element* el = &g->dst_Element[e];
                    // Receiving is decided per element, so one object can have parts that take
                    // shadows and parts that do not.
                    if (!ReceivesShadows(MAT_PickSubMaterial(v->pst_Material, el->l_MaterialId))) continue;
                    d->st_Driver.pfn_DrawElement(el, g->dst_Point, g->dst_UV, g->l_NbPoints);
                }
            }
        }
        // Reached even when no receiver was hit or the caster has no volume, so the texture is
        // free again for the next frame.
        FreeShadowIndex(&s);
    }
    d->pst_CurrentGameObject = savedObject;
    d->pst_CurrentGraphicObject = savedGraphic;
    d->ul_ObjectFlags = savedObjectFlags;
    g_PCVertexShaderState.SetShadowMapMatrix(nullptr);
    m_ul_ReceiverCount = 0;
    g_PCPixelShaderSet.Select(0);
}
