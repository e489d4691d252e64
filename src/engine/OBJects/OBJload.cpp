// The game-object file reader.
//
// A ".gao" file is one object: a fixed head (identity and control flags,
// display bytes, matrix, bounding volume), then the blocks its identity
// flags announce (visual, hierarchy, animation, additional matrices, the
// extended block) and the keys of its collision files. Two layouts exist:
// the file as stored in the container and the speed-mode stream's, which
// leaves out the editor-only fields (read with LOA_C_StreamAbsent). Every
// other resource the object names is not read here but queued as a pending
// reference and read later by LOA_Resolve with its own reader; the
// references are queued only once the whole file has read cleanly, so a
// refused file leaves nothing pointing into a freed object. Keys of content
// whose readers live outside the engine core stay in the object's st_Keys.

#include "engine/OBJects/OBJload.h"

#include "anim/ANIplayer.h"

#include <unordered_set>
#include <vector>

#include "ai/AIload.h"
#include "engine/NETworks/NETload.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJcolref.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

OBJ_tdst_ModifierReaders OBJ_gst_ModifierReaders;

namespace
{
std::unordered_set<const void*>& LoadedObjects()
{
    static std::unordered_set<const void*> s_Set;
    return s_Set;
}
}  // namespace

bool OBJ_IsLoadedObject(const void* address) { return LoadedObjects().count(address) != 0; }
void OBJ_ForgetLoadedObject(const void* address) { LoadedObjects().erase(address); }

std::vector<OBJ_tdst_GameObject*> OBJ_LiveLoadedObjects()
{
    std::vector<OBJ_tdst_GameObject*> out;
    out.reserve(LoadedObjects().size());
    for (const void* o : LoadedObjects()) out.push_back(static_cast<OBJ_tdst_GameObject*>(const_cast<void*>(o)));
    return out;
}

void OBJ_RemoveLoadedObjects()
{
    // Removing an object takes it out of the set: work on a copy.
    const std::vector<const void*> objects(LoadedObjects().begin(), LoadedObjects().end());
    for (const void* o : objects)
        OBJ_GameObject_Remove(static_cast<OBJ_tdst_GameObject*>(const_cast<void*>(o)), true);
}

namespace
{
constexpr uint32_t S = LOA_C_StreamAbsent;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kVisualAndAnim = OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Anims;

bool Has(uint32_t flags, uint32_t bits) { return (flags & bits) != 0; }
bool IsKey(uint32_t key) { return key != 0 && key != kNone; }

/// References gathered while a file is read, queued once it read cleanly.
struct Reader
{
    OBJ_tdst_LoadCursor c;
    OBJ_tdst_GameObject* o = nullptr;
    uint32_t version = 0;
    std::vector<LOA_tdst_PendingRef> refs;

