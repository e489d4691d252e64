/*
 * Builds a small collision world out of files written in memory. The Add methods write files into
 * the kit under rising keys and return those keys, so that later files can refer to earlier ones.
 * Load then builds the container, reads the objects back and enters them into the world's broad
 * phase. Everything must therefore be added before Load, and objects are indexed in the order they
 * were added. While a KitWorld exists, its world is the current one, so two of them should not
 * overlap.
 */
#include "AIColWorld.h"

#include <gtest/gtest.h>

#include "collision/COLsap.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace aicol
{
// The box is given as minimum then maximum corner, so an object at x = 5 covers 4 to 6 on that
// axis if its matrix only translates.
contentkit::Gao PlacedObject(float x, float y, float z)
{
    contentkit::Gao g;
    g.identity = kIdentityBase | kIdentityExtended;
    g.matrix.t[0] = x, g.matrix.t[1] = y, g.matrix.t[2] = z;
    g.matrix.type = 2;
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    std::copy(box, box + 6, g.bv);
    return g;
}

KitWorld::KitWorld()
{
    LOA_InitAddressTables();
    WOR_World_Init(&world, 64, true);
    WOR_gpst_CurrentWorld = &world;
}

// Objects leave the world before it is closed, and the current-world pointer is cleared because
// the world is a member that dies with this object. The container is reset by hand so that it
// closes before the address tables are cleared; as a plain member it would outlast this body.
KitWorld::~KitWorld()
{
    for (OBJ_tdst_GameObject* o : m_Objects)
    {
        WOR_World_DeactivateObject(o, &world);
        WOR_World_RemoveObject(&world, o);
        OBJ_GameObject_Remove(o, false);
    }
    WOR_World_Close(&world);
    WOR_gpst_CurrentWorld = nullptr;
    m_Open.reset();
    LOA_ClearAddressTables();
}

// Only keys added here are queued by Load. A material or zone set is named by its key in another
// file, so create it first and put its key into the object.
uint32_t KitWorld::AddObject(const contentkit::Gao& gao)
{
    const uint32_t key = NextKey();
    kit.AddFile(key, contentkit::WriteGao(gao, false));
    m_ObjectKeys.push_back(key);
    return key;
}

uint32_t KitWorld::AddFile(const std::string& bytes)
{
    const uint32_t key = NextKey();
    kit.AddFile(key, bytes);
    return key;
}

uint32_t KitWorld::AddMaterial(uint32_t flags)
{
    return AddFile(contentkit::WriteGameMaterialFile({{1, flags, 0, 0, 0, 1, 0}}, {}));
}

uint32_t KitWorld::AddBoxSet(const std::vector<float>& box, uint32_t materialKey)
{
    contentkit::CobFile cob;
    cob.materialKey = materialKey;
    cob.kind = 1;
    cob.volumeValue = 1;
    cob.shape = box;
    return AddCobSet({cob});
}

// The set is copied so that its descriptor key can be replaced; a key the caller put there is
// ignored. On a new KitWorld the descriptor gets 0x3D00A000 and the set 0x3D00A001.
uint32_t KitWorld::AddZones(const contentkit::ZoneDescriptorFile& descriptor, const contentkit::ZoneSetFile& set)
{
    const uint32_t descriptorKey = NextKey(), setKey = NextKey();
    kit.AddFile(descriptorKey, contentkit::WriteZoneDescriptorFile(descriptor, {}));
    contentkit::ZoneSetFile named = set;
    named.descriptorKey = descriptorKey;
    kit.AddFile(setKey, contentkit::WriteZoneSetFile(named, {}));
    return setKey;
}

// Each collision object gets its own file and the set lists their keys in the given order. Two
// objects on a new KitWorld take 0x3D00A000 and 0x3D00A001, and the set takes 0x3D00A002.
uint32_t KitWorld::AddCobSet(const std::vector<contentkit::CobFile>& cobs, uint8_t activeMask)
{
    std::vector<uint32_t> keys;
    for (const contentkit::CobFile& cob : cobs)
    {
        keys.push_back(NextKey());
        kit.AddFile(keys.back(), contentkit::WriteCobFile(cob, {}));
    }
    const uint32_t setKey = NextKey();
    kit.AddFile(setKey, contentkit::WriteCobSetFile(keys, activeMask, {}));
    return setKey;
}

void KitWorld::Load()
{
    m_Open = std::make_unique<bigtest::OpenContainer>(kit.Build());
    // Sized in full beforehand, because the loader keeps the address of each element until
    // LOA_Resolve fills it; growing the vector in between would leave those addresses dangling.
    std::vector<void*> loaded(m_ObjectKeys.size(), nullptr);
    for (size_t i = 0; i < loaded.size(); ++i)
        LOA_AddPendingRef(m_ObjectKeys[i], &loaded[i], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    for (void* p : loaded)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(p);
        // A failure returns from Load only. Objects already stored in m_Objects are still removed
        // by the destructor.
        ASSERT_NE(o, nullptr);
        OBJ_PrepareCollision(o);
        o->pst_World = &world;
        OBJ_PostLoadFixUp(&world, o, true);
        m_Objects.push_back(o);
    }
    // The broad phase takes the world's active objects as one batch, so this waits until each
    // object has been prepared and fixed up. The axes are sorted after the boxes are in.
    OBJ_World_MarkLive(&world);
    COL_SAP_AddActiveObjects(world.pst_BroadPhase, &world.st_ActiveObjects);
    COL_SAP_SortAxes(world.pst_BroadPhase, 0);
}
}  // namespace aicol
