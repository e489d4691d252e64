/*
 * Builds, shares and frees the collision objects that game objects carry in sets. Several sets may
 * name one collision object, so a user count decides when it dies, and its material list has a
 * reference count of its own. Adding an object grows the set's array, fills the data for its kind
 * and, for triangles, links neighbours once points and elements exist. Kind data is cast according
 * to the object's kind, so the two must agree until the data is freed.
 */
#include "collision/COLcob.h"

#include <cstring>
#include <vector>

#include "collision/COLlineevent.h"
#include "collision/COLobject.h"
#include "collision/COLoctree.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GEOobject.h"
#include "gfx/GFXobject.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
uint32_t ShapeSize(uint8_t kind)
{
    switch (kind)
    {
    case COL_C_Kind_Box: return sizeof(COL_tdst_Box);
    case COL_C_Kind_Sphere: return sizeof(COL_tdst_Sphere);
    case COL_C_Kind_Cylinder: return sizeof(COL_tdst_Cylinder);
    // Triangles have no single shape block, so they and unknown kinds answer 0, which makes the
    // caller skip the allocation.
    default: return 0;
    }
}

void* NewKindData(uint8_t kind)
{
    if (kind == COL_C_Kind_Triangles) return OBJ_New<COL_tdst_Triangles>();
    COL_tdst_Volume* v = OBJ_New<COL_tdst_Volume>();
    if (uint32_t size = ShapeSize(kind)) v->p_Shape = OBJ_p_Alloc(size);
    return v;
}

void FreeKindData(COL_tdst_Cob* cob)
{
    if (cob->uc_Kind == COL_C_Kind_Triangles)
        COL_FreeTriangles(cob);
    else
        COL_FreeVolumeData(cob);
}
}  // namespace

COL_tdst_CobSet* COL_CobSet_New(uint8_t count, uint8_t activeMask)
{
    COL_tdst_CobSet* set = OBJ_New<COL_tdst_CobSet>();
    set->uc_Count = count;
    set->uc_ActiveMask = activeMask;
    // An empty set keeps a null array, which is why loops over a set test the array as well as the
    // count.
    if (count) set->ppst_Cobs = static_cast<COL_tdst_Cob**>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_Cob*))));
    return set;
}

void COL_CobSet_Free(COL_tdst_CobSet* set)
{
    if (!set) return;
    // Entries may be null, since a new set starts with empty slots; dropping a null user does
    // nothing.
    for (uint32_t i = 0; set->ppst_Cobs && i < set->uc_Count; ++i) COL_Cob_DropUser(set->ppst_Cobs[i]);
    // The loader must forget the address before the memory goes, or it could still resolve to a
    // freed set.
    LOA_UnregisterAddress(set);
    OBJ_Free(set->ppst_Cobs);
    OBJ_Free(set);
}

COL_tdst_CobSet* COL_CreateCobSet(OBJ_tdst_GameObject* object)
{
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, true);
    if (!col->pst_CollisionSet) col->pst_CollisionSet = COL_CobSet_New(0, 255);
    return col->pst_CollisionSet;
}

COL_tdst_CobSet* COL_CobSet_Clone(const COL_tdst_CobSet* ss)
{
    // A source with a null array may still carry a count. Nothing is allocated for it, but the
    // count is copied back below, so the clone shows the same state as the source.
    COL_tdst_CobSet* s = COL_CobSet_New(ss->ppst_Cobs ? ss->uc_Count : 0, ss->uc_ActiveMask);
    s->uc_Count = ss->uc_Count;
    s->uc_Byte2 = ss->uc_Byte2;
    s->uc_Byte3 = ss->uc_Byte3;
    for (uint32_t i = 0; s->ppst_Cobs && i < s->uc_Count; ++i) s->ppst_Cobs[i] = ss->ppst_Cobs[i];
    return s;
}

