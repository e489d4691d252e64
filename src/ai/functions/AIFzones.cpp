// Zones, group marks and view marks: the zone table, the zone step of the AI
// pass and the functions that set or clear the view mark on groups and zones.

#include "ai/functions/AIFzones.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/AIhandler.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIfunctions.h"
#include "collision/COLvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/SECtors/MDFsector.h"
#include "engine/WORld/WORcull.h"
#include "engine/WORld/WORworld.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "sdk/ERRors/ERRlog.h"

// Sorts objects into zones, where a zone is an object whose bounding volume gathers members, and
// sets the view mark on groups and zones. A member's extended record holds its zone and slot, so
// it can leave without a search. AI_UpdateObjectZone moves an object when the zone holding it
// changes, and the mark functions work on the member lists this builds. Both tables are kept
// without gaps by moving the last entry into a freed one, so the indices stored in the members
// must follow each move.
OBJ_tdst_GameObject* AI_gapst_Zones[AI_Cl_MaxZones];
int32_t AI_gi_NbZones;
int32_t AI_gai_ZoneMemberCount[AI_Cl_MaxZones];
OBJ_tdst_GameObject* AI_gaapst_ZoneMembers[AI_Cl_MaxZones][AI_Cl_MaxZoneMembers];

namespace
{
constexpr uint32_t kSkipZones = 0x00010000;
/// The view mark: the display pass skips objects that carry it.
constexpr uint32_t kViewMark = 0x00020000;
constexpr uint32_t kInactive = OBJ_C_ControlFlag_NoDisplay;
// Objects with this bit are in no zone: HoldingZone answers -1 for them, and the next zone update
// takes them out of the zone they were in.
constexpr uint32_t kNeverZoned = 0x10000000;

/// A full zone's refusal is logged once until the zone has room again.
bool s_FullLogged[AI_Cl_MaxZones];

void SetMark(OBJ_tdst_GameObject* o, bool on)
{
    o->ul_ControlFlags = on ? o->ul_ControlFlags | kViewMark : o->ul_ControlFlags & ~kViewMark;
}

/// Zone and slot of the object; null without extended record.
OBJ_tdst_Extended* Entry(OBJ_tdst_GameObject* o)
{
    return o ? o->pst_Extended : nullptr;
}

// Zone and slot are always written together; -1 for both means that the object is in no zone.
void SetZone(OBJ_tdst_Extended* e, int32_t zone, int32_t slot)
{
    e->w_AIList = int16_t(zone);
    e->w_AIListIndex = int16_t(slot);
}

/// The zone's last member takes the object's slot; optionally the freed
/// last slot is cleared.
void Leave(OBJ_tdst_Extended* e, bool clearLast)
{
    const int32_t z = e->w_AIList, s = e->w_AIListIndex;
    // An object without a zone ends here, as does one whose stored zone or slot lies outside the
    // current tables, so calling this for a non-member changes nothing.
    if (z < 0 || z >= AI_gi_NbZones || s < 0 || s >= AI_gai_ZoneMemberCount[z]) return;
    // With five members and slot 1 leaving, the member of slot 4 moves to slot 1 and the count
    // becomes 4. If the last member itself leaves, it is written over itself and only the count
    // changes.
    const int32_t last = --AI_gai_ZoneMemberCount[z];
    s_FullLogged[z] = false;
    OBJ_tdst_GameObject* moved = AI_gaapst_ZoneMembers[z][last];
    AI_gaapst_ZoneMembers[z][s] = moved;
    if (moved && moved->pst_Extended) moved->pst_Extended->w_AIListIndex = int16_t(s);
    if (clearLast) AI_gaapst_ZoneMembers[z][last] = nullptr;
}

/// The first zone whose volume holds the object's position, -1 for none.
int32_t HoldingZone(OBJ_tdst_GameObject* o)
{
    // Where zones overlap, the lowest index wins. Removing a zone can move the last one to a lower
    // index and so change which of them wins.
    if (o->ul_ControlFlags & kNeverZoned) return -1;
    for (int32_t z = 0; z < AI_gi_NbZones; ++z)
        if (AI_gapst_Zones[z] && AI_gapst_Zones[z]->pst_BV && COL_IntersectBVs(AI_gapst_Zones[z], o, 0)) return z;
    return -1;
}

int32_t ZoneIndexOf(const OBJ_tdst_GameObject* o)
{
    for (int32_t z = 0; z < AI_gi_NbZones; ++z)
        if (AI_gapst_Zones[z] == o) return z;
    return -1;
}

bool UsableZone(int32_t zone)
{
    // 65535 is what -1 becomes when it is cut to 16 bits without a sign, so it counts as no zone,
    // as a negative index does.
    return zone != 0xffff && zone >= 0 && zone < AI_gi_NbZones;
}
}  // namespace

