/*
 * Reads whole files from the front-end pack or the disk, and converts page units to pixel edges
 * for the quads. The two readers report failure by returning false, so callers can try the pack
 * and then the disk.
 */
#include "pc/menu/MNU_Quil.h"

#include "menu/MNU_Util.h"
#include "pc/PCDataPack.h"
#include "pc/PCmain.h"
#include "platform/os/OSfile.h"
#include "render/PCDriver.h"
#include "render/PCRenderSettings.h"
#include "sdk/ERRors/ERRlog.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
constexpr long kMaxFile = 256L * 1024 * 1024;  // far above any menu texture or font
}  // namespace

MNU_tdpfn_DrawQuad MNU_gpfn_DrawQuad = &PCDRV_l_DrawRotatedQuad;

bool MNU_ReadFromPack(const std::string& path, std::vector<uint8_t>* data)
{
    PCDataPack* pack = PC_GetFrontEndPack();
    if (!pack) return false;
    std::string entry = path;
    // "Menu\A.TGA" becomes "menu/a.tga". The cast matters because tolower is undefined for
    // negative char values.
    for (char& c : entry) c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    std::unique_ptr<PCMemFile> member(pack->OpenMember(entry.c_str()));
    if (!member || !member->GetBuffer()) return false;
    data->assign(member->GetBuffer(), member->GetBuffer() + member->GetLength());
    return true;
}

bool MNU_ReadFromDisk(const std::string& path, std::vector<uint8_t>* data, const char* who, const char* what)
{
    std::string host;
    OS_ResolvePath(path.c_str(), &host);
    std::FILE* file = std::fopen(host.c_str(), "rb");
    if (!file)
    {
        ERR_LogPrintf("[Error] %s::LoadFileFromDisk() - %s file '%s' was not found\n", who, what, path.c_str());
        return false;
    }
    // From here -1 stands for a failed seek, size or read and 0 for an empty file; only the empty
    // one is logged below.
    long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    // The limit is checked before resize, so an oversized file allocates nothing.
    if (size > kMaxFile || std::fseek(file, 0, SEEK_SET) != 0) size = -1;
    if (size > 0)
    {
        data->resize(size_t(size));
        if (std::fread(data->data(), 1, data->size(), file) != data->size()) size = -1;
    }
    std::fclose(file);
    if (size == 0) ERR_LogPrintf("[Error] %s::LoadFileFromDisk() - %s file '%s' is empty\n", who, what, path.c_str());
    return size > 0;
}

float MNU_ScaleX()
{
    // A screen 1280 wide and a page 640 wide give 2; without a page width the scale is 1.
    return MNU_gw_PageWidth > 0 ? float(PCR_GetScreenWidth()) / float(MNU_gw_PageWidth) : 1.0f;
}

float MNU_ScaleY()
{
    return MNU_gw_PageHeight > 0 ? float(PCR_GetScreenHeight()) / float(MNU_gw_PageHeight) : 1.0f;
}

float MNU_LowEdge(float v)
{
    // Edges 10.3 and 20.2 become 9.5 and 20.5; whole edges 10 and 20 become 9.5 and 19.5, still 10
    // pixels apart.
    return std::floor(v) - 0.5f;
}

float MNU_HighEdge(float v)
{
    return std::ceil(v) - 0.5f;
}
