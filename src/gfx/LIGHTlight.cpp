// Light objects, gathering, the strongest lights, vertex lighting, ambient
// transitions and light maps.

#include "gfx/LIGHTlight.h"

#include <cmath>
#include <cstring>

#include "collision/COLintersect.h"
#include "collision/COLreport.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORdisplay.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/LODsmall.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/BIGfiles/LOAding/LOAdefs.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{

// Turns light objects into colours for the renderer. Lights in the display's list are weighed
// against an object by brightness and distance, and the three strongest are picked. Animated
// objects hold theirs in a light set whose members can fade in and out; others use the selection
// kept in the display data. An object's ambient state has to be current before lights are
// gathered, because its zone flags decide which outside lights count. Vertex lighting adds into
// the work colours, which are then finished with ambient and geometry colours, while light maps
// are queued and drawn in a pass of their own.
constexpr uint32_t kAbsent = LOA_C_StreamAbsent;

// The cast relies on the type in the object's header, so an object of another type gives null
// instead of being read as a light.
LIGHT_tdst_Light* AsLight(GFX_tdst_Object* o)
{
    return o && GFX_ul_Type(o) == GFX_C_Type_Light ? reinterpret_cast<LIGHT_tdst_Light*>(o) : nullptr;
}

// Reports the error and frees a partly loaded light together with its lists. It returns null so
// that the loader can leave with one statement; l must not be used afterwards.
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

// Bits 24 to 28 of the flags. The result stays within 0 to 31, which keeps the shift 1u << channel
// defined where masks are tested.
uint32_t Channel(uint32_t flags)
{
    return (flags >> 24) & 0x1F;
}

// Brightness as the plain sum of the three low channels, 0 to 765 for white; the top byte does not
// count.
float Sum(uint32_t colour)
{
    return float(colour & 0xFF) + float((colour >> 8) & 0xFF) + float((colour >> 16) & 0xFF);
}

/// Each channel of colour times factor (0 to 1), truncated.
uint32_t Scale(uint32_t colour, float factor)
{
    // Three channels are built, so the top byte of the result is 0 whatever the colour held there.
    // 0x80 at a factor of 0.5 gives 0x40.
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

using namespace MATH_Val;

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

// Reads the record in stream order, so no read may be moved or left out for a version that has it.
// Older flags and colours are converted on the way, and values an old version lacks get defaults.
// The light is allocated after the first words; a failure from then on has to go through Bad,
// which frees it.
GFX_tdst_Object* LIGHT_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t version)
{
    uint32_t flags = OBJ_Cursor_U32(c);
    // Bit 0x8 of versions 0 and 1 moves to 0x200000. With the next step, which clears retired bits
    // and sets 0x100, old flags of 0x8 become 0x200100, the flags LIGHT_Create gives.
    if (version < 2 && (flags & 0x8)) flags = (flags & ~0x8u) | 0x200000;
    if (version < 3) flags = (flags & ~0x8FE60u) | 0x100;
    uint32_t colour = OBJ_Cursor_U32(c);
    if (version < 4) colour = MATH_ul_HalveOldColor(colour);
    // From version 5 on a word follows the colour, and before version 6 one follows the values.
    // Both are passed over to keep the cursor in step; version 5 has the two of them.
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
    // One test covers all reads so far, since b_Bad stays the sign of a short record. It has to
    // come before the kind is used, as flags from a short record mean nothing.
    if (c->b_Bad) return Bad(l, c, "light shorter than its record");
    const uint32_t kind = flags & LIGHT_Cul_KindMask;
    if (kind == LIGHT_Cul_FogZone)
    {
        // Replaces the value just read: fog zones older than version 7 get 1.0 here, while other
        // kinds keep theirs.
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
                    // Handles are kept as the raw words of the file. Each point is followed by a
                    // word that is skipped, so the entry takes more room in the stream than in
                    // memory.
                    l->pst_Occluders->aul_Handles[i] = OBJ_Cursor_U32(c);
                    OBJ_Cursor_Vector(c, &l->pst_Occluders->ast_Points[i]);
                    OBJ_Cursor_Skip(c, 4, kAbsent);
                }
            }
        }
        if (version >= 9)
        {
            const uint32_t n = OBJ_Cursor_U32(c);
            // The count is checked before it drives the loop, because the matrix lists are fixed
            // arrays like the occluder lists.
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
        // The entries are not tested one by one; with at most 8 in each list, a single test after
        // both loops is enough to reject a truncated light.
        if (c->b_Bad) return Bad(l, c, "light lists beyond the data");
    }
    // Keeps an omni light from having almost no falloff band, over which later code divides. Near
    // 4.8 and far 5 differ by 0.2, so near drops to 3.75; near 0.5 with far 1 is already below
    // 0.75 and stays.
    if (kind == LIGHT_Cul_Omni && l->f_Far - l->f_Near < 1.0f)
        l->f_Near = l->f_Near < 0.75f * l->f_Far ? l->f_Near : 0.75f * l->f_Far;
    return &l->st_Header;
}

// Gives back one reference and returns how many remain, or 0 for an object that is not a light. At
// the last one the lists go first, as they are reached through the light, and the address is
// unregistered before its memory can be used again.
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

// Offers no graphic object to draw: out is set to null. The result is the display's state bit
// itself rather than 1, so callers should test it against zero.
int32_t LIGHT_SelectForDisplay(OBJ_tdst_Visual*, GFX_tdst_Object** out)
{
    *out = nullptr;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    return d ? int32_t(d->ul_StateFlags & GDI_Cul_SF_LightsSelected) : 0;
}

// Fills four entries of the light row in the object type table and leaves the rest of the row as
// it is. Until this has run, the table does not lead to these functions.
void LIGHT_InitLightType()
{
    GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[GFX_C_Type_Light];
    row.pfn_Create = &LIGHT_Create;
    row.pfn_Load = &LIGHT_Load;
    row.pfn_Release = &LIGHT_Release;
    row.pfn_SelectForDisplay = &LIGHT_SelectForDisplay;
}

// Follows object, base and visual to the graphic object and accepts it when it is a light. The
// Visu flag must be tested first, because the same base pointer can hold an animation. Null is
// returned at any break in the chain, so callers may pass slots whose light has gone.
LIGHT_tdst_Light* LIGHT_pst_OfObject(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base || !o->pst_Base->p_VisualOrAnim)
        return nullptr;
    return AsLight(static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO);
}

// Hands back the game object, not its light, and needs both the Lights flag and an exact match of
// the kind bits.
OBJ_tdst_GameObject* LIGHT_GetLightOfKind(OBJ_tdst_GameObject* o, uint32_t kind)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights)) return nullptr;
    LIGHT_tdst_Light* l = LIGHT_pst_OfObject(o);
    return l && (l->ul_Flags & LIGHT_Cul_KindMask) == kind ? o : nullptr;
}

// Lists and gathering.

void GDI_LightList_Clear(GDI_tdst_LightList* list)
{
    // The old pointers stay in the storage; entries from l_Count on must not be read.
    list->l_Count = 0;
}

