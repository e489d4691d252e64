// Sound zones, modifier type 15.

#include "modifier/MDFsoundzone.h"

#include <cstring>

#include "collision/COLintersect.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "modifier/MDFhooked.h"
#include "sdk/MATHs/MATHmatrix.h"

namespace
{
// Plays one list of sounds when the listener or the main actor enters a zone and another when both
// have left it. The shapes, a box or a sphere, are stored in the owner's space and tested through
// its matrix on each apply. State bits in the zone's flags remember what has already been played,
// so a list runs on a change only. A directional zone instead follows which side of the owner the
// main actor is on. The exit shape is either a separate allocation or a pointer to the entry
// shape, and copying, freeing and loading all depend on telling these apart.
uint32_t ShapeFloats(uint8_t shape)
{
    return shape == MDF_C_SoundZoneBox ? 6 : shape == MDF_C_SoundZoneSphere ? 4 : 0;
}

void FreeShape(MDF_tdst_SoundZoneShape* s)
{
    OBJ_Free(s->pf_Data);
    s->pf_Data = nullptr;
    s->uc_Shape = 0;
}

// Overwrites the target's pointer without freeing it, so the target must hold no data. An unknown
// shape or missing floats leaves it null.
void CopyShape(MDF_tdst_SoundZoneShape* to, const MDF_tdst_SoundZoneShape* from)
{
    to->uc_Shape = from->uc_Shape;
    to->pf_Data = nullptr;
    const uint32_t n = ShapeFloats(from->uc_Shape);
    if (!n || !from->pf_Data) return;
    to->pf_Data = static_cast<float*>(OBJ_p_Alloc(4 * n));
    std::memcpy(to->pf_Data, from->pf_Data, 4 * n);
}

MDF_tdst_SoundZone* ZoneData(MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_SoundZone*>(m->p_Data); }

// Returns false only if a keyed event gave -1. Callers then leave the state bit as it was, so the
// next apply runs the whole list again. With sound off or no list it returns true and the state
// moves on.
bool PlayList(OBJ_tdst_GameObject* object, const MDF_tdst_SoundZone* z, bool exit)
{
    const MDF_tdst_SoundServices& snd = MDF_gst_SoundServices;
    if (!snd.pfn_SoundOn()) return true;
    const uint32_t count = exit ? z->ul_ExitCount : z->ul_EnterCount;
    const int32_t* kinds = exit ? z->pl_ExitKinds : z->pl_EnterKinds;
    const uint32_t* events = exit ? z->pul_ExitEvents : z->pul_EnterEvents;
    if (!kinds || !events) return true;
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!events[i]) continue;
        const int32_t kind = kinds[i];
        // These kinds go to the music slot of the same number and never make the list fail; the
        // others are played as events on the object.
        if (kind == 0 || kind == 3 || kind == 4 || kind == 5)
            snd.pfn_SetMusicSlot(kind, events[i]);
        else if (snd.pfn_PlayEventKeyed((z->ul_Flags & MDF_Cul_SoundZoneNoPosition) ? -1 : 1, object, kind, events[i],
                                        exit ? 1 : 0) == -1)
            ok = false;
    }
    return ok;
}

void ZoneCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    // The source is not handed to the allocation: a plain copy would share its arrays and leave
    // the exit pointer aimed into the source.
    auto* d = static_cast<MDF_tdst_SoundZone*>(MDF_AllocData(m, sizeof(MDF_tdst_SoundZone), nullptr));
    d->pst_ExitZone = &d->st_Zone;
    if (const auto* s = static_cast<const MDF_tdst_SoundZone*>(source))
    {
        d->ul_Flags = s->ul_Flags;
        d->ul_EnterCount = s->ul_EnterCount;
        d->pl_EnterKinds = MDF_CopyArray(s->pl_EnterKinds, s->ul_EnterCount);
        d->pul_EnterEvents = MDF_CopyArray(s->pul_EnterEvents, s->ul_EnterCount);
        d->ul_ExitCount = s->ul_ExitCount;
        d->pl_ExitKinds = MDF_CopyArray(s->pl_ExitKinds, s->ul_ExitCount);
        d->pul_ExitEvents = MDF_CopyArray(s->pul_ExitEvents, s->ul_ExitCount);
        CopyShape(&d->st_Zone, &s->st_Zone);
        // Only a separate exit shape is duplicated; otherwise the copy keeps pointing at its own
        // entry shape.
        if (s->pst_ExitZone && s->pst_ExitZone != &s->st_Zone)
        {
            d->pst_ExitZone = OBJ_New<MDF_tdst_SoundZoneShape>();
            CopyShape(d->pst_ExitZone, s->pst_ExitZone);
        }
    }
    m->ul_Flags |= MDF_Cul_HookedStep;
}

