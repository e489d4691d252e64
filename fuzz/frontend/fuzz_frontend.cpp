// Fuzzes the front-end pack reader, the local settings parser and the saved
// games the save pages list. The first byte chooses the target: odd bytes
// feed the rest to the settings text, whose section "Fuzz" then gives a
// message box text with its argument and a count-down format as the front
// end's boxes use them; bytes with bit 1 set (and bit 0 clear) give save
// records: a byte whose low three bits modulo 5 count the saves (bit 7
// leaves their magic and size words as the input has them), a save point
// word, that many 36-byte headers written as the current profile's save
// files, and the rest as the pages' "SaveTime" format; the load page and
// the save page then list them over the kit's menu packages. Other even
// bytes feed the rest to the pack (single-file form, then every member
// opened). The first input moves the process into a temporary folder of
// its own (the settings' error file lands in the current folder): give
// libFuzzer absolute paths for the corpus and artifacts.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "contentkit/menu/FrontEndMenus.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCChunk.h"
#include "pc/PCDataPack.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"
#include "pc/menu/MNU_Manager.h"
#include "FuzzSupport.h"

namespace
{

std::string PackFolder()
{
    static std::string folder = [] {
        char pattern[] = "/tmp/koo-fuzz-frontend-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made ? made : "/tmp";
        // Error codes land in KOOError.DAT in the current folder: keep it here.
        if (chdir(path.c_str()) != 0) return std::string("/tmp");
        return path;
    }();
    return folder;
}

void FuzzPack(const uint8_t* data, size_t size)
{
    const std::string base = PackFolder() + "/Pack";
    FILE* f = std::fopen((base + ".BF").c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    PC_gul_ErrorCode = 0;
    PCDataPack pack(base.c_str(), true);
    std::vector<std::string> names;
    pack.ForEachMember([&](const std::string& name, const PCDataPack::Entry&) { names.push_back(name); });
    for (const std::string& name : names)
    {
        std::unique_ptr<PCMemFile> member(pack.OpenMember(name.c_str()));
        char byte;
        if (member && member->GetLength()) member->Read(1, &byte);
    }
}

void FuzzSettings(const uint8_t* data, size_t size)
{
    PCLocalSettings settings;
    settings.LoadText(reinterpret_cast<const char*>(data), size);
    settings.GetLanguage();
    settings.GetRegion();
    settings.GetKeyName(0, 1, false);
    settings.GetValueW("Messages", "SafeMode");

    PCLocalSettings* previous = PC_gpst_LocalSettings;
    PC_gpst_LocalSettings = &settings;
    {
        PCMenuManager menus;
        menus.SetMessageArg(0, settings.GetValue("Fuzz", "Arg"));
        char text[512];
        menus.FormatMessageText(settings.GetValue("Fuzz", "Text"), text, sizeof text);
        pcfrontend::FormatLocalInteger("Fuzz", "Line4", 15);
    }
    PC_gpst_LocalSettings = previous;
}

/// The kit's menu packages and texts in the folder, and a profile "Kae1"
/// whose folder receives the save files; made once.
PCLocalSettings& SaveSetup()
{
    static PCLocalSettings s_Texts;
    static GameSettingsMgr s_Settings;
    static const bool s_bDone = [] {
        static const std::string s_Root = PackFolder();
        PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return s_Root.c_str(); };
        PC_gpst_GameSettingsMgr = &s_Settings;
        mkdir((s_Root + "/Menu").c_str(), 0755);
        for (const auto& file : contentkit::WriteFrontEndMenus())
        {
            FILE* f = std::fopen((s_Root + "/" + file.path).c_str(), "wb");
            if (!f) std::abort();
            std::fwrite(file.markup.data(), 1, file.markup.size(), f);
            std::fclose(f);
        }
        const std::string texts = contentkit::FrontEndMenuTexts();
        s_Texts.LoadText(texts.c_str(), texts.size());
        PCHD_LoadProfileList();
        if (!PCHD_ProfileExists(u"Kae1") && PCHD_CreateNewProfile(u"Kae1") != 0) std::abort();
        return true;
    }();
    (void)s_bDone;
    return s_Texts;
}

void FuzzSaves(const uint8_t* data, size_t size)
{
    PCLocalSettings& texts = SaveSetup();
    FuzzReader in(data, size);
    const uint8_t shape = in.Byte();
    const uint32_t count = (shape & 7u) % 5;
    const uint32_t point = uint32_t(in.Word());
    const size_t used = std::min(size, size_t(5 + count * PCHD_SAVE_HEADER_SIZE));
    const std::string format(reinterpret_cast<const char*>(data + used), size - used);
    PCLocalSettings settings = texts;
    settings.SetValue("P_LoadSavedGame", "SaveTime", format.c_str());
    settings.SetValue("P_SaveGame", "SaveTime", format.c_str());
    PCLocalSettings* previous = PC_gpst_LocalSettings;
    PC_gpst_LocalSettings = &settings;
    {
        MNU_CManager root;
        PCMenuManager menus;
        MNU_gpst_Manager = &root;
        PC_gpst_MenuManager = &menus;
        // The manager lists the profiles again, as the game does at start.
        menus.Init();
        PCHD_SetCurrentProfile(nullptr);
        if (!PCHD_SetCurrentProfile(u"Kae1")) std::abort();
        // The profile module names folders as the game does, with backslashes.
        std::string folder = PCHD_GetCurrentProfile()->sz_Folder;
        std::replace(folder.begin(), folder.end(), '\\', '/');
        for (uint32_t n = 0; n < 5; ++n) std::remove((folder + "/Save" + std::to_string(n) + ".SAV").c_str());
        for (uint32_t n = 0; n < count; ++n)
        {
            uint8_t header[PCHD_SAVE_HEADER_SIZE];
            for (uint8_t& b : header) b = in.Byte();
            if (!(shape & 0x80))
            {
                std::memcpy(header, "SAV4", 4);
                PC_PutU32(header + 32, PCHD_SAVE_DATA_SIZE);
            }
            if (FILE* f = std::fopen((folder + "/Save" + std::to_string(n) + ".SAV").c_str(), "wb"))
            {
                std::fwrite(header, 1, sizeof header, f);
                std::fclose(f);
            }
        }
        PCHD_SetCurrentSavePoint(point);
        menus.ShowPage(PC_PAGE_LOAD_GAME, 0, 1);
        root.m_PageStack.Update(0.0f);
        menus.CloseAll();
        menus.ShowPage(PC_PAGE_SAVE_GAME, 1, 1);
        root.m_PageStack.Update(0.0f);
        menus.CloseAll();
        PCHD_FreeSaveList();
        PC_gpst_MenuManager = nullptr;
        MNU_gpst_Manager = nullptr;
    }
    PC_gpst_LocalSettings = previous;
}

}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    if (data[0] & 1)
        FuzzSettings(data + 1, size - 1);
    else if (data[0] & 2)
        FuzzSaves(data + 1, size - 1);
    else
        FuzzPack(data + 1, size - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
