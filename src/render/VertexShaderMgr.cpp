/*
 * Turns a 32-bit feature word into vs_1_1 assembly by appending text fragments to a growable
 * buffer, then assembles the text and creates the device shader. Fragments pass values on in
 * temporary registers, so their order matters. Set looks the word up in a cache and builds on a
 * miss; the water shader has its own text and slot. Init must supply the device before Set does
 * anything, and ReleaseAll gives up the shaders and the device pointer together.
 */
#include "render/VertexShaderMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/GPUshader.h"
#include "render/PCD3DError.h"
#include "render/PCRenderSettings.h"

VertexShaderMgr g_VertexShaderMgr;

namespace
{

const char c_Header[] = "vs_1_1\n\n";
const char c_Decl[] = "dcl_%s v%d\n";
// The position and lighting fragments share fixed temporaries: r0 is the eye-space position, r1
// the unit eye-space normal, r2 the running light sum and r8 the projected position waiting for
// c_OutputPosition.
const char c_PassThroughPosition[] = "mov r8, v0\nmov oPos, r8\n";
const char c_TransformPosition[] = "m4x4 r8, v0, c[%d]\n";
// The bone index goes into a0.x unscaled, so it counts registers, not bones: with base 42, an
// index of 6 reads c[48], c[49] and c[50]. The sge of r0.x with itself puts 1 into r0.w for the
// dp4 lines. oPos is written here, and r0 and r1 end up in eye space, ready for the lights.
const char c_Skinning[] =
    "; Skinning\nmov a0.x, v7.x\nmul r9, v1.x, c[a0.x + 0 + %d]\nmul r10, v1.x, c[a0.x + 1 + %d]\nmul r11, v1.x, "
    "c[a0.x + 2 + %d]\nmov a0.x, v7.y\nmad r9, v1.y, c[a0.x + 0 + %d], r9\nmad r10, v1.y, c[a0.x + 1 + %d], r10\nmad "
    "r11, v1.y, c[a0.x + 2 + %d], r11\nmov a0.x, v7.z\nmad r9, v1.z, c[a0.x + 0 + %d], r9\nmad r10, v1.z, c[a0.x + 1 + "
    "%d], r10\nmad r11, v1.z, c[a0.x + 2 + %d], r11\ndp4 r0.x, v0, r9\ndp4 r0.y, v0, r10\ndp4 r0.z, v0, r11\ndp3 r9.x, "
    "v2, r9\ndp3 r9.y, v2, r10\ndp3 r9.z, v2, r11\nm3x3 r1, r9, c[%d]\ndp3 r1.w, r1, r1\nrsq r1.w, r1.w\nmul r1, r1, "
    "r1.w\nsge r0.w, r0.x, r0.x\ndp4 oPos.x, r0, c[%d]\ndp4 oPos.y, r0, c[%d + 1]\ndp4 oPos.z, r0, c[%d + 2]\ndp4 "
    "r8.w, r0, c[%d + 3]\nmov oPos.w, r8.w\nmov r9, r0\ndp4 r0.x, r9, c[%d]\ndp4 r0.y, r9, c[%d + 1]\ndp4 r0.z, r9, "
    "c[%d + 2]\n";
const char c_Ambient[] = "; s_pszAmbientLight\nmov r2, c[%d]\n";
const char c_EyePosition[] = "; s_pszTransformPosEye\nm4x4 r0, v0, c[%d]\n";
const char c_EyeNormal[] =
    "; s_pszTransformNormalEye\nm3x3 r1, v2, c[%d]\ndp3 r1.w, r1, r1\nrsq r1.w, r1.w\nmul r1, r1, r1.w\n";
const char c_Light1[] =
    "; s_pszDirectionalLight\ndp3 r9.x, r1.xyz, c[%d]\nmax r9.x, r9, c[%d].x\nmad r2, r9.x, c[%d], r2\n";
const char c_Light2[] =
    "; s_pszAttenuatedDirectionalLight\nsub r9, c[%d], r0.xyz\ndp3 r9.w, r9, r9\nrsq r9.w, r9.w\nrcp r9.w, r9.w\nsub "
    "r9.w, c[%d].x, r9.w\nmul r9.w, r9.w, c[%d].y\ndp3 r9.x, r1, c[%d]\nmax r9.xw, r9.xw, c[%d].x\nmin r9.xw, r9.xw, "
    "c[%d].y\nmul r10, c[%d], r9.w\nmad r2, r9.x, r10, r2\n";
const char c_Light3[] =
    "; s_pszOmniLight\nsub r10, c[%d], r0.xyz\ndp3 r10.w, r10, r10\nrsq r10.w, r10.w\nrcp r9.w, r10.w\nmul r10, r10, "
    "r10.w\nsub r9, c[%d].x, r9.w\nmul r9, r9.w, c[%d].y\ndp3 r9.x, r1, r10\nmax r9.xw, r9.xw, c[%d].x\nmin r9.xw, "
    "r9.xw, c[%d].y\nmul r10, r9.w, c[%d]\nmad r2, r9.x, r10, r2\n";
const char c_Light4[] =
    "; s_pszSpotLight\nsub r10, c[%d], r0.xyz\ndp3 r10.w, r10, r10\nrsq r10.w, r10.w\nrcp r9.w, r10.w\nmul r10, r10, "
    "r10.w\nsub r9.w, c[%d].x, r9.w\nmul r9.w, r9.w, c[%d].y\ndp3 r9.y, r10, c[%d]\nsub r9.y, r9.y, c[%d].z\nmul "
    "r9.y, r9.y, c[%d].w\ndp3 r9.x, r1, c[%d]\nmax r9.xyw, r9.xyw, c[%d].x\nmin r9.xyw, r9.xyw, c[%d].y\nmul r10, "
    "r9.y, c[%d]\nmul r10, r9.w, r10\nmad r2, r9.x, r10, r2\n";
const char c_OutputLighting[] = "; s_pszOutputDiffuseLighting\nmov oD0, r2\n";
const char c_CopyColour[] = "mov oD%d, v%d\n";
// The colour is c[16].y minus the absolute depth, so it falls off on both sides of zero: depths of
// 0.25 and -0.25 both lose 0.25.
const char c_ShadowMap[] =
    "; s_pszTransformTexShadowMap\ndp4 oT0.x, v0, c[%d]\ndp4 oT0.y, v0, c[%d + 1]\ndp4 r6.z, v0, c[%d + 2]\ndp4 "
    "r6.w, v0, c[%d + 3]\nmov oT0.z, r6.z\nmax oT0.w, r6.w, c[%d].x\nmax r6.z, r6.z, -r6.z\nsub oD0, c[%d].y, r6.z\n";
const char c_TexTransform[] = "dp3 oT%d.x, v%d.xyw, c[%d + 0]\ndp3 oT%d.y, v%d.xyw, c[%d + 1]\n";
const char c_CopyTexture[] = "mov oT%d, v%d\n";
const char c_Chrome[] = "; s_pszTexGenChrome\ndp4 oT%d.x, v2, c[%d]\ndp4 oT%d.y, v2, c[%d + 1]\n";
const char c_DepthOffset[] = "m4x4 r9, v0, c[%d]\ndp3 r10.w, r9, r9\nrsq r10.w, r10.w\nmul r11, r9, r10.w\nmul "
                             "r10,r11, c[%d].z\nadd r0.xyz, r9, r10\nmov r0.w, r9.w\nm4x4 oPos, r0, c[%d]\n";
const char c_FogA[] = "m4x4 r7, v0, c[%d]\nsub r6.w, c[%d].y, r7.z\nmul r6.w, r6.w, c[%d].w\nmax r6.w, r6.w, "
                      "c[%d].x\nmin r6.w, r6.w, c[%d].y\nsub r6.w, c[%d].y, r6.w\nmul oFog, r6.w, c[%d].z\n";
const char c_FogB[] = "m4x4 r7, v0, c[%d]\nsub r6.w, c[%d].y, r7.z\nmul r6.w, r6.w, c[%d].w\nmax r6.w, r6.w, "
                      "c[%d].x\nmin r6.w, r6.w, c[%d].y\nmul r6.w, r6.w, c[%d].z\nsub r6.w, c[%d].z, r6.w\nsub oFog, "
                      "c[%d].y, r6.w\n";
const char c_OutputPosition[] = "mov oPos, r8\n";
const char c_PointSize[] = "dp3 r0, r0, r0\nrsq r0.x, r0.x\nmul r0.x, r0.x, v%d.x\nmin oPts, r0.x, c[%d].x\n";
const char c_Trailer[] = "\n";

// Refracts the view direction and uses its x and y change as a screen offset: oT1 is unshifted,
// oT2 adds the offset and oT3 adds it scaled by c[13].x. c[12] to c[14] hold water parameters
// here, but matrix rows in the generated shaders, so a switch needs them set again.
const char c_WaterText[] =
    "dcl_position v0\ndcl_normal v2\ndcl_color0 v3\ndcl_texcoord0 v9\nmov r1,v2\ndp3 r2.w,r1,r1\nrsq r2.w,r2.w\nmul "
    "r2,r1,r2.w\nmul r2,r2,r2\nmul r2,r2,r2\nmul r2,r2,r2\nsge r1,r1,r1\nsub r2,r1,r2\nmov oT0,r2.zzzz\nmov oD0, "
    "c[14]\nm4x4 r0,v0,c[4]\nmov r11.z,r0.z\ndp3 r3.w,r0,r0\nrsq r3.w,r3.w\nmul r3,r0,r3.w\nm4x4 r1,v2, c[8]\ndp3 "
    "r2.w,r1,r1\nrsq r2.w,r2.w\nmul r2,r1,r2.w\ndp3 r4.x,r3.xyz,r2.xyz\nmul r4.y,r4.x,r4.x\nsge r1,r1,r1\nsub "
    "r4.y,r1,r4\nmul r4.z,c[12].y,r4.y\nsub r4.z,r1,r4\nrsq r4.w,r4.z\nrcp r4.y,r4.w\nmul r5.xyz,c[12].x,r3.xyz\nmad "
    "r6.x,c[12].x,r4.x,r4.y\nmul r7.xyz,r6.xxx,r2.xyz\nsub r8.xyz,r5.xyz,r7.xyz\ndp3 r1.w,r8.xyz,r8.xyz\nrsq "
    "r1.w,r1.w\nmul r8.xyz,r8.xyz,r1.w\nsub r9.xy,r8.xy,r3.xy\nmul r10.xy,r9.xy,c[12].zw\nmin r11.z,r11.z,c[13].w\nadd "
    "r11.z,r11.z,c[13].z\nmul r10.xy,r10.xy,r11.z\nm4x4 r2, v0 , c[0]\nmov oPos, r2\nmov r0.zw, r2.w\nrcp r2.w, "
    "r2.w\nmul r0.xy, r2, r2.w\nmad r0.x, r0.x, c[16].z, c[16].z\nmad r0.y, r0.y, -c[16].z, c[16].z\nmul r0.xy, "
    "r0.xy, r0.w\nmov oT1,r0\nadd oT2,r0,r10.xy\nmul r11.xy,r10.xy,c[13].x\nadd oT3,r0,r11.xy\n";

// Each slot's type takes three bits, starting at bit 2 + 3 * slot. For flags 0x2A, slot 0 gives 10
// & 7 = 2 and slot 1 gives 1 & 7 = 1.
uint32_t LightType(uint32_t flags, uint32_t slot)
{
    return flags >> (2 + 3 * slot) & 7;
}

// A slot owns four constants from c[26 + 4 * slot], so slot 3 ends at c[41], just below the bone
// rows. Types 0 and 5 to 7 add nothing.
void AppendLight(VSTextBuffer* t, uint32_t type, uint32_t slot)
{
    int a = (int)(4 * slot);
    switch (type)
    {
    case 1: t->AppendF(c_Light1, 27 + a, 16, 28 + a); break;
    case 2: t->AppendF(c_Light2, 26 + a, 29 + a, 29 + a, 27 + a, 16, 16, 28 + a); break;
    case 3: t->AppendF(c_Light3, 26 + a, 29 + a, 29 + a, 16, 16, 28 + a); break;
    case 4: t->AppendF(c_Light4, 26 + a, 29 + a, 29 + a, 27 + a, 29 + a, 29 + a, 27 + a, 16, 16, 28 + a); break;
    default: break;
    }
}

void AppendDeclarations(VSTextBuffer* t, uint32_t flags)
{
    uint32_t n = flags >> 20 & 7;
    t->AppendF(c_Decl, "position", 0);
    if (flags & 0x80000) t->AppendF(c_Decl, "normal", 2);
    if (flags & 0x20000) t->AppendF(c_Decl, "color0", 3);
    if (flags & 0x4000)
    {
        t->AppendF(c_Decl, "blendweight", 1);
        t->AppendF(c_Decl, "blendindices", 7);
    }
    // The two sets trade registers: the texture fragments read v9, which now carries texcoord1.
    // The count n is not used here.
    if (flags & 0x10000)
    {
        t->AppendF(c_Decl, "texcoord0", 10);
        t->AppendF(c_Decl, "texcoord1", 9);
    }
    else
    {
        static const char* const names[4] = {"texcoord0", "texcoord1", "texcoord2", "texcoord3"};
        for (uint32_t i = 0; i < 4 && i < n; i++) t->AppendF(c_Decl, names[i], (int)(9 + i));
    }
    if (flags & 0x8000000) t->AppendF(c_Decl, "psize", 4);
}

void AppendLighting(VSTextBuffer* t, uint32_t flags)
{
    t->AppendF(c_Ambient, 25);
    if (LightType(flags, 0) != 0)
    {
        // Skinning has already left r0 and r1 in eye space; recomputing them from v0 and v2 would
        // lose the bones. Without skinning they are set up for slot 0, so lights in slots 1 to 3
        // need one there too.
        if (!(flags & 0x4000))
        {
            t->AppendF(c_EyePosition, 4);
            t->AppendF(c_EyeNormal, 8);
        }
        AppendLight(t, LightType(flags, 0), 0);
    }
    for (uint32_t slot = 1; slot < 4; slot++) AppendLight(t, LightType(flags, slot), slot);
    t->Append(c_OutputLighting);
}

} // namespace