void COL_CopyCobSet(OBJ_tdst_GameObject* object, const OBJ_tdst_GameObject* source, int)
{
    const COL_tdst_ObjectCollision* sc = source->pst_Extended ? source->pst_Extended->pst_Collision : nullptr;
    if (!sc || !sc->pst_CollisionSet) return;
    COL_tdst_CobSet* s = COL_CobSet_Clone(sc->pst_CollisionSet);
    // Cloning adds no users, so the new array's claim on each object is counted here. This must
    // come before the old set is freed: if both sets name an object with one user, its count goes
    // from 1 to 2 and back to 1 instead of the object being freed while still named.
    for (uint32_t i = 0; s->ppst_Cobs && i < s->uc_Count; ++i)
        if (s->ppst_Cobs[i]) ++s->ppst_Cobs[i]->uw_Users;
    s->pst_Owner = object;
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, true);
    COL_CobSet_Free(col->pst_CollisionSet);
    col->pst_CollisionSet = s;
}

void COL_FreeCobSet(COL_tdst_ObjectCollision* collision)
{
    if (!collision) return;
    COL_CobSet_Free(collision->pst_CollisionSet);
    collision->pst_CollisionSet = nullptr;
}

void COL_Cob_DropUser(COL_tdst_Cob* cob)
{
    if (!cob) return;
    // Counts of 0 and 1 both go on to the freeing below, so an object that never gained a user is
    // freed too and the count cannot wrap below zero.
    if (cob->uw_Users > 1)
    {
        --cob->uw_Users;
        return;
    }
    // Everything hanging off the object is released while its fields are still readable; the kind
    // data needs the kind byte to pick the right way of freeing.
    COL_Cob_FreeLineEvents(cob);
    COL_ReleaseMaterialList(cob);
    LOA_UnregisterAddress(cob);
    FreeKindData(cob);
    OBJ_Free(cob);
}

void COL_GameMaterialList_Free(COL_tdst_GameMaterialList* list)
{
    if (!list) return;
    OBJ_Free(list->pul_Ids);
    OBJ_Free(list->pst_Materials);
    OBJ_Free(list);
}

void COL_ReleaseMaterialList(COL_tdst_Cob* cob)
{
    // The slot is cleared whether or not this was the last reference, so the object cannot release
    // the same list twice.
    COL_tdst_GameMaterialList* list = cob->pst_GameMaterials;
    cob->pst_GameMaterials = nullptr;
    if (!list) return;
    if (list->ul_RefCount > 1)
    {
        --list->ul_RefCount;
        return;
    }
    // A freed list must not be handed to the next object that names its key.
    LOA_UnregisterAddress(list);
    COL_GameMaterialList_Free(list);
}

void COL_FreeVolumeData(COL_tdst_Cob* cob)
{
    COL_tdst_Volume* v = static_cast<COL_tdst_Volume*>(cob->p_KindData);
    cob->p_KindData = nullptr;
    if (!v) return;
    OBJ_Free(v->p_Shape);
    OBJ_Free(v);
}

void COL_FreeTriangles(COL_tdst_Cob* cob)
{
    COL_tdst_Triangles* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    cob->p_KindData = nullptr;
    if (!t) return;
    // The triangle arrays belong to their elements, so they go before the element array that holds
    // the only pointers to them.
    for (uint32_t i = 0; t->pst_Elements && i < t->ul_ElementCount; ++i) OBJ_Free(t->pst_Elements[i].pst_Triangles);
    OBJ_Free(t->pst_Elements);
    OBJ_Free(t->pst_FaceNormals);
    OBJ_Free(t->pst_Points);
    OBJ_Free(t->pst_SavedPoints);
    // The octree goes whether or not saved points exist: nothing else frees it.
    COL_Octree_Free(t->pst_Octree);
    OBJ_Free(t);
}

