// Special-effects manager: the three effect lists, creation by id, the
// one-entry lookup cache, parameter access through descriptor tables, kill,
// destroy and the per-frame pass.

#include "gfx/FXmanager.h"

#include <bit>
#include <cstring>

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXtypes.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/pending/GFXpending.h"
#include "pc/TIMframe.h"
#include "render/PCVertexShaderState.h"

// Creates, finds, changes, draws and frees effects in singly linked lists; each node pairs common
// state with a payload that its type's operations understand. Creation builds the payload first,
// then links a node in descending id order. Parameter calls go through one lookup cache in
// FX_gst_Work, then through a descriptor that turns a parameter number into a payload offset or a
// setter call. The frame pass counts lifetimes down, deletes what has ended and renders the rest.
// The cache is matched by id alone, so whoever frees a node must also clear it.
const float FX_Cf_Forever = std::bit_cast<float>(uint32_t(0x7F7FFFF8));
uint16_t FX_guw_NextObjectId = FX_Cuw_ObjectIdBase;
uint16_t FX_guw_NextUpperId = FX_Cuw_UpperIdBase;
FX_tdst_Work FX_gst_Work;

namespace
{

/// First ids and counts per type: float, integer, vector, object.
struct Range
{
    int32_t first;
    int32_t count;
};
struct TypeFacts
{
    // Starting uw_Flags of a new node: 8 is FX_Cuw_AutoDelete, 1 is FX_Cuw_Visible, and 13 adds
    // FX_Cuw_DepthB to both. A type with 0 or 8 stays undrawn until a caller sets bit 0.
    uint16_t uw_DefaultFlags;
    Range ranges[4];
    bool b_NeverFinishes;  ///< the render operation returns nothing
};

// Indexed by effect type, so the row order is fixed; rows 0 and 27 have empty ranges and no
// operations. Types 4 and 5 both number their parameters from 4000, so a parameter id has a
// meaning only together with the node's type.
constexpr TypeFacts kFacts[FX_Cul_TypeCount] = {
    {0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, false},
    {0, {{1000, 2}, {1100, 1}, {1200, 3}, {0, 0}}, true},
    {0, {{2000, 6}, {2100, 3}, {2200, 3}, {0, 0}}, false},
    {8, {{3000, 7}, {0, 0}, {3200, 1}, {0, 0}}, false},
    {0, {{4000, 3}, {4100, 4}, {4200, 2}, {0, 0}}, true},
    {0, {{4000, 21}, {4100, 20}, {4200, 2}, {0, 0}}, true},
    {8, {{6000, 4}, {6100, 4}, {6200, 2}, {0, 0}}, false},
    {8, {{0, 0}, {7100, 11}, {7200, 4}, {0, 0}}, false},
    {8, {{8000, 5}, {8100, 1}, {8200, 1}, {0, 0}}, false},
    {8, {{9000, 11}, {9100, 3}, {9200, 3}, {0, 0}}, false},
    {8, {{10000, 4}, {10100, 4}, {10200, 2}, {0, 0}}, false},
    {8, {{11000, 6}, {11100, 2}, {0, 0}, {0, 0}}, false},
    {0, {{12000, 20}, {12100, 20}, {12200, 20}, {0, 0}}, false},
    {8, {{13000, 20}, {13100, 20}, {13200, 20}, {0, 0}}, false},
    {8, {{14000, 12}, {14100, 3}, {0, 0}, {0, 0}}, false},
    {8, {{15000, 4}, {15100, 1}, {0, 0}, {0, 0}}, false},
    {0, {{16000, 4}, {16100, 6}, {16200, 7}, {0, 0}}, false},
    {1, {{17000, 1}, {0, 0}, {17200, 1}, {0, 0}}, true},
    {1, {{18000, 14}, {18100, 5}, {18200, 1}, {0, 0}}, true},
    {9, {{0, 0}, {19100, 3}, {0, 0}, {0, 0}}, false},
    {13, {{20000, 4}, {20100, 3}, {20200, 3}, {0, 0}}, false},
    {13, {{21000, 3}, {21100, 3}, {21200, 2}, {0, 0}}, false},
    {8, {{22000, 6}, {22100, 3}, {22200, 3}, {0, 0}}, false},
    {0, {{23000, 6}, {23100, 2}, {0, 0}, {0, 0}}, false},
    {0, {{24000, 2}, {0, 0}, {24200, 1}, {0, 0}}, false},
    {9, {{25000, 3}, {25100, 1}, {0, 0}, {0, 0}}, false},
    {9, {{26000, 1}, {26100, 2}, {0, 0}, {26300, 2}}, false},
    {0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, false},
};

// The values index ranges in TypeFacts, so the order must stay float, integer, vector, object.
enum Kind
{
    kFloat,
    kInt,
    kVector,
    kObject
};

const FX_tdst_TypeOps* Ops(int32_t type)
{
    return (type >= 1 && type <= 26) ? FX_gapst_TypeOps[type] : nullptr;
}

void ReserveFirstUse()
{
    if (!FX_gst_Work.pst_WorkObject) FX_WorkGeometry_Reserve(4, 4, 1, 2, true);
}

/// The type's payload, or null when the type cannot be created this way.
void* CreatePayload(int32_t type, OBJ_tdst_GameObject* owner)
{
    // Type 3 is refused here, so neither creation path can make it, although it has a row in
    // kFacts.
    if (type == 3) return nullptr;
    const FX_tdst_TypeOps* ops = Ops(type);
    if (!ops || !ops->pfn_Create) return nullptr;
    return ops->pfn_Create(owner);
}

// Takes over the payload, which FX_FreeEffect later frees with the node. The type indexes kFacts
// unchecked, so callers pass a type for which CreatePayload has succeeded.
FX_tdst_Effect* NewNode(int32_t type, void* payload, OBJ_tdst_GameObject* owner, uint16_t id)
{
    auto* n = static_cast<FX_tdst_Effect*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(sizeof(FX_tdst_Effect)));
    std::memset(n, 0, sizeof(*n));
    n->uc_Type = uint8_t(type);
    n->uw_Flags = kFacts[type].uw_DefaultFlags;
    n->p_Data = payload;
    n->pst_Owner = owner;
    // So large that taking a frame time from it rounds back to the same float; the countdown in
    // FX_RenderList therefore never ends such a node.
    n->f_TimeLeft = FX_Cf_Forever;
    n->uw_Id = id;
    return n;
}

