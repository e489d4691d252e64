/*
 * Puts a graphic object together from bytes in two steps: the common header is read first, then
 * the type row it names loads the rest.
 */
#include "gfx/support/GfxContent.h"

#include "gfx/pending/GFXpending.h"

void InstallGraphicTypes()
{
    // Runs first, since the calls below replace rows it sets.
    GFX_InitObjectTypes();
    MAT_InitMaterialTypes();
    LIGHT_InitLightType();
    GEO_InitGeometryType();
    LOD_InitSmallTypes();
    ELS_InitElementSetType();
    TWO_InitTwoTextureType();
}

GFX_tdst_Object* LoadGraphic(const std::string& bytes, uint32_t key)
{
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), key);
    GFX_tdst_Object header{};
    uint32_t version = 0;
    if (!GFX_Object_ReadHeader(&header, &c, &version)) return nullptr;
    return header.pst_Type->pfn_Load(&header, &c, 0, version);
}