// The set's count rises only after the new object is filled in, so until then the last slot lies
// outside the counted range. A triangle object for which no mesh can be read is still appended,
// with null kind data.
COL_tdst_Cob* COL_Cob_Add(OBJ_tdst_GameObject* object, uint8_t kind, void* source, void* centre)
{
    COL_tdst_CobSet* set = COL_CreateCobSet(object);
    if (set->uc_Count >= COL_Cul_MaxCobs)
        ERR_ReportFatal(0, __FILE__, __LINE__, "uc_Count < 8",
                        "Sorry, Max number of Cobs reached", nullptr, 1);
    const uint32_t size = uint32_t(sizeof(COL_tdst_Cob*));
    // Grows the array by one slot on each call, so addresses of slots taken earlier must not be
    // kept.
    set->ppst_Cobs = static_cast<COL_tdst_Cob**>(OBJ_p_Resize(set->ppst_Cobs, set->uc_Count * size, (set->uc_Count + 1u) * size));
    COL_tdst_Cob* cob = OBJ_New<COL_tdst_Cob>();
    set->ppst_Cobs[set->uc_Count] = cob;
    cob->uc_Kind = kind;
    if (kind == COL_C_Kind_Sphere)
    {
        cob->p_KindData = OBJ_New<COL_tdst_Volume>();
        COL_Cob_InitSphere(cob, static_cast<const COL_tdst_Cob*>(source), static_cast<const MATH_tdst_Vector*>(centre));
    }
    else if (kind == COL_C_Kind_Triangles)
    {
        COL_Cob_BuildTriangles(cob, static_cast<const COL_tdst_MeshSource*>(source), object);
        // Needs the elements just built, and returns at once when the build found no mesh.
        COL_Triangles_ComputeNeighbours(cob);
    }
    else
        cob->p_KindData = NewKindData(kind);
    ++set->uc_Count;
    // The slot in the set counts as one user, matching the one that freeing the set drops.
    ++cob->uw_Users;
    return cob;
}

void COL_Cob_InitSphere(COL_tdst_Cob* cob, const COL_tdst_Cob* tpl, const MATH_tdst_Vector* centre)
{
    COL_tdst_Volume* v = static_cast<COL_tdst_Volume*>(cob->p_KindData);
    if (!v) cob->p_KindData = v = OBJ_New<COL_tdst_Volume>();
    // A repeated call replaces the old sphere instead of leaking it.
    OBJ_Free(v->p_Shape);
    COL_tdst_Sphere* s = OBJ_New<COL_tdst_Sphere>();
    v->p_Shape = s;
    // A template of another kind is ignored, because its shape would be read with the wrong
    // layout; the sphere then gets the default radius.
    const COL_tdst_Volume* tv = tpl && tpl->uc_Kind == COL_C_Kind_Sphere ? static_cast<const COL_tdst_Volume*>(tpl->p_KindData) : nullptr;
    const COL_tdst_Sphere* ts = tv ? static_cast<const COL_tdst_Sphere*>(tv->p_Shape) : nullptr;
    if (ts)
    {
        s->f_Radius = ts->f_Radius;
        s->st_Center = centre ? *centre : ts->st_Center;
        cob->uc_Flags = tpl->uc_Flags;
    }
    else
    {
        s->f_Radius = 1.0f;
        if (centre) s->st_Center = *centre;
    }
    cob->uc_Kind = COL_C_Kind_Sphere;
}

namespace
{
/// The mesh of the object's visual when it draws a geometry: its points and
/// elements, whose triangles start with their three point indices.
struct VisualMesh
{
    COL_tdst_MeshSource source{};
    std::vector<COL_tdst_MeshElement> elements;