    void Queue(uint32_t key, void** out, LOA_tdpfn_Resolve resolver, uint32_t flags)
    {
        if (!IsKey(key))
        {
            if (out) *out = nullptr;
            return;
        }
        refs.push_back(LOA_tdst_PendingRef{key, out, resolver, flags});
    }
};

void ReadControlFlags(Reader& r)
{
    OBJ_tdst_GameObject* o = r.o;
    uint32_t word = OBJ_Cursor_U32(&r.c);
    uint32_t flags = 0x7b900080u & word;
    bool hasBuffer = o->pst_Extended && o->pst_Extended->pst_Collision && o->pst_Extended->pst_Collision->pst_Report;
    flags = hasBuffer ? (flags | OBJ_C_ControlFlag_ReportBuffer) : (flags & ~OBJ_C_ControlFlag_ReportBuffer);
    if (word & 0x20000000u) flags |= 0x200000u;
    if (word & 0x40000000u) flags |= 0x400000u;
    flags |= word & 0xff00u;
    o->ul_ControlFlags = flags;
    if (!(flags & OBJ_C_ControlFlag_ReportBuffer) && (flags & OBJ_C_ControlFlag_WantsReport))
        OBJ_CreateReportBuffer(o);
}

void ReadBoundingVolume(Reader& r)
{
    OBJ_tdst_BV* bv = r.o->pst_BV;
    OBJ_Cursor_Vector(&r.c, &bv->st_GMin);
    OBJ_Cursor_Vector(&r.c, &bv->st_GMax);
    bv->st_RefMin = bv->st_GMin;
    bv->st_RefMax = bv->st_GMax;
    if (!Has(r.o->ul_IdentityFlags, OBJ_C_IdentityFlag_OBBox)) return;
    OBJ_Cursor_Vector(&r.c, &bv->st_BoxMin);
    OBJ_Cursor_Vector(&r.c, &bv->st_BoxMax);
}

/// Rows 7 to 16: state, display bytes, matrix and bounding volume.
void ReadHead(Reader& r)
{
    OBJ_tdst_GameObject* o = r.o;
    o->uc_StateFlags = OBJ_Cursor_U8(&r.c) & 0xF0u;
    uint8_t level = OBJ_Cursor_U8(&r.c);
    o->uc_DisplayLevel = level ? level : 16;
    OBJ_Cursor_Skip(&r.c, 2, S);
    o->uc_LOD = OBJ_Cursor_U8(&r.c);
    o->uc_Byte29 = OBJ_Cursor_U8(&r.c);
    o->uc_TypeFlags = OBJ_Cursor_U8(&r.c);
    o->uc_PassStamps = uint8_t(((OBJ_Cursor_U8(&r.c) >> 2) & 3u) * 5u);
    OBJ_Cursor_Matrix(&r.c, o->pst_Matrices);
    MATH_UpdateMatrixType(o->pst_Matrices);
    if (Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_HasInitialPos)) MATH_CopyMatrix(o->pst_Matrices + 1, o->pst_Matrices);
    OBJ_Cursor_Skip(&r.c, 4, S);
    ReadBoundingVolume(r);
}

uint32_t DisplayWord(uint32_t byte2, uint32_t byte0, uint32_t layer)
{
    uint32_t top = layer == 255 ? 0 : (layer > 10 ? layer - 16 : layer);
    return ((top & 0xFFu) << 24) | ((byte2 & 0xFFu) << 16) | (byte0 & 0xFFu);
}

void ReadValues(Reader& r, OBJ_tdst_Visual* v)
{
    uint32_t n = OBJ_Cursor_U32(&r.c);
    if (!OBJ_Cursor_Fits(&r.c, n, 4)) return;
    OBJ_Free(v->pul_Values);
    v->pul_Values = nullptr;
    if (n == 0) return;
    v->pul_Values = static_cast<uint32_t*>(OBJ_p_Alloc((n + 1) * 4));
    v->pul_Values[0] = n;
    for (uint32_t i = 1; i <= n; ++i) v->pul_Values[i] = OBJ_Cursor_U32(&r.c);
}

void ReadBlockA(Reader& r)
{
    uint32_t k = OBJ_Cursor_U32(&r.c, S);
    if (k == 1) OBJ_Cursor_Skip(&r.c, 8, S);
}

void ReadBlockB(Reader& r, bool keep)
{
    OBJ_Cursor_Skip(&r.c, 4, S);
    uint32_t key = OBJ_Cursor_U32(&r.c);
    if (keep) r.o->st_Keys.ul_LightMap = key;
    uint32_t m = OBJ_Cursor_U32(&r.c, S);
    if (!OBJ_Cursor_Fits(&r.c, m, 4)) return;
    for (uint32_t i = 0; i < m && !r.c.b_Bad; ++i)
    {
        uint32_t count = OBJ_Cursor_U32(&r.c, S);
        if (OBJ_Cursor_Fits(&r.c, count, 24)) OBJ_Cursor_Skip(&r.c, count * 24, S);
    }
}

