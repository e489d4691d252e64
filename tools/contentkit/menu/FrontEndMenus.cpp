#include "contentkit/menu/FrontEndMenus.h"

#include "contentkit/FontRasteriser.h"
#include "contentkit/TextWriter.h"
#include "contentkit/TextureWriter.h"
#include "contentkit/frontend/FrontEndPackWriter.h"
#include "contentkit/menu/MenuFontWriter.h"
#include "contentkit/menu/MenuPackageWriter.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace contentkit
{
namespace
{
/// One item: its kind (B button, C check box, T text, I image, E edit box,
/// L list, S slider), name and rectangle (buttons take their size from the
/// template).
struct Item
{
    char kind;
    std::string name;
    int left, top, right, bottom;
};

struct Page
{
    std::string name;
    std::vector<Item> items;
};

constexpr int kButtonWidth = 80, kRowHeight = 20;
constexpr const char* kFontName = "KOOSans";
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// A text element's values: the package's font, then the string.
std::vector<MenuNode> TextValues(const std::string& text)
{
    return {MenuValue("FONT", kFontName), MenuValue("STRING", text)};
}

MenuNode Rect(int left, int top, int right, int bottom)
{
    return MenuKeyframe(0, "None",
                        {MenuValue("LEFT", std::to_string(left)), MenuValue("RIGHT", std::to_string(right)),
                         MenuValue("TOP", std::to_string(top)), MenuValue("BOTTOM", std::to_string(bottom))});
}

MenuNode At(int x, int y)
{
    return MenuKeyframe(0, "None", {MenuValue("POSITION", std::to_string(x) + " " + std::to_string(y))});
}

bool Focusable(char kind)
{
    return kind == 'B' || kind == 'C' || kind == 'E' || kind == 'L' || kind == 'S';
}

MenuNode Neighbors(const std::string& up, const std::string& down)
{
    MenuNode n{"NEIGHBORS", "", {}};
    if (!up.empty()) n.children.push_back(MenuValue("UP", up));
    if (!down.empty()) n.children.push_back(MenuValue("DOWN", down));
    return n;
}

MenuNode ItemNode(const std::string& package, const Item& item, const std::string& up, const std::string& down,
                  bool isDefault)
{
    std::vector<MenuNode> values;
    std::vector<MenuNode> keys{Rect(item.left, item.top, item.right, item.bottom)};
    std::string kind;
    switch (item.kind)
    {
    case 'T': kind = "TEXT", values = TextValues(item.name); break;
    case 'I': kind = "IMAGE", values = {MenuValue("MATERIAL", "M_Black")}; break;
    case 'B':
        kind = "BUTTONINST", keys = {At(item.left, item.top)};
        values = {MenuValue("LABEL", item.name), MenuLink("LINK", package, "B_Item")};
        break;
    case 'C':
        kind = "CHECKBOXINST", keys = {At(item.left, item.top)};
        values = {MenuValue("LABEL", item.name), MenuLink("LINK", package, "X_Check")};
        break;
    case 'E':
        kind = "EDITBOX";
        values = {MenuValue("LIMIT", "10"), MenuLink("FIELDLINK", "", ""), MenuLink("CURSORLINK", "", "")};
        break;
    case 'L':
        kind = "LIST", keys = {At(item.left, item.top)};
        values = {MenuValue("BUTTONCOUNT", "5"), MenuLink("ITEMLINK", package, item.name == "ProfileList" ? "B_Item" : "B_SaveRow"),
                  MenuLink("HEADERLINK", "", ""), MenuLink("FOOTERLINK", "", "")};
        break;
    default:
        kind = "SLIDER", keys = {At(item.left, item.top)};
        values = {MenuValue("RANGEMIN", "0"), MenuValue("RANGEMAX", item.name == "FrequencySlider" ? "3" : "100"),
                  MenuValue("MARGIN", "0"),
                  MenuValue("ORIENTATION", "HORIZONTAL"), MenuLink("HEADERLINK", "", ""), MenuLink("FOOTERLINK", "", ""),
                  MenuLink("HANDLELINK", package, "A_Thumb"), MenuLink("SURFACELINK", package, "A_Track")};
        break;
    }
    if (Focusable(item.kind))
    {
        values.push_back(Neighbors(up, down));
        if (isDefault) values.push_back(MenuValue("DEFAULT", "1"));
    }
    return MenuElement(kind, item.name, std::move(keys), std::move(values));
}

MenuNode PageNode(const std::string& package, const Page& page)
{
    std::vector<const Item*> focusables;
    for (const Item& item : page.items)
        if (Focusable(item.kind)) focusables.push_back(&item);
    std::vector<MenuNode> elements;
    for (const Item& item : page.items)
    {
        std::string up, down;
        size_t at = 0;
        while (at < focusables.size() && focusables[at] != &item) ++at;
        if (at < focusables.size())
        {
            if (at > 0) up = focusables[at - 1]->name;
            if (at + 1 < focusables.size()) down = focusables[at + 1]->name;
        }
        elements.push_back(ItemNode(package, item, up, down, at == 0 && !focusables.empty()));
    }
    return MenuArea("PAGE", page.name, 20, std::move(elements));
}

/// Buttons in a column from y 100, with rows of texts or sliders where named.
Page Column(const std::string& name, const std::vector<std::string>& names)
{
    Page page{name, {}};
    int y = 100;
    for (const std::string& n : names)
    {
        const char kind = n[0];
        const std::string itemName = n.substr(2);
        if (kind == 'T') page.items.push_back({kind, itemName, 420, y, 520, y + kRowHeight});
        else page.items.push_back({kind, itemName, 230, y, 230 + kButtonWidth, y + kRowHeight});
        if (kind != 'T') y += 30;
    }
    return page;
}

/// Items in columns of eleven rows across the page (texts and images sit on
/// the row of the item before them, to its right).
Page Grid(const std::string& name, const std::vector<std::string>& names)
{
    Page page{name, {}};
    int x = 10, y = 100;
    for (const std::string& n : names)
    {
        const char kind = n[0];
        const std::string itemName = n.substr(2);
        if (kind == 'T' || kind == 'I')
        {
            page.items.push_back({kind, itemName, x + 84, y - 30, x + 150, y - 30 + kRowHeight});
            continue;
        }
        page.items.push_back({kind, itemName, x, y, x + kButtonWidth, y + kRowHeight});
        y += 30;
        if (y > 400) x += 155, y = 100;
    }
    return page;
}

Page Box(const std::string& name, const std::vector<std::string>& buttons, bool line4)
{
    Page page{name, {{'I', "BlackRectangle", 200, 150, 440, 330}, {'T', "Text", 230, 200, 410, 220}}};
    if (line4) page.items.push_back({'T', "Line4", 230, 230, 410, 250});
    int x = buttons.size() == 1 ? 280 : 230;
    for (const std::string& b : buttons)
    {
        page.items.push_back({'B', b, x, 260, x + kButtonWidth, 260 + kRowHeight});
        x += 100;
    }
    return page;
}

std::vector<MenuNode> Templates()
{
    return {MenuArea("BUTTON", "B_Item", 20,
                     {MenuElement("TEXT", "Label", {Rect(0, 0, kButtonWidth, kRowHeight)}, TextValues(" "))}),
            MenuArea("CHECKBOX", "X_Check", 20,
                     {MenuElement("TEXT", "Label", {Rect(0, 0, kButtonWidth, kRowHeight)}, TextValues(" "))}),
            MenuArea("BUTTON", "B_SaveRow", 20,
                     {MenuElement("TEXT", "Caption", {Rect(0, 0, 200, kRowHeight)}, TextValues(" ")),
                      MenuElement("TEXT", "Time", {Rect(200, 0, 260, kRowHeight)}, TextValues(" ")),
                      MenuElement("TEXT", "Pct", {Rect(260, 0, 300, kRowHeight)}, TextValues(" "))}),
            MenuArea("AREA", "A_Track", 20, {MenuElement("TEXT", "Track", {Rect(0, 0, 160, 10)}, {})}),
            MenuArea("AREA", "A_Thumb", 20, {MenuElement("TEXT", "Thumb", {Rect(0, 0, 10, 10)}, {})})};
}

std::string Package(const std::string& name, const std::vector<Page>& pages, bool cursor)
{
    std::vector<MenuNode> children;
    for (const Page& page : pages) children.push_back(PageNode(name, page));
    for (MenuNode& t : Templates()) children.push_back(std::move(t));
    if (cursor)
        children.push_back(MenuArea("CURSOR", "C_Default", 20,
                                    {MenuElement("TEXT", "Pointer", {Rect(0, 0, 8, 8)}, TextValues("*"))},
                                    {MenuValue("HOTSPOT", "0 0")}));
    MenuNode black{"M", "", {MenuValue("NAME", "M_Black"), MenuNode{"STAGE", "", {MenuValue("FILE", "Black.bmp")}}}};
    MenuNode fonts{"FONTS", "", {MenuNode{"Pixmap", "", {MenuValue("NAME", kFontName)}}}};
    return WriteMenuMarkup(MenuPackage(
        name, "4.1", 640, 480,
        {MenuNode{"MATERIALS", "", {black}}, std::move(fonts), MenuNode{"CHILDREN", "", std::move(children)}}));
}

std::vector<std::string> VideoItems()
{
    std::vector<std::string> items{"S:ResolutionSlider", "T:ResolutionVal", "S:GammaSlider", "T:GammaVal",
                                   "B:Basic",            "I:ShmueButton2",  "B:Effects",     "I:ShmueButton"};
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c)
        {
            items.push_back("C:Item" + std::to_string(r) + "_Choice" + std::to_string(c));
            if (c == 1) items.push_back("T:Item" + std::to_string(r) + "_Label");
        }
    items.insert(items.end(), {"B:Advanced", "B:DefaultSettings", "B:Back"});
    return items;
}

std::vector<std::string> ControlsItems()
{
    std::vector<std::string> items{"B:Keyboard", "T:Title", "B:Gamepad", "I:BlackRectangle3", "B:ActionUp"};
    for (int r = 1; r <= 6; ++r)
    {
        const std::string row = std::to_string(r);
        items.insert(items.end(), {"C:Key_" + row + "_1", "T:Action_" + row, "C:Key_" + row + "_2"});
    }
    items.insert(items.end(), {"B:ActionDown", "S:MouseSlider", "T:MouseVal", "C:FLNormal", "C:FLInverted",
                               "C:NavNormal", "C:NavInverted", "B:DefaultSettings", "B:Back"});
    return items;
}

std::vector<Page> CommonPages()
{
    return {
        Grid("P_SoundsMenu", {"S:MusicSlider", "T:MusicVal", "S:EffectsSlider", "T:EffectsVal", "S:VoicesSlider",
                              "T:VoicesVal", "C:3DAudioOn", "C:3DAudioOff", "C:EAXOn", "C:EAXOff", "C:VirtualizationNone",
                              "C:VirtualizationLight", "C:VirtualizationFull", "B:DefaultSettings", "B:Back"}),
        Grid("P_VideoMenu", VideoItems()),
        Grid("P_ControlsMenu", ControlsItems()),
        Column("P_Options", {"B:Sounds", "B:Video", "B:Controls", "B:Game", "B:Back"}),
        Box("P_MessageBoxOK", {"OK"}, false),
        Box("P_MessageBoxYN", {"Yes", "No"}, false),
        Box("P_MessageBoxYNTimed", {"Yes", "No"}, true),
        Grid("P_VideoAdvanced", {"C:PinchOn", "C:PinchOff", "C:SmartBlurOn", "C:SmartBlurOff", "C:ColorDiffusionOn",
                                 "C:ColorDiffusionOff", "C:MotionSmoothOn", "C:MotionSmoothOff", "C:MotionBlurOn",
                                 "C:MotionBlurOff", "C:LightmapsOn", "C:LightmapsOff", "C:HaloOcclusionOn",
                                 "C:HaloOcclusionOff", "C:BitDepth16", "C:BitDepth32", "B:Back"}),
        Grid("P_GameOptions", {"C:TutorialsOn", "T:Tutorials", "C:TutorialsOff", "S:FrequencySlider", "T:FrequencyVal",
                               "C:SetupMenuOn", "T:SetupMenu", "C:SetupMenuOff", "C:CheatsOn", "T:Cheats", "C:CheatsOff",
                               "C:InterfaceOn", "T:Interface", "C:InterfaceOff", "C:WorkInProgressOn",
                               "T:WorkInProgress", "C:WorkInProgressOff", "B:DefaultSettings", "B:Back"}),
        Box("P_MessageBoxYNC", {"Yes", "No", "Cancel"}, false),
        Box("P_MessageBoxInfo", {}, false),
    };
}

std::vector<Page> MainMenuPages()
{
    std::vector<std::string> levels;
    for (int i = 0; i < 15; ++i)
    {
        char name[8];
        std::snprintf(name, sizeof name, "B:%03d", i);
        levels.push_back(name);
    }
    levels.insert(levels.end(), {"B:Prev15", "B:Next15", "B:Back"});
    return {
        Column("P_MainMenu", {"B:NewGame", "B:LoadGame", "B:Options", "B:Credits", "B:SpecialLoad", "B:Quit", "B:Back"}),
        Column("P_CreateProfile", {"E:ProfileName", "B:Create", "B:Back"}),
        Column("P_ProfileMenu", {"L:ProfileList", "B:Select", "B:CreateNew", "B:Delete", "B:Quit"}),
        Column("P_SpecialLoad", levels),
        Column("P_LoadSavedGame", {"L:SaveLoadList", "B:Load", "B:Delete", "B:Back", "I:SPImage"}),
    };
}

std::vector<Page> InGamePages()
{
    return {
        Column("P_InGameMenu", {"B:Continue", "B:Options", "B:MainMenu"}),
        Column("P_SaveGame", {"L:SaveList", "B:Save", "B:Delete", "B:Back", "T:SaveGameDesc", "I:SPImage"}),
        Column("P_PreInGameMenu", {"T:Title"}),
        Column("P_GameOver", {"B:Retry", "B:Quit"}),
        Box("P_SaveConfirmation", {"Yes", "No", "ReplayVision"}, false),
    };
}
}  // namespace

