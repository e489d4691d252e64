#pragma once
// The in-game menu object's fade watchers (one-shot tracks of its slot 3
// that wait for the screen fade to be full or clear, then open a menu page
// or resume the game) and the page builder's toggle item.

#include <cstdint>

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
int Menus_Trk_WatchFadeClear();    ///< 0x0b01d628
int Menus_Trk_WatchFadePause();    ///< 0x0b01d62a
int Menus_Trk_WatchFadeOpening();  ///< 0x0b01d62c

// ---------------------------------------------------------------- procedures
/// Adds a toggle item of the text, owned by owner, to the page being built
/// on the menu object (list 0), records it among the page's toggle items
/// and as the last item, and moves the builder down a row. out := the
/// item, or -1 (reported) when the page holds its ten items already.
void Menus_fn_PageAddTogglableItem(OBJ_tdst_GameObject* menus, int32_t* out, OBJ_tdst_GameObject* owner,
                                   uint32_t textKey, uint32_t textIndex);