VSTextBuffer::~VSTextBuffer()
{
    free(m_pc_Text);
}

// A failed realloc leaves the old block untouched, so the text so far survives. The 8-character
// header needs 9 bytes and makes the first capacity 9 + 4096 = 4105.
bool VSTextBuffer::Reserve(size_t needed, size_t grow)
{
    if (m_ul_Capacity >= needed) return true;
    size_t capacity = needed + grow;
    char* p = (char*)realloc(m_pc_Text, capacity);
    if (!p) return false;
    if (!m_pc_Text) p[0] = 0;
    m_pc_Text = p;
    m_ul_Capacity = capacity;
    return true;
}

GPU_Result VSTextBuffer::Append(const char* text)
{
    size_t n = strlen(text);
    if (!Reserve(m_ul_Length + n + 1, 4096)) return GPU_E_OUTOFMEMORY;
    memcpy(m_pc_Text + m_ul_Length, text, n + 1);
    m_ul_Length += n;
    return GPU_OK;
}

GPU_Result VSTextBuffer::AppendF(const char* format, ...)
{
    if (m_ul_Capacity - m_ul_Length < 1000 && !Reserve(m_ul_Length + 1000, 2000)) return GPU_E_OUTOFMEMORY;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(m_pc_Text + m_ul_Length, m_ul_Capacity - m_ul_Length, format, args);
    va_end(args);
    if (n < 0) return GPU_E_FAIL;
    // n leaves out the terminator, so n equal to the free space is already cut short: 1000 free
    // bytes hold 999 characters.
    if ((size_t)n >= m_ul_Capacity - m_ul_Length)
    {
        // Longer than the free space: grow to fit and format again.
        if (!Reserve(m_ul_Length + (size_t)n + 1, 2000))
        {
            m_pc_Text[m_ul_Length] = 0;
            return GPU_E_OUTOFMEMORY;
        }
        va_start(args, format);
        vsnprintf(m_pc_Text + m_ul_Length, m_ul_Capacity - m_ul_Length, format, args);
        va_end(args);
    }
    m_ul_Length += (size_t)n;
    return GPU_OK;
}

