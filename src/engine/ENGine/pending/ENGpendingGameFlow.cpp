// The in-game menu engine's stand-in (see ENGpendingGameFlow.h).

#include "engine/ENGine/pending/ENGpendingGameFlow.h"

#include <algorithm>
#include <cstddef>

#include "ai/AIhandles.h"

// Every script menu call goes through this pointer, which stays null until ScriptMenu_Create runs
// and becomes null again after ScriptMenu_Destroy.
ScriptMenuMgr* ScriptMenu_gpst_Manager = nullptr;

template <typename T>
int32_t ScriptMenuPool<T>::Add(T record)
{
    // The first free slot wins. With slots used, freed, used, the new record goes into slot 1 of
    // the vector and gets index 2, so an index can name another record once its first one is
    // freed.
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (!m_Slots[i].first)
        {
            m_Slots[i] = {true, std::move(record)};
            return int32_t(i + 1);
        }
    // Growing the vector may move the records, so a pointer from Get must not be kept across an
    // Add.
    m_Slots.emplace_back(true, std::move(record));
    return int32_t(m_Slots.size());
}

template <typename T>
T* ScriptMenuPool<T>::Get(int32_t index)
{
    // The range is tested before the slot is read, so 0 and negative indices never reach the
    // vector.
    if (index < 1 || index > int32_t(m_Slots.size()) || !m_Slots[size_t(index - 1)].first) return nullptr;
    return &m_Slots[size_t(index - 1)].second;
}

template <typename T>
void ScriptMenuPool<T>::RemoveOwned(const OBJ_tdst_GameObject* owner)
{
    if (!owner)
    {
        // Clearing drops the slots themselves, so the next Add starts again at index 1.
        m_Slots.clear();
        return;
    }
    // Slots are emptied in place rather than erased, because erasing one would shift the index of
    // each record behind it. Assigning T{} also releases the strings and vectors the record held.
    for (auto& [used, record] : m_Slots)
        if (used && record.p_Owner == owner) used = false, record = T{};
}

// The member bodies are in this source file, so a new record type needs its own instantiation here
// before other sources can link against its pool.
template class ScriptMenuPool<ScriptMenuPage>;
template class ScriptMenuPool<ScriptMenuTrigger>;
template class ScriptMenuPool<ScriptMenuAction>;
template class ScriptMenuPool<ScriptMenuItem>;
template class ScriptMenuPool<ScriptMenuFade>;
template class ScriptMenuPool<ScriptMenuLabel>;

void ScriptMenuMgr::Update()
{
    for (size_t i = 0; i < m_Stack.size();)
    {
        ScriptMenuPage* page = Pages.Get(m_Stack[i]);
        if (page && page->l_State == 1) page->l_State = 2;
        if (page && page->l_State == 6) page->l_State = 0;
        // Erasing brings the next page to position i, so i advances only when the page stays.
        if (!page || page->l_State == 0) m_Stack.erase(m_Stack.begin() + std::ptrdiff_t(i));
        else ++i;
    }
}

void ScriptMenuMgr::RemoveOwnerItems(const OBJ_tdst_GameObject* owner)
{
    // The stack and al_BoxPages hold bare indices. One left behind would name a stranger's page as
    // soon as Add reuses the slot.
    std::erase_if(m_Stack, [&](int32_t p) {
        const ScriptMenuPage* page = Pages.Get(p);
        return !owner || !page || page->p_Owner == owner;
    });
    for (int32_t& boxPage : al_BoxPages)
        if (const ScriptMenuPage* page = Pages.Get(boxPage); !owner || !page || page->p_Owner == owner) boxPage = 0;
    Pages.RemoveOwned(owner);
    Triggers.RemoveOwned(owner);
    Actions.RemoveOwned(owner);
    Items.RemoveOwned(owner);
    Fades.RemoveOwned(owner);
    Labels.RemoveOwned(owner);
    // A full removal also hides the shown box and drops the waiting one, but the box counter runs
    // on, so box numbers do not restart.
    if (!owner)
    {
        for (ScriptMenuBox& box : m_Boxes) box = {};
        m_iShownMode = -1;
        m_bModeFourWaiting = false;
    }
}