void AI_UpdateObjectZone(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Extended* e = Entry(object);
    if (!e || !object->pst_BV) return;
    int32_t z = HoldingZone(object);
    if (z == e->w_AIList) return;  // same zone, or still in none: the mark stays
    // The old zone is left before the new one is checked for room, so an object refused by a full
    // zone ends up in none. The freed last slot need not be cleared, since readers stop at the
    // member count.
    Leave(e, false);
    if (z >= 0 && AI_gai_ZoneMemberCount[z] >= AI_Cl_MaxZoneMembers)
    {
        if (!s_FullLogged[z])
            ERR_LogPrintf("AI zone %d: already %d members, more are refused\n", z, AI_Cl_MaxZoneMembers);
        s_FullLogged[z] = true;
        // The refused object is stored with zone -1, so a later update finds a difference again
        // and makes another attempt.
        z = -1;
    }
    if (z < 0)
        SetZone(e, -1, -1);
    else
    {
        const int32_t slot = AI_gai_ZoneMemberCount[z]++;
        AI_gaapst_ZoneMembers[z][slot] = object;
        SetZone(e, z, slot);
    }
    // Reached on a change of zone only, so a mark set for the old zone does not follow the object.
    SetMark(object, false);
}

void AI_RemoveObjectFromZone(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Extended* e = Entry(object);
    if (!e) return;
    // Here the freed slot is cleared too, so that the table keeps no pointer to the removed object
    // in it.
    Leave(e, true);
    SetZone(e, -1, -1);
}

void AI_ResetZones()
{
    // Only the number of zones and the log flags are reset. The member count of an entry is set to
    // 0 when registration hands the entry out again.
    AI_gi_NbZones = 0;
    std::fill(std::begin(s_FullLogged), std::end(s_FullLogged), false);
}

// Answers the index of the new zone, or -1 when it is switched off, the object is null or the
// table is full. The index holds only until a zone is unregistered, because the last zone may then
// move.
int32_t AI_EvalFunc_OBJZoneRegister_C(OBJ_tdst_GameObject* object, int32_t on)
{
    if (!on || !object) return -1;
    if (AI_gi_NbZones >= AI_Cl_MaxZones)
    {
        ERR_LogPrintf("AI zones: already %d zones, one more refused\n", AI_Cl_MaxZones);
        return -1;
    }
    const int32_t z = AI_gi_NbZones++;
    AI_gapst_Zones[z] = object;
    AI_gai_ZoneMemberCount[z] = 0;
    s_FullLogged[z] = false;
    return z;
}

