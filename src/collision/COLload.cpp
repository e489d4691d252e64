// Collision files.
//
// A game object's file names two collision files by key: its zone set and
// its collision set. Their callbacks build the object's records and queue, in
// turn, the files those records share with other objects: a zone set queues
// its zone descriptor, a collision set its collision objects, a collision
// object its game-material list. The loader reads each shared file once and
// hands every later reference the same record; the object code counts the
// users once everything is loaded, and the records are freed with their
// last user.
//
// Every file comes from outside, so each reader walks a bounded cursor: a
// count is checked against the bytes left before anything is allocated for
// it, a point, element or triangle index against what it names, and a file
// that does not hold what it announces is refused whole (null, a log line
// naming the file kind and key). References are queued only once a record
// is complete, so a refused record never leaves the loader pointing into
// freed memory. Fields only an editor needs are absent from the speed-mode
// stream; the cursor neither reads nor needs them there.

#include "collision/COLload.h"

#include "collision/COLcob.h"
#include "collision/COLcursor.h"
#include "collision/COLlineevent.h"
#include "collision/COLoctree.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

// Running total over the triangle objects: ReadTriangles adds an object's count once its normals
// are known to cover its triangles, and nothing here sets it back to zero.
uint32_t COL_gul_NudgeTriangles = 0;

namespace
{
// Last argument of a skip over bytes that the speed-mode stream leaves out; the 0 passed elsewhere
// marks fields present in both forms.
const uint32_t S = LOA_C_StreamAbsent;

/// The file at pos (or the stream's next record) as a cursor.
COL_tdst_Cursor OpenFile(uint32_t pos, uint32_t* size)
{
    *size = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, size, 1);
    // A failed read becomes an empty cursor, so the callbacks need no null test of their own:
    // their bounds checks refuse it like a file cut short.
    if (!data) *size = 0;
    return COL_Cursor_Make(data, *size);
}

// Only logs; the caller still has to free its record and return null. The key is the one the
// loader is resolving at that moment, so this belongs inside a load callback.
void Refuse(const char* kind, const char* what)
{
    ERR_LogPrintf("Bad %s file (key %08x): %s\n", kind, LOA_GetResolvingKey(), what);
}

// The kind alone fixes the size, and the shape is read as plain floats: 16 bytes would be four of
// them. An unknown kind (size 0) and a short file both give null before anything is allocated, so
// the caller has no shape to free.
void* ReadShape(COL_tdst_Cursor* c, uint8_t kind)
{
    const uint32_t size = COL_ul_ZoneShapeSize(kind);
    if (!size || !COL_Cursor_Need(c, size, 0)) return nullptr;
    void* shape = OBJ_p_Alloc(size);
    float* f = static_cast<float*>(shape);
    for (uint32_t i = 0; i < size / 4; ++i) f[i] = COL_Cursor_Float(c, 0);
    return shape;
}

// ------------------------------------------------------------ collision objects

const char* ReadElements(COL_tdst_Cursor* c, COL_tdst_Triangles* t, uint32_t* total)
{
    const uint32_t e = COL_Cursor_U32(c, 0);
    // 8 bytes is an element without triangles: two 16-bit words and the material id. A count of
    // 100 therefore needs at least 800 bytes left.
    if (!COL_Cursor_NeedItems(c, e, 8)) return "element count past the end";
    if (e) t->pst_Elements = static_cast<COL_tdst_Element*>(OBJ_p_Alloc(e * uint32_t(sizeof(COL_tdst_Element))));
    t->ul_ElementCount = e;
    *total = 0;
    for (uint32_t i = 0; i < e; ++i)
    {
        COL_tdst_Element& el = t->pst_Elements[i];
        el.uw_TriangleCount = COL_Cursor_U16(c, 0);
        el.uw_Word = COL_Cursor_U16(c, 0);
        el.ul_MaterialId = COL_Cursor_U32(c, 0);
        if (!COL_Cursor_NeedItems(c, el.uw_TriangleCount, 6)) return "triangle count past the end";
        // A triangle takes 6 bytes here but 12 in memory: the other half is room for the neighbour
        // words, which ReadNeighbours fills from a later block.
        if (el.uw_TriangleCount)
            el.pst_Triangles = static_cast<COL_tdst_Triangle*>(OBJ_p_Alloc(el.uw_TriangleCount * 12u));
        // The indices are tested against ul_PointCount, so the points must have been read before
        // the elements.
        for (uint32_t k = 0; k < el.uw_TriangleCount; ++k)
            for (uint16_t& point : el.pst_Triangles[k].auw_Points)
                if ((point = COL_Cursor_U16(c, 0)) >= t->ul_PointCount) return "point index out of range";
        *total += el.uw_TriangleCount;
    }
    return nullptr;
}

