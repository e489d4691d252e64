#pragma once
// The in-game menu scripts (model `Menus`, its object 0x0e0001f6): the pause
// menu opened and closed on the pause button or on a script's request, the
// game paused around it, the front end's messages (id 50: code in value 3,
// argument in value 4), the narration line of an opening, the backdrop,
// the pad-message permission and the packed settings word of the universe.
// Procedures take the Menus object first and run with it current.

#include <cstdint>

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- procedures
void Menus_fnv_PauseGame(OBJ_tdst_GameObject* menus);
void fnv_ResumeGameFromMenu(OBJ_tdst_GameObject* menus);
/// The name other scripts pause the game for a menu by.
inline constexpr auto& fnv_PauseGameFromMenu = Menus_fnv_PauseGame;
void Menus_fnv_OpenPauseMenu(OBJ_tdst_GameObject* menus);
void Menus_fnv_ClosePauseMenu(OBJ_tdst_GameObject* menus);
void Menus_fnv_CloseToGame(OBJ_tdst_GameObject* menus);
/// The save road's step machine (true while its step waits) and the save
/// the front end's 50/20 asks for (FLWsaveBox.cpp).
bool Menus_fnb_SaveStep(OBJ_tdst_GameObject* menu);
void Menus_fnv_WriteSave(OBJ_tdst_GameObject* menu, int32_t slot);
/// Opens the menu on a script's request; the argument names the caller
/// (the Global or the Menus object): the body works on the Menus object.
void Menus_fnv_OpenScripted(OBJ_tdst_GameObject* caller);
/// The names the hero, companion and camera scripts open the menu by.
inline constexpr auto& Global_fnv_OpenInGameMenu = Menus_fnv_OpenScripted;
inline constexpr auto& InGameMenu_fnv_Pause = Menus_fnv_OpenScripted;
/// The music category paused for the menu and resumed after it.
void Menus_fnv_PauseMusic(OBJ_tdst_GameObject* menus);
void Menus_fnv_ResumeMusic(OBJ_tdst_GameObject* menus);
void Menus_fnv_UpdateBackdrop(OBJ_tdst_GameObject* menus, int32_t immediate);
void Menus_fnv_PlayNarration(OBJ_tdst_GameObject* menus);
/// The narration line under the name other scripts play it by.
void fnv_PlaySituationVoice(OBJ_tdst_GameObject* object);
void Menus_fnv_PadMessagePermission(OBJ_tdst_GameObject* menus);

// The page builder: it works on the page and the builder state of the
// Menus object's variables; owner owns the elements it makes.
/// An item on the page being built, in the page's list (0 focusable, 1
/// other): focus colour fades in (event 4) and out (event 5) of 0.15 s, and
/// a label drawing the text at the builder position into the next line of
/// owner's text object (lines 0..63; past them the label stays empty and
/// the builder traces). out := the item, -1 without the Menus variables or
/// the menu engine.
void Menus_fn_PageAddFadableItem(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner,
                                 uint32_t textKey, uint32_t textIndex, int32_t list);
/// The menu's input triggers (MenuTrigger order) and its move and back
/// sound actions, made on the Menus object before any page.
void Menus_fnv_CreateTriggers(OBJ_tdst_GameObject* menus);
/// A new page, the page being built: an empty title item on the first line
/// (text flags 2053, label width -1.0), the builder position one row (0.1)
/// below (x, y), the spacing kept; alpha fades out (0.1 s) on closing and
/// in (0.1 s after 0.05 s) on opening. out := the page.
void Menus_fn_PageCreate(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner, int32_t firstString,
                         float x, float y, float spacing);
/// A new page titled by the text (text flags 2052, label width -1.2), with
/// a legend of one hint line a flag at (0.075, 0.925) going down by 0.055
/// (flag 1: the pause texts' +9, 2: +8, else 4: +10, 8: +13, 0x10: the
/// settings texts' +49); flag 1 also makes going back (the back trigger)
/// play the back sound and send the Menus object (50, 7, page). Fades of
/// 0.2 s, the opening's after 0.1 s. out := the page.
void Menus_fn_PageCreateWithLegend(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner,
                                   uint32_t titleKey, uint32_t titleIndex, int32_t firstString, float x, float y,
                                   float spacing, int32_t legend);
