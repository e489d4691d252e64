// Light objects, gathering, the strongest lights, vertex lighting, ambient
// transitions and light maps.

#include "gfx/LIGHTlight.h"

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/LODsmall.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{

constexpr uint32_t kAbsent = LOA_C_StreamAbsent;

LIGHT_tdst_Light* AsLight(GFX_tdst_Object* o)
{
    return o && GFX_ul_Type(o) == GFX_C_Type_Light ? reinterpret_cast<LIGHT_tdst_Light*>(o) : nullptr;
}

GFX_tdst_Object* Bad(LIGHT_tdst_Light* l, const OBJ_tdst_LoadCursor* c, const char* what)
{
    OBJ_Cursor_ContentError(c, what);
    if (l)
    {
        OBJ_Free(l->pst_Occluders);
        OBJ_Free(l->pst_Matrices);
        OBJ_Free(l);
    }
    return nullptr;
}

uint32_t Channel(uint32_t flags)
{
    return (flags >> 24) & 0x1F;
}

float Sum(uint32_t colour)
{
    return float(colour & 0xFF) + float((colour >> 8) & 0xFF) + float((colour >> 16) & 0xFF);
}

/// Each channel of colour times factor (0 to 1), truncated.
uint32_t Scale(uint32_t colour, float factor)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const float v = float((colour >> shift) & 0xFF) * factor;
        out |= uint32_t(v > 255.0f ? 255.0f : v) << shift;
    }
    return out;
}

void Apply(uint32_t* c, uint32_t colour, bool negative)
{
    if (negative)
        MATH_SubColorSat(c, colour);
    else
        MATH_AddColorSat(c, colour);
}

float Length(const MATH_tdst_Vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

// Objects.

GFX_tdst_Object* LIGHT_Create(uint32_t)
{
    auto* l = OBJ_New<LIGHT_tdst_Light>();
    GFX_Object_Init(&l->st_Header, GFX_C_Type_Light);
    l->ul_Flags = 0x200100;
    l->ul_Colour = 0x00FFFFFF;
    l->f_Near = 2.0f;
    l->f_Far = 5.0f;
    l->f_Value3 = 0.1f;
    l->f_Value4 = 0.2f;
    l->f_Value5 = 1.0f;
    return &l->st_Header;
}

GFX_tdst_Object* LIGHT_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t version)
{
    uint32_t flags = OBJ_Cursor_U32(c);
    if (version < 2 && (flags & 0x8)) flags = (flags & ~0x8u) | 0x200000;
    if (version < 3) flags = (flags & ~0x8FE60u) | 0x100;
    uint32_t colour = OBJ_Cursor_U32(c);
    if (version < 4) colour = MATH_BlendColor(colour, 0, 0.5f);
    if (version >= 5) OBJ_Cursor_Skip(c, 4, kAbsent);
    auto* l = OBJ_New<LIGHT_tdst_Light>();
    GFX_Object_Init(&l->st_Header, GFX_C_Type_Light);
    l->ul_Flags = flags;
    l->ul_Colour = colour;
    l->f_Near = OBJ_Cursor_Float(c);
    l->f_Far = OBJ_Cursor_Float(c);
    l->f_Value3 = OBJ_Cursor_Float(c);
    l->f_Value4 = OBJ_Cursor_Float(c);
    l->f_Value5 = version >= 1 ? OBJ_Cursor_Float(c) : 1.0f;
    if (version < 6) OBJ_Cursor_Skip(c, 4, kAbsent);
    if (c->b_Bad) return Bad(l, c, "light shorter than its record");
    const uint32_t kind = flags & LIGHT_Cul_KindMask;
    if (kind == LIGHT_Cul_FogZone)
    {
        if (version < 7) l->f_Value3 = 1.0f;
        if (version >= 8)
        {
            const uint32_t n = OBJ_Cursor_U32(c);
            // The lists hold 8 entries: more would overflow them.
            if (c->b_Bad || n > LIGHT_Cul_ListCapacity) return Bad(l, c, "light occluder count above 8 or missing");
            if (n)
            {
                l->pst_Occluders = OBJ_New<LIGHT_tdst_Occluders>();
                l->pst_Occluders->ul_Count = n;
                for (uint32_t i = 0; i < n; ++i)
                {
                    l->pst_Occluders->aul_Handles[i] = OBJ_Cursor_U32(c);
                    OBJ_Cursor_Vector(c, &l->pst_Occluders->ast_Points[i]);
                    OBJ_Cursor_Skip(c, 4, kAbsent);
                }
            }
        }
        if (version >= 9)
        {
            const uint32_t n = OBJ_Cursor_U32(c);
            if (c->b_Bad || n > LIGHT_Cul_ListCapacity) return Bad(l, c, "light matrix count above 8 or missing");
            if (n)
            {
                l->pst_Matrices = OBJ_New<LIGHT_tdst_Matrices>();
                l->pst_Matrices->ul_Count = n;
                for (uint32_t i = 0; i < n; ++i)
                {
                    OBJ_Cursor_Vector(c, &l->pst_Matrices->ast_Points[i][0]);
                    OBJ_Cursor_Vector(c, &l->pst_Matrices->ast_Points[i][1]);
                    OBJ_Cursor_Matrix(c, &l->pst_Matrices->ast_Matrices[i]);
                }
            }
        }
        if (c->b_Bad) return Bad(l, c, "light lists beyond the data");
    }
    if (kind == LIGHT_Cul_Omni && l->f_Far - l->f_Near < 1.0f)
        l->f_Near = l->f_Near < 0.75f * l->f_Far ? l->f_Near : 0.75f * l->f_Far;
    return &l->st_Header;
}