/// The stream carries the colour block inline; the container names its file
/// by key instead. Bone visuals read past it.
void ReadTrailer(Reader& r, OBJ_tdst_Visual* v, bool keep)
{
    OBJ_Cursor_Skip(&r.c, 8, S);
    uint32_t key = OBJ_Cursor_U32(&r.c, S);
    OBJ_Cursor_Skip(&r.c, 4, S);
    if (keep) r.o->st_Keys.ul_ColourBlock = key;
    if (keep || BIG_IsSpeedModeActive()) GFX_Visual_ReadColourBuffer(v, &r.c, key);
}

/// A graphic-object key whose file the container lacks gives null (the
/// container answers such a key's position as the key itself).
void QueueGraphic(Reader& r, uint32_t key, GFX_tdst_Object** out)
{
    *out = nullptr;
    if (!IsKey(key) || BIG_FindPositionOfKey(key) == key) return;
    r.Queue(key, reinterpret_cast<void**>(out), GFX_ul_CallbackLoadObject, 1);
}

/// keep: the visual is the object's own (its keys are kept and its object
/// references queued); bone visuals are read past.
bool ReadVisualBlock(Reader& r, OBJ_tdst_Visual* v, bool keep)
{
    uint32_t V = r.version;
    uint32_t goKey = OBJ_Cursor_U32(&r.c);
    uint32_t matKey = OBJ_Cursor_U32(&r.c);
    uint32_t mask = OBJ_Cursor_U32(&r.c);
    if (V < 9) mask &= ~0x100000u;
    if (V < 10) mask &= ~0x000c0200u;
    uint32_t byte2 = V >= 3 ? OBJ_Cursor_U8(&r.c) : 0;
    uint32_t byte0 = V >= 5 ? OBJ_Cursor_U8(&r.c) : 0;
    uint32_t layer = OBJ_Cursor_U32(&r.c);
    uint32_t presence = V < 4 ? (layer >> 8) & 0xFFu : 0;
    if (presence & 0x08u) mask &= ~0x70000000u;
    if (presence & 0x10u) mask ^= 0x02c1a800u;
    v->ul_DrawMask = mask;
    v->ul_DisplayWord = DisplayWord(byte2, byte0, layer & 0xFFu);
    ReadValues(r, v);
    if (!(presence & 0x01u)) ReadBlockA(r);
    if (!(presence & 0x02u)) ReadBlockB(r, keep);
    uint32_t keyC = !(presence & 0x04u) ? OBJ_Cursor_U32(&r.c) : 0;
    uint32_t keyD = !(presence & 0x20u) ? OBJ_Cursor_U32(&r.c) : 0;
    if (V >= 4 && V <= 6) OBJ_Cursor_Skip(&r.c, 2);
    if (V >= 7) ReadTrailer(r, v, keep);
    if (keep)
    {
        r.o->st_Keys.ul_GraphicObject = goKey;
        r.o->st_Keys.ul_Material = matKey;
        QueueGraphic(r, goKey, &v->pst_GO);
        QueueGraphic(r, matKey, &v->pst_Material);
        r.Queue(keyC, &v->apst_ObjectRefs[0], OBJ_ul_CallbackLoadGameObject, 0);
        r.Queue(keyD, &v->apst_ObjectRefs[1], OBJ_ul_CallbackLoadGameObject, 0);
    }
    return !r.c.b_Bad;
}

void ReadHierarchy(Reader& r)
{
    OBJ_tdst_Hierarchy* h = r.o->pst_Base->pst_Hierarchy;
    uint32_t father = OBJ_Cursor_U32(&r.c);
    h->pst_InitialFather = h->pst_Father = nullptr;
    r.Queue(father, reinterpret_cast<void**>(&h->pst_InitialFather), OBJ_ul_CallbackLoadGameObject, 0);
    r.Queue(father, reinterpret_cast<void**>(&h->pst_Father), OBJ_ul_CallbackLoadGameObject, 0);
    OBJ_Cursor_Matrix(&r.c, &h->st_LocalMatrix);
}