void GDI_LightList_Add(GDI_tdst_LightList* list, OBJ_tdst_GameObject* light)
{
    // A full list drops the light without notice. Duplicates are not looked for, so adding a light
    // twice makes it count twice.
    if (list->l_Count >= list->l_Capacity) return;
    list->dpst_Lights[list->l_Count++] = light;
}

namespace
{

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

// Reads the same base pointer as VisualOf but under the Anims flag; the flag decides what the
// pointer is cast to.
ANI_tdst_Anim* AnimOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !o->pst_Base) return nullptr;
    return static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim);
}

/// The object's ambient state as a copy: its light set's for an animated
/// object, its visual's otherwise; false when it has neither.
bool AmbientOf(OBJ_tdst_GameObject* o, LIGHT_tdst_Ambient* out)
{
    // The animation is asked first. An animated object without a light set yields false and does
    // not fall back to a visual.
    if (ANI_tdst_Anim* a = AnimOf(o))
    {
        if (!a->pst_LightSet) return false;
        *out = a->pst_LightSet->st_Ambient;
        return true;
    }
    OBJ_tdst_Visual* v = VisualOf(o);
    if (!v) return false;
    *out = {v->st_AmbientPosition, v->ul_AmbientCurrent, v->ul_AmbientTarget, v->ul_AmbientPrevious,
            v->uc_AmbientFlags};
    return true;
}

/// Whether the object stands in a zone that excludes outside lights.
bool ZoneExcludes(OBJ_tdst_GameObject* o)
{
    // An ambient state not filled yet has no valid zone bits, so it counts as not excluding and
    // outside lights stay.
    LIGHT_tdst_Ambient a;
    return AmbientOf(o, &a) && !(a.uc_Flags & LIGHT_Cuc_AmbientUninitialised) &&
           (a.uc_Flags & LIGHT_Cuc_AmbientExcludes);
}

/// Directional lights and distance-lit omni lights come from outside.
bool OutsideLight(uint32_t flags)
{
    const uint32_t kind = flags & LIGHT_Cul_KindMask;
    return kind == LIGHT_Cul_Directional || (kind == LIGHT_Cul_Omni && (flags & LIGHT_Cul_DistanceLit));
}

}  // namespace

// Makes an axis-aligned box in world space from whichever volume the object has. On false, min and
// max are left untouched, so callers must test the result before using them.
bool LIGHT_GetWorldBox(OBJ_tdst_GameObject* o, MATH_tdst_Vector* min, MATH_tdst_Vector* max)
{
    // An empty volume (never computed) bounds nothing.
    if (!o || !o->pst_BV || OBJ_BV_IsEmpty(o)) return false;
    const OBJ_tdst_BV* bv = o->pst_BV;
    const int32_t type = OBJ_BV_GetType(bv);
    if (type == OBJ_C_BV_AABBox)
    {
        // The object's position is added to the stored extents, but neither rotation nor scale is
        // applied here.
        const MATH_tdst_Vector& t = OBJ_pst_GetAbsoluteMatrix(o)->T;
        *min = {bv->st_GMin.x + t.x, bv->st_GMin.y + t.y, bv->st_GMin.z + t.z};
        *max = {bv->st_GMax.x + t.x, bv->st_GMax.y + t.y, bv->st_GMax.z + t.z};
        return true;
    }
    MATH_tdst_Vector c;
    OBJ_BV_GetGlobalCenter(o, &c);
    // Other volumes get a square of twice the radius around their global centre. A cylinder's half
    // height is taken from st_GMax.y; the remaining types use the radius, which makes a cube.
    const float r = OBJ_f_BV_GetRadius(bv);
    const float h = type == OBJ_C_BV_Cylinder ? bv->st_GMax.y : r;
    *min = {c.x - r, c.y - r, c.z - h};
    *max = {c.x + r, c.y + r, c.z + h};
    return true;
}

