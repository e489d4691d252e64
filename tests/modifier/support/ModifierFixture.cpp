/*
 * Builds the surroundings in which modifiers can be loaded and run without the rest of the engine.
 * SetUp fills the type table and puts fakes into the service table; most of them append a line to
 * g_Calls, which a test then compares with the order it expects. Objects made by NewObject are
 * kept in a list and removed by TearDown. Loading goes from content-kit bytes through LoadList,
 * and LoadOne wraps a single record for it.
 */
#include "ModifierFixture.h"

#include <cstring>

#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/MATHs/MATHinit.h"
#include "modifier/MDFshadow.h"

namespace mdftest
{
std::vector<std::string> g_Calls;
bool g_Rewinding = false;

namespace
{
void Event(OBJ_tdst_GameObject*, int e) { g_Calls.push_back("event " + std::to_string(e)); }
bool Rewinding() { return g_Rewinding; }
void Skeleton(OBJ_tdst_GameObject* o)
{
    char text[64];
    // One decimal keeps the recorded text stable against small rounding differences in the
    // position.
    std::snprintf(text, sizeof text, "draw %.1f %.1f %.1f", double(o->pst_Matrices->T.x), double(o->pst_Matrices->T.y),
                  double(o->pst_Matrices->T.z));
    g_Calls.push_back(text);
}
int32_t ShadowCreate(OBJ_tdst_GameObject*, void*)
{
    g_Calls.push_back("shadow create");
    return 0;
}
void ShadowDestroy(OBJ_tdst_GameObject*) { g_Calls.push_back("shadow destroy"); }
void ShadowClear(OBJ_tdst_GameObject*) { g_Calls.push_back("shadow clear"); }
int32_t TexAdd(uint32_t key)
{
    g_Calls.push_back("texture add");
    // The index is the key's low byte, so a test can predict it: key 0x1AB gives 171.
    return int32_t(key & 0xFF);
}
// Bit 0x100 of the key marks a texture as already loaded: 0x105 is found at index 5, while 0x005
// gives -1. Lookups are not recorded.
int32_t TexFind(uint32_t key) { return (key & 0x100) ? int32_t(key & 0xFF) : -1; }
void TexRetain(int32_t i) { g_Calls.push_back("retain " + std::to_string(i)); }
void TexRemove(int32_t i) { g_Calls.push_back("remove " + std::to_string(i)); }
bool KeyExists(uint32_t key) { return key != 0x0BADu; }
}  // namespace

void ModifierTest::SetUp()
{
    MATH_Init();
    MDF_InitDescriptors();
    // Must precede the assignments, which it would otherwise wipe out; services without a fake
    // keep what the reset gives them.
    MDF_ResetServices();
    MDF_gst_Services.pfn_TriggerEvent = Event;
    MDF_gst_Services.pfn_IsRewinding = Rewinding;
    MDF_gst_Services.pfn_PrepareSkeletonDisplay = Skeleton;
    MDF_gst_Services.pfn_ShadowCreate = ShadowCreate;
    MDF_gst_Services.pfn_ShadowDestroy = ShadowDestroy;
    MDF_gst_Services.pfn_ShadowRequestClear = ShadowClear;
    MDF_gst_Services.pfn_TextureAdd = TexAdd;
    MDF_gst_Services.pfn_TextureFind = TexFind;
    MDF_gst_Services.pfn_TextureRetain = TexRetain;
    MDF_gst_Services.pfn_TextureRemove = TexRemove;
    MDF_gst_Services.pfn_KeyExists = KeyExists;
    g_Calls.clear();
    g_Rewinding = false;
    MATH_SetIdentityMatrix(&m_Display.st_Camera.st_Matrix);
    GDI_gpst_CurrentDisplay = &m_Display;
}

void ModifierTest::TearDown()
{
    // Runs while the fakes are still installed, because destroying a modifier may call the shadow
    // and texture services.
    for (OBJ_tdst_GameObject* o : m_Objects) OBJ_GameObject_Remove(o, false);
    m_Objects.clear();
    GDI_gpst_CurrentDisplay = nullptr;
    BIG_gb_BigEndian = 0;
    MDF_ResetServices();
    EXPECT_EQ(MDF_gpst_ShadowList, nullptr) << "a shadow outlived its modifier";
}

OBJ_tdst_GameObject* ModifierTest::NewObject(uint32_t identity, float x, float y, float z)
{
    // These three parts build on the base object, so its bit is added for callers that leave it
    // out.
    if (identity & (OBJ_C_IdentityFlag_Hierarchy | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Anims))
        identity |= OBJ_C_IdentityFlag_BaseObject;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | identity);
    o->pst_Matrices->T = MATH_tdst_Vector{x, y, z};
    o->pst_Matrices->lType |= MATH_Cul_TypeTranslation;
    m_Objects.push_back(o);
    return o;
}

int32_t ModifierTest::LoadList(OBJ_tdst_GameObject* object, const std::string& bytes)
{
    return MDF_LoadObjectList(object, reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                              0x00ABCDEFu, &m_Refs);
}

MDF_tdst_Modifier* ModifierTest::LoadOne(OBJ_tdst_GameObject* object, uint32_t type, const std::string& block,
                                         uint32_t fileFlags)
{
    contentkit::ModifierForm form;
    form.bigEndian = BIG_gb_BigEndian != 0;
    std::string list = contentkit::ModifierList({{type, fileFlags, block}}, form);
    int32_t n = LoadList(object, list);
    // The answer leaves out the list's last four bytes, the terminator.
    EXPECT_EQ(n, int32_t(list.size()) - 4) << "type " << type;
    // This is the head of the object's list, so it is the record just read only if the object had
    // no modifier before.
    return First(object);
}

MDF_tdst_Modifier* First(OBJ_tdst_GameObject* object) { return object->pst_Extended->pst_Modifiers; }
uint32_t TypeOf(const MDF_tdst_Modifier* m) { return m->pst_Desc->ul_Type; }

}  // namespace mdftest