/// Bone visuals are read and let go: their graphic objects have no reader in
/// the engine core yet.
void ReadAnimation(Reader& r)
{
    for (uint32_t& w : r.o->st_Keys.aul_AnimWords) w = OBJ_Cursor_U32(&r.c);
    if (r.version >= 2)
    {
        uint32_t n = OBJ_Cursor_U32(&r.c);
        if (!OBJ_Cursor_Fits(&r.c, n, 4)) return;
        for (uint32_t i = 0; i < n && !r.c.b_Bad; ++i)
        {
            if (!OBJ_Cursor_U32(&r.c)) continue;
            OBJ_tdst_Visual bone{};
            ReadVisualBlock(r, &bone, false);
            GFX_Visual_FreeExtras(&bone);
        }
    }
    r.o->st_Keys.ul_ActionKit = OBJ_Cursor_U32(&r.c);
}

void ReadAddMatrices(Reader& r)
{
    OBJ_tdst_GameObject* o = r.o;
    uint32_t count = OBJ_Cursor_U32(&r.c);
    bool refs = Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_AddMatArePointer);
    uint32_t entry = refs ? 8 : (BIG_IsSpeedModeActive() ? 68 : 132);
    if (count > 0x7FFFFFFFu || !OBJ_Cursor_Fits(&r.c, count, entry)) return;
    OBJ_SetAddMatrixCount(o, int32_t(count), refs);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (refs)
        {
            auto* ref = static_cast<OBJ_tdst_MatrixRef*>(o->pst_Base->pst_AddMatrices->p_Entries) + i;
            uint32_t key = OBJ_Cursor_U32(&r.c);
            ref->pst_Matrix = nullptr;
            ref->l_Index = int32_t(OBJ_Cursor_U32(&r.c));
            r.Queue(key, reinterpret_cast<void**>(&ref->pst_Object), OBJ_ul_CallbackLoadGameObject, 0);
            continue;
        }
        OBJ_Cursor_Matrix(&r.c, static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrices->p_Entries) + i);
        OBJ_Cursor_Skip(&r.c, 64, S);
    }
}

void ReadParams(Reader& r, OBJ_tdst_Extended* e)
{
    uint32_t s = OBJ_Cursor_U32(&r.c);
    if (s < 12 || !OBJ_Cursor_Need(&r.c, s, 0))
    {
        r.c.b_Bad = true;
        return;
    }
    const uint8_t* end = r.c.pc + s;
    if (!e->pst_Params) e->pst_Params = OBJ_New<OBJ_tdst_ParamRecord>();
    OBJ_tdst_ParamRecord* p = e->pst_Params;
    p->ul_Key = OBJ_Cursor_U32(&r.c);
    p->aul_Words[0] = OBJ_Cursor_U32(&r.c);
    p->aul_Words[1] = OBJ_Cursor_U32(&r.c);
    p->af_Floats[0] = s >= 16 ? OBJ_Cursor_Float(&r.c) : -1.0f;
    p->af_Floats[1] = s >= 16 ? OBJ_Cursor_Float(&r.c) : -1.0f;
    r.c.pc = end;  // a longer record than this reader knows is stepped over
}

void ReadScriptData(Reader& r, OBJ_tdst_Extended* e)
{
    OBJ_Cursor_Skip(&r.c, 4);
    if (!OBJ_Cursor_Need(&r.c, sizeof(OBJ_tdst_ScriptData), 0)) return;
    if (!e->pst_ScriptData) e->pst_ScriptData = OBJ_New<OBJ_tdst_ScriptData>();
    OBJ_tdst_ScriptData* d = e->pst_ScriptData;
    d->ul_Flags = OBJ_Cursor_U32(&r.c);
    for (uint32_t& w : d->aul_Words1) w = OBJ_Cursor_U32(&r.c);
    for (MATH_tdst_Vector& v : d->ast_Vectors) OBJ_Cursor_Vector(&r.c, &v);
    for (uint32_t& w : d->aul_Words2) w = OBJ_Cursor_U32(&r.c);
    d->aul_Words2[8] = d->aul_Words2[9];  // word 19 = word 20
}