    explicit VisualMesh(const OBJ_tdst_GameObject* object)
    {
        if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !object->pst_Base) return;
        const auto* visual = static_cast<const OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim);
        if (!visual || !visual->pst_GO || GFX_ul_Type(visual->pst_GO) != GFX_C_Type_Geometry) return;
        const auto* g = reinterpret_cast<const GEO_tdst_Geometry*>(visual->pst_GO);
        if (g->l_NbPoints <= 0 || !g->dst_Point || g->l_NbElements <= 0 || !g->dst_Element) return;
        // The stride counts 16-bit words, not bytes, because the index pointer it advances is a
        // uint16_t pointer.
        constexpr uint32_t stride = sizeof(GEO_tdst_Triangle) / sizeof(uint16_t);
        for (int32_t e = 0; e < g->l_NbElements; ++e)
        {
            const GEO_tdst_Element& ge = g->dst_Element[e];
            const uint32_t count = ge.dst_Triangle && ge.l_NbTriangles > 0 ? uint32_t(ge.l_NbTriangles) : 0;
            // Elements without triangles are still listed with a count of 0, so element indices
            // stay the same as in the geometry.
            elements.push_back({count, uint32_t(ge.l_MaterialId),
                                count ? &ge.dst_Triangle[0].auw_Index[0] : nullptr, stride});
        }
        // The vector's data pointer is taken only after the last push_back, since growth may move
        // the storage. It stays valid only as long as this VisualMesh lives.
        source = {uint32_t(g->l_NbPoints), g->dst_Point, uint32_t(elements.size()), elements.data()};
    }
};
}  // namespace

void COL_Cob_BuildTriangles(COL_tdst_Cob* cob, const COL_tdst_MeshSource* g, OBJ_tdst_GameObject* object)
{
    // Must live to the end of the function, because g may point into it. A given mesh takes
    // precedence, and then the object supplies only the scale.
    VisualMesh visual(g ? nullptr : object);
    if (!g) g = &visual.source;
    // Leaves before touching the object, so an unreadable mesh keeps its present kind and data.
    if (!g->ul_PointCount || !g->pst_Points || !g->ul_ElementCount || !g->pst_Elements) return;
    cob->uc_Kind = COL_C_Kind_Triangles;
    if (cob->p_KindData) COL_FreeTriangles(cob);
    COL_tdst_Triangles* t = OBJ_New<COL_tdst_Triangles>();
    cob->p_KindData = t;
    t->ul_PointCount = g->ul_PointCount;
    t->pst_Points = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(t->ul_PointCount * uint32_t(sizeof(MATH_tdst_Vector))));
    const MATH_tdst_Matrix* m = object ? object->pst_Matrices : nullptr;
    // Only the scale is applied to the points, not rotation or translation: with scales 2, 2 and 1
    // the point (1, 2, 3) is stored as (2, 4, 3).
    const bool scaled = m && MATH_b_TestScaleType(m);
    for (uint32_t i = 0; i < t->ul_PointCount; ++i)
    {
        const MATH_tdst_Vector& p = g->pst_Points[i];
        if (scaled) MATH_InitVector(&t->pst_Points[i], p.x * m->Sx, p.y * m->Sy, p.z * m->Sz);
        else t->pst_Points[i] = p;
    }
    t->ul_ElementCount = g->ul_ElementCount;
    // Counts are cut to 16 bits here exactly as in the elements below, so the normal array has one
    // entry for each triangle stored.
    for (uint32_t e = 0; e < g->ul_ElementCount; ++e) t->ul_FaceCount += uint16_t(g->pst_Elements[e].ul_TriangleCount);
    t->pst_Elements = static_cast<COL_tdst_Element*>(OBJ_p_Alloc(t->ul_ElementCount * uint32_t(sizeof(COL_tdst_Element))));
    if (t->ul_FaceCount)
        t->pst_FaceNormals = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(t->ul_FaceCount * uint32_t(sizeof(MATH_tdst_Vector))));
    uint32_t global = 0;
    for (uint32_t e = 0; e < g->ul_ElementCount; ++e)
    {
        const COL_tdst_MeshElement& ge = g->pst_Elements[e];
        COL_tdst_Element& el = t->pst_Elements[e];
        el.uw_TriangleCount = uint16_t(ge.ul_TriangleCount);
        el.ul_MaterialId = ge.ul_MaterialId;
        if (!el.uw_TriangleCount) continue;
        el.pst_Triangles = static_cast<COL_tdst_Triangle*>(OBJ_p_Alloc(el.uw_TriangleCount * uint32_t(sizeof(COL_tdst_Triangle))));
        // The running index numbers triangles across all elements and advances even when a
        // triangle is skipped, so normals stay aligned. With elements of 3 and 2 triangles, the
        // second element's first normal is at index 3.
        for (uint32_t k = 0; k < el.uw_TriangleCount; ++k, ++global)
        {
            const uint16_t* src = ge.puw_Triangles + size_t(k) * ge.ul_Stride;
            COL_tdst_Triangle& tri = el.pst_Triangles[k];
            bool inRange = true;
            for (int c = 0; c < 3; ++c)
            {
                tri.auw_Points[c] = src[c];
                inRange = inRange && src[c] < t->ul_PointCount;
            }
            // A triangle naming a point outside the array keeps a zero normal.
            if (!inRange) continue;
            MATH_tdst_Vector a, b, n;
            // The normal is the cross product of the edges from corner 0 to corners 1 and 2, so
            // the corner order decides which side it points to. It uses the scaled points, which
            // keeps it right under uneven scale.
            MATH_SubVector(&a, &t->pst_Points[tri.auw_Points[1]], &t->pst_Points[tri.auw_Points[0]]);
            MATH_SubVector(&b, &t->pst_Points[tri.auw_Points[2]], &t->pst_Points[tri.auw_Points[0]]);
            MATH_CrossProduct(&n, &a, &b);
            MATH_NormalizeEqualVectorSafe(&n);
            t->pst_FaceNormals[global] = n;
        }
    }
}