bool IdInList(FX_tdst_Effect* first, uint16_t id)
{
    for (FX_tdst_Effect* n = first; n; n = n->pst_Next)
        if (n->uw_Id == id) return true;
    return false;
}

/// Links node before the first node with a smaller id.
void InsertSorted(FX_tdst_Effect** list, FX_tdst_Effect* node)
{
    // at points to the link to change, so inserting at the head needs no special case. With 1030
    // and 1026 in the list, 1028 stops at 1026 and gives 1030, 1028, 1026.
    FX_tdst_Effect** at = list;
    while (*at && (*at)->uw_Id > node->uw_Id) at = &(*at)->pst_Next;
    node->pst_Next = *at;
    *at = node;
}

/// A counter id inside [base, limit) not used in the list, advancing the
/// counter past it; -1 when every id of the range is in use.
int32_t NextFreeId(FX_tdst_Effect* first, uint16_t& counter, uint16_t base, uint32_t limit)
{
    for (uint32_t tries = 0; tries < limit - base; ++tries)
    {
        // Brings the counter back to base after the last id. In the object range 2048 resets to
        // 1024; in the upper range 65535 + 1 wraps to 0 in 16 bits, which is below 2048.
        if (counter < base || counter >= limit) counter = base;
        const uint16_t id = counter;
        counter = uint16_t(counter + 1);
        if (!IdInList(first, id)) return id;
    }
    return -1;
}

int32_t CreateCounted(FX_tdst_Effect** list, int32_t type, OBJ_tdst_GameObject* owner, uint16_t& counter,
                      uint16_t base, uint32_t limit)
{
    ReserveFirstUse();
    // These two types are refused an id from a counter; FX_CreateEffectWithId has no such test.
    if (type == 23 || type == 24) return -1;
    void* payload = CreatePayload(type, owner);
    if (!payload) return -1;
    const int32_t id = NextFreeId(*list, counter, base, limit);
    if (id < 0)
    {
        // No node owns the payload yet, so it is released here and not through FX_FreeEffect.
        MEM_Free(payload);
        return -1;
    }
    FX_tdst_Effect* node = NewNode(type, payload, owner, uint16_t(id));
    InsertSorted(list, node);
    FX_gst_Work.pst_LastEffect = node;
    return id;
}

