#pragma once
// A CPU interpreter of the shader assembler's instruction list (GPUshader.h),
// the reference the device's programs are compared with. It is written from
// the conventions listed in GPUshader.h, not from the GLSL translator:
// row-vector constants, relative constants outside c0..c191 reading 0, mov to
// a0.x flooring, rcp/rsq of one component with +inf for 0, pixel arithmetic
// clamped to [-1, 1] (_sat: [0, 1], _x2 before the clamp), co-issued pairs
// reading their sources before either writes.

#include "platform/gpu/GPUshader.h"

namespace gputest
{

/// What a vertex program leaves in its output registers. Unwritten outputs
/// keep the device's defaults: position (0, 0, 0, 1), oD0 white, oD1 black,
/// texture sets (0, 0, 0, 1), fog 1, point size 1.
struct VertexOutputs
{
    float pos[4];
    float colour[2][4];
    float tex[4][4];
    float fog;
    float pointSize;
};

/// inputs: v0..v15; constants: c0..c191.
void InterpretVertexProgram(const GPU_ShaderProgram& program, const float (*inputs)[4], const float (*constants)[4],
                            VertexOutputs* pOut);

struct PixelInputs
{
    float diffuse[4];    // v0
    float specular[4];   // v1
    float texel[4][4];   // what "tex tN" samples
    float texCoord[4][4]; // what "texcoord tN" reads
    float constant[8][4]; // c0..c7 as set on the device (def overrides)
};

/// The program's colour: r0 clamped to [0, 1].
void InterpretPixelProgram(const GPU_ShaderProgram& program, const PixelInputs& in, float out[4]);

} // namespace gputest