void AI_EvalFunc_OBJZoneUnregister_C(OBJ_tdst_GameObject* object)
{
    const int32_t i = object ? ZoneIndexOf(object) : -1;
    if (i < 0) return;
    // The members of the removed zone are released before the last zone is copied over them; the
    // other order would release the wrong objects. With three zones and zone 0 removed, zone 2
    // moves to entry 0.
    const int32_t last = --AI_gi_NbZones;
    for (int32_t m = 0; m < AI_gai_ZoneMemberCount[i]; ++m)
        if (OBJ_tdst_GameObject* o = AI_gaapst_ZoneMembers[i][m])
        {
            if (o->pst_Extended) SetZone(o->pst_Extended, -1, -1);
            SetMark(o, false);
        }
    // The last zone moves into the freed entry; when it is the one removed,
    // its members already left it.
    if (i != last)
    {
        AI_gapst_Zones[i] = AI_gapst_Zones[last];
        AI_gai_ZoneMemberCount[i] = AI_gai_ZoneMemberCount[last];
        s_FullLogged[i] = s_FullLogged[last];
        std::copy_n(AI_gaapst_ZoneMembers[last], AI_gai_ZoneMemberCount[i], AI_gaapst_ZoneMembers[i]);
        // The members were copied in the same order, so their slots still hold and only the zone
        // number has to be rewritten.
        for (int32_t m = 0; m < AI_gai_ZoneMemberCount[i]; ++m)
            if (OBJ_tdst_GameObject* o = AI_gaapst_ZoneMembers[i][m]; o && o->pst_Extended)
                o->pst_Extended->w_AIList = int16_t(i);
    }
    AI_gapst_Zones[last] = nullptr;
    AI_gai_ZoneMemberCount[last] = 0;
}

// Marks the members of the group and then those of the zone. An unusable zone index skips only the
// second half.
void AI_EvalFunc_OBJSetViewMark_C(OBJ_tdst_GameObject* object, int32_t zone, int32_t on)
{
    AI_ForEachGroupMember(object, [](OBJ_tdst_GameObject* m, int32_t set) { SetMark(m, set != 0); }, on);
    if (!UsableZone(zone)) return;
    for (int32_t m = 0; m < AI_gai_ZoneMemberCount[zone]; ++m)
        if (AI_gaapst_ZoneMembers[zone][m]) SetMark(AI_gaapst_ZoneMembers[zone][m], on != 0);
}

void AI_EvalFunc_OBJGroupSkipZones_C(OBJ_tdst_GameObject* object)
{
    AI_ForEachGroupMember(object, [](OBJ_tdst_GameObject* m, int32_t) { m->ul_ControlFlags |= kSkipZones; }, 0);
}

namespace
{
/// The view's display camera placed from the view and its culling planes
/// prepared; null without a view, camera or display.
const CAM_tdst_Camera* PrepareView(int32_t index)
{
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world || !world->pst_Views || index < 0 || uint32_t(index) >= world->ul_NbViews) return nullptr;
    WOR_tdst_View* view = static_cast<WOR_tdst_View*>(world->pst_Views) + index;
    if (!view->pst_CameraObject) return nullptr;
    // The callback runs before st_Matrix is read, so the camera is placed from the updated view.
    // The view matrix, the planes and the culling setup then follow in that order.
    if (view->pfn_Update) view->pfn_Update(view);
    auto* d = static_cast<GDI_tdst_DisplayData*>(view->pst_Display);
    if (!d) return nullptr;
    CAM_SetFromObjectMatrix(d, &view->st_Matrix);
    CAM_ComputeViewMatrix(&d->st_Camera);
    CAM_ComputeFrustumPlanes(&d->st_Camera);
    WOR_View_SetupFrustum(&d->st_Camera);
    return &d->st_Camera;
}

/// The candidates that can hide something: in view and not inactive.
std::vector<OBJ_tdst_GameObject*> Hiders(const AI_tdst_ObjectArray* candidates)
{
    std::vector<OBJ_tdst_GameObject*> hiders;
    // The capacity bounds the scan, but the first word that gives no object ends it, so entries
    // behind a gap are not looked at.
    for (uint32_t i = 0; candidates->puc_First && i < candidates->ul_Capacity; ++i)
    {
        uint32_t word;
        std::memcpy(&word, candidates->puc_First + 4 * i, 4);
        OBJ_tdst_GameObject* o = AI_ValueToObject(word);
        if (!o) break;
        if (o->pst_BV && !(o->ul_ControlFlags & kInactive) && !WOR_View_IsObjectOutside(o, 0)) hiders.push_back(o);
    }
    return hiders;
}
}  // namespace