// Lists the lights that can matter to o, in list order, each with a weight for
// LIGHT_PickStrongest. lights and weights must have room for 32 entries, where gathering stops.
// Without a position the object's own is used, and o must not be null.
int32_t LIGHT_GatherLights(GDI_tdst_LightList* list, OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** lights,
                           float* weights, uint32_t mask, const MATH_tdst_Vector* position, float radius)
{
    int32_t count = 0;
    const MATH_tdst_Vector& p = position ? *position : OBJ_pst_GetAbsoluteMatrix(o)->T;
    MATH_tdst_Vector boxMin, boxMax;
    const bool hasBox = LIGHT_GetWorldBox(o, &boxMin, &boxMax);
    const bool excludes = ZoneExcludes(o);
    for (int32_t i = 0; i < list->l_Count && count < 32; ++i)
    {
        OBJ_tdst_GameObject* lo = list->dpst_Lights[i];
        LIGHT_tdst_Light* l = LIGHT_pst_OfObject(lo);
        if (!l) continue;
        // A set bit in the mask shuts out the light channel of that number. The callers here pass
        // the low byte of a display word, so their masks reach channels 0 to 7.
        if (mask & (1u << Channel(l->ul_Flags))) continue;
        const uint32_t kind = l->ul_Flags & LIGHT_Cul_KindMask;
        const MATH_tdst_Matrix* lm = OBJ_pst_GetAbsoluteMatrix(lo);
        // With a box, omni lights that do not come within f_Far of it are left out. Without one
        // nothing is culled by shape, and distance alone lowers the weight.
        if (hasBox && kind == LIGHT_Cul_Omni && !COL_PointNearBox(&lm->T, l->f_Far, &boxMin, &boxMax)) continue;
        if (hasBox && kind == LIGHT_Cul_Spot)
        {
            // A spot shines along -J, so the cone axis is the reversed J axis, brought to unit
            // length unless it is zero.
            MATH_tdst_Vector axis = {-lm->J.x, -lm->J.y, -lm->J.z};
            const float length = Length(axis);
            if (length > 0.0f) axis = {axis.x / length, axis.y / length, axis.z / length};
            if (!COL_BoxInCone(&lm->T, l->f_Far, &axis, &boxMin, &boxMax, l->f_Value4)) continue;
        }
        // Relies on the ambient state of the object, so that state should be updated first;
        // otherwise the zone from the previous update decides.
        if (OutsideLight(l->ul_Flags) && excludes && !(l->ul_Flags & LIGHT_Cul_InsideZones)) continue;
        MATH_tdst_Vector delta;
        MATH_SubVector(&delta, &lm->T, &p);
        // The radius brings the light nearer: at 12 units with a radius of 9 it is weighed as if 3
        // away. Less than nothing counts as 0.
        float d = Length(delta) - radius;
        if (d < 0.0f) d = 0.0f;
        // Directional lights keep the full factor. For omni and spot lights it falls from 1 at
        // f_Near to 0 at f_Far: near 2, far 5 and d 3.5 give 0.5, so a white light weighs 382.5.
        // Lights beyond f_Far stay listed with weight 0.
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

// Takes the heaviest untaken light in up to three passes, so out comes in falling order and needs
// room for three. The comparison is strict, so equal weights keep list order: 10, 30, 30 gives
// entries 1, 2, 0. Entries past the 32nd are ignored.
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
        // Fewer than three lights were offered; n holds how many were found.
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
// One array serves every selection. Results of LIGHT_SelectStrongest point into it, so a later
// call replaces the lights behind an earlier result.
OBJ_tdst_GameObject* g_Strongest[3];
}

void LIGHT_SelectStrongest(GDI_tdst_LightList* list, OBJ_tdst_GameObject* o, GDI_tdst_StrongestLights* out,
                           const MATH_tdst_Vector* position)
{
    OBJ_tdst_GameObject* lights[32];
    float weights[32];
    // Without a visual the mask stays 0, which shuts out no channel.
    uint32_t mask = 0;
    if (o->pst_Base && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && o->pst_Base->p_VisualOrAnim)
        mask = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->ul_DisplayWord & 0xFF;
    const int32_t n = LIGHT_GatherLights(list, o, lights, weights, mask, position, 0.0f);
    out->l_Count = LIGHT_PickStrongest(lights, weights, n, g_Strongest, nullptr);
    out->l_Count2 = out->l_Count;
    out->dpst_Lights = g_Strongest;
}

// Ambient colours.

void LIGHT_UpdateAmbient(LIGHT_tdst_Ambient* s, uint32_t target, bool excludes, const MATH_tdst_Vector* position)
{
    const uint8_t zone = excludes ? LIGHT_Cuc_AmbientExcludes : 0;
    if (s->uc_Flags & LIGHT_Cuc_AmbientUninitialised)
    {
        // First use: the colour is taken at once, without a transition, and the bit for the
        // earlier zone is made equal to the present one so that no directional light fades either.
        s->ul_Current = s->ul_Target = s->ul_Previous = target;
        s->st_Position = *position;
        s->uc_Flags = zone | (zone ? LIGHT_Cuc_AmbientExcludedBefore : 0);
        return;
    }
    if (target != s->ul_Target || zone != (s->uc_Flags & LIGHT_Cuc_AmbientExcludes))
    {
        // The new blend starts from the colour shown now, not from the old target, so a change in
        // the middle of a transition causes no jump. The position becomes the new starting point.
        s->ul_Previous = s->ul_Current;
        s->ul_Target = target;
        s->st_Position = *position;
        // The present zone bit is moved to the earlier one before the new bit is set. Vertex
        // lighting compares the two to tell entering a zone from leaving it.
        s->uc_Flags = uint8_t((s->uc_Flags & ~(LIGHT_Cuc_AmbientExcludes | LIGHT_Cuc_AmbientExcludedBefore)) |
                              ((s->uc_Flags & LIGHT_Cuc_AmbientExcludes) ? LIGHT_Cuc_AmbientExcludedBefore : 0) |
                              zone | LIGHT_Cuc_AmbientTransition);
    }
    if (!(s->uc_Flags & LIGHT_Cuc_AmbientTransition)) return;
    const float factor = LIGHT_f_AmbientFactor(s, position);
    // At the end the target is copied exactly, since the blend drops low bits and would leave the
    // colour slightly off.
    if (factor >= 1.0f)
    {
        s->uc_Flags &= uint8_t(~LIGHT_Cuc_AmbientTransition);
        s->ul_Current = s->ul_Target;
        return;
    }
    s->ul_Current = MATH_BlendColor(s->ul_Previous, s->ul_Target, factor);
}

// Progress depends on the distance from where the transition began, not on time: 1 unit away gives
// 0.5, and 2 or more give 1. An object that stands still stays part way, and one that moves back
// goes back in the blend.
float LIGHT_f_AmbientFactor(const LIGHT_tdst_Ambient* s, const MATH_tdst_Vector* position)
{
    if (!(s->uc_Flags & LIGHT_Cuc_AmbientTransition)) return 1.0f;
    MATH_tdst_Vector moved;
    MATH_SubVector(&moved, position, &s->st_Position);
    float travelled = Length(moved);
    if (travelled > 2.0f) travelled = 2.0f;
    return travelled / 2.0f;
}

OBJ_tdst_GameObject* LIGHT_FindZoneObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world)
{
    if (!o || !world) return nullptr;
    if (OBJ_tdst_GameObject* z = COL_FindZoneObject(o, world, 64, 128)) return z;
    // Parts of a main actor stand in its zone.
    int32_t depth = 0;
    // The climb ends after 64 fathers, so a chain that loops cannot hang it. The first main actor
    // met settles the answer, even when that actor has no zone.
    for (OBJ_tdst_GameObject* f = OBJ_GetFather(o); f && depth < 64; f = OBJ_GetFather(f), ++depth)
        if (f == AI_gpst_MainActors[0] || f == AI_gpst_MainActors[1]) return COL_FindZoneObject(f, world, 64, 128);
    return nullptr;
}

// The colour of the light on the zone object becomes the ambient target. Without a display, a zone
// or a light on it the target is black, and the update still runs, so leaving a zone fades out
// too. The zone object is handed back even when it carries no light.
uint32_t LIGHT_ComputeAmbient(OBJ_tdst_GameObject* o, LIGHT_tdst_Ambient* s, OBJ_tdst_GameObject** zoneObject)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    OBJ_tdst_GameObject* zone = LIGHT_FindZoneObject(o, d ? d->pst_World : nullptr);
    uint32_t target = 0;
    bool excludes = false;
    if (zone && (zone->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights))
        if (LIGHT_tdst_Light* l = LIGHT_pst_OfObject(zone))
        {
            target = l->ul_Colour;
            excludes = (l->ul_Flags & LIGHT_Cul_ExcludesOutside) != 0;
        }
    LIGHT_UpdateAmbient(s, target, excludes, &OBJ_pst_GetAbsoluteMatrix(o)->T);
    if (zoneObject) *zoneObject = zone;
    return s->ul_Current;
}

uint32_t LIGHT_ComputeAmbient(OBJ_tdst_GameObject* o, OBJ_tdst_Visual* v, OBJ_tdst_GameObject** zoneObject)
{
    // Works on a copy of the visual's ambient fields and writes them all back afterwards. The
    // initialiser goes by position, so its order must follow the members of LIGHT_tdst_Ambient.
    LIGHT_tdst_Ambient s{v->st_AmbientPosition, v->ul_AmbientCurrent, v->ul_AmbientTarget, v->ul_AmbientPrevious,
                         v->uc_AmbientFlags};
    const uint32_t colour = LIGHT_ComputeAmbient(o, &s, zoneObject);
    v->st_AmbientPosition = s.st_Position;
    v->ul_AmbientCurrent = s.ul_Current;
    v->ul_AmbientTarget = s.ul_Target;
    v->ul_AmbientPrevious = s.ul_Previous;
    v->uc_AmbientFlags = s.uc_Flags;
    return colour;
}

// Vertex lighting.

