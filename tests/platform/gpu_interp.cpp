// The interpreter runs the instruction list register by register in single
// precision. Each instruction (or co-issued pair) first computes a four-wide
// value from its sources, then writes the masked components.

#include "gpu_interp.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace gputest
{
namespace
{

struct V4
{
    float c[4];
};

V4 Splat(float f)
{
    return {{f, f, f, f}};
}

// Holds the register file for a single run. Every register starts at zero; the caller fills the
// inputs and constants, calls Run, then takes the result from out or temp[0]. A pixel machine also
// needs pixelIn set before Run, because Register and Compute dereference it unchecked.
class Machine
{
public:
    explicit Machine(bool pixel) : m_Pixel(pixel) {}

    float temp[12][4] = {};
    float input[16][4] = {};
    float constant[192][4] = {};
    float texture[4][4] = {};
    int a0 = 0;
    VertexOutputs out{};
    const PixelInputs* pixelIn = nullptr;

    void Run(const std::vector<GPU_ShaderInstr>& instrs);

private:
    bool m_Pixel;

    V4 Read(const GPU_ShaderOperand& op) const;
    V4 Compute(const GPU_ShaderInstr& in) const;
    void Write(const GPU_ShaderInstr& in, V4 value);
    const float* Register(const GPU_ShaderOperand& op) const;
};

const float c_Zero[4] = {0, 0, 0, 0};

const float* Machine::Register(const GPU_ShaderOperand& op) const
{
    switch (op.reg)
    {
    case GPU_SREG_TEMP: return temp[op.index];
    case GPU_SREG_INPUT:
        if (m_Pixel)
            return op.index == 0 ? pixelIn->diffuse : pixelIn->specular;
        return input[op.index];
    case GPU_SREG_CONST:
    {
        // Only constants are range-checked, since a0 can push them out: a0 = 147 with index 46
        // gives 193 and reads zeros. Other register files are indexed directly, so their indices
        // must already be valid.
        int32_t i = op.relative ? a0 + op.index : op.index;
        return i >= 0 && i < 192 ? constant[i] : c_Zero;
    }
    case GPU_SREG_TEXTURE: return texture[op.index];
    default: return c_Zero;
    }
}

V4 Machine::Read(const GPU_ShaderOperand& op) const
{
    const float* r = Register(op);
    V4 v;
    for (int i = 0; i < 4; i++)
        v.c[i] = op.negate ? -r[op.swizzle[i]] : r[op.swizzle[i]];
    return v;
}

float Dot(const V4& a, const float* b, int n)
{
    float s = 0;
    for (int i = 0; i < n; i++)
        s += a.c[i] * b[i];
    return s;
}

float Reciprocal(float x)
{
    // Also catches -0, for which the division would give -inf instead of +inf.
    if (x == 0.0f)
        return std::numeric_limits<float>::infinity();
    return x == 1.0f ? 1.0f : 1.0f / x;
}

float ReciprocalRoot(float x)
{
    // Taking the magnitude first gives negative inputs a result: -4 yields 0.5, not NaN.
    x = std::fabs(x);
    if (x == 0.0f)
        return std::numeric_limits<float>::infinity();
    return 1.0f / std::sqrt(x);
}

V4 Machine::Compute(const GPU_ShaderInstr& in) const
{
    // All three sources are read whatever the opcode, so even an operand the instruction ignores
    // must name a readable register.
    V4 a = Read(in.src[0]), b = Read(in.src[1]), c = Read(in.src[2]), r{};
    switch (in.op)
    {
    case GPU_SOP_MOV: return a;
    case GPU_SOP_DP3: return Splat(Dot(a, b.c, 3));
    case GPU_SOP_DP4: return Splat(Dot(a, b.c, 4));
    case GPU_SOP_RSQ: return Splat(ReciprocalRoot(a.c[0]));
    case GPU_SOP_RCP: return Splat(Reciprocal(a.c[0]));
    case GPU_SOP_M3X3:
    case GPU_SOP_M4X4:
    {
        // One number serves as both row count and dot length. With index 8, m4x4 uses c8..c11;
        // m3x3 uses c8..c10, ignores a's w and leaves the result's w at 0.
        int rows = in.op == GPU_SOP_M3X3 ? 3 : 4;
        for (int i = 0; i < rows; i++)
            r.c[i] = Dot(a, constant[in.src[1].index + i], rows);
        return r;
    }
    // The destination index picks the texel, which the caller has already sampled; no coordinates
    // are involved.
    case GPU_SOP_TEX: return V4{{pixelIn->texel[in.dst.index][0], pixelIn->texel[in.dst.index][1],
                                 pixelIn->texel[in.dst.index][2], pixelIn->texel[in.dst.index][3]}};
    case GPU_SOP_TEXCOORD:
        for (int i = 0; i < 3; i++)
            r.c[i] = std::fmin(std::fmax(pixelIn->texCoord[in.dst.index][i], 0.0f), 1.0f);
        r.c[3] = 1.0f;
        return r;
    default: break;
    }
    for (int i = 0; i < 4; i++)
    {
        float x = a.c[i], y = b.c[i], z = c.c[i];
        switch (in.op)
        {
        case GPU_SOP_ADD: r.c[i] = x + y; break;
        case GPU_SOP_SUB: r.c[i] = x - y; break;
        case GPU_SOP_MUL: r.c[i] = x * y; break;
        case GPU_SOP_MAD: r.c[i] = x * y + z; break;
        // A NaN on either side makes the comparison false, so x is kept; max behaves the same.
        case GPU_SOP_MIN: r.c[i] = y < x ? y : x; break;
        case GPU_SOP_MAX: r.c[i] = y > x ? y : x; break;
        case GPU_SOP_SGE: r.c[i] = x >= y ? 1.0f : 0.0f; break;
        // x weights y against z: x = 0.25, y = 1, z = 0 gives 0.25.
        case GPU_SOP_LRP: r.c[i] = x * y + (1.0f - x) * z; break;
        default: r.c[i] = 0.0f; break;
        }
    }
    return r;
}

void Machine::Write(const GPU_ShaderInstr& in, V4 value)
{
    const GPU_ShaderOperand& d = in.dst;
    if (d.reg == GPU_SREG_ADDR)
    {
        // Floor differs from a plain cast below zero: -0.5 becomes -1, not 0.
        a0 = (int)std::floor(value.c[0]);
        return;
    }
    if (d.reg == GPU_SREG_FOG || d.reg == GPU_SREG_PSIZE)
    {
        (d.reg == GPU_SREG_FOG ? out.fog : out.pointSize) = value.c[0];
        return;
    }
    // Doubling comes before the clamp, so 0.75 with scale2 becomes 1.5 and is stored as 1.
    // Temporaries therefore stay within [-1, 1] between pixel instructions.
    if (m_Pixel)
        for (float& f : value.c)
        {
            if (in.scale2)
                f *= 2.0f;
            f = std::fmin(std::fmax(f, in.saturate ? 0.0f : -1.0f), 1.0f);
        }
    float* target = nullptr;
    switch (d.reg)
    {
    case GPU_SREG_TEMP: target = temp[d.index]; break;
    case GPU_SREG_TEXTURE: target = texture[d.index]; break;
    case GPU_SREG_POS: target = out.pos; break;
    case GPU_SREG_COLOUROUT: target = out.colour[d.index]; break;
    case GPU_SREG_TEXOUT: target = out.tex[d.index]; break;
    default: return;
    }
    // Bit i guards component i, so mask 8 writes w alone. The rest keep their old values, which
    // lets a co-issued pair fill different parts of one register.
    for (int i = 0; i < 4; i++)
        if (d.mask & (1 << i))
            target[i] = value.c[i];
}

void Machine::Run(const std::vector<GPU_ShaderInstr>& instrs)
{
    for (size_t i = 0; i < instrs.size();)
    {
        // An instruction joins the group before it when its coissue flag is set: flags 0, 1, 0
        // form a pair and then a single.
        size_t end = i + 1;
        while (end < instrs.size() && instrs[end].coissue)
            end++;
        V4 values[4];
        // The whole group is computed before anything is written, so one half can read a register
        // the other overwrites and still see its old value.
        for (size_t k = i; k < end && k - i < 4; k++)
            values[k - i] = Compute(instrs[k]);
        for (size_t k = i; k < end && k - i < 4; k++)
            Write(instrs[k], values[k - i]);
        i = end;
    }
}

} // namespace

void InterpretVertexProgram(const GPU_ShaderProgram& program, const float (*inputs)[4], const float (*constants)[4],
                            VertexOutputs* pOut)
{
    Machine m(false);
    memcpy(m.input, inputs, sizeof m.input);
    memcpy(m.constant, constants, sizeof m.constant);
    VertexOutputs& o = m.out;
    // Defaults must be in place before Run, as masked writes leave the other components alone:
    // writing only xy of a texture set keeps z = 0 and w = 1.
    o = VertexOutputs{{0, 0, 0, 1}, {{1, 1, 1, 1}, {0, 0, 0, 0}}, {}, 1.0f, 1.0f};
    for (auto& t : o.tex)
        t[3] = 1.0f;
    m.Run(program.instrs);
    *pOut = o;
}

void InterpretPixelProgram(const GPU_ShaderProgram& program, const PixelInputs& in, float out[4])
{
    Machine m(true);
    m.pixelIn = &in;
    // Fills c0..c7 only; higher constants stay zero. The program's own definitions are copied
    // afterwards so that they win over these values.
    memcpy(m.constant, in.constant, sizeof in.constant);
    for (const GPU_ShaderDef& d : program.defs)
        if (d.reg >= 0 && d.reg < 8)
            memcpy(m.constant[d.reg], d.value, sizeof d.value);
    m.Run(program.instrs);
    // r0 may still hold negatives down to -1, which become 0 here. A program that never writes r0
    // returns all zeros.
    for (int i = 0; i < 4; i++)
        out[i] = std::fmin(std::fmax(m.temp[0][i], 0.0f), 1.0f);
}

} // namespace gputest