GPU_Result PCR_AssembleShaderText(const char* function, const char* text, size_t length,
                                  std::vector<uint32_t>* tokens)
{
    std::string errors; // the assembler's error text is dropped unread
    GPU_Result r = GPU_AssembleShader(text, length, tokens, &errors);
    if (r < 0) PC_LogD3DError(function, "D3DXAssembleShader", r);
    return r;
}

// The register numbers are a contract with whatever uploads the constants: c[0] projects, c[4] and
// c[8] lead to eye space, c[12] is the texture or shadow matrix, c[16] holds the clamp bounds,
// c[20] fog, c[25] ambient, c[26] to c[41] lights. Bones from c[42] have 54 registers, 18 bones of
// three rows, within the 96 that vs_1_1 guarantees.
void VertexShaderMgr::BuildText(uint32_t flags, VSTextBuffer* t)
{
    uint32_t n = flags >> 20 & 7;
    t->Append(c_Header);
    AppendDeclarations(t, flags);

    if (!(flags & 0x40000))
        t->Append(c_PassThroughPosition);
    else if (flags & 0x4000)
        t->AppendF(c_Skinning, 42, 42, 42, 42, 42, 42, 42, 42, 42, 8, 0, 0, 0, 0, 4, 4, 4);
    else
        t->AppendF(c_TransformPosition, 0);

    if (flags & 0x2)
        AppendLighting(t, flags);
    else if ((flags & 0x20000) && !(flags & 0x10000000))
        t->AppendF(c_CopyColour, 0, 3);

    if (flags & 0x10000000)
        t->AppendF(c_ShadowMap, 12, 12, 12, 12, 16, 16);
    else if (n > 0)
    {
        if (flags & 0x1)
            t->AppendF(c_TexTransform, 0, 9, 12, 0, 9, 12);
        else
            t->AppendF(c_CopyTexture, 0, 9);
    }

    if (flags & 0x80000)
    {
        if (flags & 0x1000000) t->AppendF(c_Chrome, 0, 17, 0, 17);
        if (flags & 0x2000000) t->AppendF(c_Chrome, 1, 17, 1, 17);
    }
    if (flags & 0x4000000) t->AppendF(c_DepthOffset, 4, 19, 21);

    // Both variants clamp the same factor f but run in opposite directions. With c[16].y = 1, f =
    // 0.25 and c[20].z = 0.8, the first writes 0.75 * 0.8 = 0.6 and the second 1 - (0.8 - 0.2) =
    // 0.4.
    if (PCR_GetCaps() & PCR_CAPS_INVERTFOGRANGE)
        t->AppendF(c_FogA, 4, 20, 20, 16, 16, 16, 20);
    else
        t->AppendF(c_FogB, 4, 20, 20, 16, 16, 20, 20, 16);

    // The pass-through, skinning and depth-offset fragments write oPos themselves; the plain
    // transform leaves its result in r8 for this step.
    if (!(flags & 0x4000) && (flags & 0x40000) && !(flags & 0x4000000)) t->Append(c_OutputPosition);
    if (flags & 0x8000000)
    {
        // r0 may hold something else by now, so the eye position is computed again. A size of 2 at
        // distance 4 becomes 0.5, capped at c[19].x.
        t->AppendF(c_EyePosition, 4);
        t->AppendF(c_PointSize, 4, 19);
    }
    t->Append(c_Trailer);
}