// Clears the view mark of group and zone members that lie in the view narrowed to the outline of
// one of the candidates, and sets it on the rest. If no candidate is in view, they are all marked.
void AI_EvalFunc_OBJGroupViewMark_C(OBJ_tdst_GameObject* object, const AI_tdst_ObjectArray* candidates,
                                    int32_t view, int32_t zone)
{
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Group) || !object->pst_Extended ||
        !object->pst_Extended->pst_Group)
        return;
    const CAM_tdst_Camera* camera = PrepareView(view);
    if (!camera) return;
    // PrepareView answers the display's live camera; the copy gives each narrowing the same
    // unchanged starting point.
    const CAM_tdst_Camera copy = *camera;
    // Static, because a lambda without captures can still reach a static variable; it is emptied
    // at each call for that reason.
    static std::vector<OBJ_tdst_GameObject*> s_Marked;
    s_Marked.clear();
    AI_ForEachGroupMember(object, [](OBJ_tdst_GameObject* m, int32_t) { s_Marked.push_back(m); }, 0);
    if (UsableZone(zone))
        for (int32_t m = 0; m < AI_gai_ZoneMemberCount[zone]; ++m)
            if (AI_gaapst_ZoneMembers[zone][m]) s_Marked.push_back(AI_gaapst_ZoneMembers[zone][m]);
    std::vector<OBJ_tdst_GameObject*> hidden;
    // The range is evaluated once, before the first narrowing, so the candidates are tested
    // against the whole view.
    for (OBJ_tdst_GameObject* h : Hiders(candidates))
    {
        const MDF_tdst_PortalEntry outline{nullptr, nullptr, h->pst_BV, &h->pst_Matrices[0].T};
        if (!MDF_Sector_NarrowViewToPortal(&outline, &copy))
        {
            // The narrowing failed: the culling setup of the whole view is restored and no mark is
            // changed, because marks are written only after the loop.
            WOR_View_SetupFrustum(&copy);
            return;
        }
        for (OBJ_tdst_GameObject* m : s_Marked)
            if (m && !WOR_View_IsObjectOutside(m, 0)) hidden.push_back(m);
        // Members already found are nulled, so later candidates skip them. The search also catches
        // an object listed twice, once by its group and once by its zone.
        for (OBJ_tdst_GameObject*& m : s_Marked)
            if (std::find(hidden.begin(), hidden.end(), m) != hidden.end()) m = nullptr;
    }
    // Puts the culling back to the whole view, since the outside test goes by the planes set up
    // last.
    WOR_View_SetupFrustum(&copy);
    for (OBJ_tdst_GameObject* m : hidden) SetMark(m, false);
    for (OBJ_tdst_GameObject* m : s_Marked)
        if (m) SetMark(m, true);
}

namespace
{
const AI_tdst_FunctionRow kZonesRows[] = {
    AI_ROW(0x3bc6, OBJSetViewMark, AI_ObjHandler<AI_EvalFunc_OBJSetViewMark_C>),
    AI_ROW(0x3bf6, OBJZoneRegister, AI_ObjHandler<AI_EvalFunc_OBJZoneRegister_C>),
    AI_ROW(0x3bf8, OBJGroupViewMark, AI_ObjHandler<AI_EvalFunc_OBJGroupViewMark_C>),
    AI_ROW(0x3bf9, OBJGroupSkipZones, AI_ObjHandler<AI_EvalFunc_OBJGroupSkipZones_C>),
    AI_ROW(0x3bfa, OBJZoneUnregister, AI_ObjHandler<AI_EvalFunc_OBJZoneUnregister_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_ZoneFunctions{"AIFzones.cpp", kZonesRows, sizeof kZonesRows / sizeof kZonesRows[0]};