namespace
{

/// One light as the vertex lighting applies it: its object and its colour
/// (scaled by its fade level when the set fades).
struct Applied
{
    OBJ_tdst_GameObject* pst_Object;
    uint32_t ul_Colour;
};

/// Adds colour x max(0, N . axis) (the full colour with noNormal) to the points.
void Directional(uint32_t* out, const MATH_tdst_Vector* normals, int32_t n, const MATH_tdst_Vector& axis,
                 uint32_t colour, bool noNormal, bool negative)
{
    for (int32_t i = 0; i < n; ++i)
    {
        // The axis points towards the light, so normals turned away give a negative product and
        // add nothing. With noNormal the normals are not read.
        const float f = noNormal ? 1.0f : Dot(normals[i], axis);
        if (f > 0.0f) Apply(&out[i], Scale(colour, f), negative);
    }
}

}  // namespace

// Adds up to 32 lights to the work colours, or hands them to the vertex shader. The colours are
// added to what the array already holds, so it must be given its starting values beforehand.
// Lights come from the light set of the lighting source when it has one, and otherwise from the
// strongest lights stored in the display data.
void LIGHT_LightVertices(GDI_tdst_DisplayData* d, OBJ_tdst_GameObject* o, GEO_tdst_Geometry* g)
{
    Applied lights[32];
    int32_t count = 0;
    bool fades = false;
    LIGHT_tdst_LightSet* set = d->pst_LightingSource ? LIGHT_pst_GetLightSet(d->pst_LightingSource) : nullptr;
    if (set)
    {
        fades = (set->uc_Flags & LIGHT_Cuc_SetFades) != 0;
        for (int i = 0; i < set->uw_Count && i < 3; ++i)
        {
            // A light that has gone leaves a null slot, which is skipped here; the loop over the
            // gathered lights can then use its light without testing it.
            LIGHT_tdst_Light* l = LIGHT_pst_OfObject(set->apst_Lights[i]);
            if (!l) continue;
            lights[count++] = {set->apst_Lights[i],
                               fades ? MATH_ScaleColorDirect(l->ul_Colour, set->af_Level[i]) : l->ul_Colour};
        }
    }
    else
    {
        const GDI_tdst_StrongestLights& strongest = d->st_StrongestLights;
        for (int32_t i = 0; i < strongest.l_Count && count < 32; ++i)
            if (LIGHT_tdst_Light* l = LIGHT_pst_OfObject(strongest.dpst_Lights[i]))
                lights[count++] = {strongest.dpst_Lights[i], l->ul_Colour};
    }
    // While the renderer lights the object on its vertex shader (prebuilt
    // buffers carry their own normals) the lights are handed to it instead.
    const bool hardware = PCVertexShaderState_IsLightingPass();
    // On the processor path a geometry without point normals gets no light at all, not even from
    // lights that ignore normals. Having no lights also leaves out the rim light below.
    if (!count || (!hardware && !g->dst_PointNormal)) return;
    uint32_t* out = GEO_WorkArrays(d)->aul_LitColours;
    // Replacement points, when set, stand in for the geometry's own, while the normals still come
    // from the geometry; both must cover the first n points.
    const MATH_tdst_Vector* points = d->pst_CurrentPoints ? d->pst_CurrentPoints : g->dst_Point;
    const MATH_tdst_Vector* normals = g->dst_PointNormal;
    const int32_t n = g->l_NbPoints < LIGHT_Cl_MaxLitPoints ? g->l_NbPoints : LIGHT_Cl_MaxLitPoints;
    const MATH_tdst_Matrix* om = OBJ_pst_GetAbsoluteMatrix(o);
    MATH_tdst_Vector scale;
    MATH_GetAxisLengths(&scale, om);
    // Near and far of omni lights lit per point are multiplied by this mean axis length; axes of
    // length 2 give 1.998.
    const float meanScale = 0.333f * (scale.x + scale.y + scale.z);

    // The zone the lit object stands in (the lighting source's when it has one).
    LIGHT_tdst_Ambient zone{};
    const bool hasZone = AmbientOf(d->pst_LightingSource ? d->pst_LightingSource : o, &zone) &&
                         !(zone.uc_Flags & LIGHT_Cuc_AmbientUninitialised);
    const bool excludes = hasZone && (zone.uc_Flags & LIGHT_Cuc_AmbientExcludes);
    const bool excludedBefore = hasZone && (zone.uc_Flags & LIGHT_Cuc_AmbientExcludedBefore);
    const float zoneFactor = hasZone ? LIGHT_f_AmbientFactor(&zone, &om->T) : 1.0f;
    // Set when the transition also changes whether outside lights are excluded. A transition
    // between two colours alone leaves directional lights steady.
    const bool zoneFade = hasZone && (zone.uc_Flags & LIGHT_Cuc_AmbientTransition) && excludes != excludedBefore;

    for (int32_t li = 0; li < count; ++li)
    {
        OBJ_tdst_GameObject* lo = lights[li].pst_Object;
        LIGHT_tdst_Light* l = LIGHT_pst_OfObject(lo);
        const uint32_t kind = l->ul_Flags & LIGHT_Cul_KindMask;
        if (kind == 4) continue;
        uint32_t colour = lights[li].ul_Colour;
        const bool inside = (l->ul_Flags & LIGHT_Cul_InsideZones) != 0;
        // Half a unit into an excluding zone the factor is 0.25, and a directional light keeps
        // 0.75 of its colour. A distance-lit omni does not fade: it is skipped as soon as the zone
        // excludes.
        if (OutsideLight(l->ul_Flags) && !inside)
        {
            // A directional light fades in or out while the object crosses
            // into or out of a zone that excludes outside lights.
            if (kind == LIGHT_Cul_Directional && zoneFade)
                colour = MATH_ScaleColorDirect(colour, excludes ? 1.0f - zoneFactor : zoneFactor);
            else if (excludes)
                continue;
        }
        const MATH_tdst_Matrix* lm = OBJ_pst_GetAbsoluteMatrix(lo);
        MATH_tdst_Vector pos, axis;
        // The light is brought into the object's space once, so the stored points and normals can
        // be used without transforming each of them.
        MATH_InverseTransformPoint(&pos, om, &lm->T);
        MATH_InverseTransformVector(&axis, om, &lm->J);
        const float axisLength = Length(axis);
        if (axisLength > 0.0f) axis = {axis.x / axisLength, axis.y / axisLength, axis.z / axisLength};
        const bool negative = (l->ul_Flags & LIGHT_Cul_Negative) != 0;
        const bool noNormal = (l->ul_Flags & LIGHT_Cul_NoNormal) != 0;
        if (hardware)
        {
            const bool distanceLit = (l->ul_Flags & LIGHT_Cul_DistanceLit) != 0;
            // Codes for the vertex shader's lights: 1 directional, 2 omni lit by distance, 3 omni
            // lit per point, 4 spot. A kind without a code stays 0 and is not handed over.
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
            // The work colours are left alone here, because the shader does the lighting.
            continue;
        }
        if (kind == LIGHT_Cul_Directional)
        {
            Directional(out, normals, n, axis, colour, noNormal, negative);
        }
        else if (kind == LIGHT_Cul_Spot)
        {
            // Squared distances put off the root until a point is known to be in range. The
            // falloff is linear in the square: near 2, far 5 and distance 3.5 give 1 - 8.25 / 21,
            // about 0.61, where an omni gives 0.5.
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
                // The plane test above has ruled out a point at the light itself, so the distance
                // is not zero in the divisions.
                const float dist = std::sqrt(s);
                const float cosine = -Dot(L, axis) / dist;
                // Rounding can push the cosine just above 1, for which acos has no result, so it
                // is limited first.
                const float angle = std::acos(cosine > 1.0f ? 1.0f : cosine);
                // The cone is full up to f_Value3 and ends at f_Value4, both in radians: with 0.1
                // and 0.2 an angle of 0.15 gives half. Testing the outer angle first means the
                // division is reached only when the two differ.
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
                // Leaving here keeps the falloff from going negative. Between nearD and farD the
                // two must differ, so the division below is sound.
                if (dist > farD) continue;
                float f = dist <= nearD ? 1.0f : (farD - dist) / (farD - nearD);
                if (!noNormal)
                {
                    // A point exactly at the light has no direction to it and gets nothing, unless
                    // the light ignores normals.
                    const float nf = dist > 0.0f ? -Dot(normals[i], L) / dist : 0.0f;
                    f *= nf > 0.0f ? nf : 0.0f;
                }
                if (f > 0.0f) Apply(&out[i], Scale(colour, f), negative);
            }
        }
        else if (kind == LIGHT_Cul_Omni)
        {
            // Distance and direction are taken once, from the object's origin, so all points share
            // one factor and one axis as under a directional light. Near and far are used without
            // the mean scale.
            const float dist = Length(pos);
            if (dist > l->f_Far) continue;
            const float f = dist <= l->f_Near ? 1.0f : (l->f_Far - dist) / (l->f_Far - l->f_Near);
            // With the light at the origin the axis stays zero, so only a light that ignores
            // normals has an effect.
            MATH_tdst_Vector dir = pos;
            if (dist > 0.0f) dir = {pos.x / dist, pos.y / dist, pos.z / dist};
            Directional(out, normals, n, dir, Scale(colour, f), noNormal, negative);
        }
    }

    // A fading set adds a rim light from behind the object as the eye sees
    // it, 0.3 radians off the vertical.
    if (fades && !hardware)
    {
        const MATH_tdst_Vector& eye = d->st_Camera.st_Matrix.T;
        float x = om->T.x - eye.x;
        const float y = om->T.y - eye.y;
        // Keeps the division defined when object and eye share the same x. atan covers half a turn
        // only, so a negative x needs the added half turn; the second one then reverses the
        // direction.
        if (x == 0.0f) x = 0.0000001f;
        float a = std::atan(y / x);
        if (x < 0.0f) a += 3.14159265f;
        a += 3.14159265f;
        const float c = std::cos(0.3f);
        // This is 1 / tan(0.3), about 3.23: the height that, over a horizontal length of 1, puts
        // the direction 0.3 radians off the vertical.
        const float h = std::sqrt(1.0f / (1.0f / (c * c) - 1.0f));
        MATH_tdst_Vector rim = {std::cos(a), std::sin(a), h};
        const float rl = Length(rim);
        rim = {rim.x / rl, rim.y / rl, rim.z / rl};
        MATH_tdst_Vector local;
        MATH_InverseTransformVector(&local, om, &rim);
        const float ll = Length(local);
        if (ll > 0.0f) local = {local.x / ll, local.y / ll, local.z / ll};
        Directional(out, normals, n, local, LIGHT_Cul_RimColour, false, false);
    }
}

