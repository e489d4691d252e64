#pragma once
// The save point of the levels and the save, confirm and quit boxes it
// leads to on the Menus object (0x0e0001f6). A triggered save point
// activates its checkpoint, waits for the factory backup and asks the Menus
// object for the save box; the Menus object then runs the save step machine
// (word 98) from its main track: fades, the save box, an optional vision
// movie, the save-slot pages of the front end and the written save.

#include <cstdint>

#include "scripts/flow/FLWmenusVars.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- save point
/// Step := 1 (the run track then does the sequence).
void SavePoint_fnv_Start(OBJ_tdst_GameObject* point);
/// out := 1 once the sequence is over (step 9).
void SavePoint_fnb_IsDone(OBJ_tdst_GameObject* point, int32_t* out);
void SavePoint_fnv_ActivateCheckpoint(OBJ_tdst_GameObject* point);
/// SaveGameMessageBox on the Menus object with the point's tens and units.
void SavePoint_fnv_RequestSave(OBJ_tdst_GameObject* point);

int SavePoint_trk_Listen();
int SavePoint_trk_Enable();
int SavePoint_trk_Init();
int SavePoint_trk_Run();

// ---------------------------------------------------------------- Menus: the save road
/// The save-game message box on the menu object, with the chapter and the
/// vision's number (refused while the menu is on).
void SaveGameMessageBox(OBJ_tdst_GameObject* menu, int32_t chapter, int32_t index);
/// Tells the front end the save point and shows the save box of the save
/// value (mode 2: save, do not save; mode 3: and the vision); the box's
/// handle becomes the save step.
void Menus_fnv_OpenSaveBox(OBJ_tdst_GameObject* menu);
/// Polls the save box (the save step is its handle).
void fn_SaveGameProcess(OBJ_tdst_GameObject* menu);
/// Polls the confirm-no-save box (word 53).
void fn_ConfirmNoSaveMBProcess(OBJ_tdst_GameObject* menu);
/// Polls the quit confirmation box (word 157).
void fn_ConfirmQuitMBProcess(OBJ_tdst_GameObject* menu);
/// The save step machine, run by the Menus main track after its messages.
/// True when the step ended the frame with its 0.5 s wait: the track then
/// yields (the wait is set on the running slot).
bool Menus_fnb_SaveStep(OBJ_tdst_GameObject* menu);
/// A slot chosen on the save pages (message 50/20): settings stored, the
/// global instance's saved variables put into the save buffer, the top page
/// closed, the save written and Menus_trk_SaveDone put in slot 3.
void Menus_fnv_WriteSave(OBJ_tdst_GameObject* menu, int32_t slot);
/// Waits for the front end to have shown the save result, then leaves the
/// save road through step -5.
int Menus_trk_SaveDone();
/// The message-box test (option 1003): one mode-1 box a run, titled by the
/// result bank's text of word 40 (0 to 24, then counted on), each once the
/// last was answered and closed; then the track clears itself.
int Menus_trk_BoxTest();

namespace flow
{
constexpr uint32_t kSavePointListenKey = 0x32010018u, kSavePointEnableKey = 0x3201001cu,
                   kSavePointEnableAltKey = 0x320036c6u, kSavePointInitKey = 0x3201001du,
                   kSavePointRunKey = 0x3201001fu, kSaveDoneKey = 0x0b004f83u,
                   kBoxTestKey = 0x0b00a6e5u;
/// The main-menu world list (the Menus object's key is with its variables).
constexpr uint32_t kMainMenuList = 0x0e00016cu;
/// Words of the Menus object the save road uses.
namespace menus
{
constexpr uint32_t kOpenTime = 1, kBoxTest = 40, kSavePossible = 51, kConfirmBox = 53, kSaveStep = 98,
                   kBoxBank = 118, kBoxBankIndex = 119, kQuitBox = 157, kMenuOn = 191, kPauseDelay = 192,
                   kSlotPage = 199, kSaveValue = 206, kSaveBox = 207, kResultBank = 214, kResultBankIndex = 215;
/// Word 207's states.
constexpr int32_t kBoxLeft = 0, kBoxRunning = 1, kBoxSaved = 2;
}  // namespace menus
/// The save road's traces (the scripts' trace hook); null: nothing.
struct SaveTrace
{
    void (*pfn_Trace)(const char* text) = nullptr;
};
extern SaveTrace g_SaveTrace;
}  // namespace flow