// Compares each triangle with the triangles of all elements, so the cost grows with the square of
// the face count. Matching goes by point index: two points at the same place under different
// indices do not join their triangles.
void COL_Triangles_ComputeNeighbours(COL_tdst_Cob* cob)
{
    if (!cob || cob->uc_Kind != COL_C_Kind_Triangles || !cob->p_KindData) return;
    COL_tdst_Triangles* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    if (!t->pst_Elements) return;
    for (uint32_t ei = 0; ei < t->ul_ElementCount; ++ei)
        for (uint32_t ti = 0; ti < t->pst_Elements[ei].uw_TriangleCount; ++ti)
        {
            COL_tdst_Triangle& T = t->pst_Elements[ei].pst_Triangles[ti];
            // 0xFFFF marks an edge with no neighbour, and the words are reset first so the
            // function can be run again.
            T.auw_Neighbours[0] = T.auw_Neighbours[1] = T.auw_Neighbours[2] = 0xFFFF;
            // Each found edge sets one bit of the mask, and 7 means all three are known, which
            // ends both loops. Until then, a later triangle on the same edge replaces the earlier
            // one.
            uint32_t found = 0, global = 0;
            for (uint32_t eu = 0; eu < t->ul_ElementCount && found != 7; ++eu)
                for (uint32_t tu = 0; tu < t->pst_Elements[eu].uw_TriangleCount && found != 7; ++tu, ++global)
                {
                    const COL_tdst_Triangle& U = t->pst_Elements[eu].pst_Triangles[tu];
                    // The loop header still advances the running index here, so the numbers stored
                    // stay in step with the face normals.
                    if (&U == &T) continue;
                    bool shared[3];
                    int count = 0;
                    for (int c = 0; c < 3; ++c)
                    {
                        shared[c] = U.auw_Points[0] == T.auw_Points[c] || U.auw_Points[1] == T.auw_Points[c] ||
                                    U.auw_Points[2] == T.auw_Points[c];
                        count += shared[c];
                    }
                    // Two shared corners make a common edge. One is only a touching point, and
                    // three mean a triangle over the same points, which does not count as a
                    // neighbour.
                    if (count != 2) continue;
                    // Slot 0 is the edge between corners 0 and 1, slot 1 between 0 and 2, slot 2
                    // between 1 and 2. If T is (4, 7, 9) and U is (9, 7, 2), corners 1 and 2 are
                    // shared, so U goes into slot 2.
                    const int edge = !shared[0] ? 2 : shared[1] ? 0 : 1;
                    T.auw_Neighbours[edge] = uint16_t(global);
                    found |= 1u << edge;
                }
        }
}

