/*
 * Builds the numbered pixel programs and makes one of them current on the device. Init fills the
 * entry table, either with assembled ps.1.1 programs or with objects that set texture stages,
 * depending on the pixel shader capability. Select then looks up a number and calls that entry's
 * Apply, which writes straight to the shared global device. That global must be set before entries
 * are created, because the program constructor creates its shader through it.
 */
#include "render/PCPixelShader.h"

#include <cstring>
#include <string>
#include <vector>

#include <cstdio>

#include "platform/gpu/GPUshader.h"
#include "platform/os/OSfile.h"
#include "render/PCD3DError.h"
#include "render/PCRenderSettings.h"
#include "render/VertexShaderMgr.h"

PCPixelShaderSet g_PCPixelShaderSet;
GPU_Device* g_pst_PixelShaderDevice = nullptr;

namespace
{

// The index is the entry number, and each instruction needs its own line for the assembler. Entry
// 2 sums four textures weighted by c0 to c3; entry 9 adds two textures, each times twice c0.
// Callers must load those constants themselves.
const char* const c_Texts[PCPixelShaderSet::EntryCount] = {
    nullptr,
    "ps.1.1\ntex t0\nmul_x2 r0.rgb, v0, t0\n+mul r0.a, v0, t0\n",
    "ps.1.1\ntex t0\ntex t1\ntex t2\ntex t3\nmul r0, c0, t0\nmad r0, c1, t1, r0\nmad r0, c2, t2, r0\nmad r0, c3, t3, "
    "r0\n",
    "ps.1.1\ntex t0\nmov r0.rgb, v0\nmul r0.a, v0, t0\n",
    "ps.1.1\ntex t0\nmul r0.rgb, t0, v0\nmov r0.a, v0\n",
    "ps.1.1\ntex t0\nmov r0, t0\nmov r0.a, v0.a\n",
    "ps.1.1\ntex t0\ntex t1\nmov r0.rgb, t0\nmov_sat r0.a, t0.a\nmov r1, t1\nmul_x2 r0.rgb, r0, v0\nmul_x2 r1.rgb, "
    "r1, c0\nlrp r0, r0.a, r1, r0\n",
    "ps.1.1\ndef c0, 0.0f, 0.0f, 0.0f, 0.1f ; specular coefficient stored in c0.a\ndef c1, 0.0f, 0.0f, 0.0f, 0.085f ; "
    "constant coefficient stored in c1.a\ndef c2, 1.0f, 1.0f, 1.0f, 1.0f  ; constant 1\n; source textures\ntexcoord "
    "t0\ntex t1\ntex t2\ntex t3\n; if fetching above water texels,\n; use non-perturbed UVs\nlrp_sat r1,t2.a,t2,t3\nlrp "
    "r1,r1.a,r1,t1\n; blend water constant color with texel color\nlrp r1,c1.a,v0,r1\n; blend specular with current "
    "color\nlrp r0,c0.a,t0,r1\nmov r0.a,c2.a\n",
    "ps.1.1\n; use c7 as a constant color\nmov r0,c7\n",
    "ps.1.1\ntex t0\ntex t1\nmul_x2 r0, c0, t0\nmul_x2 r1, c0, t1\nadd r0, r0, r1\n",
    nullptr,
};

void Stage(uint32_t stage, GPU_StageState state, uint32_t value)
{
    g_pst_PixelShaderDevice->SetTextureStageState(stage, state, value);
}

/// Entry 0, and entries 1 and without pixel shaders: stage 0 modulate-2x colour,
/// modulate alpha, stage 1 off.
class PCFixedDefault : public PCPixelShaderEntry
{
public:
    void Apply() override
    {
        if (!g_pst_PixelShaderDevice) return;
        g_pst_PixelShaderDevice->SetPixelShader(nullptr);
        Stage(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE2X);
        Stage(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
        Stage(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
        Stage(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
        Stage(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
        Stage(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
        // A disabled colour operation ends the stage cascade, so stages 2 and 3 need no change
        // even after the filter entry has used them.
        Stage(1, GPU_TSS_COLOROP, GPU_TOP_DISABLE);
    }
};

/// A single-stage combination: colour op, alpha op, both on (arg1, arg2).
class PCFixedStage : public PCPixelShaderEntry
{
public:
    // arg2 serves colour and alpha alike, while argument 1 is the texture. Entry 3, for example,
    // selects argument 2 for colour and modulates alpha, giving the diffuse colour with texture
    // alpha times diffuse alpha.
    PCFixedStage(uint32_t colourOp, uint32_t alphaOp, uint32_t arg2)
        : m_ul_ColourOp(colourOp), m_ul_AlphaOp(alphaOp), m_ul_Arg2(arg2)
    {
    }
    void Apply() override
    {
        if (!g_pst_PixelShaderDevice) return;
        g_pst_PixelShaderDevice->SetPixelShader(nullptr);
        Stage(0, GPU_TSS_COLOROP, m_ul_ColourOp);
        Stage(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
        Stage(0, GPU_TSS_COLORARG2, m_ul_Arg2);
        Stage(0, GPU_TSS_ALPHAOP, m_ul_AlphaOp);
        Stage(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
        Stage(0, GPU_TSS_ALPHAARG2, m_ul_Arg2);
        Stage(1, GPU_TSS_COLOROP, GPU_TOP_DISABLE);
    }

private:
    uint32_t m_ul_ColourOp, m_ul_AlphaOp, m_ul_Arg2;
};

/// The 4-tap filter without pixel shaders: every stage times the factor 0x3F3F3F3F, summed.
class PCFixedFilter : public PCPixelShaderEntry
{
public:
    void Apply() override
    {
        if (!g_pst_PixelShaderDevice) return;
        g_pst_PixelShaderDevice->SetPixelShader(nullptr);
        // Each factor byte is 63, and 63 / 255 is about 0.247, so four equal texels add up to
        // about 0.988 of their colour. The weights in c0 to c3 play no part on this path.
        g_pst_PixelShaderDevice->SetRenderState(GPU_RS_TEXTUREFACTOR, 0x3F3F3F3Fu);
        Stage(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
        Stage(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
        Stage(0, GPU_TSS_COLORARG2, GPU_TA_TFACTOR);
        Stage(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
        Stage(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
        Stage(0, GPU_TSS_ALPHAARG2, GPU_TA_TFACTOR);
        for (uint32_t s = 1; s < 4; s++)
        {
            // Multiply-add yields argument 0 plus argument 1 times argument 2, so each stage adds
            // its weighted texel to the colour of the stages before it.
            Stage(s, GPU_TSS_COLOROP, GPU_TOP_MULTIPLYADD);
            Stage(s, GPU_TSS_COLORARG0, GPU_TA_CURRENT);
            Stage(s, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
            Stage(s, GPU_TSS_COLORARG2, GPU_TA_TFACTOR);
            Stage(s, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
            Stage(s, GPU_TSS_ALPHAARG0, GPU_TA_CURRENT);
            Stage(s, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
            Stage(s, GPU_TSS_ALPHAARG2, GPU_TA_TFACTOR);
        }
    }
};

// Appends to bytes without clearing it. False means the path could not be resolved or opened; an
// empty file still returns true.
bool ReadTextFile(const char* name, std::vector<uint8_t>* bytes)
{
    std::string path;
    if (!OS_ResolvePath(name, &path)) return false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    fclose(f);
    return true;
}

} // namespace

// A failure at any step leaves the shader null while the object itself stays usable. Such an entry
// still counts as present in the set, so Select calls its Apply rather than falling back to entry
// 0.
PCProgrammablePixelShader::PCProgrammablePixelShader(const char* source, bool fromText, size_t length)
{
    const char* function = "PCProgrammablePixelShader::PCProgrammablePixelShader";
    std::vector<uint32_t> tokens;
    if (fromText)
    {
        if (PCR_AssembleShaderText(function, source, length, &tokens) < 0) return;
    }
    else
    {
        std::vector<uint8_t> bytes;
        std::string errors;
        GPU_Result r = ReadTextFile(source, &bytes) ? GPU_AssembleShader((const char*)bytes.data(), bytes.size(),
                                                                            &tokens, &errors)
                                                        : GPU_E_FAIL;
        if (r < 0)
        {
            PC_LogD3DError(function, "D3DXAssembleShaderFromFile", r);
            return;
        }
    }
    if (!g_pst_PixelShaderDevice) return;
    GPU_Result r = g_pst_PixelShaderDevice->CreatePixelShader(tokens.data(), &m_pst_Shader);
    if (r < 0)
    {
        PC_LogD3DError(function, "IDirect3DDevice9::CreatePixelShader", r);
        m_pst_Shader = nullptr;
    }
}

PCProgrammablePixelShader::~PCProgrammablePixelShader()
{
    if (m_pst_Shader) m_pst_Shader->Release();
}

void PCProgrammablePixelShader::Apply()
{
    // A null shader turns pixel programs off, and the texture stage states then in force decide
    // the result.
    if (g_pst_PixelShaderDevice) g_pst_PixelShaderDevice->SetPixelShader(m_pst_Shader);
}

const char* PCPixelShaderSet::GetText(uint32_t n)
{
    return n < EntryCount ? c_Texts[n] : nullptr;
}

void PCPixelShaderSet::Init(GPU_Device* device)
{
    m_pst_Device = device;
    g_pst_PixelShaderDevice = device;
    // Deletes the entries of an earlier Init, which the assignments below would otherwise leak.
    ReleaseAll();
    m_pst_Device = device;
    g_pst_PixelShaderDevice = device;
    m_apst_Entries[0] = new PCFixedDefault;
    if (PCR_GetCaps() & PCR_CAPS_PIXELSHADER)
    {
        static const uint32_t order[] = {1, 3, 4, 5, 6, 2, 8, 9, 7};
        // Only numbers with a program text may be listed, since strlen runs on the text unchecked.
        // Entry 10 has none and stays empty.
        for (uint32_t n : order)
            m_apst_Entries[n] = new PCProgrammablePixelShader(c_Texts[n], true, strlen(c_Texts[n]) + 1);
    }
    else
    {
        // Entries 6, 7 and 9 get no replacement without pixel shaders, so selecting them applies
        // the default.
        m_apst_Entries[1] = new PCFixedDefault;
        m_apst_Entries[3] = new PCFixedStage(GPU_TOP_SELECTARG2, GPU_TOP_MODULATE, GPU_TA_DIFFUSE);
        m_apst_Entries[4] = new PCFixedStage(GPU_TOP_MODULATE, GPU_TOP_SELECTARG2, GPU_TA_DIFFUSE);
        m_apst_Entries[5] = new PCFixedStage(GPU_TOP_SELECTARG1, GPU_TOP_SELECTARG2, GPU_TA_DIFFUSE);
        m_apst_Entries[2] = new PCFixedFilter;
        // Outputs the texture factor, where the ps.1.1 text of entry 8 reads constant c7. The
        // colour has to be set in a different place on each path.
        m_apst_Entries[8] = new PCFixedStage(GPU_TOP_SELECTARG2, GPU_TOP_SELECTARG2, GPU_TA_TFACTOR);
    }
}

void PCPixelShaderSet::Select(uint32_t n)
{
    // An empty entry would leave the previous program active; the default
    // entry is applied instead.
    PCPixelShaderEntry* e = GetEntry(n);
    if (!e) e = m_apst_Entries[0];
    // Before Init and after ReleaseAll entry 0 is null too, and the call changes nothing.
    if (e) e->Apply();
}

void PCPixelShaderSet::ReleaseAll()
{
    // Iterates by reference so that the table slot itself is nulled after the delete; a program
    // entry releases its shader in its destructor.
    for (PCPixelShaderEntry*& e : m_apst_Entries)
    {
        delete e;
        e = nullptr;
    }
}