/// The keyed parts of the extended block, each present by its identity bit.
void ReadExtendedKeys(Reader& r, OBJ_tdst_Extended* e)
{
    uint32_t id = r.o->ul_IdentityFlags;
    OBJ_tdst_ContentKeys& k = r.o->st_Keys;
    if (Has(id, OBJ_C_IdentityFlag_AI))
    {
        k.ul_AI = OBJ_Cursor_U32(&r.c);
        // The instance comes with the object: the loader reads it, its model,
        // variables and functions in the same walk. The object owns it, so it
        // is not shared with another object that names the same file.
        r.Queue(k.ul_AI, reinterpret_cast<void**>(&e->pst_AI), AI_ul_CallbackLoadInstance,
                LOA_C_MustExist | LOA_C_DontRegister | 16);
    }
    if (Has(id, OBJ_C_IdentityFlag_Events)) k.ul_Events = OBJ_Cursor_U32(&r.c);
    if (Has(id, OBJ_C_IdentityFlag_FileWord)) OBJ_Cursor_Skip(&r.c, 4);
    if (Has(id, OBJ_C_IdentityFlag_Params)) ReadParams(r, e);
    if (Has(id, OBJ_C_IdentityFlag_Links))
    {
        k.ul_Links = OBJ_Cursor_U32(&r.c);
        // A key the container lacks stays a key: its table is not read.
        if (k.ul_Links != 0xFFFFFFFFu && LOA_KeyTable_Search(&BIG_gst.st_KeyTable, k.ul_Links) != LOA_C_NotFound)
            r.Queue(k.ul_Links, reinterpret_cast<void**>(&e->pst_Links), NET_LoadLinkTable, 0);
    }
    if (Has(id, OBJ_C_IdentityFlag_Lights))
    {
        k.ul_Light = OBJ_Cursor_U32(&r.c);
        // The light the file names replaces the empty one made with the record.
        if (IsKey(k.ul_Light) && BIG_FindPositionOfKey(k.ul_Light) != k.ul_Light)
        {
            GFX_Release(static_cast<GFX_tdst_Object*>(e->pst_Light));
            QueueGraphic(r, k.ul_Light, reinterpret_cast<GFX_tdst_Object**>(&e->pst_Light));
        }
    }
    if (Has(id, OBJ_C_IdentityFlag_DesignStruct)) ReadScriptData(r, e);
}

bool ReadModifiersAndWind(Reader& r, bool modifiers)
{
    if (modifiers)
    {
        if (!OBJ_gst_ModifierReaders.pfn_LoadList)
        {
            OBJ_Cursor_ContentError(&r.c, "modifier list without a modifier reader");
            return false;
        }
        int32_t n = OBJ_gst_ModifierReaders.pfn_LoadList(r.o, r.c.pc, OBJ_Cursor_Left(&r.c), r.c.ul_Key, &r.refs);
        if (n < 0 || !OBJ_Cursor_Need(&r.c, uint32_t(n) + 4, 0)) return false;
        r.c.pc += uint32_t(n) + 4;
    }
    if (!OBJ_b_AsksWindKind1(r.o))
    {
        if (OBJ_b_AsksWindKind2(r.o) && OBJ_gst_ModifierReaders.pfn_CreateSampledWind)
            OBJ_gst_ModifierReaders.pfn_CreateSampledWind(r.o);
        return true;
    }
    if (!OBJ_gst_ModifierReaders.pfn_LoadWind)
    {
        OBJ_Cursor_Skip(&r.c, OBJ_Cul_WindBlockSize);
        return true;
    }
    int32_t n = OBJ_gst_ModifierReaders.pfn_LoadWind(r.o, r.c.pc, OBJ_Cursor_Left(&r.c), r.c.ul_Key, &r.refs);
    if (n < 0 || !OBJ_Cursor_Need(&r.c, uint32_t(n), 0)) return false;
    r.c.pc += n;
    return true;
}