void FreeContent(MDF_tdst_SoundZone* d)
{
    OBJ_Free(d->pl_EnterKinds);
    OBJ_Free(d->pul_EnterEvents);
    OBJ_Free(d->pl_ExitKinds);
    OBJ_Free(d->pul_ExitEvents);
    // The exit pointer may refer to the member inside d, which must not be freed on its own.
    if (d->pst_ExitZone && d->pst_ExitZone != &d->st_Zone)
    {
        FreeShape(d->pst_ExitZone);
        OBJ_Free(d->pst_ExitZone);
    }
    FreeShape(&d->st_Zone);
    *d = MDF_tdst_SoundZone{};
    // The reset nulled the pointer; the rule that it always refers to a shape is restored here.
    d->pst_ExitZone = &d->st_Zone;
}

void ZoneDestroy(MDF_tdst_Modifier* m)
{
    if (MDF_tdst_SoundZone* d = ZoneData(m)) FreeContent(d);
    MDF_FreeData(m);
    m->ul_Flags = MDF_Cul_Disabled;
}

// Forgets the inside and side state, so a zone that still holds the listener plays its enter list
// again at the next apply.
void ZoneReinit(MDF_tdst_Modifier* m)
{
    m->ul_Flags = MDF_Cul_HookedStep;
    if (MDF_tdst_SoundZone* d = ZoneData(m))
        d->ul_Flags &= ~(MDF_Cul_SoundZoneInside | MDF_Cul_SoundZoneFront | MDF_Cul_SoundZoneBack);
}

/// One list of entries: ids with kinds (versions 2, 3) or ids alone, kind 2.
void ReadEntries(OBJ_tdst_LoadCursor* c, uint32_t* count, int32_t** kinds, uint32_t** events, bool withKinds)
{
    const uint32_t n = OBJ_Cursor_U32(c);
    // Dividing the bytes left avoids an overflow of n * 8 and stops a bad count before anything is
    // allocated. With 20 bytes left and kinds present, 20 / 8 = 2, so a count of 3 is refused.
    if (c->b_Bad || n > OBJ_Cursor_Left(c) / (withKinds ? 8 : 4))
    {
        c->b_Bad = true;
        return;
    }
    *count = n;
    // An empty list keeps null arrays, which playing accepts as nothing to do.
    if (!n) return;
    *kinds = static_cast<int32_t*>(OBJ_p_Alloc(4 * n));
    *events = static_cast<uint32_t*>(OBJ_p_Alloc(4 * n));
    for (uint32_t i = 0; i < n; ++i)
    {
        (*events)[i] = MDF_StoreSoundId(OBJ_Cursor_U32(c));
        (*kinds)[i] = withKinds ? int32_t(OBJ_Cursor_U32(c)) : 2;
    }
}

void ReadShape(OBJ_tdst_LoadCursor* c, MDF_tdst_SoundZoneShape* s)
{
    s->uc_Shape = OBJ_Cursor_U8(c);
    const uint32_t n = ShapeFloats(s->uc_Shape);
    // Without a known shape the number of floats to read is unknown, so the rest of the stream
    // can't be followed.
    if (c->b_Bad || !n)
    {
        c->b_Bad = true;  // a zone of no known shape
        return;
    }
    s->pf_Data = static_cast<float*>(OBJ_p_Alloc(4 * n));
    for (uint32_t i = 0; i < n; ++i) s->pf_Data[i] = OBJ_Cursor_Float(c);
}

