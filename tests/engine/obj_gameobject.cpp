/*
 * Drives game objects through creation, flag changes, duplication and removal, and checks what
 * each step allocates and frees. An object's identity flags select the sub-records that hang off
 * it, so the flag tests change bits, then look at the pointer the bit selects and at LiveBlocks()
 * taken around the call. The random test mixes these operations and asks just that the count
 * balances. Main actor slots, the display frame and the queue of deferred visuals are global, so
 * the tests that use them also bring them back to rest.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "support/EngineFixture.h"

namespace
{

using Probe = std::function<const void*(OBJ_tdst_GameObject*)>;

// Animation and visual share this one pointer, so the rows for 0x2 and 0x4000 use the same probe.
// The base record is read unchecked: the object needs BaseObject.
const void* Visual(OBJ_tdst_GameObject* o) { return o->pst_Base->p_VisualOrAnim; }
// A missing extended record gives null, the same answer as a missing sub-record, so f may
// dereference its argument freely.
const void* Ext(OBJ_tdst_GameObject* o, std::function<const void*(OBJ_tdst_Extended*)> f)
{
    return o->pst_Extended ? f(o->pst_Extended) : nullptr;
}

struct FlagCase
{
    const char* name;
    uint32_t start;     ///< identity flags the object is created with
    uint32_t bit;       ///< flag set, then cleared
    Probe probe;        ///< the sub-record the bit selects
    int blocks;         ///< blocks the sub-record takes from the allocator
};

// With both container records present from creation, a later difference in live blocks counts the
// sub-record alone.
const uint32_t kBE = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;

// Each start value must leave the probe null. The two rows with an extra start bit show a
// dependency: 0x800 makes the animation take 2 blocks instead of 1, and 0x4000 is there because
// bit 0x100 is refused on an object without a visual. The collision probe also tests
// pst_Collision, since that holder may be absent.
std::vector<FlagCase> FlagCases()
{
    return {
        {"animation", kBE, 0x2, Visual, 1},
        {"animation with extra record", kBE | 0x800, 0x2, Visual, 2},
        {"dynamics", kBE, 0x4, [](OBJ_tdst_GameObject* o) -> const void* { return o->pst_Base->pst_Dynamics; }, 1},
        {"light", kBE, 0x10, [](OBJ_tdst_GameObject* o) { return Ext(o, [](OBJ_tdst_Extended* e) -> const void* { return e->pst_Light; }); }, 1},
        {"script data", kBE, 0x40, [](OBJ_tdst_GameObject* o) { return Ext(o, [](OBJ_tdst_Extended* e) -> const void* { return e->pst_ScriptData; }); }, 1},
        {"visual", kBE, 0x4000, Visual, 1},
        {"collision set (with visual)", kBE | 0x4000, 0x100,
         [](OBJ_tdst_GameObject* o) { return Ext(o, [](OBJ_tdst_Extended* e) -> const void* { return e->pst_Collision ? e->pst_Collision->pst_CollisionSet : nullptr; }); }, 2},
        {"message box", kBE, 0x8000, [](OBJ_tdst_GameObject* o) { return Ext(o, [](OBJ_tdst_Extended* e) -> const void* { return e->p_MessageBox; }); }, 1},
        {"links", kBE, 0x40000, [](OBJ_tdst_GameObject* o) { return Ext(o, [](OBJ_tdst_Extended* e) -> const void* { return e->pst_Links; }); }, 1},
        {"additional matrices", kBE, 0x200000, [](OBJ_tdst_GameObject* o) -> const void* { return o->pst_Base->pst_AddMatrices; }, 1},
        {"hierarchy", kBE, 0x400000, [](OBJ_tdst_GameObject* o) -> const void* { return o->pst_Base->pst_Hierarchy; }, 1},
        {"event tracks", kBE, 0x2000000, [](OBJ_tdst_GameObject* o) { return Ext(o, [](OBJ_tdst_Extended* e) -> const void* { return e->pst_Events; }); }, 1},
        {"parameter record", kBE, 0x20000000, [](OBJ_tdst_GameObject* o) { return Ext(o, [](OBJ_tdst_Extended* e) -> const void* { return e->pst_Params; }); }, 1},
    };
}

TEST(ObjIdentityFlags, SettingAndClearingEachFlagCreatesAndFreesExactlyItsSubRecord)
{
    for (const FlagCase& c : FlagCases())
    {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(c.start);
        // Counted after creation, so the object's own blocks are left out of the difference.
        uint32_t before = LiveBlocks();
        EXPECT_EQ(c.probe(o), nullptr);
        // The second argument is the whole set of wanted bits, not a change to apply: the later
        // call clears the flag by passing c.start without it.
        OBJ_ChangeIdentityFlags(o, c.start | c.bit, 0xFFFFFFFFu);
        EXPECT_TRUE(o->ul_IdentityFlags & c.bit);
        EXPECT_NE(c.probe(o), nullptr);
        EXPECT_EQ(LiveBlocks() - before, static_cast<uint32_t>(c.blocks));
        OBJ_ChangeIdentityFlags(o, c.start, 0xFFFFFFFFu);
        EXPECT_FALSE(o->ul_IdentityFlags & c.bit);
        EXPECT_EQ(c.probe(o), nullptr);
        // The null pointer alone would not show a leak, and the count alone would not show a stale
        // pointer, so both are checked.
        EXPECT_EQ(LiveBlocks(), before);
        OBJ_GameObject_Remove(o, false);
    }
}

// A refused bit must leave neither a flag nor a block behind. The 0x100 row is the counterpart of
// the collision set row in FlagCases, where the same bit is accepted because the object has a
// visual.
TEST(ObjIdentityFlags, RefusedBitsStayClearAndCostNothing)
{
    struct Row { uint32_t bit; const char* name; } rows[] = {
        {0x200, "zones of the first kind"}, {0x400, "zones of the second kind"},
        {0x800000, "group"}, {0x8000000, "file word"}, {0x100, "collision set without a visual"}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(kBE);
        uint32_t before = LiveBlocks();
        OBJ_ChangeIdentityFlags(o, kBE | r.bit, 0xFFFFFFFFu);
        EXPECT_EQ(o->ul_IdentityFlags & r.bit, 0u);
        EXPECT_EQ(LiveBlocks(), before);
        OBJ_GameObject_Remove(o, false);
    }
}

// Starting from no flags shows the side effects of the request: the AI bit itself is not kept, yet
// the extended record, its collision holder and an empty report all appear.
TEST(ObjIdentityFlags, AddingAIGivesTheReportBufferAndLeavesTheBitClear)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
    OBJ_ChangeIdentityFlags(o, OBJ_C_IdentityFlag_AI, 0xFFFFFFFFu);
    EXPECT_EQ(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI, 0u);
    EXPECT_TRUE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject);
    EXPECT_TRUE(o->ul_ControlFlags & OBJ_C_ControlFlag_ReportBuffer);
    // The ASSERTs stop the test here, because the lines after them follow these pointers.
    ASSERT_NE(o->pst_Extended->pst_Collision, nullptr);
    ASSERT_NE(o->pst_Extended->pst_Collision->pst_Report, nullptr);
    EXPECT_EQ(o->pst_Extended->pst_Collision->pst_Report->ul_Count, 0u);
    OBJ_GameObject_Remove(o, false);
}

// Create takes the pointer flag as given and builds no base record for it, while a change to the
// same flag also brings in the base record and the additional matrices.
TEST(ObjIdentityFlags, ImpliedBitsDifferBetweenChangeAndCreate)
{
    OBJ_tdst_GameObject* created = OBJ_GameObject_Create(OBJ_C_IdentityFlag_AddMatArePointer);
    EXPECT_EQ(created->pst_Base, nullptr);
    EXPECT_EQ(created->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix, 0u);

    OBJ_tdst_GameObject* changed = OBJ_GameObject_Create(0);
    OBJ_ChangeIdentityFlags(changed, OBJ_C_IdentityFlag_AddMatArePointer, 0xFFFFFFFFu);
    ASSERT_NE(changed->pst_Base, nullptr);
    EXPECT_NE(changed->pst_Base->pst_AddMatrices, nullptr);
    // Masking and comparing with the same value demands all three bits: 0x1000, 0x200000 and
    // 0x1000000. 0x200000 is the one FlagCases uses for the additional matrices.
    EXPECT_EQ(changed->ul_IdentityFlags & 0x1201000u, 0x1201000u);
    OBJ_GameObject_Remove(created, false);
    OBJ_GameObject_Remove(changed, false);
}

TEST(ObjIdentityFlags, NullObjectAnswersZero)
{
    EXPECT_EQ(OBJ_ChangeIdentityFlags(nullptr, 0x4000, 0xFFFFFFFFu), 0);
}

// The matrices form one array: global at 0, then the initial one if the object has it, then the
// extra one. The extra matrix is therefore at index 2 with an initial matrix and at index 1
// without, and its contents must survive each move.
TEST(ObjMatrices, CreateAndChangeKeepInitialAndExtraMatricesInPlace)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_HasInitialPos | OBJ_C_IdentityFlag_ExtraMatrix);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(o->pst_Matrices[i].I.x, 1.0f);
        EXPECT_EQ(o->pst_Matrices[i].K.z, 1.0f);
        EXPECT_EQ(o->pst_Matrices[i].w, 1.0f);
    }
    // The y value 8 marks the extra matrix, so it can be recognised after both moves.
    MATH_tdst_Matrix extra = Translation(7, 8, 9);
    MATH_CopyMatrix(OBJ_GetExtraMatrix(o), &extra);
    // Dropping the initial matrix moves the extra one down.
    OBJ_ChangeIdentityFlags(o, OBJ_C_IdentityFlag_ExtraMatrix, 0xFFFFFFFFu);
    // A pointer taken before a flag change may name the wrong slot afterwards, so the accessor is
    // called again each time.
    ASSERT_EQ(OBJ_GetExtraMatrix(o), o->pst_Matrices + 1);
    EXPECT_EQ(OBJ_GetExtraMatrix(o)->T.y, 8.0f);
    // Adding it back copies the global matrix and moves the extra one up.
    MATH_tdst_Matrix global = Translation(1, 2, 3);
    OBJ_SetGlobalMatrix(o, &global);
    OBJ_ChangeIdentityFlags(o, OBJ_C_IdentityFlag_HasInitialPos | OBJ_C_IdentityFlag_ExtraMatrix, 0xFFFFFFFFu);
    EXPECT_EQ(OBJ_GetInitialMatrix(o)->T.z, 3.0f);
    EXPECT_EQ(OBJ_GetExtraMatrix(o)->T.y, 8.0f);
    OBJ_GameObject_Remove(o, false);
}

TEST(ObjLifetime, RandomCreateDuplicateChangeRemoveLeavesLiveCountUnchanged)
{
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 rng(1234);
    // Every bit that create or change handles, generated objects aside.
    const uint32_t pool = 0x3FFFFFFEu & ~OBJ_C_IdentityFlag_Generated;
    // Visual and animation share one pointer, so a draw that has both keeps the visual.
    auto randomFlags = [&] {
        uint32_t f = rng() & pool;
        if ((f & OBJ_C_IdentityFlag_Visu) && (f & OBJ_C_IdentityFlag_Anims)) f &= ~OBJ_C_IdentityFlag_Anims;
        return f;
    };
    uint32_t before = LiveBlocks();
    for (int round = 0; round < 300; ++round)
    {
        uint32_t flags = randomFlags();
        SCOPED_TRACE(testing::Message() << "round " << round << " flags 0x" << std::hex << flags);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(flags | OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        OBJ_tdst_GameObject* d = OBJ_GameObject_Duplicate(nullptr, o, false, true, nullptr);
        for (int step = 0; step < 4; ++step)
        {
            uint32_t next = randomFlags();
            // The pair must not be swapped within one change either. If o holds a visual and next
            // asks for an animation, next ends up with neither: this step drops the visual, and a
            // later step may add the animation.
            if ((next & OBJ_C_IdentityFlag_Anims) && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu)) next &= ~OBJ_C_IdentityFlag_Anims;
            if ((next & OBJ_C_IdentityFlag_Visu) && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims)) next &= ~OBJ_C_IdentityFlag_Visu;
            OBJ_ChangeIdentityFlags(o, next, 0xFFFFFFFFu);
        }
        // The source goes first, so the duplicate has to be removable without it.
        OBJ_GameObject_Remove(o, false);
        OBJ_GameObject_Remove(d, false);
        // An ASSERT ends the test at the first unbalanced round, whose number and flags the trace
        // prints.
        ASSERT_EQ(LiveBlocks(), before);
    }
}

// The copy gets its own matrices and flags but shares the graphic object by reference count. It is
// marked Generated and loses the Links bit that its source has.
TEST(ObjDuplicate, CopiesPlaceFlagsAndSharesReferencedRecords)
{
    OBJ_tdst_GameObject* src = OBJ_GameObject_Create(kBE | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_HasInitialPos |
                                                     OBJ_C_IdentityFlag_ExtraMatrix | OBJ_C_IdentityFlag_Links);
    OBJ_tdst_Visual* v = static_cast<OBJ_tdst_Visual*>(src->pst_Base->p_VisualOrAnim);
    v->pst_GO = GFX_Retain(GFX_Object_Create(1));  // the visual's own reference
    src->ul_ControlFlags = 0x40000000u | 0x80u | 0x300u | 0x1u;
    src->uc_PassStamps = 0x15;
    MATH_tdst_Matrix g = Translation(1, 2, 3);
    OBJ_SetGlobalMatrix(src, &g);
    MATH_tdst_Vector pos;
    MATH_InitVector(&pos, 10, 20, 30);

    OBJ_tdst_GameObject* d = OBJ_GameObject_Duplicate(nullptr, src, false, false, &pos);
    EXPECT_EQ(d->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated, OBJ_C_IdentityFlag_Generated);
    EXPECT_EQ(d->ul_IdentityFlags & OBJ_C_IdentityFlag_Links, 0u);
    // An exact comparison: 0x80 and 0x300 come from the source, Live must be on, and nothing else
    // may get through.
    EXPECT_EQ(d->ul_ControlFlags, 0x80u | 0x300u | OBJ_C_ControlFlag_Live);
    // 0x15 is binary 10101 and 0x05 is 00101, so bit 0x10 is dropped while 0x04 and 0x01 are kept.
    EXPECT_EQ(d->uc_PassStamps, 0x05);
    // The given position replaces the translation in the global, initial and extra matrices alike;
    // the source's global y was 2.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d->pst_Matrices[i].T.y, 20.0f) << "matrix " << i;
    EXPECT_EQ(v->pst_GO->l_RefCount, 2);
    // The duplicate goes first, so the count can be read through v while the source's visual still
    // exists.
    OBJ_GameObject_Remove(d, false);
    EXPECT_EQ(v->pst_GO->l_RefCount, 1);
    OBJ_GameObject_Remove(src, false);
}

TEST(ObjRemove, ClearsOnlyTheMainActorSlotItHeld)
{
    OBJ_tdst_GameObject* a = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* b = OBJ_GameObject_Create(0);
    AI_gpst_MainActors[0] = a;
    AI_gpst_MainActors[1] = b;
    // Removing b must match on the pointer: slot 1 is emptied and slot 0 still names a.
    OBJ_GameObject_Remove(b, false);
    EXPECT_EQ(AI_gpst_MainActors[0], a);
    EXPECT_EQ(AI_gpst_MainActors[1], nullptr);
    OBJ_GameObject_Remove(a, false);
    EXPECT_EQ(AI_gpst_MainActors[0], nullptr);
}

// A visual queued at frame 10 is stamped 10 + 4 = 14 and stays allocated until a flush sees that
// frame. The mode and the frame have to be set before the removal, which is when the stamp is
// made.
TEST(ObjDeferredVisuals, DuplicateVisualsLiveFourFramesOrUntilForced)
{
    uint32_t before = LiveBlocks();
    OBJ_SetDeferredDestruction(1);
    OBJ_gul_DisplayFrame = 10;
    OBJ_tdst_GameObject* src = OBJ_GameObject_Create(kBE | OBJ_C_IdentityFlag_Visu);
    OBJ_tdst_GameObject* d = OBJ_GameObject_Duplicate(nullptr, src, false, false, nullptr);
    const void* visual = d->pst_Base->p_VisualOrAnim;
    OBJ_GameObject_Remove(d, false);
    EXPECT_EQ(OBJ_gast_DeferredVisuals[OBJ_gul_DeferredTail].pst_Visual, visual);
    EXPECT_EQ(OBJ_gast_DeferredVisuals[OBJ_gul_DeferredTail].ul_Stamp, 14u);
    // A plain object (not a duplicate) frees its visual at once.
    OBJ_GameObject_Remove(src, false);
    // The one block left is the queued visual; both objects are gone by now.
    EXPECT_EQ(LiveBlocks(), before + 1);

    for (uint32_t frame : {11u, 13u})
    {
        OBJ_gul_DisplayFrame = frame;
        OBJ_FlushDeferredVisuals(false);
        EXPECT_EQ(LiveBlocks(), before + 1) << "frame " << frame;
    }
    OBJ_gul_DisplayFrame = 14;
    OBJ_FlushDeferredVisuals(false);
    EXPECT_EQ(LiveBlocks(), before);
    EXPECT_EQ(OBJ_gul_DeferredHead, 0u);

    // Queued at frame 14, this visual is not yet due, so the forced flush is what frees it.
    OBJ_tdst_GameObject* src2 = OBJ_GameObject_Create(kBE | OBJ_C_IdentityFlag_Visu);
    OBJ_GameObject_Remove(OBJ_GameObject_Duplicate(nullptr, src2, false, false, nullptr), false);
    OBJ_GameObject_Remove(src2, false);
    EXPECT_EQ(LiveBlocks(), before + 1);
    OBJ_FlushDeferredVisuals(true);
    EXPECT_EQ(LiveBlocks(), before);
    // Equal head and tail mean an empty queue.
    EXPECT_EQ(OBJ_gul_DeferredHead, OBJ_gul_DeferredTail);
    // The mode is global, so leaving it on would change how later tests free visuals.
    OBJ_SetDeferredDestruction(0);
}

}  // namespace