bool ReadExtended(Reader& r)
{
    OBJ_tdst_Extended* e = r.o->pst_Extended;
    uint32_t group = OBJ_Cursor_U32(&r.c);
    if (Has(r.o->ul_IdentityFlags, OBJ_C_IdentityFlag_Group) && group)
    {
        r.o->st_Keys.ul_Group = group;
        // A key the container lacks stays a key: the object keeps no group.
        if (LOA_KeyTable_Search(&BIG_gst.st_KeyTable, group) != LOA_C_NotFound)
            r.Queue(group, reinterpret_cast<void**>(&e->pst_Group), GRP_ReadGroupHeader, 0);
    }
    uint32_t modifiers = OBJ_Cursor_U32(&r.c);
    e->ul_Value48 = OBJ_Cursor_U32(&r.c);
    OBJ_Cursor_U32(&r.c);
    e->ul_Value52 = 0;
    OBJ_Cursor_Skip(&r.c, 20, S);
    e->uw_InitialMask = e->uw_Mask = OBJ_Cursor_U16(&r.c);
    OBJ_Cursor_Skip(&r.c, 2, S);
    e->uc_Byte44 = OBJ_Cursor_U8(&r.c);
    e->uc_Byte45 = OBJ_Cursor_U8(&r.c);
    uint16_t rf = OBJ_Cursor_U16(&r.c) & ~0x8u;
    if (r.version < 6) rf &= ~0x2u;
    if (r.version < 8) rf &= ~0x1u;
    e->uw_RecordFlags = rf;
    ReadExtendedKeys(r, e);
    if (r.c.b_Bad) return false;
    return ReadModifiersAndWind(r, modifiers != 0);
}

void ReadCollisionKeys(Reader& r)
{
    OBJ_tdst_GameObject* o = r.o;
    uint32_t id = o->ul_IdentityFlags;
    COL_tdst_ObjectCollision* col = o->pst_Extended ? o->pst_Extended->pst_Collision : nullptr;
    if (Has(id, OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE))
    {
        o->st_Keys.ul_ZoneSet = OBJ_Cursor_U32(&r.c);
        if (col)
            r.Queue(o->st_Keys.ul_ZoneSet, reinterpret_cast<void**>(&col->pst_ZoneSet), COL_ul_CallbackLoadZoneSet, 0);
    }
    if (Has(id, OBJ_C_IdentityFlag_ColMap))
    {
        o->st_Keys.ul_CollisionSet = OBJ_Cursor_U32(&r.c);
        if (col)
            r.Queue(o->st_Keys.ul_CollisionSet, reinterpret_cast<void**>(&col->pst_CollisionSet),
                    COL_ul_CallbackLoadCobSet, 0x11);
        o->ul_ControlFlags |= OBJ_C_ControlFlag_HasCobs;
    }
}

/// Blocks 17 to 24, after the head.
bool ReadBody(Reader& r)
{
    OBJ_tdst_GameObject* o = r.o;
    uint32_t id = o->ul_IdentityFlags;
    if (Has(id, OBJ_C_IdentityFlag_BaseObject))
    {
        if (Has(id, OBJ_C_IdentityFlag_Visu) &&
            !ReadVisualBlock(r, static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim), true))
            return false;
        if (Has(id, OBJ_C_IdentityFlag_Hierarchy)) ReadHierarchy(r);
        if (Has(id, OBJ_C_IdentityFlag_Anims)) ReadAnimation(r);
        if (Has(id, OBJ_C_IdentityFlag_AddMatrix)) ReadAddMatrices(r);
    }
    if (Has(id, OBJ_C_IdentityFlag_ExtendedObject) && !ReadExtended(r)) return false;
    ReadCollisionKeys(r);
    if (r.version <= 1) OBJ_SkipNameBlock(&r.c);
    return !r.c.b_Bad;
}

