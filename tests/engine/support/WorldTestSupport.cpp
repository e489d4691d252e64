/*
 * Writes small worlds into a container and opens it through the engine for the lifetime of one
 * object. AddWorld stores each world twice, as separate files and as one stream, so that a test
 * can load it either way; the objects' plain files are left to the caller. OpenWorlds sets the
 * loader and world tables up over the opened file, and its destructor takes them down before the
 * container closes.
 */
#include "WorldTestSupport.h"

#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

namespace worldtest
{

void AddWorld(contentkit::ContainerWriter& writer, const WorldSpec& world,
              const std::vector<std::pair<uint32_t, contentkit::Gao>>& objects)
{
    contentkit::Wow wow;
    wow.name = world.name;
    wow.objectListKey = world.objectListKey;
    wow.textBankKey = world.textBankKey;
    wow.capacity = uint32_t(world.objects.size());
    writer.AddFile(world.key, contentkit::WriteWow(wow, false));
    writer.AddFile(world.objectListKey, contentkit::WriteObjectList(world.objects, false));
    std::vector<contentkit::StreamRecord> records{
        {world.key, contentkit::WriteWow(wow, true)},
        {world.objectListKey, contentkit::WriteObjectList(world.objects, true)}};
    // The stream follows the order of the world's list, not of the pairs. A listed key without a
    // matching pair gets no record here, though both forms of the list still name it.
    for (uint32_t key : world.objects)
        for (const auto& [k, gao] : objects)
            if (k == key) records.push_back({key, contentkit::WriteGao(gao, true)});
    writer.AddStream(0xFF000000u | BIG_KeyIndex(world.key), records);
}

OpenWorlds::OpenWorlds(const std::string& bytes, bool dynamicLoading)
{
    std::string path = m_Dir / "Kaelor.BF";
    kootest::WriteFile(path, bytes);
    BIG_SetRedirectSelector(4);
    BIG_Open(path.c_str());
    // The container's shared read buffer lives until it closes; make it now
    // so that tests taking a live-count baseline after opening do not see it.
    BIG_GetTempBuffer(64 * 1024);
    LOA_InitAddressTables();
    ENG_gb_DynamicLoading = dynamicLoading ? 1 : 0;
    WOR_AllWorlds_Init();
    WOR_LoadWorldListTable();
    WOR_gb_SyncListLoad = 1;
}

OpenWorlds::~OpenWorlds()
{
    ENG_gb_DynamicLoading = 1;  // closing worlds removes their objects only then
    WOR_AllWorlds_Close();
    WOR_FreeWorldListTable();
    // Ends at 0 whatever the constructor was given, so a dynamic test does not leave the mode on.
    ENG_gb_DynamicLoading = 0;
    BIG_SpeedMode_Stop();
    LOA_ClearAddressTables();
    BIG_Close();
    LOA_SetFetchAnyFile(0);
}

contentkit::Gao SimpleObject(float x)
{
    contentkit::Gao g;
    g.identity = 0;
    g.matrix.t[0] = x;
    g.matrix.type = 2;
    return g;
}

}  // namespace worldtest
