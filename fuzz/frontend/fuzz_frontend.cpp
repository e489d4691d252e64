// Fuzzes the front-end pack reader and the local settings parser. The first
// byte chooses the target: even bytes feed the rest to the pack (single-file
// form, then every member opened), odd bytes to the settings text, whose
// section "Fuzz" then gives a message box text with its argument and a
// count-down format as the front end's boxes use them.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pc/PCDataPack.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/frontend/PCMenuPages.h"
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

}  // namespace

static int OneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    if (data[0] & 1)
        FuzzSettings(data + 1, size - 1);
    else
        FuzzPack(data + 1, size - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