int32_t LIGHT_Release(GFX_tdst_Object* object)
{
    LIGHT_tdst_Light* l = AsLight(object);
    if (!l) return 0;
    const int32_t before = l->st_Header.l_RefCount--;
    if (before > 1) return l->st_Header.l_RefCount;
    OBJ_Free(l->pst_Occluders);
    OBJ_Free(l->pst_Matrices);
    LOA_UnregisterAddress(l);
    OBJ_Free(l);
    return before - 1;
}

int32_t LIGHT_SelectForDisplay(OBJ_tdst_Visual*, GFX_tdst_Object** out)
{
    *out = nullptr;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    return d ? int32_t(d->ul_StateFlags & GDI_Cul_SF_LightsSelected) : 0;
}

void LIGHT_InitLightType()
{
    GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[GFX_C_Type_Light];
    row.pfn_Create = &LIGHT_Create;
    row.pfn_Load = &LIGHT_Load;
    row.pfn_Release = &LIGHT_Release;
    row.pfn_SelectForDisplay = &LIGHT_SelectForDisplay;
}

LIGHT_tdst_Light* LIGHT_pst_OfObject(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base || !o->pst_Base->p_VisualOrAnim)
        return nullptr;
    return AsLight(static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO);
}

OBJ_tdst_GameObject* LIGHT_GetLightOfKind(OBJ_tdst_GameObject* o, uint32_t kind)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights)) return nullptr;
    LIGHT_tdst_Light* l = LIGHT_pst_OfObject(o);
    return l && (l->ul_Flags & LIGHT_Cul_KindMask) == kind ? o : nullptr;
}

// Lists and gathering.

void GDI_LightList_Clear(GDI_tdst_LightList* list)
{
    list->l_Count = 0;
}

void GDI_LightList_Add(GDI_tdst_LightList* list, OBJ_tdst_GameObject* light)
{
    if (list->l_Count >= list->l_Capacity) return;
    list->dpst_Lights[list->l_Count++] = light;
}

int32_t LIGHT_GatherLights(GDI_tdst_LightList* list, OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** lights,
                           float* weights, uint32_t mask, const MATH_tdst_Vector* position, float radius)
{
    int32_t count = 0;
    const MATH_tdst_Vector& p = position ? *position : OBJ_pst_GetAbsoluteMatrix(o)->T;
    for (int32_t i = 0; i < list->l_Count && count < 32; ++i)
    {
        OBJ_tdst_GameObject* lo = list->dpst_Lights[i];
        LIGHT_tdst_Light* l = LIGHT_pst_OfObject(lo);
        if (!l) continue;
        if (mask & (1u << Channel(l->ul_Flags))) continue;
        const uint32_t kind = l->ul_Flags & LIGHT_Cul_KindMask;
        MATH_tdst_Vector delta;
        MATH_SubVector(&delta, &OBJ_pst_GetAbsoluteMatrix(lo)->T, &p);
        float d = Length(delta) - radius;
        if (d < 0.0f) d = 0.0f;
        float factor = 1.0f;
        if (kind == LIGHT_Cul_Omni || kind == LIGHT_Cul_Spot)
        {
            if (d > l->f_Far)
                factor = 0.0f;
            else if (d > l->f_Near)
                factor = (l->f_Far - d) / (l->f_Far - l->f_Near);
        }
        lights[count] = lo;
        weights[count] = factor * Sum(l->ul_Colour);
        ++count;
    }
    return count;
}

