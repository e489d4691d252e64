// GL programs of the device. A draw's program is the pair of a vertex part
// (the translated vertex shader, or the screen-space program of a declaration
// with pre-transformed positions) and a fragment part (the translated pixel
// shader, or a program generated from the texture-stage states). Pairs are
// linked once and cached under a text key. Every fragment program ends with
// the same epilogue: alpha test, then the fog of the current fog mode. What
// the draw's state switches on or off (fog mode, alpha test, projected
// texture reads per stage, stages without a texture, point-sprite
// coordinates) is part of the key and written into the program as constants,
// so a pixel does no work for what is off; the alpha function and reference
// stay in the constant block. A stage without a texture reads (0, 0, 0, 1),
// what GL gives for a unit with no texture, without sampling. A fragment
// program declares only the vertex outputs its pixel program reads: the
// linker drops the others from the vertex part, so a draw interpolates only
// what it uses (the vertex part still writes them all, and a program relinked
// to capture them gets them). The constant registers a pixel shader reads
// come from the vertex part as flat outputs: software rasterisers read an
// input that does not vary across a primitive faster than a constant block.

#include "platform/gpu/GPUdeviceImpl.h"

#include "sdk/ERRors/ERRlog.h"

namespace
{

// The inputs a pixel program may read from the vertex stage. Only those it
// reads are declared, so the linker drops the vertex outputs nothing reads
// and the rasteriser interpolates no more than is used.
struct Varying
{
    const char* name;     // the vertex stage's output
    const char* use;      // the text that shows the pixel program reads it
    const char* assign;   // the statement in main that takes it over
    const char* sprite;   // the statement instead for point-sprite coordinates (null: the same)
};

const Varying c_Varyings[] = {
    {"gpu_vD0", "gpu_Diffuse", "    gpu_Diffuse = gpu_vD0;\n", nullptr},
    {"gpu_vD1", "gpu_Specular", "    gpu_Specular = gpu_vD1;\n", nullptr},
    {"gpu_vT0", "gpu_TexCoord[0]", "    gpu_TexCoord[0] = gpu_vT0;\n", "    gpu_TexCoord[0] = vec4(gl_PointCoord, 0.0, 1.0);\n"},
    {"gpu_vT1", "gpu_TexCoord[1]", "    gpu_TexCoord[1] = gpu_vT1;\n", "    gpu_TexCoord[1] = vec4(gl_PointCoord, 0.0, 1.0);\n"},
    {"gpu_vT2", "gpu_TexCoord[2]", "    gpu_TexCoord[2] = gpu_vT2;\n", "    gpu_TexCoord[2] = vec4(gl_PointCoord, 0.0, 1.0);\n"},
    {"gpu_vT3", "gpu_TexCoord[3]", "    gpu_TexCoord[3] = gpu_vT3;\n", "    gpu_TexCoord[3] = vec4(gl_PointCoord, 0.0, 1.0);\n"},
};

// The pixel constant block, declared alike in both parts of a program.
const char* const c_PixelConstantBlock =
    "layout(std140) uniform GPU_PSConstants {\n"
    "    vec4 gpu_PC[8];\n"
    "    vec4 gpu_TFactor;\n"
    "    vec4 gpu_FogColour;\n"
    "    vec4 gpu_Fog;        // start, end, 1 = table fog, 1 = enabled\n"
    "    vec4 gpu_AlphaTest;  // function, reference, enabled\n"
    "    vec4 gpu_ProjectedF; // per stage: 0, or the component count to divide by\n"
    "    vec4 gpu_Sprite;     // x: 1 = point sprite coordinates\n"
    "    vec4 gpu_Reserved;\n"
    "};\n";

const char* const c_FragmentPrologue =
    "#version 330 core\n"
    "uniform sampler2D gpu_Sampler0;\nuniform sampler2D gpu_Sampler1;\nuniform sampler2D gpu_Sampler2;\n"
    "uniform sampler2D gpu_Sampler3;\n"
    "out vec4 gpu_FragColour;\n"
    "vec4 gpu_Diffuse = vec4(0.0);\nvec4 gpu_Specular = vec4(0.0);\nvec4 gpu_TexCoord[4];\n";

const char* const c_FragmentCompare =
    "bool gpu_Compare(float f, float a, float r) {\n"
    "    if (f < 1.5) return false;\n"
    "    if (f < 2.5) return a < r;\n"
    "    if (f < 3.5) return a == r;\n"
    "    if (f < 4.5) return a <= r;\n"
    "    if (f < 5.5) return a > r;\n"
    "    if (f < 6.5) return a != r;\n"
    "    if (f < 7.5) return a >= r;\n"
    "    return true;\n"
    "}\n";

const char* const c_AlphaTest =
    "    if (!gpu_Compare(gpu_AlphaTest.x, floor(colour.a * 255.0 + 0.5), gpu_AlphaTest.y))\n"
    "        discard;\n";

// The fog factor of each fog mode (none has no fog step).
const char* const c_VertexFog = "    colour.rgb = mix(gpu_FogColour.rgb, colour.rgb, gpu_vFog);\n";
const char* const c_TableFog =
    "    colour.rgb = mix(gpu_FogColour.rgb, colour.rgb,\n"
    "                     clamp((gpu_Fog.y - 1.0 / gl_FragCoord.w) / (gpu_Fog.y - gpu_Fog.x), 0.0, 1.0));\n";

// What a texture read of stage i gives: the texel at the stage's
// coordinates (divided by their last component when projected), or the
// value of a unit without a texture.
std::string Texel(uint32_t i, const std::string& coordinates, const GPU_FragmentOptions& o)
{
    const std::string n = std::to_string(i);
    if ((o.empty >> i) & 1)
        return "vec4(0.0, 0.0, 0.0, 1.0)";
    return (o.projected >> i) & 1 ? "textureProj(gpu_Sampler" + n + ", " + coordinates + ".xyw)"
                                  : "texture(gpu_Sampler" + n + ", " + coordinates + ".xy)";
}

// The constant registers a pixel shader's body reads (bit i: register i).
uint32_t ConstantsRead(const std::string& pixel)
{
    uint32_t read = 0;
    for (uint32_t i = 0; i < GPU_PS_CONSTANTS; i++)
        if (pixel.find("pc[" + std::to_string(i) + "]") != std::string::npos)
            read |= 1u << i;
    return read;
}

// The flat inputs that carry the constants, and the function that gives
// them to the body (registers it does not read are 0).
std::string ConstantInputs(uint32_t read)
{
    std::string inputs, list;
    for (uint32_t i = 0; i < GPU_PS_CONSTANTS; i++)
    {
        const std::string name = "gpu_vPC" + std::to_string(i);
        if ((read >> i) & 1)
            inputs += "flat in vec4 " + name + ";\n";
        list += std::string(i ? ", " : "") + ((read >> i) & 1 ? name : "vec4(0.0)");
    }
    return inputs + "vec4[8] gpu_PixelConstants() { return vec4[8](" + list + "); }\n";
}

// A vertex part that also hands the constants read on to the pixel part.
std::string WithConstantOutputs(std::string vertex, uint32_t read)
{
    if (!read)
        return vertex;
    std::string outputs = c_PixelConstantBlock, copies;
    for (uint32_t i = 0; i < GPU_PS_CONSTANTS; i++)
        if ((read >> i) & 1)
        {
            const std::string n = std::to_string(i);
            outputs += "flat out vec4 gpu_vPC" + n + ";\n";
            copies += "    gpu_vPC" + n + " = gpu_PC[" + n + "];\n";
        }
    // After the version line; the copies at the end of main, the last function.
    vertex.insert(vertex.rfind('}'), copies);
    vertex.insert(vertex.find('\n') + 1, outputs);
    return vertex;
}

// The whole fragment program around a pixel program: the texture reads and
// constants it calls, the inputs it reads, main taking them over, then alpha
// test and fog as the options ask.
std::string FragmentProgram(const std::string& pixel, const GPU_FragmentOptions& o)
{
    std::string reads;
    for (uint32_t i = 0; i < 4; i++)
    {
        const std::string name = "gpu_Sample" + std::to_string(i) + "()";
        if (pixel.find(name) != std::string::npos)
            reads += "vec4 " + name + " { return " + Texel(i, "gpu_TexCoord[" + std::to_string(i) + "]", o) + "; }\n";
    }
    if (pixel.find("gpu_PixelConstants()") != std::string::npos)
        reads += ConstantInputs(ConstantsRead(pixel));
    std::string s = std::string(c_FragmentPrologue) + c_PixelConstantBlock, main;
    for (const Varying& v : c_Varyings)
        if (reads.find(v.use) != std::string::npos || pixel.find(v.use) != std::string::npos)
        {
            s += std::string("in vec4 ") + v.name + ";\n";
            main += o.sprite && v.sprite ? v.sprite : v.assign;
        }
    if (o.fog == GPU_FogMode::Vertex)
        s += "in float gpu_vFog;\n";
    s += reads + pixel;
    if (o.alphaTest)
        s += c_FragmentCompare;
    s += "void main() {\n" + main;
    s += "    vec4 colour = gpu_PixelProgram();\n";
    if (o.alphaTest)
        s += c_AlphaTest;
    if (o.fog == GPU_FogMode::Vertex)
        s += c_VertexFog;
    else if (o.fog == GPU_FogMode::Table)
        s += c_TableFog;
    return s + "    gpu_FragColour = colour;\n}\n";
}

std::string Arg(uint32_t code, const std::string& texel)
{
    std::string base;
    switch (code & GPU_TA_SELECTMASK)
    {
    case GPU_TA_CURRENT: base = "cur"; break;
    case GPU_TA_TEXTURE: base = texel; break;
    case GPU_TA_TFACTOR: base = "gpu_TFactor"; break;
    case GPU_TA_SPECULAR: base = "gpu_Specular"; break;
    default: base = "gpu_Diffuse"; break;
    }
    if (code & GPU_TA_ALPHAREPLICATE)
        base = base + ".aaaa";
    if (code & GPU_TA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base;
}

std::string Operation(uint32_t op, const std::string& a1, const std::string& a2, const std::string& a0)
{
    switch (op)
    {
    case GPU_TOP_SELECTARG1: return a1;
    case GPU_TOP_SELECTARG2: return a2;
    case GPU_TOP_MODULATE: return a1 + " * " + a2;
    case GPU_TOP_MODULATE2X: return "(" + a1 + " * " + a2 + ") * 2.0";
    case GPU_TOP_MODULATE4X: return "(" + a1 + " * " + a2 + ") * 4.0";
    case GPU_TOP_ADD: return a1 + " + " + a2;
    case GPU_TOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    default: return "cur";
    }
}

// The fixed stages as a pixel program: each enabled stage combines its
// arguments into "cur"; the first stage whose colour operation is DISABLE
// ends the chain.
std::string FixedStages(const GPU_StageSetup& s, const GPU_FragmentOptions& o)
{
    std::string out = "vec4 gpu_PixelProgram() {\n    vec4 cur = gpu_Diffuse;\n";
    for (uint32_t i = 0; i < GPU_MAX_STAGES; i++)
    {
        const uint32_t* st = s.state[i];
        if (st[GPU_TSS_COLOROP] == GPU_TOP_DISABLE)
            break;
        const std::string set = std::to_string(st[GPU_TSS_TEXCOORDINDEX] & 3);
        out += "    { vec4 tex = " + Texel(i, "gpu_TexCoord[" + set + "]", o) + ";\n";
        std::string c = Operation(st[GPU_TSS_COLOROP], Arg(st[GPU_TSS_COLORARG1], "tex"), Arg(st[GPU_TSS_COLORARG2], "tex"),
                                  Arg(st[GPU_TSS_COLORARG0], "tex"));
        uint32_t aop = st[GPU_TSS_ALPHAOP] == GPU_TOP_DISABLE ? 0 : st[GPU_TSS_ALPHAOP];
        std::string a = Operation(aop, Arg(st[GPU_TSS_ALPHAARG1], "tex"), Arg(st[GPU_TSS_ALPHAARG2], "tex"),
                                  Arg(st[GPU_TSS_ALPHAARG0], "tex"));
        out += "      vec3 rgb = clamp((" + c + ").rgb, 0.0, 1.0);\n";
        out += "      float alpha = clamp((" + a + ").a, 0.0, 1.0);\n";
        out += "      cur = vec4(rgb, alpha); }\n";
    }
    return out + "    return cur;\n}\n";
}

// Screen-space vertices: x, y in render-target pixels, z depth, w the
// reciprocal of the eye distance; colour 0 at location 1, colour 1 at 2,
// texture set k at 3 + k.
const char* const c_PretransformedVS =
    "#version 330 core\n"
    "layout(std140) uniform GPU_VSConstants { vec4 c[192]; vec4 gpu_HalfPixel; vec4 gpu_Viewport; };\n"
    "layout(location = 0) in vec4 p;\nlayout(location = 1) in vec4 d0;\nlayout(location = 2) in vec4 d1;\n"
    "layout(location = 3) in vec4 t0;\nlayout(location = 4) in vec4 t1;\nlayout(location = 5) in vec4 t2;\n"
    "layout(location = 6) in vec4 t3;\n"
    "out vec4 gpu_vD0;\nout vec4 gpu_vD1;\nout vec4 gpu_vT0;\nout vec4 gpu_vT1;\nout vec4 gpu_vT2;\nout vec4 gpu_vT3;\n"
    "out float gpu_vFog;\n"
    "void main() {\n"
    "    float w = p.w == 0.0 ? 1.0 : 1.0 / p.w;\n"
    "    vec2 ndc = (p.xy + vec2(0.5) - gpu_Viewport.xy) / gpu_Viewport.zw * 2.0 - vec2(1.0);\n"
    "    ndc.y = ndc.y * gpu_HalfPixel.z + gpu_HalfPixel.w;\n"
    "    gl_Position = vec4(ndc, 2.0 * p.z - 1.0, 1.0) * w;\n"
    "    gl_PointSize = 1.0;\n"
    "    gpu_vD0 = d0; gpu_vD1 = d1; gpu_vT0 = t0; gpu_vT1 = t1; gpu_vT2 = t2; gpu_vT3 = t3;\n"
    "    gpu_vFog = 1.0;\n"
    "}\n";

} // namespace

GLuint GPU_CompileShader(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        ERR_DebugPrintf("GPU: shader compile failed: %s\n%s\n", log, text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint GPU_DeviceImpl::LinkProgram(const std::string& vs, const std::string& fs)
{
    GLuint v = GPU_CompileShader(GL_VERTEX_SHADER, vs);
    GLuint f = GPU_CompileShader(GL_FRAGMENT_SHADER, fs);
    if (!v || !f)
    {
        glDeleteShader(v);
        glDeleteShader(f);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        ERR_DebugPrintf("GPU: program link failed: %s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    GLuint block = glGetUniformBlockIndex(program, "GPU_VSConstants");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, 0);
    block = glGetUniformBlockIndex(program, "GPU_PSConstants");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, 1);
    glUseProgram(program);
    for (int i = 0; i < 4; i++)
    {
        std::string name = "gpu_Sampler" + std::to_string(i);
        glUniform1i(glGetUniformLocation(program, name.c_str()), i);
    }
    return program;
}

std::string GPU_DeviceImpl::FragmentKey() const
{
    if (m_PS)
        return "p" + std::to_string(m_PS->id);
    std::string key = "f";
    for (uint32_t i = 0; i < GPU_MAX_STAGES; i++)
    {
        for (uint32_t s = 0; s < GPU_TSS_COUNT; s++)
            if (s != GPU_TSS_TEXTURETRANSFORMFLAGS)
                key += std::to_string(m_Stages.state[i][s]) + ",";
        if (m_Stages.state[i][GPU_TSS_COLOROP] == GPU_TOP_DISABLE)
            break;
    }
    return key;
}

GPU_FogMode GPU_DeviceImpl::FogMode() const
{
    if (!m_RS[GPU_RS_FOGENABLE])
        return GPU_FogMode::None;
    return m_RS[GPU_RS_FOGTABLEMODE] == GPU_FOG_LINEAR ? GPU_FogMode::Table : GPU_FogMode::Vertex;
}

GLuint GPU_DeviceImpl::SelectProgram()
{
    bool pre = !m_VS || (m_Decl && m_Decl->pretransformed);
    GPU_FragmentOptions o;
    o.fog = FogMode();
    o.alphaTest = m_RS[GPU_RS_ALPHATESTENABLE] != 0;
    o.sprite = m_ProgramSprite;
    // Stages the program reads: the pixel shader's texture registers, or the
    // fixed stages up to the first disabled one.
    uint32_t read = m_PS ? m_PS->sampled : 0;
    for (uint32_t i = 0; !m_PS && i < GPU_MAX_STAGES && m_Stages.state[i][GPU_TSS_COLOROP] != GPU_TOP_DISABLE; i++)
        read |= 1u << i;
    for (uint32_t i = 0; i < 4; i++)
    {
        if (m_Stages.state[i][GPU_TSS_TEXTURETRANSFORMFLAGS] & GPU_TTFF_PROJECTED)
            o.projected |= 1u << i;
        if (((read >> i) & 1) && !m_Textures[i])
            o.empty |= 1u << i;
    }
    std::string key = (pre ? std::string("t") : "v" + std::to_string(m_VS->id)) + "/" + FragmentKey() + "/" +
                      std::to_string((int)o.fog) + "/" + std::to_string(o.projected) + "/" +
                      std::to_string(o.empty) + (o.alphaTest ? "a" : "") + (o.sprite ? "s" : "");
    auto it = m_Programs.find(key);
    if (it != m_Programs.end())
        return it->second;
    std::string fs = FragmentProgram(m_PS ? m_PS->glsl : FixedStages(m_Stages, o), o);
    const std::string vertex = pre ? std::string(c_PretransformedVS) : m_VS->glsl;
    GLuint program = LinkProgram(m_PS ? WithConstantOutputs(vertex, ConstantsRead(m_PS->glsl)) : vertex, fs);
    m_Programs[key] = program;
    return program;
}