/// The neighbour block: announced by its marker in a container file, always
/// there in the stream.
bool HasNeighbourBlock(COL_tdst_Cursor* c)
{
    if (BIG_IsSpeedModeActive()) return true;
    // Tested before peeking, because a read past the end would mark the cursor bad and spoil what
    // is still to be read from it.
    if (COL_Cursor_Left(c) < 4) return false;
    const uint8_t* at = c->pc_Cur;
    if (COL_Cursor_U32(c, 0) == COL_Cul_NeighbourMarker) return true;
    // The word was not the marker, so it is put back: it belongs to the line-event set that
    // COL_ul_CallbackLoadCob reads next.
    c->pc_Cur = at;
    return false;
}

// Three words per triangle, in element order. The limit is the total over all elements, not the
// triangle's own element: with elements of 3 and 2 triangles, 0 to 4 pass and 5 is refused. 0xFFFF
// also passes, as the one value outside that range.
const char* ReadNeighbours(COL_tdst_Cursor* c, COL_tdst_Triangles* t, uint32_t total)
{
    if (!COL_Cursor_NeedItems(c, total, 6)) return "neighbour block past the end";
    for (uint32_t i = 0; i < t->ul_ElementCount; ++i)
        for (uint32_t k = 0; k < t->pst_Elements[i].uw_TriangleCount; ++k)
            for (uint16_t& word : t->pst_Elements[i].pst_Triangles[k].auw_Neighbours)
                if ((word = COL_Cursor_U16(c, 0)) != 0xFFFF && word >= total) return "neighbour out of range";
    // Set only after every word has passed, so the flag never stands for a half-read block.
    t->ul_NeighboursStored = 1;
    return nullptr;
}

// An entry names one element and a list of its triangles, numbered from 0 within that element,
// unlike the neighbour words. If element 1 has 2 triangles, its entries may hold only 0 and 1,
// however many element 0 has.
const char* ReadOctreeEntry(COL_tdst_Cursor* c, const COL_tdst_Triangles* t, COL_tdst_OctreeEntry* entry)
{
    entry->uw_Element = COL_Cursor_U16(c, 0);
    const uint16_t k = COL_Cursor_U16(c, 0);
    // This test must come before the element's triangle count is looked up below, since the index
    // comes straight from the file.
    if (c->b_Bad || entry->uw_Element >= t->ul_ElementCount) return "octree element out of range";
    if (!COL_Cursor_NeedItems(c, k, 2)) return "octree entry past the end";
    if (k) entry->puw_Triangles = static_cast<uint16_t*>(OBJ_p_Alloc(k * 2u));
    entry->uw_Count = k;
    const uint32_t triangles = t->pst_Elements[entry->uw_Element].uw_TriangleCount;
    for (uint32_t i = 0; i < k; ++i)
        if ((entry->puw_Triangles[i] = COL_Cursor_U16(c, 0)) >= triangles) return "octree triangle out of range";
    return nullptr;
}