// Sums the lights of the current display's list at one point, without normals and without the
// limit of three. Directional and distance-lit omni lights count when outsideLights is set and
// they are not marked for inside zones. A spot counts by distance alone; its cone is not tested.
// Without a display the start colour comes back unchanged.
uint32_t LIGHT_LightPoint(const MATH_tdst_Vector* point, uint32_t start, bool outsideLights, uint32_t mask)
{
    uint32_t sum = start;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d) return sum;
    const GDI_tdst_LightList& list = d->st_LightList;
    for (int32_t i = 0; i < list.l_Count; ++i)
    {
        LIGHT_tdst_Light* l = LIGHT_pst_OfObject(list.dpst_Lights[i]);
        if (!l || (mask & (1u << Channel(l->ul_Flags)))) continue;
        const uint32_t kind = l->ul_Flags & LIGHT_Cul_KindMask;
        const bool fromOutside = outsideLights && !(l->ul_Flags & LIGHT_Cul_InsideZones);
        if (kind == LIGHT_Cul_Directional)
        {
            if (fromOutside) MATH_AddColorSat(&sum, l->ul_Colour);
            continue;
        }
        const bool distanceLit = kind == LIGHT_Cul_Omni && (l->ul_Flags & LIGHT_Cul_DistanceLit);
        if (!(kind == LIGHT_Cul_Spot || (kind == LIGHT_Cul_Omni && (!distanceLit || fromOutside)))) continue;
        MATH_tdst_Vector delta;
        MATH_SubVector(&delta, point, &OBJ_pst_GetAbsoluteMatrix(list.dpst_Lights[i])->T);
        const float s = Dot(delta, delta);
        const float near2 = l->f_Near * l->f_Near, far2 = l->f_Far * l->f_Far;
        // Uses the same falloff over squared distance as the spot lights in LIGHT_LightVertices,
        // and adds nothing beyond f_Far.
        if (s <= near2)
            MATH_AddColorSat(&sum, l->ul_Colour);
        else if (s <= far2)
            MATH_AddColorSat(&sum, Scale(l->ul_Colour, (far2 - s) / (far2 - near2)));
    }
    return sum;
}

// Casts a ray from the eye to the object's position and measures the hit on its box along
// viewAxis, which should have unit length. Returns 0 when there is no box, when the eye is at the
// position, or when the ray misses.
float LIGHT_RayDepth(const MATH_tdst_Vector* eye, const MATH_tdst_Vector* viewAxis, OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector min, max, hit;
    if (!LIGHT_GetWorldBox(o, &min, &max)) return 0.0f;
    const MATH_tdst_Vector& p = OBJ_pst_GetAbsoluteMatrix(o)->T;
    MATH_tdst_Vector dir;
    MATH_SubVector(&dir, &p, eye);
    const float length = Length(dir);
    if (length <= 0.0f) return 0.0f;
    dir = {dir.x / length, dir.y / length, dir.z / length};
    if (!COL_RayBoxHit(eye, &dir, &min, &max, &hit, length)) return 0.0f;
    MATH_tdst_Vector rel;
    MATH_SubVector(&rel, &hit, eye);
    return Dot(rel, *viewAxis);
}