int32_t ScriptMenuMgr::CreatePage(OBJ_tdst_GameObject* owner)
{
    ScriptMenuPage page;
    page.p_Owner = owner;
    return Pages.Add(std::move(page));
}

int32_t ScriptMenuMgr::CreateGridPage(OBJ_tdst_GameObject* owner, int32_t rows, int32_t columns)
{
    ScriptMenuPage page;
    page.p_Owner = owner;
    page.l_Kind = 1;
    // Negative sizes become 0, since converting them to size_t below would ask for a huge vector.
    // A grid of 3 by 4 gets 12 empty cells.
    page.l_Rows = std::max(rows, 0);
    page.l_Columns = std::max(columns, 0);
    page.Cells.assign(size_t(page.l_Rows) * size_t(page.l_Columns), 0);
    return Pages.Add(std::move(page));
}

int32_t ScriptMenuMgr::CreateListPage(OBJ_tdst_GameObject* owner)
{
    ScriptMenuPage page;
    page.p_Owner = owner;
    page.l_Kind = 2;
    return Pages.Add(std::move(page));
}

void ScriptMenuMgr::OpenPage(int32_t index, int32_t a, int32_t b)
{
    ScriptMenuPage* page = Pages.Get(index);
    // Requiring state 0 keeps a page from being on the stack twice. A closing page still has state
    // 6 and can be opened again only after the next Update.
    if (!page || page->l_State != 0 || int32_t(m_Stack.size()) >= Cl_MaxStack) return;
    page->l_State = 1;
    page->l_OpenA = a;
    page->l_OpenB = b;
    m_Stack.push_back(index);
}

void ScriptMenuMgr::ClosePage(int32_t index, int32_t a)
{
    ScriptMenuPage* page = Pages.Get(index);
    if (!page || page->l_State != 2) return;
    page->l_State = 6;
    page->l_CloseA = a;
}

OBJ_tdst_GameObject* ScriptMenuMgr::GetPageOwner(int32_t index) const
{
    const ScriptMenuPage* page = Pages.Get(index);
    return page ? page->p_Owner : nullptr;
}

int32_t ScriptMenuMgr::OpenMessageBox(const char* title, int32_t mode, int32_t defaultButton, const char* const texts[3])
{
    ScriptMenuBox box;
    box.asz_Texts[0] = title ? title : "";
    for (int i = 0; i < 3; ++i) box.asz_Texts[i + 1] = texts[i] ? texts[i] : "";
    box.l_Default = defaultButton;
    // The number is taken before the mode is checked, so a refused or waiting box uses one up too.
    ++m_iBoxCounter;
    if (mode < 0 || mode >= Cl_Modes) return m_iBoxCounter;
    // There is one waiting place: a second mode-4 box asked for meanwhile overwrites the first.
    if (mode == 4 && m_iShownMode != -1)
    {
        m_Waiting = box;
        m_bModeFourWaiting = true;
        return m_iBoxCounter;
    }
    m_Boxes[mode] = box;
    m_iShownMode = mode;
    // A mode without a page has index 0, for which OpenPage does nothing; the box still counts as
    // shown.
    OpenPage(al_BoxPages[mode]);
    return m_iBoxCounter;
}

void ScriptMenuMgr::CloseMessageBox()
{
    if (m_iShownMode != -1) ClosePage(al_BoxPages[m_iShownMode], 0);
    m_iShownMode = -1;
    // The flag is cleared before the waiting box is shown, so the next close does not show it
    // again. Returning here keeps the texts just copied from being cleared below.
    if (m_bModeFourWaiting)
    {
        m_bModeFourWaiting = false;
        m_Boxes[4] = m_Waiting;
        m_iShownMode = 4;
        OpenPage(al_BoxPages[4]);
        return;
    }
    for (ScriptMenuBox& box : m_Boxes) box = {};
}

void ScriptMenu_Create()
{
    if (!ScriptMenu_gpst_Manager) ScriptMenu_gpst_Manager = new ScriptMenuMgr;
}

void ScriptMenu_Destroy()
{
    // A script may still hold the string handle of the entry it last read.
    if (ScriptMenu_gpst_Manager) AI_Handle_Forget(ScriptMenu_gpst_Manager->ac_ReadEntry);
    delete ScriptMenu_gpst_Manager;
    ScriptMenu_gpst_Manager = nullptr;
}