int32_t LIGHT_PickStrongest(OBJ_tdst_GameObject** lights, float* weights, int32_t count, OBJ_tdst_GameObject** out,
                            float* outWeights)
{
    int32_t n = 0;
    bool taken[32] = {};
    for (int pass = 0; pass < 3; ++pass)
    {
        int32_t best = -1;
        for (int32_t i = 0; i < count && i < 32; ++i)
            if (!taken[i] && (best < 0 || weights[i] > weights[best])) best = i;
        if (best < 0) break;
        taken[best] = true;
        out[n] = lights[best];
        if (outWeights) outWeights[n] = weights[best];
        ++n;
    }
    return n;
}

namespace
{
OBJ_tdst_GameObject* g_Strongest[3];
}

void LIGHT_SelectStrongest(GDI_tdst_LightList* list, OBJ_tdst_GameObject* o, GDI_tdst_StrongestLights* out,
                           const MATH_tdst_Vector* position)
{
    OBJ_tdst_GameObject* lights[32];
    float weights[32];
    uint32_t mask = 0;
    if (o->pst_Base && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && o->pst_Base->p_VisualOrAnim)
        mask = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->ul_DisplayWord & 0xFF;
    const int32_t n = LIGHT_GatherLights(list, o, lights, weights, mask, position, 0.0f);
    out->l_Count = LIGHT_PickStrongest(lights, weights, n, g_Strongest, nullptr);
    out->l_Count2 = out->l_Count;
    out->dpst_Lights = g_Strongest;
}

// Ambient colours.

void LIGHT_UpdateAmbient(LIGHT_tdst_Ambient* s, uint32_t target, const MATH_tdst_Vector* position)
{
    if (s->uc_Flags & 0x8)
    {
        s->ul_Current = s->ul_Target = s->ul_Previous = target;
        s->st_Position = *position;
        s->uc_Flags &= ~0x48u;
        return;
    }
    if (target != s->ul_Target)
    {
        s->ul_Previous = s->ul_Current;
        s->ul_Target = target;
        s->st_Position = *position;
        s->uc_Flags |= 0x40;
    }
    if (!(s->uc_Flags & 0x40)) return;
    MATH_tdst_Vector moved;
    MATH_SubVector(&moved, position, &s->st_Position);
    float travelled = Length(moved);
    if (travelled > 2.0f) travelled = 2.0f;
    const float factor = travelled / 2.0f;
    if (factor >= 1.0f)
    {
        s->uc_Flags &= ~0x40u;
        s->ul_Current = s->ul_Target;
        return;
    }
    s->ul_Current = MATH_BlendColor(s->ul_Previous, s->ul_Target, factor);
}

uint32_t LIGHT_ComputeAmbient(OBJ_tdst_GameObject* o, OBJ_tdst_Visual* v)
{
    // The zone search is the collision system's (not built yet): no zone, so
    // the target is 0 with the zone flag clear.
    LIGHT_tdst_Ambient s{v->st_AmbientPosition, v->ul_AmbientCurrent, v->ul_AmbientTarget, v->ul_AmbientPrevious,
                         v->uc_AmbientFlags};
    LIGHT_UpdateAmbient(&s, 0, &OBJ_pst_GetAbsoluteMatrix(o)->T);
    v->st_AmbientPosition = s.st_Position;
    v->ul_AmbientCurrent = s.ul_Current;
    v->ul_AmbientTarget = s.ul_Target;
    v->ul_AmbientPrevious = s.ul_Previous;
    v->uc_AmbientFlags = s.uc_Flags;
    return s.ul_Current;
}

// Vertex lighting.

