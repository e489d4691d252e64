// Reinitialising a world for a restart: the AI and input state tied to it,
// its views, its objects (duplicates made at run time are destroyed), its
// collision state, effects and sounds.

#include <cfloat>
#include <cstring>
#include <vector>

#include "anim/ANIplayer.h"
#include "anim/EVEtrack.h"

#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFtime.h"
#include "collision/COLobject.h"
#include "collision/COLsap.h"
#include "engine/ENGine/ENGmain.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "gfx/TEXproc.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/INOut/INOjoystick.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
// Puts a world back to its starting state without loading it again. WOR_World_Reinit clears shared
// AI and timing state, cuts the views down to one, runs OBJ_Reinit over a snapshot of the object
// table, then destroys the run-time copies found in that same snapshot. Collision, effects, input
// and sound follow once the set of objects is final. OBJ_Reinit takes its world from
// WOR_gpst_CurrentWorld, so that global must be set for an object to be linked or activated again.
constexpr uint8_t kViewInUse = 0x01, kViewReinit = 0x02;
// Word 19 of the script data (its second word block starts at word 11) and
// the message box's word that a restart clears.
constexpr uint32_t kScriptWord19 = 19 - 11;
// Control flag that keeps the AI-disabled flag over a restart.
constexpr uint32_t kKeepAIDisabled = 0x40000000u;