void VertexShaderMgr::BuildWaterText(VSTextBuffer* t)
{
    t->Append(c_Header);
    t->Append(c_WaterText);
    t->Append(c_Trailer);
}

// Shaders still cached at exit belong to a device that is gone by then.
VertexShaderMgr::~VertexShaderMgr() = default;

// The device is stored before CreateWaterShader, which needs it. The cache is not emptied here, so
// ReleaseAll has to come before a change of device.
void VertexShaderMgr::Init(GPU_Device* device)
{
    m_pst_Device = device;
    m_ul_WaterCreated = 0;
    m_ul_Builds = 0;
    CreateWaterShader();
}

void VertexShaderMgr::CreateWaterShader()
{
    const uint32_t both = PCR_CAPS_PIXELSHADER | PCR_CAPS_PIXELSHADER2;
    if (!m_pst_Device || !PCR_IsVideoOptionOn(7) || (PCR_GetCaps() & both) != both) return;
    VSTextBuffer text;
    BuildWaterText(&text);
    std::vector<uint32_t> tokens;
    if (PCR_AssembleShaderText("VertexShaderMgr::CreateWaterShader", text.Text(), text.Length(), &tokens) < 0) return;
    if (m_pst_Water) m_pst_Water->Release();
    m_pst_Water = nullptr;
    GPU_Result r = m_pst_Device->CreateVertexShader(tokens.data(), &m_pst_Water);
    if (r < 0)
    {
        PC_LogD3DError("VertexShaderMgr::CreateWaterShader", "IDirect3DDevice9::CreateVertexShader", r);
        return;
    }
    // Set relies on this binding: after creating the water shader on demand it makes no
    // SetVertexShader call of its own.
    m_pst_Device->SetVertexShader(m_pst_Water);
    m_ul_WaterCreated = 1;
}