uint32_t ZoneLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    MDF_tdst_SoundZone* d = ZoneData(m);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    const uint32_t size = OBJ_Cursor_U32(c);
    const uint32_t version = OBJ_Cursor_U32(c);
    if (c->b_Bad) return 0;
    // An unknown version is stepped over and the present content kept. The size excludes the two
    // leading words, hence the 8 added.
    if (version < 1 || version > 3)
    {
        OBJ_Cursor_Skip(c, size);
        return size + 8;
    }
    FreeContent(d);
    d->ul_Flags = OBJ_Cursor_U32(c);
    ReadEntries(c, &d->ul_EnterCount, &d->pl_EnterKinds, &d->pul_EnterEvents, version >= 2);
    if (!c->b_Bad) ReadEntries(c, &d->ul_ExitCount, &d->pl_ExitKinds, &d->pul_ExitEvents, version >= 2);
    if (version < 3) OBJ_Cursor_Skip(c, version == 2 ? 16 : 8);
    if (!c->b_Bad) ReadShape(c, &d->st_Zone);
    // Version 3 stores an exit shape only when there are exit entries and the zone is not
    // directional; reading one in other cases would misplace the cursor.
    const bool exitBlock = version < 3 || (d->ul_ExitCount && !(d->ul_Flags & MDF_Cul_SoundZoneDirectional));
    if (!c->b_Bad && exitBlock)
    {
        d->pst_ExitZone = OBJ_New<MDF_tdst_SoundZoneShape>();
        ReadShape(c, d->pst_ExitZone);
        // Older files always hold an exit zone; without exit entries it is dropped.
        if (!d->ul_ExitCount)
        {
            FreeShape(d->pst_ExitZone);
            OBJ_Free(d->pst_ExitZone);
            d->pst_ExitZone = &d->st_Zone;
        }
    }
    return uint32_t(c->pc - start);
}

bool Inside(const MATH_tdst_Vector* p, const MATH_tdst_Matrix* m, const MDF_tdst_SoundZoneShape* zone)
{
    return p && MDF_SoundZone_IsInside(p, m, zone);
}

void ZoneApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    MDF_tdst_SoundZone* d = ZoneData(m);
    OBJ_tdst_GameObject* owner = m->pst_Owner;
    if (!d || !owner || !owner->pst_Matrices) return;
    if (!MDF_gst_SoundServices.pfn_SoundOn() || (m->ul_Flags & MDF_Cul_Frozen)) return;
    MATH_tdst_Vector listener;
    MDF_gst_SoundServices.pfn_ListenerPosition(&listener);
    const OBJ_tdst_GameObject* hero = AI_gpst_MainActors[0];
    const MATH_tdst_Vector* H = hero && hero->pst_Matrices ? &hero->pst_Matrices->T : nullptr;
    const MATH_tdst_Matrix* matrix = owner->pst_Matrices;
    if (!(d->ul_Flags & MDF_Cul_SoundZoneDirectional))
    {
        if (d->ul_Flags & MDF_Cul_SoundZoneInside)
        {
            // Leaving needs both points outside the exit shape, while entering needs just one
            // inside the entry shape. With an entry radius of 10 and an exit radius of 12, a point
            // at 11 stays inside but does not enter, which prevents flicker at the border.
            if (!Inside(&listener, matrix, d->pst_ExitZone) && !Inside(H, matrix, d->pst_ExitZone) &&
                PlayList(owner, d, true))
                d->ul_Flags &= ~MDF_Cul_SoundZoneInside;
        }
        else if (!MDF_gst_Services.pfn_IsRewinding() &&
                 (Inside(&listener, matrix, &d->st_Zone) || Inside(H, matrix, &d->st_Zone)) && PlayList(owner, d, false))
            d->ul_Flags |= MDF_Cul_SoundZoneInside;
        return;
    }
    // The directional test uses the main actor alone; without one the side bits stay as they are.
    if (!H) return;
    switch (MDF_SoundZone_GetSide(H, matrix, &d->st_Zone, &matrix->J))
    {
    // Front plays the enter list and back the exit list, once per change of side, as each sets its
    // own bit and clears the other.
    case 32:
        if (!(d->ul_Flags & MDF_Cul_SoundZoneFront) && PlayList(owner, d, false))
            d->ul_Flags = (d->ul_Flags | MDF_Cul_SoundZoneFront) & ~MDF_Cul_SoundZoneBack;
        break;
    case 64:
        if (!(d->ul_Flags & MDF_Cul_SoundZoneBack) && PlayList(owner, d, true))
            d->ul_Flags = (d->ul_Flags | MDF_Cul_SoundZoneBack) & ~MDF_Cul_SoundZoneFront;
        break;
    // Outside the shape both bits go, so coming back on the same side plays again.
    default: d->ul_Flags &= ~(MDF_Cul_SoundZoneFront | MDF_Cul_SoundZoneBack); break;
    }
}
}  // namespace

bool MDF_SoundZone_PlayEnter(OBJ_tdst_GameObject* object, MDF_tdst_SoundZone* zone)
{
    return PlayList(object, zone, false);
}

bool MDF_SoundZone_PlayExit(OBJ_tdst_GameObject* object, MDF_tdst_SoundZone* zone)
{
    return PlayList(object, zone, true);
}