/// Cache first, then a walk from first that the cache follows.
FX_tdst_Effect* Lookup(FX_tdst_Effect* first, int32_t id)
{
    // A reference, so the walk below moves the shared cache itself, which ends on the found node
    // or on null after a miss.
    FX_tdst_Effect*& last = FX_gst_Work.pst_LastEffect;
    // A hit compares the id and ignores first, so a freed node must never stay in the cache. The
    // cast keeps 16 bits: 66560 would match id 1024.
    if (last && last->uw_Id == uint16_t(id)) return last;
    for (last = first; last && last->uw_Id != uint16_t(id); last = last->pst_Next)
    {
    }
    return last;
}

/// The node's descriptor of a parameter, or false when the id is outside the type's range.
bool Descriptor(const FX_tdst_Effect* n, Kind kind, int32_t param, uint16_t* out)
{
    if (n->uc_Type >= FX_Cul_TypeCount) return false;
    // Example: float parameter 16002 of type 16 falls in {16000, 4}, reads entry 2 of that type's
    // float table and gets offset 92.
    const Range& r = kFacts[n->uc_Type].ranges[kind];
    if (param < r.first || param >= r.first + r.count) return false;
    const FX_tdst_TypeOps* ops = Ops(n->uc_Type);
    const uint16_t* table = !ops ? nullptr
                            : kind == kFloat ? ops->puw_FloatDesc
                            : kind == kInt   ? ops->puw_IntDesc
                            : kind == kVector ? ops->puw_VectorDesc
                                              : ops->puw_ObjectDesc;
    if (!table) return false;
    *out = table[param - r.first];
    return *out != FX_Cuw_DescNone;
}

uint8_t* Field(FX_tdst_Effect* n, uint16_t desc)
{
    // The low 12 bits are the byte offset in the payload; the flag bits above them are masked off,
    // so a described field must start below 4096.
    return static_cast<uint8_t*>(n->p_Data) + (desc & 0xFFF);
}

void DeleteNode(FX_tdst_Effect** list, FX_tdst_Effect* node)
{
    // While the type's free operation runs, the cache names the node being deleted;
    // FX_DestroyEffect clears it afterwards.
    FX_gst_Work.pst_LastEffect = node;
    FX_DestroyEffect(list, node->uw_Id);
}

}  // namespace

// Creation.

int32_t FX_CreateEffect(FX_tdst_Effect** list, int32_t type, OBJ_tdst_GameObject* owner)
{
    return CreateCounted(list, type, owner, FX_guw_NextObjectId, FX_Cuw_ObjectIdBase, 2048);
}

int32_t FX_CreateEffectUpper(FX_tdst_Effect** list, int32_t type, OBJ_tdst_GameObject* owner)
{
    return CreateCounted(list, type, owner, FX_guw_NextUpperId, FX_Cuw_UpperIdBase, 65536);
}

int32_t FX_CreateEffectWithId(FX_tdst_Effect** list, int32_t type, int32_t id, OBJ_tdst_GameObject* owner)
{
    ReserveFirstUse();
    if (id < 0 || id >= 1024) return -1;
    if (IdInList(*list, uint16_t(id))) return -1;
    void* payload = CreatePayload(type, owner);
    if (!payload) return -1;
    FX_tdst_Effect* node = NewNode(type, payload, owner, uint16_t(id));
    InsertSorted(list, node);
    FX_gst_Work.pst_LastEffect = node;
    return id;
}

// Lookup and control.

FX_tdst_Effect* FX_FindEffect(FX_tdst_Effect** list, int32_t id)
{
    // Always walks and leaves the lookup cache alone, unlike Lookup. An empty list is fine, but
    // list itself must not be null.
    for (FX_tdst_Effect* n = *list; n; n = n->pst_Next)
        if (n->uw_Id == uint16_t(id)) return n;
    return nullptr;
}