/// Queues the gathered references; false when the ring has no room for them.
bool QueueAll(Reader& r)
{
    if (LOA_GetPendingCount() + int32_t(r.refs.size()) >= LOA_C_RingSize - 1)
    {
        OBJ_Cursor_ContentError(&r.c, "more references than the loader can hold");
        return false;
    }
    for (const LOA_tdst_PendingRef& ref : r.refs) LOA_AddPendingRef(ref.ul_Key, ref.ppv_Out, ref.pfn_Resolve, ref.ul_Flags);
    return true;
}
}  // namespace

void OBJ_SkipNameBlock(OBJ_tdst_LoadCursor* cursor)
{
    uint32_t n = OBJ_Cursor_U32(cursor);
    OBJ_Cursor_Skip(cursor, n);
}

bool OBJ_ReadVisual(OBJ_tdst_LoadCursor* cursor, OBJ_tdst_Visual* visual, OBJ_tdst_GameObject* object,
                    uint32_t version)
{
    Reader r{*cursor, object, version, {}};
    bool ok = ReadVisualBlock(r, visual, object != nullptr) && QueueAll(r);
    *cursor = r.c;
    return ok;
}

OBJ_tdst_GameObject* OBJ_ReadGameObject(const uint8_t* data, uint32_t length, uint32_t key)
{
    Reader r{OBJ_Cursor_Make(data, length, key), nullptr, 0, {}};
    if (!OBJ_Cursor_Need(&r.c, 8, 0) || r.c.pc[0] != '.' || r.c.pc[1] != 'g' || r.c.pc[2] != 'a' || r.c.pc[3] != 'o')
        return nullptr;
    r.c.pc += 4;
    r.version = OBJ_Cursor_U32(&r.c);
    if (r.version > OBJ_Cul_GaoMaxVersion)
        ERR_ReportFatal(0, __FILE__, __LINE__, "ulGaoVersion <= 10",
                        "The gao file format is newer than supported by this version of the editor", nullptr, 1);
    OBJ_Cursor_Skip(&r.c, 4);
    uint32_t identity = OBJ_Cursor_U32(&r.c);
    if (r.c.b_Bad) return static_cast<OBJ_tdst_GameObject*>(OBJ_Cursor_ContentError(&r.c, "object file cut short"));
    // A visual and animation data would share one slot of the base record.
    if ((identity & kVisualAndAnim) == kVisualAndAnim)
        return static_cast<OBJ_tdst_GameObject*>(OBJ_Cursor_ContentError(&r.c, "object both shows and animates"));
    r.o = OBJ_GameObject_Create(identity);
    OBJ_gpst_LastLoaded = r.o;
    if (r.version >= 2) OBJ_SkipNameBlock(&r.c);
    ReadControlFlags(r);
    ReadHead(r);
    if (r.c.b_Bad || !ReadBody(r) || !QueueAll(r))
    {
        OBJ_GameObject_Remove(r.o, true);
        return static_cast<OBJ_tdst_GameObject*>(OBJ_Cursor_ContentError(&r.c, "object file unreadable"));
    }
    LoadedObjects().insert(r.o);
    // The animation content and the event tracks the object names.
    ANI_QueueObjectContent(r.o);
    return r.o;
}

void* OBJ_ul_CallbackLoadGameObject(uint32_t pos)
{
    uint32_t length = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &length, 1);
    return OBJ_ReadGameObject(data, length, LOA_GetResolvingKey());
}