void LIGHT_LightVertices(GDI_tdst_DisplayData* d, OBJ_tdst_GameObject* o, GEO_tdst_Geometry* g)
{
    const GDI_tdst_StrongestLights& set = d->st_StrongestLights;
    // While the renderer lights the object on its vertex shader (prebuilt
    // buffers carry their own normals) the lights are handed to it instead.
    const bool hardware = PCVertexShaderState_IsLightingPass();
    if (!set.l_Count || (!hardware && !g->dst_PointNormal)) return;
    uint32_t* out = GEO_WorkArrays(d)->aul_LitColours;
    const MATH_tdst_Vector* points = d->pst_CurrentPoints ? d->pst_CurrentPoints : g->dst_Point;
    const MATH_tdst_Vector* normals = g->dst_PointNormal;
    const int32_t n = g->l_NbPoints < LIGHT_Cl_MaxLitPoints ? g->l_NbPoints : LIGHT_Cl_MaxLitPoints;
    const MATH_tdst_Matrix* om = OBJ_pst_GetAbsoluteMatrix(o);
    MATH_tdst_Vector scale;
    MATH_GetAxisLengths(&scale, om);
    const float meanScale = 0.333f * (scale.x + scale.y + scale.z);
    for (int32_t li = 0; li < set.l_Count; ++li)
    {
        OBJ_tdst_GameObject* lo = set.dpst_Lights[li];
        LIGHT_tdst_Light* l = LIGHT_pst_OfObject(lo);
        if (!l) continue;
        const uint32_t kind = l->ul_Flags & LIGHT_Cul_KindMask;
        if (kind == 4) continue;
        const MATH_tdst_Matrix* lm = OBJ_pst_GetAbsoluteMatrix(lo);
        MATH_tdst_Vector pos, axis;
        MATH_InverseTransformPoint(&pos, om, &lm->T);
        MATH_InverseTransformVector(&axis, om, &lm->J);
        const float axisLength = Length(axis);
        if (axisLength > 0.0f) axis = {axis.x / axisLength, axis.y / axisLength, axis.z / axisLength};
        const bool negative = (l->ul_Flags & LIGHT_Cul_Negative) != 0;
        const bool noNormal = (l->ul_Flags & LIGHT_Cul_NoNormal) != 0;
        const uint32_t colour = l->ul_Colour;
        if (hardware)
        {
            const bool distanceLit = (l->ul_Flags & LIGHT_Cul_DistanceLit) != 0;
            uint32_t hw = 0;
            MATH_tdst_Vector towards = axis;
            if (kind == LIGHT_Cul_Directional) hw = 1;
            else if (kind == LIGHT_Cul_Spot) hw = 4;
            else if (kind == LIGHT_Cul_Omni && !distanceLit) hw = 3;
            else if (kind == LIGHT_Cul_Omni)
            {
                // Lights every point from the object's origin towards the light.
                hw = 2;
                const float dist = Length(pos);
                towards = dist > 0.0f ? MATH_tdst_Vector{pos.x / dist, pos.y / dist, pos.z / dist} : pos;
            }
            if (hw)
                PCVertexShaderState_AddHardwareLight(hw, &pos, &towards, colour, l->f_Near, l->f_Far, l->f_Value3,
                                                     l->f_Value4);
            continue;
        }
        if (kind == LIGHT_Cul_Directional)
        {
            for (int32_t i = 0; i < n; ++i)
            {
                const float f = noNormal ? 1.0f : Dot(normals[i], axis);
                if (f > 0.0f) Apply(&out[i], Scale(colour, f), negative);
            }
        }
        else if (kind == LIGHT_Cul_Spot)
        {
            const float near2 = l->f_Near * l->f_Near, far2 = l->f_Far * l->f_Far;
            for (int32_t i = 0; i < n; ++i)
            {
                MATH_tdst_Vector L;
                MATH_SubVector(&L, &points[i], &pos);
                // Beyond the light's plane: the light shines along -J.
                if (-Dot(L, axis) <= 0.0f) continue;
                const float s = Dot(L, L);
                float f = s <= near2 ? 1.0f : (s <= far2 ? 1.0f - (s - near2) / (far2 - near2) : 0.0f);
                if (f <= 0.0f) continue;
                const float dist = std::sqrt(s);
                const float cosine = -Dot(L, axis) / dist;
                const float angle = std::acos(cosine > 1.0f ? 1.0f : cosine);
                if (angle >= l->f_Value4)
                    continue;
                else if (angle > l->f_Value3)
                    f *= (l->f_Value4 - angle) / (l->f_Value4 - l->f_Value3);
                if (!noNormal)
                {
                    const float nf = -Dot(normals[i], L) / dist;
                    f *= nf > 0.0f ? nf : 0.0f;
                }
                if (f > 0.0f) Apply(&out[i], Scale(colour, f), negative);
            }
        }
        else if (kind == LIGHT_Cul_Omni && !(l->ul_Flags & LIGHT_Cul_DistanceLit))
        {
            const float nearD = l->f_Near * meanScale, farD = l->f_Far * meanScale;
            for (int32_t i = 0; i < n; ++i)
            {
                MATH_tdst_Vector L;
                MATH_SubVector(&L, &points[i], &pos);
                const float dist = Length(L);
                if (dist > farD) continue;
                float f = dist <= nearD ? 1.0f : (farD - dist) / (farD - nearD);
                if (!noNormal)
                {
                    const float nf = dist > 0.0f ? -Dot(normals[i], L) / dist : 0.0f;
                    f *= nf > 0.0f ? nf : 0.0f;
                }
                if (f > 0.0f) Apply(&out[i], Scale(colour, f), negative);
            }
        }
        else if (kind == LIGHT_Cul_Omni)
        {
            const float dist = Length(pos);
            if (dist > l->f_Far) continue;
            const float f = dist <= l->f_Near ? 1.0f : (l->f_Far - dist) / (l->f_Far - l->f_Near);
            const uint32_t c = Scale(colour, f);
            MATH_tdst_Vector dir = pos;
            if (dist > 0.0f) dir = {pos.x / dist, pos.y / dist, pos.z / dist};
            for (int32_t i = 0; i < n; ++i)
            {
                const float nf = noNormal ? 1.0f : Dot(normals[i], dir);
                if (nf > 0.0f) Apply(&out[i], Scale(c, nf), negative);
            }
        }
    }
}

