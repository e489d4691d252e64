// Builds the demo data set into a folder: the front-end pack KOOData.BF with
// the local settings text, the sound pack pairs, Hardware.INI and the content
// container Kaelor.BF.
//
// Usage: koo_demo <folder>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "contentkit/ContainerWriter.h"
#include "contentkit/frontend/FrontEndPackWriter.h"

namespace
{

const char* const kLocalSettings =
    "; Local settings of the demo edition\r\n"
    "[General]\r\n"
    "Language = English\r\n"
    "Region = EMEA\r\n"
    "[Messages]\r\n"
    "SafeMode = The game did not close properly last time. Start in safe mode?\r\n"
    "[P_MainMenu]\r\n"
    "Version = Demo 0.1\r\n"
    "[Keys]\r\n"
    "IOD_0_1 = Esc\r\n"
    "IOD_0_57 = Space\r\n"
    "[KeysLong]\r\n"
    "IOD_0_1 = Escape\r\n"
    "IOD_0_57 = Space bar\r\n";

const char* const kHardwareIni =
    "[VIDEO]\r\n"
    "Resolutions=640,480,32,800,600,32,1024,768,32\r\n"
    "AdapterFormats=D3DFMT_X8R8G8B8\r\n"
    "[D3DFMT_X8R8G8B8]\r\n"
    "TextureFormats=D3DFMT_A8R8G8B8,D3DFMT_X8R8G8B8,D3DFMT_R5G6B5,D3DFMT_DXT1,D3DFMT_DXT3,D3DFMT_DXT5\r\n"
    "RenderTargets=D3DFMT_A8R8G8B8\r\n"
    "BufferDepths=D3DFMT_D24S8\r\n"
    "[CAPS]\r\n"
    "NonPow2Textures=1\r\n"
    "StreamsCount=4\r\n"
    "MaxVertexShaderConst=256\r\n";

constexpr uint32_t kDemoInfoKey = 0x0100DE00u;
const char* const kDemoInfo = "Kaelor of Ostrel demo data 0.1";

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: koo_demo <folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    contentkit::FrontEndPackWriter pack;
    pack.Add("koo4pclocal.dat", kLocalSettings);
    bool ok = Write(root / "KOOData.BF", pack.BuildSingleFile());
    ok = ok && Write(root / "Hardware.INI", kHardwareIni);
    // Sound packs: empty packs (no member) until a pack writer exists.
    for (const char* name : {"Sound/Sound.BIG", "Sound/Sound.FAT", "Sound/SoundLocal.BIG", "Sound/SoundLocal.FAT"})
        ok = ok && Write(root / name, "");
    // The content container: no global AI instance and no world yet, only
    // the demo's identity record; it grows as the loaders land.
    contentkit::ContainerWriter container;
    container.AddFile(kDemoInfoKey, kDemoInfo);
    ok = ok && Write(root / "Kaelor.BF", container.Build());
    if (!ok)
    {
        std::fprintf(stderr, "koo_demo: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
