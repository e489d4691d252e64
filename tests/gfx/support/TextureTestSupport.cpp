#include "TextureTestSupport.h"

#include <cstdlib>

#include "engine/ENGine/ENGmain.h"
#include "gfx/TEXlist.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"

namespace textest
{

OpenContainer::OpenContainer(const std::string& bytes, bool stream)
{
    const std::string path = m_Dir / "Kaelor.BF";
    kootest::WriteFile(path, bytes);
    BIG_Open(path.c_str());
    ENG_gb_DynamicLoading = stream ? 1 : 0;
}

OpenContainer::~OpenContainer()
{
    BIG_SpeedMode_Stop();
    BIG_Close();
    LOA_SetFetchAnyFile(0);
    LOA_SetFetchKey(0xFFFFFFFFu);
    ENG_gb_DynamicLoading = 0;
}

bool Magick(const std::string& dir, const std::string& args)
{
    const std::string cmd = "cd '" + dir + "' && convert " + args + " 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

std::vector<uint8_t> MagickTexels(const std::string& dir, const std::string& file)
{
    if (!Magick(dir, file + " -depth 8 rgba:texels.raw")) return {};
    const std::string bytes = kootest::ReadFile(dir + "/texels.raw");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

ListScope::ListScope()
{
    TEX_List_Init();
}

ListScope::~ListScope()
{
    TEX_List_Close();
}

}  // namespace textest
