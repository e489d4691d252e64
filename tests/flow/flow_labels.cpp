// Labels drawing into their owner's text object (loaded from content-kit
// bytes): an opened item shows its label's string in its line with the
// label's alpha in the colour's alpha channel; the focus mixes the colour
// towards the focus colour; hiding the label hides the line, and showing it
// again draws the text that changed meanwhile.

#include "support/FlowFixture.h"

#include "contentkit/GraphicWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "flow/ScriptMenuFade.h"
#include "gfx/GDIdisplay.h"
#include "gfx/STRtext.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
using namespace flowtest;

class FlowLabels : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        MATH_Init();
        InstallGraphicTypes();
        STR_InitTextType();
        GDI_gpst_CurrentDisplay = rd.display;
        owner = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        auto* visual = static_cast<OBJ_tdst_Visual*>(owner->pst_Base->p_VisualOrAnim);
        visual->pst_GO = GFX_Retain(LoadGraphic(contentkit::WriteTextObject(200)));
        text = STR_GetObjectText(owner);
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        OBJ_GameObject_Remove(owner, false);
        STR_FreeWorkObject();
        GDI_gpst_CurrentDisplay = nullptr;
    }
    /// An item whose main label draws "Resume" into a line, normal colour
    /// red, focus colour green, with an alpha fade to 255 when it opens.
    ScriptMenuItem* NewLabelledItem(int32_t line)
    {
        ScriptMenuItem* item = Item(ScriptMenu_CreateItem(owner));
        ScriptMenuLabel* label = Label(ScriptMenu_CreateLabel(owner));
        auto* element = ScriptMenu_New<ScriptMenuStringText>();
        element->p_Object = owner;
        element->m_lLine = line;
        element->m_ulNormal = 0xFF0000FFu;
        element->m_ulFocus = 0xFF00FF00u;
        element->m_Size = {0.05f, 0.05f, 0.0f};
        element->SetText("Resume");
        label->AddText(element);
        item->m_pMain = label;
        item->AddFade(Mgr().Fades.Get(ScriptMenu_CreateFade(owner, 0, 0, 255, 0.0f, 0.0f, 0.0f)), ScriptMenuItem::Open);
        return item;
    }
    std::string Line()
    {
        char buffer[64];
        const int32_t n = STR_GetChars(owner, 2, 0, -1, buffer, sizeof buffer);
        return std::string(buffer, size_t(n > 0 ? n : 0));
    }
    uint32_t Colour() { return STR_GetCharColor(text, 2, 0); }
    bool Hidden() { return (STR_GetStringFlags(text, 2) & 0x0400) != 0; }

    RecordedDisplay rd;
    OBJ_tdst_GameObject* owner = nullptr;
    STR_tdst_Text* text = nullptr;
};

TEST_F(FlowLabels, ALabelDrawsItsTextColourAndVisibilityIntoItsLine)
{
    ASSERT_NE(text, nullptr);
    ScriptMenuItem* other = NewLabelledItem(1);
    ScriptMenuItem* item = NewLabelledItem(2);
    const int32_t page = ScriptMenu_CreatePage(owner);
    Page(page)->AddItem(other, 0, 0);
    Page(page)->AddItem(item, 0, 0);
    EXPECT_EQ(Line(), "") << "nothing drawn while hidden";
    Page(page)->Open(1, 0, nullptr);
    EXPECT_EQ(Line(), "Resume");
    EXPECT_FALSE(Hidden());
    for (int i = 0; i < 3; ++i)
    {
        AdvanceMs(10);
        Frame();
    }
    ASSERT_EQ(item->m_pMain->m_ucAlpha, 255);
    EXPECT_EQ(Colour(), 0xFE0000FFu) << "red, alpha 255 x 255 / 256";
    Page(page)->SetFocus(item);
    EXPECT_EQ(Colour(), 0xFE00FF00u) << "the focus colour";
    item->m_pMain->m_ucColorMix = 128;
    item->m_pMain->Refresh(false);
    EXPECT_EQ(Colour(), 0xFE00807Fu) << "half way, channel by channel (red 255 to 0, green 0 to 255)";

    item->m_pMain->SetVisible(false);
    EXPECT_TRUE(Hidden());
    item->m_pMain->SetElementText(0, "Quit");
    EXPECT_EQ(Line(), "Resume") << "a hidden label draws nothing";
    item->m_pMain->SetVisible(true);
    EXPECT_FALSE(Hidden());
    EXPECT_EQ(Line(), "Quit");
}
}  // namespace
