/*
 * Checks how objects are placed through their fathers: the world's hierarchy pass, conversion
 * between local and global matrices, initial places, skeleton poses and resets. The fixture gives
 * each test a current world and removes the objects it has collected before freeing that world. A
 * typical test links objects with Attach, sets a few translations, calls the engine and reads the
 * global matrix back from pst_Matrices. Frame counter 2 and the per-object pass stamps decide
 * which objects a pass still has to compute. One test loads its object from content built in
 * memory, to follow a pose into the AI.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/AIstruct.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/BigTestSupport.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/EngineFixture.h"

namespace
{

// Attach writes through the base record into the hierarchy record, so a child needs both flags.
const uint32_t kAttached = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy;

// The current and the initial father are set to the same object, so resets and initial matrices
// follow the same chain as the pose. Just the local matrix is written; the child's global matrix
// stays as it was until something computes it.
void Attach(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* father, const MATH_tdst_Matrix& local)
{
    OBJ_tdst_Hierarchy* h = child->pst_Base->pst_Hierarchy;
    h->pst_Father = h->pst_InitialFather = father;
    h->st_LocalMatrix = local;
}

class ObjHierarchy : public testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        world = NewTestWorld();
        WOR_gpst_CurrentWorld = world;
    }
    void TearDown() override
    {
        // Objects are removed while their world still exists, and the current-world pointer is
        // cleared before the world is freed, so it does not dangle.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        WOR_gpst_CurrentWorld = nullptr;
        FreeTestWorld(world);
    }
    // The fixture owns the result and removes it in TearDown, so a test must not remove it as
    // well.
    OBJ_tdst_GameObject* Make(uint32_t flags)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(flags);
        o->ul_ControlFlags |= OBJ_C_ControlFlag_Live;
        objects.push_back(o);
        return o;
    }
    WOR_tdst_World* world = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
};

// The table order is the worst case, c before b before a, so a plain walk would compute c from
// stale fathers. The root is not entered in the world; its global matrix is set by hand.
TEST_F(ObjHierarchy, ChildrenEnteredFirstAreComputedAfterTheirFathers)
{
    OBJ_tdst_GameObject* root = Make(0);
    OBJ_tdst_GameObject* a = Make(kAttached);
    OBJ_tdst_GameObject* b = Make(kAttached);
    OBJ_tdst_GameObject* c = Make(kAttached);
    Attach(a, root, Translation(1, 0, 0));
    Attach(b, a, Translation(0, 1, 0));
    Attach(c, b, Translation(0, 0, 1));
    for (OBJ_tdst_GameObject* o : {c, b, a}) WOR_World_AddObject(world, o, 0);
    MATH_tdst_Matrix at = Translation(100, 0, 0);
    OBJ_SetGlobalMatrix(root, &at);

    // Counter parities 1 and 0: the pass must work whichever way stamps read.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        world->aul_FrameCounters[2] = 1 + pass;
        // A fresh object reads as already done under an odd counter, so without this the first
        // pass, at counter 1, would skip all three.
        for (OBJ_tdst_GameObject* o : {a, b, c}) OBJ_ClearPassStamp(o, world->aul_FrameCounters[2], OBJ_Cuc_StampHierarchy);
        OBJ_World_ComputeHierarchy(world);
        // The root's 100 plus a's 1 gives 101. The root then moves to 101, so the second pass
        // gives 102.
        EXPECT_FLOAT_EQ(c->pst_Matrices->T.x, 101.0f + pass);
        EXPECT_FLOAT_EQ(c->pst_Matrices->T.y, 1.0f);
        EXPECT_FLOAT_EQ(c->pst_Matrices->T.z, 1.0f);
        // The pass itself raises the counter: 1 to 2, then 2 to 3.
        EXPECT_EQ(world->aul_FrameCounters[2], 2u + pass);
        // The attached objects follow their fathers' moves.
        at = Translation(101, 0, 0);
        OBJ_SetGlobalMatrix(root, &at);
    }
}

// A stamp is read against the parity of the counter. Raising the counter by one therefore turns
// the objects stamped in the last pass back into pending ones without writing to them.
TEST_F(ObjHierarchy, AFreshObjectCountsAsDoneUnderAnOddCounter)
{
    OBJ_tdst_GameObject* o = Make(0);
    EXPECT_TRUE(OBJ_IsPassStamped(o, 1, OBJ_Cuc_StampHierarchy));
    EXPECT_FALSE(OBJ_IsPassStamped(o, 2, OBJ_Cuc_StampHierarchy));
    OBJ_SetPassStamp(o, 2, OBJ_Cuc_StampHierarchy);
    EXPECT_TRUE(OBJ_IsPassStamped(o, 2, OBJ_Cuc_StampHierarchy));
    EXPECT_FALSE(OBJ_IsPassStamped(o, 3, OBJ_Cuc_StampHierarchy)) << "a parity change undoes the stamp";
}

// The father stands at (5,0,0), turned a quarter about z, so its x axis points along world y. The
// child at (5,3,0) is 3 away along that axis, which makes its local place (3,0,0).
TEST_F(ObjHierarchy, LocalMatrixComesBackFromTheGlobalAndLosesANearUnitScale)
{
    OBJ_tdst_GameObject* f = Make(0);
    OBJ_tdst_GameObject* c = Make(kAttached);
    Attach(c, f, Translation(0, 0, 0));
    MATH_tdst_Matrix fm = Translation(5, 0, 0);
    MATH_MakeRotationZ(&fm, 1.5707964f, false);
    OBJ_SetGlobalMatrix(f, &fm);
    MATH_tdst_Matrix cm = Translation(5, 3, 0);
    MATH_tdst_Vector s;
    // A factor of 1.0005 is close enough to 1 to count as no scale: the local matrix must lose
    // both the scale type bit and the stored factor.
    MATH_InitVector(&s, 1.0005f, 1.0f, 1.0f);
    MATH_SetMatrixScale(&cm, &s);
    OBJ_SetGlobalMatrix(c, &cm);
    OBJ_ComputeLocalMatrix(c);
    MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(c);
    EXPECT_NEAR(local->T.x, 3.0f, 1e-5f);
    EXPECT_NEAR(local->T.y, 0.0f, 1e-5f);
    EXPECT_EQ(local->lType & MATH_Cul_TypeScale, 0u);
    EXPECT_EQ(local->Sx, 0.0f);
}

TEST_F(ObjHierarchy, InitialMatrixAndExtraMatrixAccess)
{
    OBJ_tdst_GameObject* plain = Make(OBJ_C_IdentityFlag_ExtraMatrix);
    EXPECT_EQ(OBJ_GetExtraMatrix(plain), plain->pst_Matrices + 1);
    // Without HasInitialPos the accessor falls back to the global matrix. A write through this
    // pointer would move the object, whereas OBJ_SetInitialMatrix does nothing in that case.
    EXPECT_EQ(OBJ_GetInitialMatrix(plain), plain->pst_Matrices);
    MATH_tdst_Matrix m = Translation(4, 4, 4);
    OBJ_SetInitialMatrix(plain, &m);
    EXPECT_EQ(plain->pst_Matrices->T.x, 0.0f) << "nothing without an initial matrix";

    OBJ_tdst_GameObject* f = Make(0);
    MATH_tdst_Matrix fm = Translation(10, 0, 0);
    OBJ_SetGlobalMatrix(f, &fm);
    OBJ_tdst_GameObject* c = Make(kAttached | OBJ_C_IdentityFlag_HasInitialPos);
    Attach(c, f, Translation(0, 0, 0));
    OBJ_SetInitialMatrix(c, &m);
    // The absolute place 4 is stored as 4 - 10 = -6 relative to the father at 10. Restoring adds
    // the father back: -6 + 10 = 4.
    EXPECT_FLOAT_EQ(OBJ_GetInitialMatrix(c)->T.x, -6.0f) << "kept relative to the initial father";
    OBJ_RestoreInitialMatrix(c);
    EXPECT_FLOAT_EQ(c->pst_Matrices->T.x, 4.0f);
}

// Slots hold bone places relative to the owner, and global matrices add the owner's own. With the
// owner at x = 10, b1's slot is (0,3,2) and its global place is (10,3,2).
TEST_F(ObjHierarchy, SkeletonPoseTakesBoneMatricesThroughTheOwner)
{
    OBJ_tdst_GameObject* owner = Make(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims);
    // One slot for each of the two bones; the pose writes them in group order.
    OBJ_SetAddMatrixCount(owner, 2, false);
    OBJ_tdst_GameObject* b0 = Make(kAttached | OBJ_C_IdentityFlag_Bone);
    OBJ_tdst_GameObject* b1 = Make(kAttached | OBJ_C_IdentityFlag_Bone);
    OBJ_tdst_GameObject* bones[] = {b0, b1};
    GRP_tdst_Group group{bones, 2};
    static_cast<ANI_tdst_Anim*>(owner->pst_Base->p_VisualOrAnim)->pst_Skeleton = &group;
    Attach(b0, owner, Translation(0, 0, 2));
    MATH_tdst_Matrix l1 = Translation(0, 3, 0);
    MATH_MakeRotationZ(&l1, 1.5707964f, false);
    Attach(b1, b0, l1);
    MATH_tdst_Matrix om = Translation(10, 0, 0);
    OBJ_SetGlobalMatrix(owner, &om);
    b1->ul_ControlFlags |= 0;  // b1 follows the pose

    OBJ_ComputeSkeletonPose(owner);
    MATH_tdst_Matrix* slots = static_cast<MATH_tdst_Matrix*>(owner->pst_Base->pst_AddMatrices->p_Entries);
    EXPECT_FLOAT_EQ(slots[0].T.z, 2.0f);
    EXPECT_FLOAT_EQ(slots[1].T.y, 3.0f);
    EXPECT_FLOAT_EQ(slots[1].T.z, 2.0f) << "a bone under a bone goes through the father's slot";
    EXPECT_FLOAT_EQ(b0->pst_Matrices->T.x, 10.0f);
    EXPECT_FLOAT_EQ(b1->pst_Matrices->T.y, 3.0f);
    EXPECT_FLOAT_EQ(b1->pst_Matrices->T.z, 2.0f);
    EXPECT_NEAR(b1->pst_Matrices->I.y, 1.0f, 1e-6f) << "the bone's own rotation is kept";
    EXPECT_TRUE(static_cast<ANI_tdst_Anim*>(owner->pst_Base->p_VisualOrAnim)->uc_Flags & 0x2);

    // A bone that keeps its global matrix still gets its slot.
    b0->ul_ControlFlags |= OBJ_C_ControlFlag_PoseKeepsGlobal;
    om = Translation(20, 0, 0);
    OBJ_SetGlobalMatrix(owner, &om);
    OBJ_ComputeSkeletonPose(owner);
    EXPECT_FLOAT_EQ(b0->pst_Matrices->T.x, 10.0f);
    // b0 stays at 10, yet its child b1 follows the owner to 20, so b1 is computed from the slots
    // and not from b0's global matrix.
    EXPECT_FLOAT_EQ(b1->pst_Matrices->T.x, 20.0f);
    EXPECT_EQ(OBJ_GetRootFather(b1), owner);
}

// An animated AI object read from kit content whose event-3 procedure
// counts: events = events x 10 + 3.
TEST_F(ObjHierarchy, EachSkeletonPoseRunsAIEvent3UnlessTheSkipByteIsSet)
{
    kootest::AIPrepare();
    // The preparation's hook turns fatal reports into exceptions: the later
    // tests expect the plain report.
    struct Unhook
    {
        // A destructor does this because a failing ASSERT returns early and would skip a plain
        // call at the end.
        ~Unhook() { ERR_SetFatalHook(nullptr); }
    } unhook;
    using contentkit::AiNode;
    constexpr uint8_t kConstant = 0x01, kKeyword = 0x02, kInstanceVar = 0x14;
    constexpr int16_t kInt = 0x21, kAddAssign = 0x899, kMulAssign = 0x89d;
    constexpr uint32_t kProc = 0x3D0F0000u, kVars = kProc + 1, kModel = kProc + 2, kInstance = kProc + 3,
                       kObject = kProc + 4;
    const AiNode events{0, kInt, 0, kInstanceVar};
    contentkit::AiFunction proc;
    // Operands come before their operator: events, 10, multiply-assign, then events, 3,
    // add-assign. Each run thus appends a digit 3, so the value shows how many times the procedure
    // ran.
    proc.nodes = {events, AiNode{10, kInt, 0, kConstant}, AiNode{0, kMulAssign, 0, kKeyword},
                  events, AiNode{3, kInt, 0, kConstant},  AiNode{0, kAddAssign, 0, kKeyword}};
    contentkit::AiVars vars;
    vars.variables = {{"events", 0x21, 0, 1, {0}}};
    vars.events = true;
    // The index in this list is the event number, so the procedure answers event 3.
    vars.eventProcs = {0, 0, 0, kProc};
    const contentkit::AiWriter ai;
    contentkit::ContainerWriter kit;
    // The files form a chain by key: the object names the instance, the instance names the model,
    // and the model names the variables and the procedure. Asking for the object is enough to
    // bring in the rest.
    kit.AddFile(kProc, ai.Function(proc));
    kit.AddFile(kVars, ai.Vars(vars));
    kit.AddFile(kModel, ai.Model({{kVars, ".ova"}, {kProc, ".ofc"}}));
    kit.AddFile(kInstance, ai.Instance(kModel, 0));
    contentkit::Gao gao;
    gao.identity = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_AI |
                   OBJ_C_IdentityFlag_Anims;
    gao.matrix.type = 2;
    gao.ext.aiKey = kInstance;
    kit.AddFile(kObject, contentkit::WriteGao(gao, false));
    LOA_InitAddressTables();
    {
        // The container stays open until the end of this block, and the address tables outlive it
        // on both sides.
        bigtest::OpenContainer open(kit.Build());
        void* loaded = nullptr;
        // This just queues the request; loaded is filled in by LOA_Resolve.
        LOA_AddPendingRef(kObject, &loaded, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
        LOA_Resolve();
        auto* o = static_cast<OBJ_tdst_GameObject*>(loaded);
        ASSERT_NE(o, nullptr);
        // The object did not come from Make, so it is handed to the fixture by hand. Doing it at
        // once means a later failing ASSERT still leaves it to be removed.
        objects.push_back(o);
        o->pst_World = world;
        OBJ_PostLoadFixUp(world, o, true);
        OBJ_PrepareLoadedObject(o);
        const AI_tdst_Instance* instance = o->pst_Extended->pst_AI;
        ASSERT_NE(instance, nullptr);
        // The procedure's variable is the sole one declared, so it is read from the start of the
        // buffer. Copying the bytes avoids reading an int32_t through a byte pointer.
        const auto count = [instance] {
            int32_t v;
            std::memcpy(&v, instance->puc_Variables, 4);
            return v;
        };
        ANI_tdst_Anim* anim = static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim);
        ASSERT_NE(anim, nullptr);
        ASSERT_EQ(count(), 0);
        OBJ_ComputeSkeletonPose(o);
        EXPECT_EQ(count(), 3);
        // The byte suppresses a single event: the next pose leaves the count at 3 and resets the
        // byte, and the one after gives 3 x 10 + 3 = 33.
        anim->uc_SkipByte = 1;
        OBJ_ComputeSkeletonPose(o);
        EXPECT_EQ(count(), 3) << "skipped";
        EXPECT_EQ(anim->uc_SkipByte, 0) << "once";
        OBJ_ComputeSkeletonPose(o);
        EXPECT_EQ(count(), 33);
    }
    LOA_ClearAddressTables();
}

TEST_F(ObjHierarchy, ALoopingFatherChainEndsInTheFatalReport)
{
    OBJ_tdst_GameObject* a = Make(kAttached);
    OBJ_tdst_GameObject* b = Make(kAttached);
    OBJ_tdst_GameObject* c = Make(kAttached);
    // Activation walks the chain too, so the loop is closed after it.
    for (OBJ_tdst_GameObject* o : {a, b, c}) WOR_World_AddObject(world, o, 0);
    Attach(a, b, Translation(0, 0, 0));
    Attach(b, c, Translation(0, 0, 0));
    Attach(c, a, Translation(0, 0, 0));
    // An even counter reads unstamped objects as pending, so the pass has chains to walk.
    world->aul_FrameCounters[2] = 2;
    const char* text = "The father chain of an object loops back on itself";
    // EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test and
    // the loop is still intact for the next check.
    EXPECT_EXIT(OBJ_World_ComputeHierarchy(world), testing::ExitedWithCode(255), text);
    EXPECT_EXIT(OBJ_ResetObject(a), testing::ExitedWithCode(255), text);
    EXPECT_EXIT(OBJ_ComputeFatherGlobalMatrix(b, a->pst_Matrices, true), testing::ExitedWithCode(255), text);
    // A chain that only reaches a loop further up is caught too.
    OBJ_tdst_GameObject* d = Make(kAttached);
    // The walk from d goes a, b, c, a and does not come back to d, so comparing against the
    // starting object alone would miss this loop.
    Attach(d, a, Translation(0, 0, 0));
    EXPECT_EXIT(OBJ_ComputeGlobalMatrixRecursive(d), testing::ExitedWithCode(255), text);
    // Unlinked so that teardown does not walk the loop.
    for (OBJ_tdst_GameObject* o : {a, b, c}) o->pst_Base->pst_Hierarchy->pst_Father = o->pst_Base->pst_Hierarchy->pst_InitialFather = nullptr;
}

}  // namespace

namespace
{

TEST_F(ObjHierarchy, ChangingFlagsMovesTheObjectBetweenTablesAndKeepsItsInitialPlace)
{
    OBJ_tdst_GameObject* gf = Make(OBJ_C_IdentityFlag_HasInitialPos);
    OBJ_tdst_GameObject* f = Make(kAttached | OBJ_C_IdentityFlag_HasInitialPos);
    OBJ_tdst_GameObject* o = Make(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_HasInitialPos | OBJ_C_IdentityFlag_Visu);
    WOR_World_AddObject(world, o, 0);
    ASSERT_TRUE(o->ul_ControlFlags & OBJ_C_ControlFlag_Linked);

    // This change creates the hierarchy record and moves the object to the matching table, so it
    // has to come before Attach(o, f).
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, 0xFFFFFFFFu);
    EXPECT_TRUE(InTable(&world->st_EngineTables.st_Hierarchy, o));
    Attach(f, gf, Translation(0, 0, 0));
    Attach(o, f, Translation(0, 0, 0));
    MATH_tdst_Matrix m = Translation(1, 0, 0);
    // Written directly so that the value stays relative to the father; OBJ_SetInitialMatrix would
    // convert it from an absolute place.
    MATH_CopyMatrix(OBJ_GetInitialMatrix(o), &m);
    m = Translation(0, 10, 0);
    MATH_CopyMatrix(OBJ_GetInitialMatrix(f), &m);
    m = Translation(0, 0, 100);
    MATH_CopyMatrix(OBJ_GetInitialMatrix(gf), &m);

    // Once the record is gone the fathers can no longer be reached, so the relative place has to
    // be made absolute. Each level uses its own axis, and the sum (1,10,100) would show which
    // father was left out.
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Hierarchy, 0xFFFFFFFFu);
    EXPECT_FALSE(InTable(&world->st_EngineTables.st_Hierarchy, o));
    EXPECT_EQ(o->pst_Base->pst_Hierarchy, nullptr);
    const MATH_tdst_Vector& t = OBJ_GetInitialMatrix(o)->T;
    EXPECT_FLOAT_EQ(t.x, 1.0f);
    EXPECT_FLOAT_EQ(t.y, 10.0f);
    EXPECT_FLOAT_EQ(t.z, 100.0f) << "made absolute through every initial father";

    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Bone, 0xFFFFFFFFu);
    EXPECT_FALSE(o->ul_ControlFlags & OBJ_C_ControlFlag_Linked) << "a bone leaves the display";
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Bone, 0xFFFFFFFFu);
    EXPECT_TRUE(o->ul_ControlFlags & OBJ_C_ControlFlag_Linked);
    WOR_World_DeactivateObject(o, world);
    WOR_World_UnlinkObject(o, world);
}

// Both objects start the reset at -50. The child's initial place (0,1,0) is relative, so x = 10
// can come out only if the father has already been put back to 10.
TEST_F(ObjHierarchy, ResetPutsFathersBackFirst)
{
    OBJ_tdst_GameObject* f = Make(OBJ_C_IdentityFlag_HasInitialPos);
    OBJ_tdst_GameObject* c = Make(kAttached | OBJ_C_IdentityFlag_HasInitialPos | OBJ_C_IdentityFlag_Visu);
    Attach(c, f, Translation(0, 0, 0));
    MATH_tdst_Matrix m = Translation(10, 0, 0);
    MATH_CopyMatrix(OBJ_GetInitialMatrix(f), &m);
    m = Translation(0, 1, 0);
    MATH_CopyMatrix(OBJ_GetInitialMatrix(c), &m);
    m = Translation(-50, -50, -50);
    OBJ_SetGlobalMatrix(f, &m);
    OBJ_SetGlobalMatrix(c, &m);
    // Cleared first, so that the 0x8 seen below must come from the reset.
    static_cast<OBJ_tdst_Visual*>(c->pst_Base->p_VisualOrAnim)->uc_AmbientFlags = 0;

    OBJ_ResetObject(c);
    EXPECT_FLOAT_EQ(f->pst_Matrices->T.x, 10.0f);
    EXPECT_FLOAT_EQ(c->pst_Matrices->T.x, 10.0f);
    EXPECT_FLOAT_EQ(c->pst_Matrices->T.y, 1.0f);
    EXPECT_EQ(static_cast<OBJ_tdst_Visual*>(c->pst_Base->p_VisualOrAnim)->uc_AmbientFlags, 0x8);
    // The global marker has to be null again once the reset returns.
    EXPECT_EQ(OBJ_gpst_Resetting, nullptr);
}

// Sight and up are already unit length and at right angles, so both should come back as given.
// Turning the object must leave its position at x = 3.
TEST_F(ObjHierarchy, SightAndAxes)
{
    OBJ_tdst_GameObject* o = Make(0);
    MATH_tdst_Matrix m = Translation(3, 0, 0);
    OBJ_SetGlobalMatrix(o, &m);
    MATH_tdst_Vector sight{1, 0, 0}, up{0, 0, 1}, out;
    OBJ_SetSightAndUp(o, &sight, &up);
    OBJ_GetSight(o, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    OBJ_GetZAxis(o, &out);
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);
    EXPECT_EQ(o->pst_Matrices->T.x, 3.0f);
}

}  // namespace
