// The game-flow models' registered functions.

#include "ai/AIcompiled.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/FLWinterface.h"
#include "scripts/flow/FLWinterfaceVars.h"
#include "scripts/flow/FLWsavepoint.h"
// Boot, credits and main menu.
#include "scripts/flow/FLWmainmenu.h"

namespace
{
// Binds the content keys of the flow tracks to the C++ functions that implement them, and exports
// the bindings as one table named "flow". Each row pairs a key with a function that takes no
// arguments; the Global tracks, for example, find their object through AI_gpst_CurrentGameObject.
// Tracks also reach one another by key: the reload road resolves kGlobalReloadKey and
// kGlobalMainKey, and the save road resolves kSaveDoneKey, so the keys here must stay the ones
// those callers use. Two keys may share one function, as SavePoint_trk_Enable shows, and nothing
// in the table tells that function which key led to it.
constexpr CompiledEntry kFlowCompiled[] = {
    {flow::kChangeMapKey, &Universe_trk_ChangeMap},
    {flow::kGlobalInitKey, &Global_trk_Init},
    {flow::kGlobalMainKey, &Global_trk_Main},
    {flow::kGlobalReloadKey, &Global_trk_Reload},
    {flow::kOutlineKey, &Global_trk_CreateOutlineEffect},
    {flow::kGlowKey, &Global_trk_CreateGlowEffect},
    {flow::kResetPostEffectsKey, &trk_ResetPostEffects},
    {flow::kMapChangeWatchKey, &MapChangeTrigger_trk_Watch},
    {flow::kCheckpointMessagesKey, &CheckpointTrigger_trk_Messages},
    {flow::kCheckpointWatchKey, &CheckpointTrigger_trk_Watch},
    {flow::kCheckpointArmKey, &CheckpointTrigger_trk_Arm},
    {flow::kStartPointKey, &StartPoint_trk_Place},
    {flow::kSoundSwitchInitKey, &SoundSwitch_trk_Init},
    {flow::kSoundSwitchStoreKey, &SoundSwitch_trk_Store},
    {flow::kSoundBurstKey, &SoundBurst_trk_Play},
    {flow::kSetOrder30Key, &trk_SetOrder30},
    {flow::kAmbienceKey, &Ambience_trk_Messages},
    {flow::kNothingKey, &trk_Nothing},
    // The game interface manager.
    {flow::kInterfaceInitKey, &GameInterfaceManager_trk_Init},
    {flow::kInterfaceMainKey, &GameInterfaceManager_trk_Main},
    {flow::kInterfaceMessagesKey, &GameInterfaceManager_trk_Messages},
    {flow::kInterfaceActivatingKey, &GameInterfaceManager_trk_Activating},
    {flow::kInterfaceDeactivatedKey, &GameInterfaceManager_trk_Deactivated},
    // In-game menus.
    {flow::kMenusMainKey, &Menus_trk_Main},
    {flow::kMenusPauseWatchKey, &Menus_trk_PauseWatch},
    {flow::kMenusIdleKey, &Menus_trk_Idle},
    {flow::kMenusBuildKey, &Menus_trk_Build},
    {flow::kMenusBindActionsKey, &Menus_trk_BindActions},
    {flow::kMenusDestroyKey, &Menus_trk_Destroy},
    // Save points and the save road.
    {flow::kSavePointListenKey, &SavePoint_trk_Listen},
    {flow::kSavePointEnableKey, &SavePoint_trk_Enable},
    {flow::kSavePointEnableAltKey, &SavePoint_trk_Enable},  // also the movie trigger's enable
    {flow::kSavePointInitKey, &SavePoint_trk_Init},
    {flow::kSavePointRunKey, &SavePoint_trk_Run},
    {flow::kSaveDoneKey, &Menus_trk_SaveDone},
    {flow::kBoxTestKey, &Menus_trk_BoxTest},
    // Boot, credits and main menu.
    {flow::kBootWaitProfileKey, &Boot_trk_WaitProfile},
    {flow::kBootBranchKey, &Boot_trk_Branch},
    {flow::kBootReadSettingsKey, &Boot_trk_ReadSettings},
    {flow::kBootScriptModeKey, &Boot_trk_ScriptMode},
    {flow::kBootMoviesKey, &Boot_trk_Movies},
    {flow::kBootBuildBoxesKey, &Boot_trk_BuildBoxes},
    {flow::kBootPadMessagesKey, &Boot_trk_EnablePadMessages},
    {flow::kCreditsInitKey, &Credits_trk_Init},
    {flow::kCreditsSetupKey, &Credits_trk_Setup},
    {flow::kCreditsRollKey, &Credits_trk_Roll},
    {flow::kCreditsStepKey, &Credits_trk_Step},
    {flow::kMainMenuSetupKey, &MainMenu_trk_Setup},
    {flow::kMainMenuBuildPagesKey, &MainMenu_trk_BuildPages},
    {flow::kMainMenuInitKey, &MainMenu_trk_Init},
    {flow::kMainMenuMainKey, &MainMenu_trk_Main},
    {flow::kMainMenuEnterKey, &MainMenu_trk_Enter},
    {flow::kMainMenuIdleKey, &MainMenu_trk_Idle},
    {flow::kMainMenuLoadPageKey, &MainMenu_trk_LoadPage},
    {flow::kMainMenuLoadKey, &MainMenu_trk_Load},
    {flow::kMainMenuWatchLoadPageKey, &MainMenu_trk_WatchLoadPage},
    {flow::kMainMenuDestroyKey, &MainMenu_trk_Destroy},
};
}  // namespace

// A const object at namespace scope has internal linkage by default in C++. Declaring it extern
// ahead of the definition gives the table external linkage, so that code in other source files can
// link to it.
extern const AI_tdst_CompiledTable kFlowCompiledTable;
// The row count is the array's size divided by the size of one row, so adding or removing a row
// needs no second edit. The array has static storage and stays in place for the whole run.
const AI_tdst_CompiledTable kFlowCompiledTable{"flow", kFlowCompiled, sizeof kFlowCompiled / sizeof kFlowCompiled[0]};
