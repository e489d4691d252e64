/*
 * Prepares the global state that texture code works on and puts it back through destructors: an
 * open container, the graphic type rows with a small world, and the texture list. Because that
 * state is shared by the whole process, two objects of the same class should not overlap. The
 * ImageMagick helpers are separate and exchange data through files in a folder.
 */
#include "TextureTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GFXobject.h"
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
    // The stream is stopped while its container is still open, and the fetch settings return to
    // neutral values for the next test. The folder member goes last, after this body.
    BIG_SpeedMode_Stop();
    BIG_Close();
    LOA_SetFetchAnyFile(0);
    LOA_SetFetchKey(0xFFFFFFFFu);
    ENG_gb_DynamicLoading = 0;
}

bool Magick(const std::string& dir, const std::string& args)
{
    // What convert writes depends on its arguments and the files it reads:
    // the folder's files are part of the key, and the folder as convert
    // leaves it is kept, so that the run's other tests copy it.
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    // Directory order is unspecified; sorting gives equal folders equal keys.
    std::sort(files.begin(), files.end());
    std::string key = "convert " + args;
    for (const fs::path& f : files) key += "\n" + f.filename().string() + "\n" + kootest::ReadFile(f.string());
    return kootest::CachedFolder(key, dir, [&](const std::string& work) {
        for (const fs::path& f : files) fs::copy_file(f, fs::path(work) / f.filename());
        // The arguments are pasted in unquoted, so the shell splits them and honours quotes inside
        // them, as an -fx expression needs.
        const std::string cmd = "cd '" + work + "' && convert " + args + " 2>/dev/null";
        return std::system(cmd.c_str()) == 0;
    });
}

std::vector<uint8_t> MagickTexels(const std::string& dir, const std::string& file)
{
    // Four bytes a texel; a failed run gives an empty vector, which callers notice by its size.
    if (!Magick(dir, file + " -depth 8 rgba:texels.raw")) return {};
    const std::string bytes = kootest::ReadFile(dir + "/texels.raw");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<int32_t> MarkingWorld::s_Chosen;

namespace
{

void MarkChosen(GFX_tdst_Object*, uint8_t* used, GFX_tdst_Object*)
{
    // The indices are not checked, so they must fit the used array.
    for (int32_t t : MarkingWorld::s_Chosen) used[t] = 1;
}

}  // namespace

MarkingWorld::MarkingWorld()
{
    GFX_InitObjectTypes();
    // Changes the shared type row, so this has to follow the installation of the defaults.
    GFX_gast_ObjectTypes[GFX_C_Type_Geometry].pfn_MarkTextures = &MarkChosen;
    m_World = new WOR_tdst_World{};
    ARR_PtrValueTable_Init(&m_World->st_AllWorldObjects, 4, ARR_Cf_NoCompaction);
    m_Object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    auto* v = static_cast<OBJ_tdst_Visual*>(m_Object->pst_Base->p_VisualOrAnim);
    v->pst_GO = GFX_Retain(GFX_Object_Create(0));
    GFX_Object_Init(v->pst_GO, GFX_C_Type_Geometry);
    v->pst_GO->l_RefCount = 1;
    v->pst_Material = GFX_Retain(GFX_Object_Create(0));
    ARR_PtrValueTable_Add(&m_World->st_AllWorldObjects, m_Object, 0);
}

MarkingWorld::~MarkingWorld()
{
    OBJ_GameObject_Remove(m_Object, false);
    ARR_Table_Free(&m_World->st_AllWorldObjects);
    delete m_World;
    // Reinstalls the default rows, which drops MarkChosen for later tests.
    GFX_InitObjectTypes();
    s_Chosen.clear();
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