const char* ReadOctree(COL_tdst_Cursor* c, COL_tdst_Triangles* t)
{
    const uint32_t m = COL_Cursor_U32(c, 0);
    // 28 bytes is a node without entries: its entry count and the two corners of its box.
    if (!COL_Cursor_NeedItems(c, m, 28)) return "octree node count past the end";
    COL_tdst_Octree* o = t->pst_Octree = OBJ_New<COL_tdst_Octree>();
    // Rounds up to a whole number of steps that is strictly more than m, so there is always a
    // spare node and the array is never empty. With a step of 10, 0 nodes would give room for 10,
    // and both 20 and 25 would give 30.
    o->l_Room = int32_t((m / COL_Cl_OctreeNodeStep + 1) * COL_Cl_OctreeNodeStep);
    o->pst_Nodes = static_cast<COL_tdst_OctreeNode*>(OBJ_p_Alloc(uint32_t(o->l_Room) * uint32_t(sizeof(COL_tdst_OctreeNode))));
    o->l_NodeCount = int32_t(m);
    for (uint32_t n = 0; n < m; ++n)
    {
        COL_tdst_OctreeNode& node = o->pst_Nodes[n];
        const uint32_t count = COL_Cursor_U32(c, 0);
        // The maximum corner comes before the minimum one in the file; swapping these two reads
        // would turn every box inside out.
        COL_Cursor_Vector(c, &node.st_Max, 0);
        COL_Cursor_Vector(c, &node.st_Min, 0);
        // 4 bytes is an entry with an empty triangle list: its element index and its count.
        if (!COL_Cursor_NeedItems(c, count, 4)) return "octree entry count past the end";
        if (count) node.pst_Entries = static_cast<COL_tdst_OctreeEntry*>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_OctreeEntry))));
        node.l_EntryCount = int32_t(count);
        for (uint32_t e = 0; e < count; ++e)
            if (const char* bad = ReadOctreeEntry(c, t, &node.pst_Entries[e])) return bad;
    }
    return nullptr;
}

// A count of 0 leaves *out untouched, so the caller's pointer should start out null. Each vector
// is 12 bytes, both in the file and in memory.
const char* ReadVectors(COL_tdst_Cursor* c, uint32_t* count, MATH_tdst_Vector** out)
{
    *count = COL_Cursor_U32(c, 0);
    if (!COL_Cursor_NeedItems(c, *count, 12)) return "vector count past the end";
    if (*count) *out = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(*count * 12u));
    for (uint32_t i = 0; i < *count; ++i) COL_Cursor_Vector(c, &(*out)[i], 0);
    return nullptr;
}

// The order is that of the file, and each part is checked against earlier ones: elements against
// points, neighbours and octree against elements. The record is hung on the object before the
// first read, so after a refusal FreeCob can reach whatever was already allocated.
const char* ReadTriangles(COL_tdst_Cursor* c, COL_tdst_Cob* cob)
{
    COL_tdst_Triangles* t = OBJ_New<COL_tdst_Triangles>();
    cob->p_KindData = t;
    uint32_t total = 0;
    if (const char* bad = ReadVectors(c, &t->ul_PointCount, &t->pst_Points)) return bad;
    if (const char* bad = ReadVectors(c, &t->ul_FaceCount, &t->pst_FaceNormals)) return bad;
    if (const char* bad = ReadElements(c, t, &total)) return bad;
    // Face normals are looked up by the triangle's running number.
    if (total > t->ul_FaceCount) return "fewer face normals than triangles";
    COL_gul_NudgeTriangles += total;
    // Without a neighbour block the kind data ends here, whatever the octree flag says: an octree
    // is read only after that block.
    if (!HasNeighbourBlock(c)) return nullptr;
    if (const char* bad = ReadNeighbours(c, t, total)) return bad;
    if (cob->uc_Flags & COL_C_CobFlag_Octree) return ReadOctree(c, t);
    return nullptr;
}

// Needs cob->uc_Kind already set, as it decides how many bytes the shape takes. On failure the
// volume stays attached to the object for FreeCob.
const char* ReadVolume(COL_tdst_Cursor* c, COL_tdst_Cob* cob)
{
    COL_tdst_Volume* v = OBJ_New<COL_tdst_Volume>();
    cob->p_KindData = v;
    v->ul_MaterialId = COL_Cursor_U32(c, 0);
    v->p_Shape = ReadShape(c, cob->uc_Kind);
    return v->p_Shape ? nullptr : "shape past the end";
}

// For objects refused while loading: it looks at no user count, and uc_Kind must be set because it
// picks the way the kind data is freed. The material list needs no care, as it is queued only
// after the last refusal.
void FreeCob(COL_tdst_Cob* cob)
{
    if (cob->uc_Kind == COL_C_Kind_Triangles)
        COL_FreeTriangles(cob);
    else
        COL_FreeVolumeData(cob);
    COL_Cob_FreeLineEvents(cob);
    OBJ_Free(cob);
}