void FX_SelectEffect(FX_tdst_Effect* first, int32_t id)
{
    Lookup(first, id);
}

FX_tdst_Effect* FX_SetEffectFlag(FX_tdst_Effect* first, int32_t id, int32_t bit, bool set)
{
    FX_tdst_Effect* n = Lookup(first, id);
    if (!n) return nullptr;
    // bit is a position, not a mask: 0 gives FX_Cuw_Visible and 7 gives FX_Cuw_Finished. Positions
    // 16 to 31 lie outside the 16-bit flags and change nothing.
    const uint32_t mask = 1u << (bit & 31);
    if (set)
        n->uw_Flags = uint16_t(n->uw_Flags | mask);
    else
        n->uw_Flags = uint16_t(n->uw_Flags & ~mask);
    return n;
}

void FX_SetEffectMaterial(FX_tdst_Effect* first, int32_t id, GFX_tdst_Object* material)
{
    if (FX_tdst_Effect* n = Lookup(first, id)) n->pst_Material = material;
}

float FX_GetEffectFloat(FX_tdst_Effect* first, int32_t id, int32_t param)
{
    FX_tdst_Effect* n = Lookup(first, id);
    uint16_t d;
    // A parameter behind a setter has no plain field to read, so it answers 0 just like an unknown
    // id or parameter.
    if (!n || !Descriptor(n, kFloat, param, &d) || (d & FX_Cuw_DescSetter)) return 0.0f;
    float v;
    std::memcpy(&v, Field(n, d), 4);
    return v;
}

FX_tdst_Effect* FX_SetEffectFloat(FX_tdst_Effect* first, int32_t id, int32_t param, float value)
{
    FX_tdst_Effect* n = Lookup(first, id);
    uint16_t d;
    // The node comes back even when the parameter is refused; null means that the id was not
    // found.
    if (!n || !Descriptor(n, kFloat, param, &d)) return n;
    if (d & FX_Cuw_DescSetter)
    {
        const FX_tdst_TypeOps* ops = Ops(n->uc_Type);
        if (ops->pfn_SetFloat) ops->pfn_SetFloat(n->p_Data, param, value, uint16_t(d & ~FX_Cuw_DescSetter));
    }
    else
    {
        std::memcpy(Field(n, d), &value, 4);
    }
    return n;
}

int32_t FX_GetEffectInt(FX_tdst_Effect* first, int32_t id, int32_t param)
{
    FX_tdst_Effect* n = Lookup(first, id);
    uint16_t d;
    if (!n || !Descriptor(n, kInt, param, &d) || (d & FX_Cuw_DescSetter)) return 0;
    const uint8_t* f = Field(n, d);
    // Sign-extended: a byte holding 255, such as the map panel's idle flash zone, reads back as
    // -1.
    if (d & FX_Cuw_DescInt8) return int8_t(f[0]);
    if (d & FX_Cuw_DescInt16)
    {
        int16_t v;
        std::memcpy(&v, f, 2);
        return v;
    }
    int32_t v;
    std::memcpy(&v, f, 4);
    return v;
}

void FX_SetEffectInt(FX_tdst_Effect* first, int32_t id, int32_t param, int32_t value)
{
    FX_tdst_Effect* n = Lookup(first, id);
    uint16_t d;
    if (!n || !Descriptor(n, kInt, param, &d)) return;
    if (d & FX_Cuw_DescSetter)
    {
        const FX_tdst_TypeOps* ops = Ops(n->uc_Type);
        if (ops->pfn_SetInt) ops->pfn_SetInt(n->p_Data, param, value, uint16_t(d & ~FX_Cuw_DescSetter));
        return;
    }
    uint8_t* f = Field(n, d);
    if (d & FX_Cuw_DescInt8)
    {
        f[0] = uint8_t(value);
    }
    else if (d & FX_Cuw_DescInt16)
    {
        const int16_t v = int16_t(value);
        std::memcpy(f, &v, 2);
    }
    else
    {
        std::memcpy(f, &value, 4);
    }
}