// Starts 1000 units ahead of the eye and looks back, so the ray meets the far side of the box: one
// lying 10 to 14 units ahead gives 14. Without a box or a hit the result is 1000.
float LIGHT_ReverseRayDistance(const MATH_tdst_Vector* eye, const MATH_tdst_Vector* viewAxis,
                               OBJ_tdst_GameObject* o)
{
    constexpr float kAhead = 1000.0f;
    MATH_tdst_Vector min, max, hit;
    if (!LIGHT_GetWorldBox(o, &min, &max)) return kAhead;
    const MATH_tdst_Vector start = {eye->x + kAhead * viewAxis->x, eye->y + kAhead * viewAxis->y,
                                    eye->z + kAhead * viewAxis->z};
    const MATH_tdst_Vector back = {-viewAxis->x, -viewAxis->y, -viewAxis->z};
    if (!COL_RayBoxHit(&start, &back, &min, &max, &hit, kAhead)) return kAhead;
    MATH_tdst_Vector rel;
    MATH_SubVector(&rel, &hit, eye);
    return Length(rel);
}

// Makes the lit colours the ones to draw with. Ambient is added before the geometry's colours are
// multiplied in, so these tint the ambient part as well; swapping the steps would change the
// picture.
void LIGHT_FinishColours(GDI_tdst_DisplayData* d, GEO_tdst_Geometry* g, int32_t count)
{
    if (count > LIGHT_Cl_MaxLitPoints) count = LIGHT_Cl_MaxLitPoints;
    if (count < 0) count = 0;
    uint32_t* lit = GEO_WorkArrays(d)->aul_LitColours;
    GEO_Work(d)->pul_Colours = lit;
    // Source and destination are the same array, which the colour routines allow because each
    // entry is read before it is written. The 0xFF000000 raises the top byte to 0xFE or 0xFF.
    if ((d->ul_CurrentDrawMask & 0x100) && !(d->ul_CurrentDrawMask & 0x40))
        MATH_AddColorArraySat(d->ul_CurrentAmbient | 0xFF000000, lit, count, lit);
    uint32_t* geo = GEO_pul_Colours(g);
    if (!(d->ul_DisplayDrawMask & 0x40) && geo)
    {
        // Points beyond the geometry's own colours keep their lit colour without being multiplied.
        const int32_t have = int32_t(GEO_ul_ColourCount(g)) < count ? int32_t(GEO_ul_ColourCount(g)) : count;
        MATH_ModulateColorArray(lit, geo, have, lit);
    }
}

// Light maps.

namespace
{

// Head of a linked list of light maps, newest first, in which LIGHT_GetLightMap looks for the key
// before it adds a record.
LIGHT_tdst_LightMap* g_LightMaps = nullptr;
constexpr int32_t kQueueCapacity = 512;
struct QueueEntry
{
    OBJ_tdst_GameObject* pst_Object;
    // A copy, because the matrix stack will have moved on by the time the queue is drawn.
    MATH_tdst_Matrix st_Matrix;
};
QueueEntry g_Queue[kQueueCapacity];
int32_t g_QueueCount = 0;

}  // namespace

// The zone named by the visual's fog light comes first, then the current zone. An index outside
// the table falls through to the next choice. With blackOwn the colour is 0 for the visual's own
// zone, but not for the current one. On false, out is left untouched.
bool LIGHT_ZoneFog(const OBJ_tdst_Visual* v, bool blackOwn, GDI_tdst_FogParams* out)
{
    const WOR_tdst_FogZone* zone = nullptr;
    bool own = false;
    const LIGHT_tdst_Light* fogLight = v ? LIGHT_pst_OfObject(v->pst_FogLight) : nullptr;
    if (fogLight && fogLight->uc_FogIndex < WOR_gl_FogZoneCount)
    {
        zone = &WOR_gast_FogZones[fogLight->uc_FogIndex];
        own = true;
    }
    else if (WOR_gl_CurrentFogZone >= 0 && WOR_gl_CurrentFogZone < WOR_gl_FogZoneCount)
    {
        zone = &WOR_gast_FogZones[WOR_gl_CurrentFogZone];
    }
    if (!zone) return false;
    *out = {zone->uc_Kind, own && blackOwn ? 0u : zone->ul_Colour, zone->f_Near, zone->f_Far, zone->f_Density};
    return true;
}

LIGHT_tdst_LightMap* LIGHT_GetLightMap(uint32_t key, bool create, bool addReference, bool noTexture)
{
    for (LIGHT_tdst_LightMap* m = g_LightMaps; m; m = m->pst_Next)
    {
        if (m->ul_Key != key) continue;
        if (addReference)
        {
            // Record and texture references rise together, since LIGHT_ReleaseLightMap gives back
            // one of each.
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
        // A new record with a texture starts with one reference, whether or not addReference is
        // set. A texture index of -1 means there is none to retain.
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
    // Each release returns a texture reference, not just the last one, to match the retains made
    // with the record's references.
    if (m->w_Texture != -1) TEX_List_RemoveTexture(m->w_Texture);
    if (m->uw_RefCount > 1)
    {
        --m->uw_RefCount;
        return;
    }
    // Walking the links rather than the records lets the head be removed like any other entry.
    for (LIGHT_tdst_LightMap** link = &g_LightMaps; *link; link = &(*link)->pst_Next)
    {
        if (*link != m) continue;
        *link = m->pst_Next;
        break;
    }
    OBJ_Free(m);
}

// Sets a 1 for each texture in use and clears nothing, so used must hold the list's capacity in
// bytes and be zeroed by the caller.
void LIGHT_MarkLightMapTextures(uint8_t* used)
{
    const int32_t capacity = TEX_List_GetCapacity();
    for (LIGHT_tdst_LightMap* m = g_LightMaps; m; m = m->pst_Next)
        if (m->w_Texture >= 0 && m->w_Texture < capacity) used[m->w_Texture] = 1;
}

void LIGHT_QueueLightMap(OBJ_tdst_GameObject* o)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // Past 512 entries, or without a display, the object is left out of the pass without notice.
    if (!d || g_QueueCount >= kQueueCapacity) return;
    g_Queue[g_QueueCount].pst_Object = o;
    g_Queue[g_QueueCount].st_Matrix = *d->st_MatrixStack.pst_Top;
    ++g_QueueCount;
}

// Draws the queued objects with the matrices they were queued with, then empties the queue.
// Objects must stay alive from queueing to here, and each needs a base with a visual, as neither
// is tested.
void LIGHT_DrawLightMaps()
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d)
    {
        g_QueueCount = 0;
        return;
    }
    // Marks the display for the length of the pass; it has to be cleared at the end or later
    // drawing would count as part of it.
    d->ul_ObjectFlags |= GDI_Cul_OF_LightMapPass;
    GDI_ResetVertexShaderState();
    for (int32_t i = 0; i < g_QueueCount; ++i)
    {
        OBJ_tdst_GameObject* o = g_Queue[i].pst_Object;
        d->st_Driver.pfn_SetMatrix(&g_Queue[i].st_Matrix);
        d->pst_CurrentGameObject = o;
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        d->pst_CurrentGraphicObject = v->pst_GO;
        GDI_tdst_FogParams fog;
        // The driver gets the fog's address, or 0 without a zone. The variable lives for one turn
        // of the loop, so the address does not hold beyond it.
        d->st_Driver.pfn_Request(1, LIGHT_ZoneFog(v, true, &fog) ? reinterpret_cast<uintptr_t>(&fog) : 0);
        GEO_tdst_WorkWords* w = GEO_Work(d);
        // Drops colours and texture coordinates left by the object drawn before, in favour of one
        // constant grey.
        w->ul_ConstantColour = 0xFF808080;
        w->pul_Colours = nullptr;
        w->pst_UVs = nullptr;
        auto* m = static_cast<LIGHT_tdst_LightMap*>(v->pst_LightMap);
        d->st_Driver.pfn_SetTextureBlend(m ? m->w_Texture : -1, 0x74284, 0);
        if (GEO_tdst_Geometry* g = GEO_pst_FromObject(v->pst_GO)) PCLightMapPass_Draw(v, g);
    }
    g_QueueCount = 0;
    d->ul_ObjectFlags &= ~GDI_Cul_OF_LightMapPass;
}