// ------------------------------------------------------------ zones

/// One zone of a descriptor (own: of a zone set, with its extra byte).
const char* ReadZone(COL_tdst_Cursor* c, COL_tdst_Zone* z, bool own)
{
    z->uc_Flags = COL_Cursor_U8(c, 0);
    z->uc_Kind = COL_Cursor_U8(c, 0);
    z->uc_Byte2 = COL_Cursor_U8(c, 0);
    z->uc_Tag = COL_Cursor_U8(c, 0);
    if (own) COL_Cursor_Skip(c, 1, S);
    // The length is present in both forms, even though the name itself and the byte after it are
    // missing from the stream.
    const uint32_t nameLength = COL_Cursor_U32(c, 0);
    COL_Cursor_Skip(c, nameLength, S);
    COL_Cursor_Skip(c, 1, S);
    // Tested before the kind, so that a file cut short is reported as such and not as an unknown
    // kind.
    if (c->b_Bad) return "zone past the end";
    // ReadShape would return null for this too; the separate test only gives the log the right
    // reason.
    if (!COL_ul_ZoneShapeSize(z->uc_Kind)) return "unknown zone kind";
    z->p_Shape = ReadShape(c, z->uc_Kind);
    return z->p_Shape ? nullptr : "zone shape past the end";
}

const char* ReadZones(COL_tdst_Cursor* c, COL_tdst_Zone** out, uint32_t count, bool own)
{
    // Counts the four leading bytes, the name length and 12 bytes for the shape, so 3 zones need
    // at least 60. The extra byte and the name are left out because the stream lacks them, and the
    // bound has to hold for both forms.
    if (!COL_Cursor_NeedItems(c, count, 4 + 4 + 12)) return "zone count past the end";
    if (!count) return nullptr;
    *out = static_cast<COL_tdst_Zone*>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_Zone))));
    for (uint32_t i = 0; i < count; ++i)
        if (const char* bad = ReadZone(c, &(*out)[i], own)) return bad;
    return nullptr;
}

const char* ReadZoneSetBody(COL_tdst_Cursor* c, COL_tdst_ZoneSet* z)
{
    z->uc_ZoneCount = COL_Cursor_U8(c, 0);
    z->uc_SharedCount = COL_Cursor_U8(c, 0);
    z->uc_OwnCount = COL_Cursor_U8(c, 0);
    if (c->b_Bad) return "counts past the end";
    // Counts that disagree are not an error: the set is accepted as empty and the rest of the body
    // is left unread. The sum is done in int, so 200 + 100 is 300 and cannot wrap round to match a
    // count of 44.
    if (z->uc_SharedCount + z->uc_OwnCount != z->uc_ZoneCount)
    {
        z->uc_ZoneCount = z->uc_SharedCount = z->uc_OwnCount = 0;
        return nullptr;
    }
    z->uc_Priority = COL_Cursor_U8(c, 0);
    if (!COL_Cursor_NeedItems(c, z->uc_ZoneCount, 1)) return "zone indices past the end";
    if (z->uc_ZoneCount)
        z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(z->uc_ZoneCount * uint32_t(sizeof(COL_tdst_ZoneIndex))));
    // Each index is a single byte in the file, widened to 32 bits in memory.
    for (uint32_t i = 0; i < z->uc_ZoneCount; ++i) z->pst_Index[i].ul_Index = COL_Cursor_U8(c, 0);
    if (const char* bad = ReadZones(c, &z->pst_OwnZones, z->uc_OwnCount, true)) return bad;
    z->uw_ActiveMask = COL_Cursor_U16(c, 0);
    z->uw_OwnMask = COL_Cursor_U16(c, 0);
    COL_Cursor_Skip(c, 2, S);
    z->uw_FilterMask = COL_Cursor_U16(c, 0);
    z->uw_State = COL_Cursor_U16(c, 0);
    z->uc_Byte24 = COL_Cursor_U8(c, 0);
    z->uc_Byte25 = COL_Cursor_U8(c, 0);
    if (c->b_Bad) return "zone-set words past the end";
    z->ul_Nudge = 1;
    return nullptr;
}
}  // namespace

