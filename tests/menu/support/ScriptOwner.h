#pragma once

// The scripts' side of the front end's messages: the in-game menu engine
// with a page owned by a game object that takes messages (as the flow's
// menu scripts are), open and current, so that every front-end message reaches
// that object's message box.

#include "ai/AIstruct.h"
#include "ai/functions/AIFmenu.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace frontendtest
{
/// A game object that takes messages; removed with OBJ_GameObject_Remove.
inline OBJ_tdst_GameObject* NewReceiver()
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Msg);
    OBJ_SetControlFlags(o, o->ul_ControlFlags | OBJ_C_ControlFlag_Live);
    return o;
}

/// The front-end messages (id 50) in an object's box: code and argument.
inline std::vector<std::pair<int32_t, int32_t>> FrontEndMessages(const OBJ_tdst_GameObject* o)
{
    std::vector<std::pair<int32_t, int32_t>> codes;
    const AI_tdst_MessageBox* box = o->pst_Extended->p_MessageBox;
    for (int32_t i = 0; i < box->i_Count; ++i)
        if (box->ast_Messages[i].l_Id == 50) codes.emplace_back(box->ast_Messages[i].l_Int1, box->ast_Messages[i].l_Int2);
    return codes;
}

class ScriptOwner
{
public:
    ScriptOwner()
    {
        ScriptMenu_Create();
        object = NewReceiver();
        // A page opens once an item of it can take the focus.
        page = ScriptMenu_CreatePage(object);
        AI_EvalFunc_MENUPageAddItem_C(page, ScriptMenu_CreateItem(object), 0, 1);
        ScriptMenu_gpst_Manager->Pages.Get(page)->Open(0, 0, nullptr);
        ScriptMenu_gpst_Manager->Update();
    }
    ~ScriptOwner()
    {
        if (object) OBJ_GameObject_Remove(object, false);
        ScriptMenu_Destroy();
    }
    ScriptOwner(const ScriptOwner&) = delete;
    ScriptOwner& operator=(const ScriptOwner&) = delete;

    /// The owner goes as a world change takes it: its engine items first,
    /// then the object.
    void RemoveObject()
    {
        ScriptMenu_gpst_Manager->RemoveOwnerItems(nullptr);
        OBJ_GameObject_Remove(object, false);
        object = nullptr;
    }

    OBJ_tdst_GameObject* object = nullptr;
    int32_t page = 0;
};
}  // namespace frontendtest
