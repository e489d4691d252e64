#pragma once
// The in-game menu engine driven by the game-flow scripts; not built yet.
// What stands in is the page list the front end reads: pages by index (from
// 1; 0 means none) with their owner objects, the current page, and the
// answer recorded for the current page's message box.

#include <cstdint>
#include <vector>

struct OBJ_tdst_GameObject;

class ScriptMenuMgr
{
public:
    void Update();
    void RemoveOwnerItems(int owner);

    /// A new page owned by owner; its index.
    int32_t CreatePage(OBJ_tdst_GameObject* owner);
    /// Makes an existing page the current one (0: none).
    void OpenPage(int32_t index);
    int32_t GetCurrentPage() const { return m_iCurrentPage; }
    /// The owner of a page, or null for an index without a page.
    OBJ_tdst_GameObject* GetPageOwner(int32_t index) const;
    /// Records the answer of the current page's message box.
    void SetMessageBoxAnswer(int32_t answer) { m_iMessageBoxAnswer = answer; }
    int32_t GetMessageBoxAnswer() const { return m_iMessageBoxAnswer; }

private:
    std::vector<OBJ_tdst_GameObject*> m_PageOwners;
    int32_t m_iCurrentPage = 0;
    int32_t m_iMessageBoxAnswer = 0;
};

/// The in-game menu engine, or null.
extern ScriptMenuMgr* ScriptMenu_gpst_Manager;

void ScriptMenu_Create();
void ScriptMenu_Destroy();