MATH_tdst_Vector* FX_GetEffectVector(FX_tdst_Effect* first, int32_t id, int32_t param)
{
    FX_tdst_Effect* n = Lookup(first, id);
    uint16_t d;
    if (!n || !Descriptor(n, kVector, param, &d) || (d & FX_Cuw_DescSetter)) return nullptr;
    // Points into the payload, so writing through it changes the effect, and it is valid only
    // until the node is freed.
    return reinterpret_cast<MATH_tdst_Vector*>(Field(n, d));
}

void FX_SetEffectVector(FX_tdst_Effect* first, int32_t id, int32_t param, const MATH_tdst_Vector* value)
{
    FX_tdst_Effect* n = Lookup(first, id);
    uint16_t d;
    if (!n || !value || !Descriptor(n, kVector, param, &d)) return;
    if (d & FX_Cuw_DescSetter)
    {
        const FX_tdst_TypeOps* ops = Ops(n->uc_Type);
        if (ops->pfn_SetVector) ops->pfn_SetVector(n->p_Data, param, value, uint16_t(d & ~FX_Cuw_DescSetter));
        return;
    }
    std::memcpy(Field(n, d), value, 12);
}

void FX_SetEffectObject(FX_tdst_Effect* first, int32_t id, int32_t param, OBJ_tdst_GameObject* object)
{
    FX_tdst_Effect* n = Lookup(first, id);
    uint16_t d;
    if (!n || !Descriptor(n, kObject, param, &d) || (d & FX_Cuw_DescSetter)) return;
    std::memcpy(Field(n, d), &object, sizeof(object));
}

void FX_SetTargetList(FX_tdst_Effect** list, int32_t id, OBJ_tdst_GameObject* object, int32_t mode, int32_t value)
{
    FX_tdst_Effect* n = list ? FX_FindEffect(list, id) : nullptr;
    if (!n || mode < -1 || mode > 1) return;
    FX_tdst_TargetList* t = n->pst_Targets;
    if (mode == -1)
    {
        for (int32_t i = 0; t && i < t->l_Count; ++i)
        {
            if (t->ast_Targets[i].pst_Object != object) continue;
            // The last pair fills the gap, so order is not kept: removing the first of three moves
            // the third to the front and leaves a count of two.
            t->ast_Targets[i] = t->ast_Targets[--t->l_Count];
            return;
        }
        return;
    }
    if (!t)
    {
        t = n->pst_Targets = static_cast<FX_tdst_TargetList*>(
            MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(sizeof(FX_tdst_TargetList)));
        std::memset(t, 0, sizeof(*t));
    }
    if (mode == 0)
    {
        t->ast_Targets[0] = FX_tdst_Target{object, value};
        if (t->l_Count < 1) t->l_Count = 1;
    }
    else if (t->l_Count < FX_Cl_MaxTargets)
    {
        t->ast_Targets[t->l_Count++] = FX_tdst_Target{object, value};
    }
}

int32_t FX_KillEffect(FX_tdst_Effect** list, FX_tdst_Effect* node)
{
    if (!node) return 0;
    const FX_tdst_TypeOps* ops = Ops(node->uc_Type);
    if (node->uc_Type == 4 && ops && ops->pfn_FadeFlags)
    {
        uint32_t* flags = ops->pfn_FadeFlags(node->p_Data);
        // Such a flare is only marked; it stays linked and keeps being drawn. Otherwise the node
        // is gone when this returns.
        if (flags && (*flags & FX_Cul_FlareFadeAllowed))
        {
            *flags |= FX_Cul_FlareDeleteWhenFaded;
            return 1;
        }
    }
    DeleteNode(list, node);
    return 0;
}

FX_tdst_Effect* FX_DestroyEffect(FX_tdst_Effect** list, int32_t id)
{
    for (FX_tdst_Effect** at = list; *at; at = &(*at)->pst_Next)
    {
        if ((*at)->uw_Id != uint16_t(id)) continue;
        FX_tdst_Effect* n = *at;
        *at = n->pst_Next;
        FX_FreeEffect(n);
        break;
    }
    FX_gst_Work.pst_LastEffect = nullptr;
    return nullptr;
}