void LIGHT_FinishColours(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, int32_t count)
{
    if (count > LIGHT_Cl_MaxLitPoints) count = LIGHT_Cl_MaxLitPoints;
    if (count < 0) count = 0;
    uint32_t* lit = GEO_WorkArrays(d)->aul_LitColours;
    GEO_Work(d)->pul_Colours = lit;
    if ((d->ul_CurrentDrawMask & 0x100) && !(d->ul_CurrentDrawMask & 0x40))
        MATH_AddColorArraySat(d->ul_CurrentAmbient | 0xFF000000, lit, count, lit);
    uint32_t* geo = GEO_pul_Colours(g);
    if (!(d->ul_DisplayDrawMask & 0x40) && geo)
    {
        const int32_t have = int32_t(GEO_ul_ColourCount(g)) < count ? int32_t(GEO_ul_ColourCount(g)) : count;
        MATH_ModulateColorArray(lit, geo, have, lit);
    }
}

// Light maps.

namespace
{

LIGHT_tdst_LightMap* g_LightMaps = nullptr;
constexpr int32_t kQueueCapacity = 512;
struct QueueEntry
{
    OBJ_tdst_GameObject* pst_Object;
    MATH_tdst_Matrix st_Matrix;
};
QueueEntry g_Queue[kQueueCapacity];
int32_t g_QueueCount = 0;

}  // namespace

LIGHT_tdst_LightMap* LIGHT_GetLightMap(uint32_t key, bool create, bool addReference, bool noTexture)
{
    for (LIGHT_tdst_LightMap* m = g_LightMaps; m; m = m->pst_Next)
    {
        if (m->ul_Key != key) continue;
        if (addReference)
        {
            ++m->uw_RefCount;
            if (!noTexture && m->w_Texture != -1) TEX_List_RetainTexture(m->w_Texture);
        }
        return m;
    }
    if (!create) return nullptr;
    auto* m = OBJ_New<LIGHT_tdst_LightMap>();
    m->ul_Key = key;
    m->w_Texture = -1;
    if (!noTexture)
    {
        m->uw_RefCount = 1;
        m->w_Texture = TEX_List_AddTexture(key, 0, 0);
        if (m->w_Texture != -1) TEX_List_RetainTexture(m->w_Texture);
    }
    m->pst_Next = g_LightMaps;
    g_LightMaps = m;
    return m;
}