COL_tdst_Triangle* COL_Triangles_FindByEdge(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                            const COL_tdst_Triangles* t, const COL_tdst_Element* element,
                                            const COL_tdst_Triangle* skip)
{
    for (uint32_t k = 0; element && k < element->uw_TriangleCount; ++k)
    {
        COL_tdst_Triangle* tri = &element->pst_Triangles[k];
        if (tri == skip) continue;
        bool hasA = false, hasB = false;
        for (uint16_t p : tri->auw_Points)
        {
            // Addresses are compared, not coordinates, so both arguments must point into this
            // object's current point array; a copied vector never matches.
            hasA = hasA || &t->pst_Points[p] == a;
            hasB = hasB || &t->pst_Points[p] == b;
        }
        if (hasA && hasB) return tri;
    }
    return nullptr;
}

void COL_Triangles_KeepRestPoints(COL_tdst_Cob* cob)
{
    if (!cob || cob->uc_Kind != COL_C_Kind_Triangles || !cob->p_KindData) return;
    COL_tdst_Triangles* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    // An existing copy is kept, so a later call cannot overwrite the rest points with points
    // changed since.
    if (t->pst_SavedPoints || !t->pst_Points) return;
    const uint32_t bytes = t->ul_PointCount * uint32_t(sizeof(MATH_tdst_Vector));
    t->pst_SavedPoints = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(bytes));
    std::memcpy(t->pst_SavedPoints, t->pst_Points, bytes);
}

COL_tdst_GameMaterial* COL_GetGameMaterial(COL_tdst_Cob* cob, const COL_tdst_Element* element)
{
    COL_tdst_GameMaterialList* table = cob ? cob->pst_GameMaterials : nullptr;
    if (!table || !table->pst_Materials || !table->pul_Ids) return nullptr;
    uint32_t id;
    // Without an element the id comes from the volume header, which triangle objects lack: their
    // ids are stored per element.
    if (element) id = element->ul_MaterialId;
    else if (cob->uc_Kind == COL_C_Kind_Triangles || !cob->p_KindData) return nullptr;
    else id = static_cast<const COL_tdst_Volume*>(cob->p_KindData)->ul_MaterialId;
    const uint32_t n = table->ul_Count;
    int64_t found = -1;
    // Short lists are scanned and may be in any order; from 11 entries on, the ids must ascend or
    // the search misses some.
    if (n < 11)
    {
        for (uint32_t i = 0; i < n && found < 0; ++i)
            if (table->pul_Ids[i] == id) found = i;
    }
    else
    {
        uint32_t lo = 0, hi = n;
        for (;;)
        {
            // The id, if present, lies from lo up to but not including hi. With 12 entries and the
            // id at index 3, the probes are 6 and then 3. Once hi is lo + 1 the probe is lo
            // itself, so a mismatch there means the id is absent.
            const uint32_t probe = (lo + hi) / 2;
            if (table->pul_Ids[probe] == id)
            {
                found = probe;
                break;
            }
            if (hi == lo + 1) break;
            if (table->pul_Ids[probe] < id) lo = probe;
            else hi = probe;
        }
    }
    if (found < 0) return nullptr;
    COL_tdst_GameMaterial* m = &table->pst_Materials[found];
    // The search compares all 32 bits, but the entry receives only the low 16.
    m->uw_Id = uint16_t(id);
    return m;
}

void COL_Cob_FreeLineEvents(COL_tdst_Cob* cob)
{
    if (!cob->pst_LineEvents) return;
    // Releases what the set holds first; the set's own memory is freed separately on the next
    // line.
    COL_LineEventSet_Free(cob->pst_LineEvents);
    OBJ_Free(cob->pst_LineEvents);
    cob->pst_LineEvents = nullptr;
}
