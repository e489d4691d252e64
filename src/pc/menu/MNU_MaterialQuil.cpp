/*
 * Gives a menu material its texture, by name from the texture manager or else from the image
 * file's bytes. The material gives back the texture it holds before loading another and on
 * destruction. DefaultMaterialChanged lets it follow the package's default material.
 */
#include "pc/menu/MNU_MaterialQuil.h"

#include "pc/menu/MNU_Quil.h"
#include "render/PCTextureMgr.h"
#include "sdk/ERRors/ERRlog.h"

MNU_CMaterialQuil::~MNU_CMaterialQuil()
{
    ReleaseTexture();
}

void MNU_CMaterialQuil::ReleaseTexture()
{
    if (m_pTexture) g_PCTextureMgr.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
}

bool MNU_CMaterialQuil::LoadImage(MNU_CPackage* package, const std::string& root, const std::string& file)
{
    return LoadTexture(package, root, file);
}

bool MNU_CMaterialQuil::LoadTexture(MNU_CPackage*, const std::string& folder, const std::string& file)
{
    // One separator between the folder and the file, whichever carries it.
    const bool joined = folder.empty() || folder.back() == '\\' || (!file.empty() && file[0] == '\\');
    // Folder "ui" and file "a.tga" give "ui\a.tga".
    m_strPath = folder + (joined ? "" : "\\") + file;
    ReleaseTexture();
    // The lookup uses the file name without its folder; a hit means that nothing is read.
    m_pTexture = g_PCTextureMgr.FindTexture(file.c_str());
    if (m_pTexture) return true;
    std::vector<uint8_t> data;
    if (MNU_ReadFromPack(m_strPath, &data) || MNU_ReadFromDisk(m_strPath, &data, "MNU_CMaterialQuil", "Texture"))
        m_pTexture = g_PCTextureMgr.CreateTextureFromMemory(file.c_str(), data.data(), data.size(), 2);
    if (!m_pTexture) ERR_LogPrintf("[Error] MNU_CMaterialQuil::LoadTexture() - Unable to load '%s'\n", m_strPath.c_str());
    return m_pTexture != nullptr;
}

void MNU_CMaterialQuil::DefaultMaterialChanged(MNU_CMaterial* current, MNU_CMaterial* previous)
{
    auto* before = dynamic_cast<MNU_CMaterialQuil*>(previous);
    // Only a texture shared with the previous default is dropped, and the new default keeps its
    // own.
    if (before && current != this && m_pTexture && m_pTexture == before->m_pTexture) ReleaseTexture();
    auto* now = dynamic_cast<MNU_CMaterialQuil*>(current);
    // Asked for by name instead of copying the pointer, because this material later releases it
    // itself.
    if (!m_pTexture && now && now->m_pTexture) m_pTexture = g_PCTextureMgr.FindTexture(now->m_pTexture->s_Name.c_str());
}

void MNU_CMaterialQuil::GetImageSize(int16_t* width, int16_t* height) const
{
    *width = m_pTexture ? int16_t(m_pTexture->ul_Width) : 0;
    *height = m_pTexture ? int16_t(m_pTexture->ul_Height) : 0;
}

uint32_t MNU_CMaterialQuil::GetBlendMode() const
{
    // Operation 1 and values outside 0 to 5 give mode 4.
    switch (GetBlendOperation())
    {
    case 2: return 1;
    case 0:
    case 3:
    case 4:
    case 5: return 0;
    default: return 4;
    }
}