void LIGHT_RetainLightMap(void* record)
{
    auto* m = static_cast<LIGHT_tdst_LightMap*>(record);
    if (!m) return;
    ++m->uw_RefCount;
    if (m->w_Texture != -1) TEX_List_RetainTexture(m->w_Texture);
}

void LIGHT_ReleaseLightMap(void* record)
{
    auto* m = static_cast<LIGHT_tdst_LightMap*>(record);
    if (!m) return;
    if (m->w_Texture != -1) TEX_List_RemoveTexture(m->w_Texture);
    if (m->uw_RefCount > 1)
    {
        --m->uw_RefCount;
        return;
    }
    for (LIGHT_tdst_LightMap** link = &g_LightMaps; *link; link = &(*link)->pst_Next)
    {
        if (*link != m) continue;
        *link = m->pst_Next;
        break;
    }
    OBJ_Free(m);
}

void LIGHT_MarkLightMapTextures(uint8_t* used)
{
    const int32_t capacity = TEX_List_GetCapacity();
    for (LIGHT_tdst_LightMap* m = g_LightMaps; m; m = m->pst_Next)
        if (m->w_Texture >= 0 && m->w_Texture < capacity) used[m->w_Texture] = 1;
}

void LIGHT_QueueLightMap(OBJ_tdst_GameObject* o)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || g_QueueCount >= kQueueCapacity) return;
    g_Queue[g_QueueCount].pst_Object = o;
    g_Queue[g_QueueCount].st_Matrix = *d->st_MatrixStack.pst_Top;
    ++g_QueueCount;
}

void LIGHT_DrawLightMaps()
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d)
    {
        g_QueueCount = 0;
        return;
    }
    d->ul_ObjectFlags |= GDI_Cul_OF_LightMapPass;
    GDI_ResetVertexShaderState();
    for (int32_t i = 0; i < g_QueueCount; ++i)
    {
        OBJ_tdst_GameObject* o = g_Queue[i].pst_Object;
        d->st_Driver.pfn_SetMatrix(&g_Queue[i].st_Matrix);
        d->pst_CurrentGameObject = o;
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        d->pst_CurrentGraphicObject = v->pst_GO;
        d->st_Driver.pfn_Request(1, reinterpret_cast<uintptr_t>(&d->st_Fog));
        GEO_tdst_WorkWords* w = GEO_Work(d);
        w->ul_ConstantColour = 0xFF808080;
        w->pul_Colours = nullptr;
        w->pst_UVs = nullptr;
        auto* m = static_cast<LIGHT_tdst_LightMap*>(v->pst_LightMap);
        d->st_Driver.pfn_SetTextureBlend(m ? m->w_Texture : -1, 0x74284, 0);
        // Drawing the geometry with its light map is the renderer's (not built yet).
    }
    g_QueueCount = 0;
    d->ul_ObjectFlags &= ~GDI_Cul_OF_LightMapPass;
}

// Light sets.

namespace
{

void DropSlot(LIGHT_tdst_LightSet* s, int i, float* weights)
{
    const int last = int(s->uw_Count) - 1;
    s->apst_Lights[i] = s->apst_Lights[last];
    s->aul_Handles[i] = s->aul_Handles[last];
    s->auc_State[i] = s->auc_State[last];
    s->af_Level[i] = s->af_Level[last];
    if (weights) weights[i] = weights[last];
    s->apst_Lights[last] = nullptr;
    s->aul_Handles[last] = 0;
    --s->uw_Count;
}

}  // namespace