// Light sets.

namespace
{

// Fills the gap with the last slot, so dropping the first of A, B, C leaves C, B. The order is not
// kept, and a loop must look at the same index again. Weights, when given, move along to stay
// matched to the slots.
void DropSlot(LIGHT_tdst_LightSet* s, int i, float* weights)
{
    if (s->uw_Count > 3) s->uw_Count = 3;
    const int last = int(s->uw_Count) - 1;
    if (i < 0 || i > last) return;
    // Released before the slot is overwritten, as the handle would otherwise be lost.
    LOA_Handle_Release(s->apst_Handles[i]);
    s->apst_Lights[i] = s->apst_Lights[last];
    s->apst_Handles[i] = s->apst_Handles[last];
    s->auc_State[i] = s->auc_State[last];
    s->af_Level[i] = s->af_Level[last];
    if (weights) weights[i] = weights[last];
    s->apst_Lights[last] = nullptr;
    s->apst_Handles[last] = nullptr;
    --s->uw_Count;
}

/// Appends a light held through a handle; false when no handle is left.
bool AddSlot(LIGHT_tdst_LightSet* s, OBJ_tdst_GameObject* light, uint8_t state, float level)
{
    if (s->uw_Count >= 3) return false;
    // The handle is taken before the count changes, so a failure leaves the set as it was.
    LOA_tdst_Handle* h = LOA_Handle_AcquireObject(light);
    if (!h) return false;
    const int i = s->uw_Count++;
    s->apst_Lights[i] = light;
    s->apst_Handles[i] = h;
    s->auc_State[i] = state;
    s->af_Level[i] = level;
    return true;
}

/// The lights of the set as their handles give them now: a removed light
/// becomes null (and is dropped by the fade).
void ResolveHandles(LIGHT_tdst_LightSet* s)
{
    for (int i = 0; i < s->uw_Count && i < 3; ++i)
    {
        void* object = nullptr;
        if (s->apst_Handles[i]) LOA_Handle_GetObject(s->apst_Handles[i], &object);
        s->apst_Lights[i] = static_cast<OBJ_tdst_GameObject*>(object);
    }
}

// Drops from the end so that nothing needs moving. A count above 3 still ends: the first call cuts
// it to 3 and returns, and the following ones remove the slots.
void ClearSlots(LIGHT_tdst_LightSet* s)
{
    while (s->uw_Count) DropSlot(s, int(s->uw_Count) - 1, nullptr);
}

// One more than the frame counter, so that frame 0 gives stamp 1 and not 0.
uint32_t FrameStamp(GDI_tdst_DisplayData* d)
{
    return d ? d->ul_FrameCounter + 1 : 1;
}

}  // namespace