FX_tdst_Effect* FX_DestroyAll(FX_tdst_Effect** list, int mode)
{
    FX_tdst_Effect** at = list;
    while (*at)
    {
        FX_tdst_Effect* n = *at;
        // In mode 20 a node survives only if it has an owner without this control flag; a node
        // with no owner is freed. at steps forward past kept nodes alone, since a removal already
        // puts the successor in its place.
        if (mode == 20 && n->pst_Owner && !(n->pst_Owner->ul_ControlFlags & 0x4000000))
        {
            at = &n->pst_Next;
            continue;
        }
        *at = n->pst_Next;
        FX_FreeEffect(n);
    }
    FX_gst_Work.pst_LastEffect = nullptr;
    return nullptr;
}

void FX_FreeEffect(FX_tdst_Effect* node)
{
    if (!node) return;
    const FX_tdst_TypeOps* ops = Ops(node->uc_Type);
    // Runs before anything is freed because the operation may need the node whole: FreeMap reads
    // both its payload and its material. Unlinking the node and clearing the cache are left to the
    // callers.
    if (ops && ops->pfn_Free) ops->pfn_Free(node);
    MEM_Free(node->pst_Targets);
    MEM_Free(node->p_Data);
    MEM_Free(node);
}

void FX_InvalidateMapPalettes(FX_tdst_Effect* first)
{
    for (FX_tdst_Effect* n = first; n; n = n->pst_Next)
    {
        const FX_tdst_TypeOps* ops = Ops(n->uc_Type);
        if (n->uc_Type == 16 && ops && ops->pfn_InvalidatePalette) ops->pfn_InvalidatePalette(n->p_Data);
    }
}

void FX_InvalidateMapPalettes(WOR_tdst_World* world)
{
    if (!world) return;
    for (FX_tdst_Effect* list : world->apst_EffectLists) FX_InvalidateMapPalettes(list);
}

int32_t FX_QueryReserved(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

// Per-frame drawing.

void FX_RenderList(FX_tdst_Effect** list, int mode)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!list || !*list || !d) return;
    FX_gst_Work.ppst_CurrentList = list;

    const uint32_t savedFlags = d->ul_ObjectFlags;
    const uint32_t savedMask = d->ul_CurrentDrawMask;
    d->ul_CurrentDrawMask = d->ul_DisplayDrawMask & ~0x10000u;

    GDI_MatrixStack_EnterBase(&d->st_MatrixStack);
    GDI_SetCurrentMatrixToTop(d);

    d->pst_CurrentGameObject = FX_gst_Work.pst_WorkObject;
    d->pst_OverlayMaterial = nullptr;

    if (mode == 1) GDI_gb_DepthListsForeground = true;
    if (mode == 0) d->ul_ObjectFlags |= 8;
    // Every node's flags are worked out from this base, so one effect's depth choice does not
    // carry over to the next.
    const uint32_t f = d->ul_ObjectFlags;
    g_PCVertexShaderState.Set2DMode();

    FX_tdst_Effect* next = nullptr;
    for (FX_tdst_Effect* n = *list; n; n = next)
    {
        // Read before n can be freed, either by the deletions below or by its own render.
        next = n->pst_Next;
        const FX_tdst_TypeOps* ops = Ops(n->uc_Type);
        // Hidden nodes age too. With 0.05 left and a frame of 0.1 the value becomes -0.05, and the
        // effect goes without a last draw unless it is a flare that may fade.
        n->f_TimeLeft -= TIM_gf_FrameTime;
        if (n->f_TimeLeft <= 0.0f)
        {
            uint32_t* fade = (n->uc_Type == 4 && ops && ops->pfn_FadeFlags) ? ops->pfn_FadeFlags(n->p_Data) : nullptr;
            if (fade && (*fade & FX_Cul_FlareFadeAllowed))
            {
                *fade |= FX_Cul_FlareDeleteWhenFaded;
            }
            else
            {
                DeleteNode(list, n);
                continue;
            }
        }
        // Finished is set after a render, so an auto-deleting effect is freed in the next pass;
        // without FX_Cuw_AutoDelete it stays linked but undrawn.
        if ((n->uw_Flags & (FX_Cuw_Finished | FX_Cuw_AutoDelete)) == (FX_Cuw_Finished | FX_Cuw_AutoDelete))
        {
            DeleteNode(list, n);
            continue;
        }
        if (!(n->uw_Flags & FX_Cuw_Visible) || (n->uw_Flags & FX_Cuw_Finished)) continue;

        // In mode 0 the two depth bits decide: without DepthB 0x200 is cleared, with both bits 4
        // is set, with DepthB alone 0x200 is set. A new type 20 effect has flags 13 and takes the
        // last case.
        uint32_t flags;
        if (mode != 0)
            flags = f | 4;
        else if (!(n->uw_Flags & FX_Cuw_DepthB))
            flags = f & ~0x200u;
        else if (n->uw_Flags & FX_Cuw_DepthA)
            flags = f | 4;
        else
            flags = f | 0x200;
        if (FX_gst_Work.pst_WorkObject)
        {
            auto* visual = static_cast<OBJ_tdst_Visual*>(FX_gst_Work.pst_WorkObject->pst_Base->p_VisualOrAnim);
            if (visual) visual->pst_Material = n->pst_Material;
        }
        d->ul_ObjectFlags = flags;
        FX_gst_Work.pst_LastEffect = n;
        // A flare may delete itself while it draws: nothing of the node is
        // read after its render unless its type can finish.
        const uint8_t type = n->uc_Type;
        const int32_t result = (ops && ops->pfn_Render) ? ops->pfn_Render(n) : 1;
        if (type == 17) GDI_SetCurrentMatrixToTop(d);
        // The table test must stay first: for a type that returns nothing, result has no meaning
        // and n may already be freed.
        if (!kFacts[type].b_NeverFinishes && result == 0) n->uw_Flags |= FX_Cuw_Finished;
    }

    d->ul_ObjectFlags = savedFlags;
    d->ul_CurrentDrawMask = savedMask;
    GDI_MatrixStack_LeaveBase(&d->st_MatrixStack);
    GDI_SetCurrentMatrixToTop(d);
    if (mode == 1) GDI_gb_DepthListsForeground = false;
}