void LIGHT_FadeLightSet(LIGHT_tdst_LightSet* s, const float* weights)
{
    float w[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < s->uw_Count && i < 3; ++i) w[i] = weights ? weights[i] : 1.0f;
    for (int i = 0; i < int(s->uw_Count);)
    {
        if (!s->apst_Lights[i] || w[i] <= 0.0f)
        {
            DropSlot(s, i, w);
            continue;
        }
        if (s->auc_State[i] == 0)
        {
            s->af_Level[i] += 0.05f;
            if (s->af_Level[i] >= 0.9999f)
            {
                s->af_Level[i] = 1.0f;
                s->auc_State[i] = 2;
            }
        }
        else if (s->auc_State[i] == 1)
        {
            s->af_Level[i] -= 0.05f;
            if (s->af_Level[i] <= 0.0001f)
            {
                DropSlot(s, i, w);
                continue;
            }
        }
        ++i;
    }
}

void LIGHT_UpdateLightSet(GDI_tdst_LightList* list, OBJ_tdst_GameObject* o, LIGHT_tdst_LightSet* s, uint32_t mask,
                          const MATH_tdst_Vector* position, float radius)
{
    OBJ_tdst_GameObject* lights[32];
    float weights[32];
    const int32_t n = LIGHT_GatherLights(list, o, lights, weights, mask, position, radius);
    float setWeights[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < s->uw_Count; ++i)
        for (int32_t k = 0; k < n; ++k)
            if (lights[k] == s->apst_Lights[i]) setWeights[i] = weights[k];
    OBJ_tdst_GameObject* strongest[3];
    const int32_t count = LIGHT_PickStrongest(lights, weights, n, strongest, nullptr);
    LIGHT_FadeLightSet(s, setWeights);
    for (int i = 0; i < s->uw_Count; ++i)
    {
        bool kept = false;
        for (int32_t k = 0; k < count; ++k) kept = kept || strongest[k] == s->apst_Lights[i];
        if (!kept)
            s->auc_State[i] = 1;
        else if (s->auc_State[i] == 1)
            s->auc_State[i] = 0;
    }
    for (int32_t k = 0; k < count && s->uw_Count < 3; ++k)
    {
        bool present = false;
        for (int i = 0; i < s->uw_Count; ++i) present = present || s->apst_Lights[i] == strongest[k];
        if (present) continue;
        const int i = s->uw_Count++;
        s->apst_Lights[i] = strongest[k];
        const bool first = !(s->uc_Flags & LIGHT_Cuc_SetInitialised);
        s->af_Level[i] = first ? 1.0f : 0.0f;
        s->auc_State[i] = first ? 2 : 0;
    }
    s->uc_Flags |= LIGHT_Cuc_SetInitialised;
}

bool LIGHT_ReleaseStaticSet(LIGHT_tdst_LightSet* s, const MATH_tdst_Vector* position)
{
    if (!(s->uc_Flags & LIGHT_Cuc_SetStatic)) return false;
    MATH_tdst_Vector moved;
    MATH_SubVector(&moved, position, &s->st_Position);
    if (Dot(moved, moved) <= 100.0f) return false;
    s->uc_Flags = uint8_t((s->uc_Flags & ~LIGHT_Cuc_SetStatic) | LIGHT_Cuc_SetFades);
    if (s->uw_Count > 3) s->uw_Count = 3;
    for (int i = 0; i < s->uw_Count; ++i)
    {
        s->auc_State[i] = 2;
        s->af_Level[i] = 1.0f;
    }
    return true;
}

GFX_tdst_Object* GFX_GetDrawableGeometry(GFX_tdst_Object* o)
{
    if (!o) return nullptr;
    const uint32_t type = GFX_ul_Type(o);
    if (type == GFX_C_Type_Geometry || type == GFX_C_Type_ElementSet) return o;
    if (type == GFX_C_Type_LOD) return reinterpret_cast<LOD_tdst_LevelOfDetail*>(o)->apst_Levels[0];
    return nullptr;
}

void LIGHT_ComputeBoneMatrices(OBJ_tdst_GameObject* o, GEO_tdst_Geometry* g, MATH_tdst_Matrix* out,
                               uint32_t capacity)
{
    if (!g || !g->pst_SkinBlock) return;
    for (int32_t b = int32_t(g->pst_SkinBlock->uw_BoneCount) - 1; b >= 0; --b)
    {
        const GEO_tdst_Bone* bone = g->pst_SkinBlock->dpst_Bones[b];
        if (!bone || bone->uw_BoneIndex >= capacity) continue;
        GEO_ComputeBoneMatrix(o, bone, false, &out[bone->uw_BoneIndex]);
    }
}