namespace
{
/// A zone holding the listener (inside, not directional) plays one of its
/// lists again; then the cleared bits go. The flags before the change.
uint32_t Replay(MDF_tdst_Modifier* modifier, bool exit, uint32_t cleared)
{
    MDF_tdst_SoundZone* d = ZoneData(modifier);
    if (!d) return 0;
    const uint32_t before = d->ul_Flags;
    if ((before & MDF_Cul_SoundZoneInside) && !(before & MDF_Cul_SoundZoneDirectional))
        PlayList(modifier->pst_Owner, d, exit);
    // The bits go whether or not the list could be played.
    d->ul_Flags &= ~cleared;
    return before;
}
}  // namespace

uint32_t MDF_SoundZone_ForceExit(MDF_tdst_Modifier* modifier)
{
    return Replay(modifier, true, MDF_Cul_SoundZoneInside | MDF_Cul_SoundZoneFront | MDF_Cul_SoundZoneBack);
}

uint32_t MDF_SoundZone_Retrigger(MDF_tdst_Modifier* modifier)
{
    // "Inside" stays: the enter sounds play again now, and the zone's next
    // apply must not start them a second time while the listener stays.
    return Replay(modifier, false, MDF_Cul_SoundZoneFront | MDF_Cul_SoundZoneBack);
}

bool MDF_SoundZone_IsInside(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* matrix,
                            const MDF_tdst_SoundZoneShape* zone)
{
    if (!zone || !zone->pf_Data) return false;
    const float* f = zone->pf_Data;
    if (zone->uc_Shape == MDF_C_SoundZoneBox)
    {
        // The first three floats are the upper corner, the last three the lower; the test takes
        // the lower first.
        const MATH_tdst_Vector upper{f[0], f[1], f[2]}, lower{f[3], f[4], f[5]};
        return COL_IsPointInBoxLocal(&lower, &upper, matrix, point) != 0;
    }
    if (zone->uc_Shape == MDF_C_SoundZoneSphere)
    {
        // Only the centre goes through the matrix; the radius f[3] is used as stored.
        const MATH_tdst_Vector local{f[0], f[1], f[2]};
        MATH_tdst_Vector centre;
        MATH_TransformPoint(&centre, matrix, &local);
        return COL_PointsWithin(&centre, f[3], point) != 0;
    }
    return false;
}

uint32_t MDF_SoundZone_GetSide(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* matrix,
                               const MDF_tdst_SoundZoneShape* zone, const MATH_tdst_Vector* facing)
{
    if (!MDF_SoundZone_IsInside(point, matrix, zone)) return 0;
    // A box is split at the owner's origin, not at the box's middle; a sphere at its transformed
    // centre.
    MATH_tdst_Vector reference = matrix->T;
    if (zone->uc_Shape == MDF_C_SoundZoneSphere)
    {
        const MATH_tdst_Vector local{zone->pf_Data[0], zone->pf_Data[1], zone->pf_Data[2]};
        MATH_TransformPoint(&reference, matrix, &local);
    }
    const float dot = (point->x - reference.x) * facing->x + (point->y - reference.y) * facing->y +
                      (point->z - reference.z) * facing->z;
    // With facing (0, 1, 0), a point 2 ahead of the reference gives 2 and so 32; a point exactly
    // on the dividing plane gives 0 and counts as 64.
    return dot > 0.0f ? 32 : 64;
}

void MDF_SoundZone_GetCentre(const MDF_tdst_SoundZoneShape* zone, MATH_tdst_Vector* out)
{
    *out = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    // The result is in the owner's space and stays zero without shape data. A box with corners (2,
    // 4, 6) and (0, 0, 2) gives (1, 2, 4).
    if (!zone || !zone->pf_Data) return;
    const float* f = zone->pf_Data;
    if (zone->uc_Shape == MDF_C_SoundZoneBox)
        *out = MATH_tdst_Vector{(f[0] + f[3]) * 0.5f, (f[1] + f[4]) * 0.5f, (f[2] + f[5]) * 0.5f};
    else if (zone->uc_Shape == MDF_C_SoundZoneSphere)
        *out = MATH_tdst_Vector{f[0], f[1], f[2]};
}

const MDF_tdst_Desc MDF_gst_Desc_SoundZone = {15, ZoneCreate, ZoneDestroy, ZoneApply, MDF_EmptyOperation,
                                              ZoneLoad, ZoneReinit, nullptr};