// Moves each slot one step: state 0 rises, state 1 falls, state 2 holds. At 0.05 a call, a full
// fade takes about 20 calls. A slot whose light is gone or weighs nothing is dropped at once,
// whatever its level. Without weights only the lost lights go and the fades still advance.
void LIGHT_FadeLightSet(LIGHT_tdst_LightSet* s, const float* weights)
{
    float w[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < s->uw_Count && i < 3; ++i) w[i] = weights ? weights[i] : 1.0f;
    for (int i = 0; i < int(s->uw_Count);)
    {
        if (!s->apst_Lights[i] || w[i] <= 0.0f)
        {
            // Slot i now holds what was the last one, so the index stays; moving on would skip
            // that light.
            DropSlot(s, i, w);
            continue;
        }
        if (s->auc_State[i] == 0)
        {
            s->af_Level[i] += 0.05f;
            // Repeated steps of 0.05 do not sum to exactly 1, hence the small margin before the
            // level is set to 1 and held.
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

// Resolves the handles, weighs the lights, fades the present slots, and then sets states and adds
// newcomers. Resolving must come first, since slots are matched by object pointer. Fading before
// adding frees slots that newcomers can take in the same call.
void LIGHT_UpdateLightSet(GDI_tdst_LightList* list, OBJ_tdst_GameObject* o, LIGHT_tdst_LightSet* s, uint32_t mask,
                          const MATH_tdst_Vector* position, float radius)
{
    ResolveHandles(s);
    OBJ_tdst_GameObject* lights[32];
    float weights[32];
    const int32_t n = LIGHT_GatherLights(list, o, lights, weights, mask, position, radius);
    // A light of the set that was not gathered keeps weight 0, so the fade step drops it at once
    // instead of letting it fade.
    float setWeights[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < s->uw_Count; ++i)
        for (int32_t k = 0; k < n; ++k)
            if (lights[k] == s->apst_Lights[i]) setWeights[i] = weights[k];
    OBJ_tdst_GameObject* strongest[3];
    const int32_t count = LIGHT_PickStrongest(lights, weights, n, strongest, nullptr);
    LIGHT_FadeLightSet(s, setWeights);
    // A light no longer among the strongest starts to fall. If it returns before it is gone it
    // rises again from its present level, and a light that is kept and already full stays so.
    for (int i = 0; i < s->uw_Count; ++i)
    {
        bool kept = false;
        for (int32_t k = 0; k < count; ++k) kept = kept || strongest[k] == s->apst_Lights[i];
        if (!kept)
            s->auc_State[i] = 1;
        else if (s->auc_State[i] == 1)
            s->auc_State[i] = 0;
    }
    const bool first = !(s->uc_Flags & LIGHT_Cuc_SetInitialised);
    // A newcomer waits while three slots are taken, until a falling light has left. In the first
    // update lights come in at full level, since there is nothing to fade from.
    for (int32_t k = 0; k < count && s->uw_Count < 3; ++k)
    {
        bool present = false;
        for (int i = 0; i < s->uw_Count; ++i) present = present || s->apst_Lights[i] == strongest[k];
        if (!present) AddSlot(s, strongest[k], first ? 2 : 0, first ? 1.0f : 0.0f);
    }
    s->uc_Flags |= LIGHT_Cuc_SetInitialised;
}

// Turns a static set into a fading one once the object is more than 10 units from where the set
// was made, compared as a square of 100. Returns true in the call that makes the change.
bool LIGHT_ReleaseStaticSet(LIGHT_tdst_LightSet* s, const MATH_tdst_Vector* position)
{
    if (!(s->uc_Flags & LIGHT_Cuc_SetStatic)) return false;
    MATH_tdst_Vector moved;
    MATH_SubVector(&moved, position, &s->st_Position);
    if (Dot(moved, moved) <= 100.0f) return false;
    s->uc_Flags = uint8_t((s->uc_Flags & ~LIGHT_Cuc_SetStatic) | LIGHT_Cuc_SetFades);
    if (s->uw_Count > 3) s->uw_Count = 3;
    // The lights held so far start the fading phase at full level, so the change itself is not
    // visible.
    for (int i = 0; i < s->uw_Count; ++i)
    {
        s->auc_State[i] = 2;
        s->af_Level[i] = 1.0f;
    }
    return true;
}

// The slots go first, since freeing the set alone would leave its handles held. The owner must
// clear its own pointer to the set.
void LIGHT_FreeLightSet(LIGHT_tdst_LightSet* s)
{
    if (!s) return;
    ClearSlots(s);
    OBJ_Free(s);
}

LIGHT_tdst_LightSet* LIGHT_pst_GetLightSet(OBJ_tdst_GameObject* o)
{
    ANI_tdst_Anim* a = AnimOf(o);
    return a ? a->pst_LightSet : nullptr;
}

bool LIGHT_b_LightSetPrepared(OBJ_tdst_GameObject* o)
{
    LIGHT_tdst_LightSet* s = LIGHT_pst_GetLightSet(o);
    return s && s->ul_PreparedFrame == FrameStamp(GDI_gpst_CurrentDisplay);
}

// Brings the light set of an animated object up to date for this frame, making it on first use. It
// is shared from the zone object, built once and kept, or faded each frame. Returns null without
// an animation or a display.
LIGHT_tdst_LightSet* LIGHT_PrepareLightSet(OBJ_tdst_GameObject* o)
{
    ANI_tdst_Anim* a = AnimOf(o);
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!a || !d) return nullptr;
    if (!a->pst_LightSet)
    {
        a->pst_LightSet = OBJ_New<LIGHT_tdst_LightSet>();
        // Makes the first ambient update take its colour at once instead of blending from an empty
        // state.
        a->pst_LightSet->st_Ambient.uc_Flags = LIGHT_Cuc_AmbientUninitialised;
    }
    LIGHT_tdst_LightSet* s = a->pst_LightSet;
    const uint32_t stamp = FrameStamp(d);
    OBJ_tdst_GameObject* zone = nullptr;
    // Must precede the gathering below, which reads the zone bits from this same ambient state. It
    // also finds the zone object whose set may be shared.
    LIGHT_ComputeAmbient(o, &s->st_Ambient, &zone);
    const MATH_tdst_Vector& position = OBJ_pst_GetAbsoluteMatrix(o)->T;

    // Lit through another object: share its set when it is ready this frame
    // (the copy holds its own handles).
    LIGHT_tdst_LightSet* shared = zone && zone != o ? LIGHT_pst_GetLightSet(zone) : nullptr;
    // Works when the zone object was prepared earlier in the same frame; otherwise the object gets
    // lights of its own below.
    if (shared && shared->ul_PreparedFrame == stamp)
    {
        ClearSlots(s);
        for (int i = 0; i < shared->uw_Count; ++i)
            AddSlot(s, shared->apst_Lights[i], shared->auc_State[i], shared->af_Level[i]);
        s->uc_Flags = shared->uc_Flags;
        s->st_Position = shared->st_Position;
        s->ul_PreparedFrame = stamp;
        return s;
    }

    uint32_t mask = 0;
    if (OBJ_tdst_Visual* v = VisualOf(o)) mask = v->ul_DisplayWord & 0xFF;
    // An object carried by a father moves with it: its set fades from the
    // start instead of holding what it found where it stood.
    if (OBJ_HasFather(o))
        s->uc_Flags = uint8_t((s->uc_Flags & ~LIGHT_Cuc_SetStatic) | LIGHT_Cuc_SetFades);
    if (!(s->uc_Flags & LIGHT_Cuc_SetInitialised) && !(s->uc_Flags & LIGHT_Cuc_SetFades))
    {
        // A static set from the strongest lights where the object stands.
        GDI_tdst_StrongestLights strongest{};
        LIGHT_SelectStrongest(&d->st_LightList, o, &strongest, &position);
        ClearSlots(s);
        for (int32_t i = 0; i < strongest.l_Count; ++i) AddSlot(s, strongest.dpst_Lights[i], 2, 1.0f);
        s->st_Position = position;
        // Assigned rather than added, so the set starts as static with no other bits left over.
        s->uc_Flags = LIGHT_Cuc_SetInitialised | LIGHT_Cuc_SetStatic;
    }
    else if (s->uc_Flags & LIGHT_Cuc_SetStatic)
    {
        ResolveHandles(s);
        LIGHT_FadeLightSet(s, nullptr);  // drops lights that are gone
        // May switch the set to fading, and the separate test that follows then updates it in this
        // same call.
        LIGHT_ReleaseStaticSet(s, &position);
    }
    if (s->uc_Flags & LIGHT_Cuc_SetFades)
    {
        // The lights are weighed as if the object stood nearer them by its
        // distance to the eye (the centre of its box, else its position).
        MATH_tdst_Vector centre = position, min, max;
        if (LIGHT_GetWorldBox(o, &min, &max))
            centre = {0.5f * (min.x + max.x), 0.5f * (min.y + max.y), 0.5f * (min.z + max.z)};
        MATH_tdst_Vector fromEye;
        MATH_SubVector(&fromEye, &centre, &d->st_Camera.st_Matrix.T);
        LIGHT_UpdateLightSet(&d->st_LightList, o, s, mask, &position, Length(fromEye));
    }
    // Set last, so LIGHT_b_LightSetPrepared and objects sharing this set take it for ready once
    // its slots are done.
    s->ul_PreparedFrame = stamp;
    return s;
}

GFX_tdst_Object* GFX_GetDrawableGeometry(GFX_tdst_Object* o)
{
    if (!o) return nullptr;
    const uint32_t type = GFX_ul_Type(o);
    if (type == GFX_C_Type_Geometry || type == GFX_C_Type_ElementSet) return o;
    // The first level stands for the whole object; its type is not checked, and it may be null.
    if (type == GFX_C_Type_LOD) return reinterpret_cast<LOD_tdst_LevelOfDetail*>(o)->apst_Levels[0];
    return nullptr;
}

// Writes each matrix at the bone's own index, not in list order. Missing bones and indices at or
// past capacity are skipped, leaving their entries in out as they were. The loop runs downwards,
// so of two bones with one index the earlier in the list wins.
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
