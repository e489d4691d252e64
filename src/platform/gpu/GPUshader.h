#pragma once
// The shader assembler: vs_1_1 and ps.1.1 texts -> an instruction list ->
// token words (what the device's shader creation takes) -> GLSL 330.
//
// The subset accepted is exactly what the renderer's generated texts use:
//   vs_1_1: dcl_position, dcl_normal, dcl_color0, dcl_blendweight,
//           dcl_blendindices, dcl_texcoord0..3, dcl_psize; mov, add, sub, mul,
//           mad, dp3, dp4, rsq, rcp, min, max, sge, m3x3, m4x4.
//           Registers v0..v15, r0..r11, c[n], c[a0.x + n] (n a sum of
//           integers), a0.x, oPos, oD0, oD1, oT0..oT3, oFog, oPts.
//   ps.1.1: def, tex, texcoord; mov, add, sub, mul, mad, lrp; instruction
//           modifiers _x2 and _sat; co-issue '+'. Registers v0, v1, t0..t3,
//           c0..c7, r0, r1.
//   Both:   write masks (any ordered subset of xyzw / rgba), swizzles of one to
//           four components (a short swizzle repeats its last component),
//           source negation, comments from ';' to the end of the line.
//
// Conventions the renderer's programs rely on: constants are row vectors
// (m4x4 dst, v, c[n] computes dp4 with c[n], c[n+1], ...); a relative
// constant outside c0..c191 reads as 0; mov to a0.x floors; rcp and rsq
// take one component and give +inf for 0; a pixel program's arithmetic is
// clamped to [-1, 1] and its result r0 to [0, 1]; colour outputs of vertex
// programs are clamped to [0, 1].

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/GPUdevice.h"

enum GPU_ShaderOp : uint8_t
{
    GPU_SOP_NOP,
    GPU_SOP_MOV,
    GPU_SOP_ADD,
    GPU_SOP_SUB,
    GPU_SOP_MUL,
    GPU_SOP_MAD,
    GPU_SOP_DP3,
    GPU_SOP_DP4,
    GPU_SOP_RSQ,
    GPU_SOP_RCP,
    GPU_SOP_MIN,
    GPU_SOP_MAX,
    GPU_SOP_SGE,
    GPU_SOP_M3X3,
    GPU_SOP_M4X4,
    GPU_SOP_LRP,
    GPU_SOP_TEX,
    GPU_SOP_TEXCOORD,
};

enum GPU_ShaderReg : uint8_t
{
    GPU_SREG_TEMP,      // r
    GPU_SREG_INPUT,     // v
    GPU_SREG_CONST,     // c
    GPU_SREG_ADDR,      // a0
    GPU_SREG_TEXTURE,   // t (pixel programs)
    GPU_SREG_POS,       // oPos
    GPU_SREG_COLOUROUT, // oD
    GPU_SREG_TEXOUT,    // oT
    GPU_SREG_FOG,       // oFog
    GPU_SREG_PSIZE,     // oPts
};

struct GPU_ShaderOperand
{
    GPU_ShaderReg reg = GPU_SREG_TEMP;
    uint8_t relative = 0;     // constant indexed by a0.x + index
    uint8_t negate = 0;
    uint8_t mask = 0xF;      // destination write mask, bit 0 = x
    uint8_t swizzle[4] = {0, 1, 2, 3};
    int32_t index = 0;
};

struct GPU_ShaderInstr
{
    GPU_ShaderOp op = GPU_SOP_NOP;
    uint8_t saturate = 0;
    uint8_t scale2 = 0;      // _x2
    uint8_t coissue = 0;     // runs together with the previous instruction
    uint8_t sourceCount = 0;
    GPU_ShaderOperand dst;
    GPU_ShaderOperand src[3];
};

struct GPU_ShaderDecl
{
    uint8_t usage;           // GPU_DECLUSAGE_*
    uint8_t usageIndex;
    uint8_t reg;             // input register v<reg>
};

struct GPU_ShaderDef
{
    int32_t reg;
    float value[4];
};

struct GPU_ShaderProgram
{
    bool pixel = false;
    std::vector<GPU_ShaderDecl> decls;
    std::vector<GPU_ShaderDef> defs;
    std::vector<GPU_ShaderInstr> instrs;
};

/// Parses a text (length bytes; a terminating zero inside ends it). On
/// failure returns GPU_E_INVALIDCALL and puts "line N: reason" in *pErrors.
GPU_Result GPU_ParseShader(const char* text, size_t length, GPU_ShaderProgram* pProgram, std::string* pErrors);

/// The assembler proper: text -> token words for CreateVertexShader/CreatePixelShader.
GPU_Result GPU_AssembleShader(const char* text, size_t length, std::vector<uint32_t>* pTokens, std::string* pErrors);

void GPU_EncodeShader(const GPU_ShaderProgram& program, std::vector<uint32_t>* pTokens);
/// False when the words are not a program of this assembler.
bool GPU_DecodeShader(const uint32_t* pTokens, GPU_ShaderProgram* pProgram);

/// GLSL 330 of a vertex program. Inputs: attribute location N = vN. Uniform
/// block "GPU_VSConstants" (binding 0) holds vec4 c[192] and vec4
/// gpu_HalfPixel (x = 1/width, y = 1/height of the render target).
std::string GPU_TranslateVertexShader(const GPU_ShaderProgram& program);
/// GLSL body of a pixel program: a function "vec4 gpu_PixelProgram()" reading
/// gpu_Diffuse, gpu_Specular and gpu_TexCoord[4]; texture register N is
/// loaded by calling "vec4 gpu_SampleN()" and the constant registers by
/// "vec4[8] gpu_PixelConstants()", which the caller defines before the body.
std::string GPU_TranslatePixelShader(const GPU_ShaderProgram& program);