// The result is a copy of the pointers, so removals do not disturb a loop over it; a pointer in it
// may, however, outlive its object.
std::vector<OBJ_tdst_GameObject*> LiveObjects(WOR_tdst_World* world)
{
    std::vector<OBJ_tdst_GameObject*> objects;
    WOR_ForEachObject(&world->st_AllWorldObjects,
                      [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { objects.push_back(o); });
    return objects;
}

// Compares addresses without reading through object, so it can be asked about a pointer whose
// object is already gone.
bool InTable(WOR_tdst_World* world, OBJ_tdst_GameObject* object)
{
    bool found = false;
    WOR_ForEachObject(&world->st_AllWorldObjects,
                      [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { found = found || o == object; });
    return found;
}

void RemoveDuplicates(WOR_tdst_World* world, const std::vector<OBJ_tdst_GameObject*>& objects)
{
    for (OBJ_tdst_GameObject* o : objects)
    {
        // Removing a copy frees what hangs from it (a weapon it made, its
        // bones): an object of the list is read only while the world still
        // lists it.
        if (!InTable(world, o) || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) continue;
        // Tables and broad phase let go of the object before it is freed, because these calls
        // still need it.
        WOR_World_RemoveObject(world, o);
        if (world->pst_BroadPhase) COL_SAP_RemoveObject(o, world);
        // After a merge an object can be listed in the super world and in its own world, so the
        // second table must drop it as well.
        if (o->pst_World && o->pst_World != world) WOR_World_RemoveObject(o->pst_World, o);
        OBJ_GameObject_Remove(o, false);
    }
}

WOR_tdst_View* Views(WOR_tdst_World* world)
{
    return static_cast<WOR_tdst_View*>(world->pst_Views);
}
}  // namespace

// The object itself is reset first (mode 13 skips that), then its sub-records, and the flags that
// decide on display and AI come last. A null object is ignored.
void OBJ_Reinit(OBJ_tdst_GameObject* object, int mode)
{
    if (!object) return;
    if (mode != 13) OBJ_ResetObject(object);
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (world)
        for (int i = 0; i < 3; ++i)
        {
            // Bits 0x20, 0x40 and 0x80 take the parity of frame counters 0, 1 and 2: counters 5, 2
            // and 0 set just 0x20. When the current world is the one being restarted, its counters
            // are already zero and all three bits clear.
            const uint8_t bit = uint8_t(0x20u << i);
            object->uc_PassStamps = uint8_t((object->uc_PassStamps & ~bit) | ((world->aul_FrameCounters[i] & 1u) ? bit : 0u));
        }
    const uint32_t id = object->ul_IdentityFlags;
    OBJ_tdst_Extended* e = object->pst_Extended;
    if (e)
    {
        if ((id & OBJ_C_IdentityFlag_AI) && e->pst_AI) AI_ReinitInstance(e->pst_AI, 0);
        // Index 8 takes the value of index 9, so word 19 is refilled from word 20.
        if ((id & OBJ_C_IdentityFlag_DesignStruct) && e->pst_ScriptData)
            e->pst_ScriptData->aul_Words2[kScriptWord19] = e->pst_ScriptData->aul_Words2[kScriptWord19 + 1];
        if ((id & OBJ_C_IdentityFlag_Events) && e->pst_Events && e->pst_Events->pst_List)
            EVE_ResetAllTracks(e->pst_Events->pst_List);
        if (id & OBJ_C_IdentityFlag_Links) OBJ_ResetLinks(object, mode);
        if ((id & OBJ_C_IdentityFlag_Msg) && e->p_MessageBox)
            e->p_MessageBox->i_Count = 0;
    }
    OBJ_ComputeBV(object, 0, OBJ_C_BV_Keep);
    COL_ResetObjectCollision(object);

    OBJ_tdst_Hierarchy* h = object->pst_Base ? object->pst_Base->pst_Hierarchy : nullptr;
    if ((object->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && h)
    {
        // An object attached during play goes back to its first father; one that had none loses
        // the Hierarchy flag. The later tests read ul_IdentityFlags afresh because of this change.
        if (h->pst_InitialFather)
            h->pst_Father = h->pst_InitialFather;
        else
            OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Hierarchy, 0xFFFFFFFFu);
    }
    if (ANI_tdst_Anim* anim = (object->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) ? ANI_GetAnim(object) : nullptr)
    {
        ANI_ResetActionState(object);
        if (anim->pst_ActionKit) ACT_Action_Set(object, 0, false, nullptr);
    }
    if ((object->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && object->pst_Base && object->pst_Base->pst_Dynamics &&
        object->pst_Matrices)
    {
        // The mass has to be worked out before DYN_Init receives the record. An inverse mass of
        // 0.25 gives 4; zero or less gives 1, which avoids the division.
        DYN_tdst_Dynamics* d = object->pst_Base->pst_Dynamics;
        // The mass is the record's own: the restart changes only its motion.
        const float mass = d->f_InvMass > 0.0f ? 1.0f / d->f_InvMass : 1.0f;
        const MATH_tdst_Vector rest = {0.0f, 0.0f, 0.0f};
        DYN_Init(d, 0x80000041u, mass, FLT_MAX, FLT_MAX, &rest, &object->pst_Matrices->T);
    }
    if (object->ul_ControlFlags & OBJ_C_ControlFlag_AIInactive)
    {
        // Cleared before the call, so that WOR_World_ActivateObject sees the object without the
        // flag. With no current world only the flag changes.
        object->ul_ControlFlags &= ~OBJ_C_ControlFlag_AIInactive;
        if (world) WOR_World_ActivateObject(object, world);
    }
    // Bits 2 and 3 are copied down over bits 0 and 1: 0x09 becomes 0x0A. The higher bits stay,
    // among them the parity bits set above and the 0x10 mark that MergeWorld uses.
    object->uc_PassStamps = uint8_t((object->uc_PassStamps & ~0x3u) | ((object->uc_PassStamps >> 2) & 0x3u));
    if (e)
    {
        e->uw_RecordFlags &= uint16_t(~0x8u);
        e->w_AIList = e->w_AIListIndex = -1;
    }
    object->ul_ControlFlags &= ~(OBJ_C_ControlFlag_DuplicateHidden | OBJ_C_ControlFlag_PoseKeepsGlobal);
    object->uc_StateFlags &= uint8_t(~OBJ_C_StateFlag_InitEventsDone);
    // BoneHidden wins: such an object stays undisplayed. Any other object hidden by NoDisplay is
    // shown again and linked back into the world.
    if (object->ul_ControlFlags & OBJ_C_ControlFlag_BoneHidden)
        object->ul_ControlFlags |= OBJ_C_ControlFlag_NoDisplay;
    else if (object->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay)
    {
        object->ul_ControlFlags &= ~OBJ_C_ControlFlag_NoDisplay;
        if (world) WOR_World_LinkObject(object, world);
    }
    if (object->ul_ControlFlags & kKeepAIDisabled)
        object->ul_ControlFlags |= OBJ_C_ControlFlag_AIDisabled;
    else if (object->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled)
    {
        object->ul_ControlFlags &= ~OBJ_C_ControlFlag_AIDisabled;
        if (world) WOR_World_ActivateObject(object, world);
    }
    if (e) e->uw_Mask = e->uw_InitialMask;
}

// Takes the snapshot itself, so it can be called apart from a restart; world must not be null.
void WOR_World_RemoveDuplicates(WOR_tdst_World* world)
{
    RemoveDuplicates(world, LiveObjects(world));
}

// Returns what SND_StartParamFade gives, or 0 for a null world. WOR_gb_ReinitRunning stays set
// from start to end, so code called from here can tell that a restart is under way.
int WOR_World_Reinit(WOR_tdst_World* world, int mode)
{
    if (!world) return 0;
    WOR_gb_ReinitRunning = 1;
    AI_gf_TimeScale = 1.0f;
    for (uint32_t& counter : world->aul_FrameCounters) counter = 0;
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    COL_gb_FullSort = 1;
    AI_ResetGridQuery();
    AI_ResetRegisters();
    AI_ResetWorldState();

    if (WOR_tdst_View* views = Views(world))
    {
        // With three views, slots 1 and 2 are closed and the count drops to 1; the array keeps its
        // memory.
        for (uint32_t i = 1; i < world->ul_NbViews; ++i)
        {
            views[i].uc_Flags &= uint8_t(~kViewInUse);
            views[i].pfn_Update = nullptr;
        }
        world->ul_NbViews = 1;
        // Without a camera object FollowCamera leaves the view's matrix as it is.
        views[0].pst_CameraObject = nullptr;
    }

    const std::vector<OBJ_tdst_GameObject*> objects = LiveObjects(world);
    for (OBJ_tdst_GameObject* o : objects)
    {
        // Copies are not worth resetting, as RemoveDuplicates destroys them below, whatever the
        // mode.
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) continue;
        // Mode 20 restarts just the objects whose AI is inactive and leaves the others as they
        // are.
        if (mode == 20 && !(o->ul_ControlFlags & OBJ_C_ControlFlag_AIInactive)) continue;
        OBJ_Reinit(o, mode);
    }
    RemoveDuplicates(world, objects);

    // This also measures the network links from the objects' matrices, so it has to follow the
    // object resets and the removal of copies.
    WOR_World_ResetCollision(world);
    for (FX_tdst_Effect*& list : world->apst_EffectLists) FX_DestroyAll(&list, mode);
    // A fresh snapshot is needed, since the earlier one still holds the pointers of destroyed
    // copies. Objects that mode 20 passed over get their collision reset here.
    for (OBJ_tdst_GameObject* o : LiveObjects(world)) COL_ResetObjectCollision(o);
    // Every object has left the broad phase: the world's next pass puts its
    // active objects back and pairs them again (rays and collisions read the
    // overlap lists it keeps).
    COL_SAP_ResetTables(world);

    INO_ResetEnableMask();
    INO_SetPadMessageFlag(0);
    if (WOR_tdst_View* views = Views(world))
        for (uint32_t i = 0; i < world->ul_NbViews; ++i) views[i].uc_Flags |= kViewReinit;

    SND_StopAll();
    // The managers are reset only while the sound engine runs and sound is on; SND_StopAll above
    // is called either way.
    if (SND_gi_EngineRunning && !SND_gb_SoundOff)
    {
        CMusicManager::GetInstance()->Reset();
        SND_ResetLocatedSounds();
        CVoiceManager::GetInstance()->Reset();
    }
    int fade = SND_StartParamFade(1.0f, 0);
    WOR_gb_ReinitRunning = 0;
    return fade;
}