void FX_RenderOverlayList(FX_tdst_Effect* first)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d || !first) return;
    GDI_MatrixStack_EnterBase(&d->st_MatrixStack);
    d->st_Camera.pst_CurrentMatrix = d->st_MatrixStack.pst_Top;
    for (FX_tdst_Effect* n = first; n;)
    {
        FX_tdst_Effect* next = n->pst_Next;
        // Lets the end of the loop tell whether the node deleted itself, since FX_DestroyEffect
        // sets the cache to null.
        FX_gst_Work.pst_LastEffect = n;
        const FX_tdst_TypeOps* ops = Ops(n->uc_Type);
        if ((n->uw_Flags & FX_Cuw_Visible) && !(n->uw_Flags & FX_Cuw_Finished) && (n->uc_Type == 4 || n->uc_Type == 5) &&
            ops && ops->pfn_RenderOverlay)
            ops->pfn_RenderOverlay(n);
        // A flare that deleted itself cleared the cache: go on from its successor.
        n = FX_gst_Work.pst_LastEffect == n ? n->pst_Next : next;
    }
    GDI_MatrixStack_LeaveBase(&d->st_MatrixStack);
}

void FX_DrawOverlay(GDI_tdst_DisplayData* display, WOR_tdst_World* world)
{
    if (!display || !world) return;
    GDI_tdst_DisplayData* saved = GDI_gpst_CurrentDisplay;
    GDI_gpst_CurrentDisplay = display;
    FX_RenderOverlayList(world->apst_EffectLists[FX_Cl_ObjectList]);
    GDI_gpst_CurrentDisplay = saved;
}

// Vector helpers.

MATH_tdst_Vector* MATH_SetNormVector(MATH_tdst_Vector* out, const MATH_tdst_Vector* v, float length)
{
    // For (3, 4, 0) and length 10, an inverse norm of 0.2 gives k = 2 and the result (6, 8, 0).
    const float k = MATH_f_InvNormVector(v) * length;
    MATH_InitVector(out, v->x * k, v->y * k, v->z * k);
    return out;
}

bool MATH_b_NullVector(const MATH_tdst_Vector* v)
{
    // Masks the sign bit, so -0.0 counts as zero. The test has no tolerance: the smallest non-zero
    // value makes the vector non-null.
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f) & 0x7FFFFFFFu; };
    return bits(v->x) == 0 && bits(v->y) == 0 && bits(v->z) == 0;
}