std::vector<MenuPackageFile> WriteFrontEndMenus()
{
    return {{"Menu/KOO4Common.MGM", Package("KOO4Common", CommonPages(), true)},
            {"Menu/KOO4MainMenu.MGM", Package("KOO4MainMenu", MainMenuPages(), false)},
            {"Menu/KOO4InGameMenu.MGM", Package("KOO4InGameMenu", InGamePages(), false)}};
}

std::vector<MenuFontFile> WriteFrontEndFonts()
{
    std::ifstream in(kFontFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const FontRasteriser font(bytes.str());
    if (!in.is_open() || !font.Ok()) return {};
    return {{std::string("Menu/Fonts/") + kFontName + ".mft", WriteMenuFont(font, kFontName, 12, 16)}};
}

void AddFrontEndMenus(FrontEndPackWriter* pack)
{
    const auto member = [](std::string path) {
        for (char& c : path) c = char(std::tolower(uint8_t(c)));
        return path;
    };
    for (const MenuPackageFile& file : WriteFrontEndMenus()) pack->Add(member(file.path), file.markup);
    for (const MenuFontFile& file : WriteFrontEndFonts()) pack->Add(member(file.path), file.bytes);
    pack->Add("menu/black.bmp", WriteBmp(2, 2, 24, std::string(2 * 2 * 3 + 4, '\0')));
}

namespace
{
std::string Question(const char* name, const char* text, bool cancel)
{
    return std::string("[") + name + "]\nText=" + text + "\nYes=Yes\nNo=No\n" + (cancel ? "Cancel=Cancel\n" : "");
}

std::string OptionTexts()
{
    std::string texts =
        "[P_SoundsMenu]\nDefaultSettings=Defaults\nBack=Back\n"
        "[P_GameOptions]\nIF_0=Never\nIF_1=Rarely\nIF_2=Often\nIF_3=Always\nDefaultSettings=Defaults\nBack=Back\n"
        "[P_VideoMenu]\nNotSet=Not set\nFiltering=Filtering\nFiltering1=Best\nFiltering2=Good\nFiltering3=Fast\n"
        "VSync=Vertical sync\nVSync1=On\nVSync2=Off\nTextureQuality=Textures\nTextureQuality1=High\n"
        "TextureQuality2=Low\nSpecialFX=Effects\nSpecialFX1=High\nSpecialFX2=Medium\nSpecialFX3=Low\n"
        "Shadow=Shadows\nShadow1=High\nShadow2=Medium\nShadow3=Off\nWater=Water\nWater1=On\nWater2=Off\n"
        "Fog=Fog\nFog1=On\nFog2=Off\nBasic=Basic\nEffects=Effects\nDefaultSettings=Defaults\nBack=Back\n"
        "[P_ControlsMenu]\nTitleKeyboard=Keyboard and mouse\nTitleGamepad=Game pad\nKeyboard=Keyboard\n"
        "Gamepad=Game pad\nDefaultSettings=Defaults\nBack=Back\n"
        "[P_LoadSavedGame]\nSaveTime=%dh%02d\nLoad=Load\nDelete=Delete\nBack=Back\n"
        "[P_SaveGame]\nSaveTime=%dh%02d\nEmptySlot=New save\nSave=Save\nDelete=Delete\nBack=Back\n"
        "[P_SaveConfirmation]\nText=Save the game?\nYes=Yes\nNo=No\nReplayVision=Replay\n"
        "[ProfileSavingFailed]\nText=The profile could not be saved.\nOK=OK\n"
        "[BindReplaceConfirm]\nText={0} is used by {1}.|Give it to {2}?\nYes=Yes\nNo=No\n"
        "[VideoApplyValidation]\nText=Keep this display mode?\nYes=Yes\nNo=No\nLine4=%d seconds left\n"
        "Line4S=%d second left\n";
    texts += "[Actions]\n";
    for (int action = 0; action < 46; ++action)
        texts += "Action_" + std::to_string(action) + "=Action " + std::to_string(action) + "\n";
    for (const char* name : {"SoundApplyConfirm", "GameOptionsBackConfrim", "VideoBackConfrim", "ControlsBackConfrim"})
        texts += Question(name, "Keep the changes?", true);
    for (const char* name : {"SoundDefaultConfirm", "GameOptionsDefaultConfirm", "VideoDefaultConfirm",
                             "GameSettingsDefaultConfirm"})
        texts += Question(name, "Use the default settings?", false);
    texts += Question("SaveDeleteConfirm", "Delete this saved game?", false);
    texts += Question("SaveOverwriteConfirm", "Replace this saved game?", false);
    return texts;
}
}  // namespace

std::string FrontEndMenuTexts()
{
    return "[P_MainMenu]\nNewGame=New game\nLoadGame=Load game\nOptions=Options\nCredits=Credits\nQuit=Quit\n"
           "Back=Profiles\n"
           "[P_CreateProfile]\nCreate=Create\nBack=Back\nQuit=Quit\n"
           "[P_ProfileMenu]\nSelect=Select\nCreateNew=New profile\nDelete=Delete\nQuit=Quit\n"
           "[P_Options]\nSounds=Sound\nVideo=Video\nControls=Controls\nGame=Game\nBack=Back\n"
           "[P_InGameMenu]\nContinue=Continue\nOptions=Options\nMainMenu=Main menu\n"
           "[P_GameOver]\nRetry=Retry\nQuit=Quit\n"
           "[ConfirmQuit]\nText=Quit the game?\nYes=Yes\nNo=No\n"
           "[ConfirmInGameQuit]\nText=Leave the game for the main menu?\nYes=Yes\nNo=No\n"
           "[ConfirmGameOverQuit]\nText=Leave for the main menu?\nYes=Yes\nNo=No\n"
           "[ConfirmProfileDelete]\nText=Delete the profile {0}?|It cannot be undone.\nYes=Yes\nNo=No\n"
           "[SaveSucceded]\nText=Game saved.\n"
           "[SaveFailed_ReadOnly]\nText=The save folder is read-only.\nOK=OK\n"
           "[SaveFailed_WriteFailed]\nText=The game could not be saved.\nOK=OK\n"
           "[LoadFailed_InvalidData]\nText=The saved game is damaged.\nOK=OK\n"
           "[LoadFailed_ReadFailed]\nText=The saved game could not be read.\nOK=OK\n"
           "[SaveAbortConfirm]\nText=Continue without saving?\nYes=Yes\nNo=No\nLine4=%d seconds left\n"
           "Line4S=%d second left\n" +
           OptionTexts();
}

void AddMenuTextBanks(ContainerWriter& container, uint32_t listKey)
{
    std::vector<std::string> inGame;
    for (int i = 0; i < 20; ++i) inGame.push_back("InGamePage" + std::to_string(i));
    inGame[0] = "PreInGamePage";
    inGame[4] = "GameOverPage";
    inGame[8] = "SaveQuestion";
    inGame[10] = "SavePage";
    // The keys of each bank's offset and string tables follow its own key's
    // low half, clear of the front end's other content.
    AddTextList(container, listKey,
                {TextBank{kInGameMenuBank, {TextLanguage{0x0B10411Fu, 0x0B20411Fu, inGame}}},
                 TextBank{kMainMenuBank, {TextLanguage{0x0B1041D2u, 0x0B2041D2u, {"MainPage"}}}}});
}

}  // namespace contentkit