/// As Menus_fn_PageAddFadableItem with a label without text.
void Menus_fn_PageAddBlankItem(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list);
/// The label (of the page being built) also draws the text at (x, y) into
/// the next line of owner's text object, as the items' labels do.
void Menus_fn_LabelAddText(OBJ_tdst_GameObject* menus, OBJ_tdst_GameObject* owner, int32_t label, uint32_t textKey,
                           uint32_t textIndex, float x, float y);
/// With more than one togglable item on the page: each moves the focus to
/// the previous one on up and to the next one on down, wrapping around.
void Menus_fn_PageLinkToggles(OBJ_tdst_GameObject* menus, OBJ_tdst_GameObject* owner);
/// The action, with the move sound, runs when the item's confirm trigger fires.
void Menus_fn_ItemAddConfirmAction(OBJ_tdst_GameObject* menus, OBJ_tdst_GameObject* owner, int32_t action,
                                   int32_t item);
/// The actions run on the left and on the right triggers while the item has the focus.
void Menus_fn_ItemAddLeftRightActions(OBJ_tdst_GameObject* menus, OBJ_tdst_GameObject* owner, int32_t left,
                                      int32_t right, int32_t item);

// The settings word and its parts.
void Menus_fnv_StoreSettings(OBJ_tdst_GameObject* menus);
void Menus_fnv_StoreVolumes(OBJ_tdst_GameObject* menus);
void Menus_fnv_StoreAxis(OBJ_tdst_GameObject* menus);
void Menus_fnv_StorePad(OBJ_tdst_GameObject* menus);
void Menus_fnv_StoreTutorials(OBJ_tdst_GameObject* menus);
void Menus_fnv_StoreLanguage(OBJ_tdst_GameObject* menus);
void Menus_fnv_ApplySettings(OBJ_tdst_GameObject* menus);
void Menus_fnv_ApplyVolumes(OBJ_tdst_GameObject* menus);
void Menus_fnv_ApplyAxis(OBJ_tdst_GameObject* menus);
/// The camera insert frequency (universe word 71).
void Menus_fnv_SetCameraInsertFrequency(OBJ_tdst_GameObject* menus, int32_t n);

// ---------------------------------------------------------------- registered functions
int Menus_trk_Main();
int Menus_trk_PauseWatch();
int Menus_trk_Idle();
/// Builds the pages of the pause menu, once.
int Menus_trk_Build();
/// Runs once: creates the backdrop, its fade and the slider effects, then
/// its slot watches the pause button and slot 0 takes the messages.
int Menus_trk_BindActions();
int Menus_trk_Destroy();

namespace flow
{
constexpr uint32_t kMenusMainKey = 0x08000f2bu, kMenusPauseWatchKey = 0x0e000144u, kMenusIdleKey = 0x0b004309u,
                   kMenusBuildKey = 0x0b00432bu, kMenusBindActionsKey = 0x0e000142u, kMenusDestroyKey = 0x0b004306u;
/// The fade watchers of the Menus object's slot 3: open the pause page,
/// open the scripted page with the narration, resume the game.
constexpr uint32_t kMenusFadeInKey = 0x0b01d62au, kMenusOpeningKey = 0x0b01d62cu, kMenusFadeOutKey = 0x0b01d628u;
/// Track slots of the Menus object: the messages, the pause watch, the
/// fade watchers.
constexpr int32_t kMenusMainSlot = 0, kMenusWatchSlot = 2, kMenusFadeSlot = 3;
/// Frames the pause button is ignored after each opening and closing.
constexpr int32_t kPauseIgnoreFrames = 15;
/// The menu scripts' traces go here (null: nowhere).
extern void (*g_MenusTrace)(const char* text);
}  // namespace flow
