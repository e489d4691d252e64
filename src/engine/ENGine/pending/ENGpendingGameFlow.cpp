// In-game menu engine; placeholders until it lands.

#include "engine/ENGine/pending/ENGpendingGameFlow.h"

#include <cstddef>

ScriptMenuMgr* ScriptMenu_gpst_Manager = nullptr;

void ScriptMenuMgr::Update() {}              // not built yet
void ScriptMenuMgr::RemoveOwnerItems(int) {}  // not built yet

int32_t ScriptMenuMgr::CreatePage(OBJ_tdst_GameObject* owner)
{
    m_PageOwners.push_back(owner);
    return int32_t(m_PageOwners.size());
}

void ScriptMenuMgr::OpenPage(int32_t index)
{
    if (index >= 0 && index <= int32_t(m_PageOwners.size())) m_iCurrentPage = index;
}

OBJ_tdst_GameObject* ScriptMenuMgr::GetPageOwner(int32_t index) const
{
    return index >= 1 && index <= int32_t(m_PageOwners.size()) ? m_PageOwners[std::size_t(index - 1)] : nullptr;
}

// not built yet: an empty engine so that the frame's menu step runs.
void ScriptMenu_Create()
{
    if (!ScriptMenu_gpst_Manager) ScriptMenu_gpst_Manager = new ScriptMenuMgr;
}

// not built yet
void ScriptMenu_Destroy()
{
    delete ScriptMenu_gpst_Manager;
    ScriptMenu_gpst_Manager = nullptr;
}