void VertexShaderMgr::Set(uint32_t flags)
{
    if (!m_pst_Device) return;
    // The water flag overrides the rest of the word. If creation fails, the current shader stays
    // bound and the next water draw tries again.
    if (flags & 0x800000)
    {
        if (m_ul_WaterCreated)
            m_pst_Device->SetVertexShader(m_pst_Water);
        else
            CreateWaterShader();
        return;
    }
    auto it = m_map_Cache.find(flags);
    if (it != m_map_Cache.end())
    {
        // The entry is null for a word whose build failed earlier, which saves assembling the same
        // text on every draw.
        m_pst_Device->SetVertexShader(it->second);
        return;
    }
    VSTextBuffer text;
    BuildText(flags, &text);
    m_ul_Builds++;
    GPU_VertexShader* shader = nullptr;
    std::vector<uint32_t> tokens;
    if (PCR_AssembleShaderText("VertexShaderMgr::Set", text.Text(), text.Length(), &tokens) >= 0)
    {
        GPU_Result r = m_pst_Device->CreateVertexShader(tokens.data(), &shader);
        if (r < 0) PC_LogD3DError("VertexShaderMgr::Set", "IDirect3DDevice9::CreateVertexShader", r);
    }
    // A failed build is cached all the same: the draw goes on without a shader.
    m_map_Cache[flags] = shader;
    m_pst_Device->SetVertexShader(shader);
}

// Clearing the device pointer makes Set do nothing until Init supplies a device again. Null
// entries from failed builds are skipped.
void VertexShaderMgr::ReleaseAll()
{
    for (auto& kv : m_map_Cache)
        if (kv.second) kv.second->Release();
    m_map_Cache.clear();
    if (m_pst_Water) m_pst_Water->Release();
    m_pst_Water = nullptr;
    m_ul_WaterCreated = 0;
    m_pst_Device = nullptr;
}