void* COL_ul_CallbackLoadCobSet(uint32_t ul_Pos)
{
    uint32_t size;
    COL_tdst_Cursor c = OpenFile(ul_Pos, &size);
    COL_tdst_CobSet* set = nullptr;
    // A four-byte file is a bare key with no header: a set of one object, with 255 as its mask.
    if (size == 4)
    {
        set = COL_CobSet_New(1, 255);
        set->ppst_Cobs[0] = reinterpret_cast<COL_tdst_Cob*>(uintptr_t(COL_Cursor_U32(&c, 0)));
    }
    else
    {
        const uint8_t count = COL_Cursor_U8(&c, 0);
        const uint8_t mask = COL_Cursor_U8(&c, 0);
        const uint8_t b2 = COL_Cursor_U8(&c, 0), b3 = COL_Cursor_U8(&c, 0);
        if (!COL_Cursor_NeedItems(&c, count, 4))
        {
            Refuse("collision set", size < 4 ? "shorter than its header" : "more objects than keys");
            return nullptr;
        }
        set = COL_CobSet_New(count, mask);
        set->uc_Byte2 = b2;
        set->uc_Byte3 = b3;
        // Keys stand in the slots until they are queued below.
        for (uint32_t i = 0; i < count; ++i)
            set->ppst_Cobs[i] = reinterpret_cast<COL_tdst_Cob*>(uintptr_t(COL_Cursor_U32(&c, 0)));
    }
    // Each slot is emptied before its address is queued, so it reads as null until the loader
    // fills it. An invalid key leaves its slot null for good, so code walking the set must expect
    // gaps.
    for (uint32_t i = 0; i < set->uc_Count; ++i)
    {
        const uint32_t key = uint32_t(reinterpret_cast<uintptr_t>(set->ppst_Cobs[i]));
        set->ppst_Cobs[i] = nullptr;
        if (key != BIG_C_InvalidKey)
            LOA_AddPendingRef(key, reinterpret_cast<void**>(&set->ppst_Cobs[i]), &COL_ul_CallbackLoadCob, 0);
    }
    return set;
}

void* COL_ul_CallbackLoadCob(uint32_t ul_Pos)
{
    uint32_t size;
    COL_tdst_Cursor c = OpenFile(ul_Pos, &size);
    const uint32_t materials = COL_Cursor_U32(&c, 0);
    const uint8_t kind = COL_Cursor_U8(&c, 0);
    // The file's own game-materials bit is dropped; the flag is set again below only if the
    // material key is valid, so it always agrees with a queued reference.
    const uint8_t flags = COL_Cursor_U8(&c, 0) & uint8_t(~COL_C_CobFlag_GameMaterials);
    if (c.b_Bad)
    {
        Refuse("collision object", "shorter than its header");
        return nullptr;
    }
    // Any other kind gives null without a log line, before anything is allocated.
    if (kind != COL_C_Kind_Box && kind != COL_C_Kind_Sphere && kind != COL_C_Kind_Cylinder &&
        kind != COL_C_Kind_Triangles)
        return nullptr;
    COL_tdst_Cob* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = kind;
    cob->uc_Flags = flags;
    const char* bad = kind == COL_C_Kind_Triangles ? ReadTriangles(&c, cob) : ReadVolume(&c, cob);
    if (bad)
    {
        Refuse("collision object", bad);
        FreeCob(cob);
        return nullptr;
    }
    if (COL_Cursor_Left(&c))
    {
        // What follows the kind data is the object's line-event set.
        const char* error = nullptr;
        COL_LineEventSet_Load(&cob->pst_LineEvents, &c, &error);
        // The set must use up the file exactly. An error from the set itself is kept, as it says
        // more than the bytes it left behind.
        if (!error && COL_Cursor_Left(&c)) error = "bytes after the line events";
        if (error)
        {
            Refuse("collision object", error);
            FreeCob(cob);
            return nullptr;
        }
    }
    // Starts at zero because loading counts nobody, not even the set that asked for this object.
    cob->uw_Users = 0;
    if (materials != BIG_C_InvalidKey)
    {
        cob->uc_Flags |= COL_C_CobFlag_GameMaterials;
        LOA_AddPendingRef(materials, reinterpret_cast<void**>(&cob->pst_GameMaterials), &COL_ul_CallbackLoadGameMaterials, 0);
    }
    return cob;
}

