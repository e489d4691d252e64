#pragma once
// The words of the in-game menu object's block (the Menus object, content
// key 0x0e0001f6) that the fade watchers and the page toggle item use, at
// their byte positions in that block.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::menus
{
constexpr uint32_t kMenusObjectKey = 0x0e0001f6u;
constexpr int32_t kPageItems = 10;

inline constexpr Var<VarType::I32> i_PageItemCount{144};
/// The last item made (an item of the in-game menu engine).
inline constexpr Var<VarType::I32> i_PageLastItem{148};
/// The backdrop fade effect: its float parameter 23005 is the fade level.
inline constexpr Var<VarType::I32> i_FadeEffect{348};
/// The page opened by the scripted opening (watcher 0x0b01d62c).
inline constexpr Var<VarType::I32> i_PageA{552};
/// The page's toggle items (items of the in-game menu engine).
inline constexpr Words<VarType::I32> ai_PageItems{560, kPageItems};
inline constexpr Var<VarType::F32> f_PageItemSpacing{760};
/// The first page of the pause menu (watcher 0x0b01d62a).
inline constexpr Var<VarType::I32> i_PageB{776};
/// The builder position's y: where the next item goes.
inline constexpr Var<VarType::F32> f_PageNextItemY{836};
/// The whole block of the menu scripts (scripts/flow/FLWmenusVars.h).
constexpr uint32_t kBufferSize = 864;

inline constexpr VarRow kVarTable[] = {
    Row(i_PageItemCount, "i_PageItemCount"),
    Row(i_PageLastItem, "i_PageLastItem"),
    Row(i_FadeEffect, "i_FadeEffect"),
    Row(i_PageA, "i_PageA"),
    Row(ai_PageItems, "ai_PageItems"),
    Row(f_PageItemSpacing, "f_PageItemSpacing"),
    Row(i_PageB, "i_PageB"),
    Row(f_PageNextItemY, "f_PageNextItemY"),
};

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::menus