void* COL_ul_CallbackLoadGameMaterials(uint32_t ul_Pos)
{
    uint32_t size;
    COL_tdst_Cursor c = OpenFile(ul_Pos, &size);
    const uint32_t count = COL_Cursor_U32(&c, 0);
    // 20 bytes per entry: a 4-byte id and a 16-byte material. This one check covers every read
    // below, so neither loop tests the cursor again. A count of 0 still gives a list, without
    // arrays.
    if (!COL_Cursor_NeedItems(&c, count, 4 + 16))
    {
        Refuse("game material", "count past the end");
        return nullptr;
    }
    COL_tdst_GameMaterialList* list = OBJ_New<COL_tdst_GameMaterialList>();
    list->ul_Count = count;
    if (count)
    {
        list->pul_Ids = static_cast<uint32_t*>(OBJ_p_Alloc(count * 4u));
        list->pst_Materials = static_cast<COL_tdst_GameMaterial*>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_GameMaterial))));
    }
    // All the ids come first, then all the materials, so an id and its material are paired by
    // position: pul_Ids[i] goes with pst_Materials[i].
    for (uint32_t i = 0; i < count; ++i) list->pul_Ids[i] = COL_Cursor_U32(&c, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        COL_tdst_GameMaterial& m = list->pst_Materials[i];
        m.ul_Flags = COL_Cursor_U32(&c, 0);
        m.ul_Value1 = COL_Cursor_U32(&c, 0);
        m.ul_Value2 = COL_Cursor_U32(&c, 0);
        m.uc_Value = COL_Cursor_U8(&c, 0);
        m.uc_Type = COL_Cursor_U8(&c, 0);
        m.uw_Id = COL_Cursor_U16(&c, 0);
    }
    return list;
}

void* COL_ul_CallbackLoadZoneDescriptor(uint32_t ul_Pos)
{
    uint32_t size;
    COL_tdst_Cursor c = OpenFile(ul_Pos, &size);
    COL_tdst_ZoneDescriptor* d = COL_CreateZoneDescriptor();
    const uint8_t count = COL_Cursor_U8(&c, 0);
    d->uc_Byte1 = COL_Cursor_U8(&c, 0);
    COL_Cursor_Skip(&c, 2, S);
    for (uint32_t i = 0; i < COL_Cul_ZoneIndexTableSize; ++i) d->puc_IndexTable[i] = COL_Cursor_U8(&c, 0);
    // One test after the whole fixed-size header is enough, and the zones are read only if it
    // held.
    const char* bad = c.b_Bad ? "shorter than its header" : ReadZones(&c, &d->pst_Zones, count, false);
    d->uc_ZoneCount = count;
    if (bad)
    {
        Refuse("zone descriptor", bad);
        COL_ReleaseZoneDescriptor(d);
        return nullptr;
    }
    return d;
}

void* COL_ul_CallbackLoadZoneSet(uint32_t ul_Pos)
{
    uint32_t size;
    COL_tdst_Cursor c = OpenFile(ul_Pos, &size);
    const uint32_t descriptor = COL_Cursor_U32(&c, 0);
    COL_tdst_ZoneSet* z = COL_ZoneSet_New();
    // A file of just four bytes holds only the descriptor key: the body is skipped and the set
    // keeps what COL_ZoneSet_New gave it.
    const char* bad = c.b_Bad ? "shorter than its key" : size == 4 ? nullptr : ReadZoneSetBody(&c, z);
    if (bad)
    {
        Refuse("zone set", bad);
        COL_ZoneSet_Free(z);
        return nullptr;
    }
    // Reached by the short form and by a set emptied for disagreeing counts as well, so these also
    // get their descriptor.
    LOA_AddPendingRef(descriptor, reinterpret_cast<void**>(&z->pst_Descriptor), &COL_ul_CallbackLoadZoneDescriptor, 0);
    return z;
}
