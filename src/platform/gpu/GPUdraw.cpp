// Binding state and drawing: states are stored as given and applied to GL
// in PrepareDraw, group by group, only when they changed.

#include "platform/gpu/GPUdeviceImpl.h"

#include <cstring>

namespace
{

template <class T>
void Assign(T*& slot, T* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

float Float(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

void ColourToVec(uint32_t argb, float* out)
{
    out[0] = (float)((argb >> 16) & 255) / 255.0f;
    out[1] = (float)((argb >> 8) & 255) / 255.0f;
    out[2] = (float)(argb & 255) / 255.0f;
    out[3] = (float)(argb >> 24) / 255.0f;
}

// Replaces a buffer's whole contents without waiting for draws that still
// read the old ones: fresh storage first, then the data. (A same-size upload
// with the data in one call may be taken as a write into the storage in use,
// which makes the driver finish the pending draws first.)
void Restream(GLenum target, GLsizeiptr size, const void* pData)
{
    glBufferData(target, size, nullptr, GL_STREAM_DRAW);
    glBufferSubData(target, 0, size, pData);
}

GLenum CompareFunc(uint32_t f)
{
    static const GLenum c[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? c[f] : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t b)
{
    static const GLenum c[] = {GL_ONE, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                               GL_ONE_MINUS_DST_COLOR};
    return b < 11 ? c[b] : GL_ONE;
}

GLenum BlendOp(uint32_t o)
{
    static const GLenum c[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return o < 6 ? c[o] : GL_FUNC_ADD;
}

GLenum Primitive(GPU_PrimitiveType t, uint32_t count, uint32_t* pVertices)
{
    switch (t)
    {
    case GPU_PT_POINTLIST: *pVertices = count; return GL_POINTS;
    case GPU_PT_LINELIST: *pVertices = count * 2; return GL_LINES;
    case GPU_PT_LINESTRIP: *pVertices = count + 1; return GL_LINE_STRIP;
    case GPU_PT_TRIANGLESTRIP: *pVertices = count + 2; return GL_TRIANGLE_STRIP;
    case GPU_PT_TRIANGLEFAN: *pVertices = count + 2; return GL_TRIANGLE_FAN;
    default: *pVertices = count * 3; return GL_TRIANGLES;
    }
}

GLenum Wrap(uint32_t a)
{
    switch (a)
    {
    case GPU_TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case GPU_TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case GPU_TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

GLenum MinFilter(uint32_t minf, uint32_t mip)
{
    bool lin = minf == GPU_TEXF_LINEAR;
    if (mip == GPU_TEXF_NONE)
        return lin ? GL_LINEAR : GL_NEAREST;
    if (mip == GPU_TEXF_LINEAR)
        return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

// How many constant registers from c0 a vertex program reads: all of them
// with relative addressing, else up to the highest register named (a matrix
// operation reads the rows after its first).
uint32_t ConstantsRead(const GPU_ShaderProgram& program)
{
    uint32_t n = 0;
    for (const GPU_ShaderInstr& in : program.instrs)
        for (int i = 0; i < in.sourceCount; i++)
        {
            const GPU_ShaderOperand& op = in.src[i];
            if (op.reg != GPU_SREG_CONST)
                continue;
            if (op.relative || op.index < 0)
                return GPU_VS_CONSTANTS;
            bool matrix = i == 1 && (in.op == GPU_SOP_M3X3 || in.op == GPU_SOP_M4X4);
            uint32_t end = (uint32_t)op.index + (matrix ? 4u : 1u);
            n = end > n ? end : n;
        }
    return n < GPU_VS_CONSTANTS ? n : GPU_VS_CONSTANTS;
}

} // namespace

GPU_Result GPU_DeviceImpl::SetVertexDeclaration(GPU_VertexDeclaration* pDecl)
{
    Guard guard(this);
    if (m_Decl == (GPU_DeclImpl*)pDecl)
        return GPU_OK;
    Assign(m_Decl, (GPU_DeclImpl*)pDecl);
    m_ProgramDirty = m_AttribsDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetStreamSource(uint32_t stream, GPU_VertexBuffer* pBuffer, uint32_t offset, uint32_t stride)
{
    if (stream >= GPU_MAX_STREAMS)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    Stream& s = m_Streams[stream];
    if (s.buffer == (GPU_VertexBufferImpl*)pBuffer && s.offset == offset && s.stride == stride)
        return GPU_OK;
    Assign(s.buffer, (GPU_VertexBufferImpl*)pBuffer);
    s.offset = offset;
    s.stride = stride;
    m_AttribsDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetIndices(GPU_IndexBuffer* pBuffer)
{
    Guard guard(this);
    Assign(m_Indices, (GPU_IndexBufferImpl*)pBuffer);
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::CreateVertexShader(const uint32_t* pTokens, GPU_VertexShader** ppShader)
{
    *ppShader = nullptr;
    GPU_ShaderProgram program;
    if (!GPU_DecodeShader(pTokens, &program) || program.pixel)
        return GPU_E_INVALIDCALL;
    auto* vs = new GPU_VertexShaderImpl();
    vs->program = program;
    vs->glsl = GPU_TranslateVertexShader(program);
    vs->constantsRead = ConstantsRead(program);
    Guard guard(this);
    GLuint check = GPU_CompileShader(GL_VERTEX_SHADER, vs->glsl);
    if (!check)
    {
        vs->Release();
        return GPU_E_FAIL;
    }
    glDeleteShader(check);
    vs->id = nextId++;
    *ppShader = vs;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::CreatePixelShader(const uint32_t* pTokens, GPU_PixelShader** ppShader)
{
    *ppShader = nullptr;
    GPU_ShaderProgram program;
    if (!GPU_DecodeShader(pTokens, &program) || !program.pixel)
        return GPU_E_INVALIDCALL;
    auto* ps = new GPU_PixelShaderImpl();
    ps->glsl = GPU_TranslatePixelShader(program);
    for (uint32_t i = 0; i < 4; i++)
        if (ps->glsl.find("gpu_Sample" + std::to_string(i) + "()") != std::string::npos)
            ps->sampled |= 1u << i;
    Guard guard(this);
    ps->id = nextId++;
    *ppShader = ps;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetVertexShader(GPU_VertexShader* pShader)
{
    Guard guard(this);
    if (m_VS == (GPU_VertexShaderImpl*)pShader)
        return GPU_OK;
    Assign(m_VS, (GPU_VertexShaderImpl*)pShader);
    m_ProgramDirty = m_AttribsDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetPixelShader(GPU_PixelShader* pShader)
{
    Guard guard(this);
    Assign(m_PS, (GPU_PixelShaderImpl*)pShader);
    m_ProgramDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetVertexShaderConstantF(uint32_t start, const float* pData, uint32_t count)
{
    if (start > GPU_VS_CONSTANTS || count > GPU_VS_CONSTANTS - start)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    memcpy(m_VSConst[start], pData, count * 16);
    m_VSDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetPixelShaderConstantF(uint32_t start, const float* pData, uint32_t count)
{
    if (start > GPU_PS_CONSTANTS || count > GPU_PS_CONSTANTS - start)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    memcpy(m_PSBlock[start], pData, count * 16);
    m_PSDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetRenderState(GPU_RenderState state, uint32_t value)
{
    if (state >= GPU_RS_COUNT)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    // A state set to the value it holds changes nothing to apply.
    if (m_RS[state] == value)
        return GPU_OK;
    if (state == GPU_RS_FOGENABLE || state == GPU_RS_FOGTABLEMODE)
        m_ProgramDirty = true; // the fog mode picks the fragment program
    if (state == GPU_RS_ALPHATESTENABLE && (m_RS[state] != 0) != (value != 0))
        m_ProgramDirty = true; // so does the alpha test being on
    m_RS[state] = value;
    m_RasterDirty = m_PSDirty = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::GetRenderState(GPU_RenderState state, uint32_t* pValue)
{
    if (state >= GPU_RS_COUNT)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    *pValue = m_RS[state];
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetTextureStageState(uint32_t stage, GPU_StageState state, uint32_t value)
{
    if (stage >= GPU_MAX_STAGES || state >= GPU_TSS_COUNT)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    if (m_Stages.state[stage][state] != value)
    {
        m_Stages.state[stage][state] = value;
        m_ProgramDirty = m_PSDirty = true;
    }
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetSamplerState(uint32_t sampler, GPU_SamplerState state, uint32_t value)
{
    if (sampler >= GPU_MAX_STAGES || state >= GPU_SAMP_COUNT)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    if (m_Samp[sampler][state] == value)
        return GPU_OK;
    m_Samp[sampler][state] = value;
    m_SamplerDirty[sampler] = true;
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::SetTexture(uint32_t stage, GPU_Texture* pTexture)
{
    if (stage >= GPU_MAX_STAGES)
        return GPU_E_INVALIDCALL;
    Guard guard(this);
    auto* t = (GPU_TextureImpl*)pTexture;
    if (t && !t->tex)
        t = nullptr;
    // The sampler's minification filter depends on whether the texture has mip levels.
    bool mips = m_Textures[stage] && m_Textures[stage]->levels > 1;
    // Programs read a stage without a texture as a constant.
    if (!m_Textures[stage] != !t)
        m_ProgramDirty = true;
    Assign(m_Textures[stage], t);
    glActiveTexture(GL_TEXTURE0 + stage);
    glBindTexture(GL_TEXTURE_2D, t ? t->tex : 0);
    if (mips != (t && t->levels > 1))
        m_SamplerDirty[stage] = true;
    return GPU_OK;
}

// ---------------------------------------------------------------------------
// Applying state.

void GPU_DeviceImpl::ApplyRaster()
{
    // The window's rows run bottom first (see ApplyFramebuffer).
    const GLint top = m_WindowBound ? (GLint)m_Params.backBufferHeight - (GLint)(m_Viewport.y + m_Viewport.height)
                                    : (GLint)m_Viewport.y;
    glViewport((GLint)m_Viewport.x, top, (GLsizei)m_Viewport.width, (GLsizei)m_Viewport.height);
    glDepthRange(m_Viewport.minZ, m_Viewport.maxZ);
    m_RS[GPU_RS_ZENABLE] && m_Depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(m_RS[GPU_RS_ZFUNC]));
    glDepthMask(m_RS[GPU_RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    m_RS[GPU_RS_ALPHABLENDENABLE] ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendFunc(BlendFactor(m_RS[GPU_RS_SRCBLEND]), BlendFactor(m_RS[GPU_RS_DESTBLEND]));
    glBlendEquation(BlendOp(m_RS[GPU_RS_BLENDOP]));
    uint32_t mask = m_RS[GPU_RS_COLORWRITEENABLE];
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    // y is flipped on the way to a texture, so a clockwise triangle on screen
    // is counter-clockwise in GL there; in the window it stays clockwise.
    uint32_t cull = m_RS[GPU_RS_CULLMODE];
    if (cull == GPU_CULL_CW || cull == GPU_CULL_CCW)
    {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace((cull == GPU_CULL_CW) != m_WindowBound ? GL_CW : GL_CCW);
    }
    else
        glDisable(GL_CULL_FACE);
    uint32_t fill = m_RS[GPU_RS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == GPU_FILL_WIREFRAME ? GL_LINE : fill == GPU_FILL_POINT ? GL_POINT : GL_FILL);
    float slope = Float(m_RS[GPU_RS_SLOPESCALEDEPTHBIAS]), bias = Float(m_RS[GPU_RS_DEPTHBIAS]);
    if (slope != 0.0f || bias != 0.0f)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(slope, bias * 16777216.0f);
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    glPointSize(Float(m_RS[GPU_RS_POINTSIZE]));
    m_RasterDirty = false;
}

void GPU_DeviceImpl::ApplySamplers()
{
    for (uint32_t i = 0; i < GPU_MAX_STAGES; i++)
    {
        if (!m_SamplerDirty[i])
            continue;
        const uint32_t* s = m_Samp[i];
        GLuint sm = m_Samplers[i];
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, (GLint)Wrap(s[GPU_SAMP_ADDRESSU]));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, (GLint)Wrap(s[GPU_SAMP_ADDRESSV]));
        float border[4];
        ColourToVec(s[GPU_SAMP_BORDERCOLOR], border);
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, s[GPU_SAMP_MAGFILTER] == GPU_TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        uint32_t mip = m_Textures[i] && m_Textures[i]->levels > 1 ? s[GPU_SAMP_MIPFILTER] : GPU_TEXF_NONE;
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, (GLint)MinFilter(s[GPU_SAMP_MINFILTER], mip));
        glBindSampler(i, sm);
        m_SamplerDirty[i] = false;
    }
}

// Writes the next ring block: constants c0..c(count-1) and the two layer
// registers after c191; the registers between are left unwritten, as the
// bound program does not read them.
void GPU_DeviceImpl::UploadVertexConstants(uint32_t count)
{
    const GLintptr c_RingBytes = 1 << 20;
    if (!m_UboAlign)
    {
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &m_UboAlign);
        if (m_UboAlign <= 0)
            m_UboAlign = 256;
    }
    GLintptr step = ((GLintptr)sizeof m_VSConst + m_UboAlign - 1) / m_UboAlign * m_UboAlign;
    if (m_VSRingNext >= 0 && m_VSRingNext + step > c_RingBytes)
    {
        std::swap(m_VSUbo, m_VSUboSpare);
        std::swap(m_VSUboFrame, m_VSUboSpareFrame);
        glBindBuffer(GL_UNIFORM_BUFFER, m_VSUbo);
        // Fresh storage unless every draw that read it has been carried
        // out; draws still reading the old storage keep it.
        if (!m_VSUboFrame || !FrameFinished(m_VSUboFrame))
            glBufferData(GL_UNIFORM_BUFFER, c_RingBytes, nullptr, GL_STREAM_DRAW);
        m_VSRingNext = 0;
    }
    else if (m_VSRingNext < 0)
    {
        glBindBuffer(GL_UNIFORM_BUFFER, m_VSUbo);
        glBufferData(GL_UNIFORM_BUFFER, c_RingBytes, nullptr, GL_STREAM_DRAW);
        m_VSRingNext = 0;
    }
    else
    {
        glBindBuffer(GL_UNIFORM_BUFFER, m_VSUbo);
    }
    m_VSUboFrame = m_Frame;
    void* p = glMapBufferRange(GL_UNIFORM_BUFFER, m_VSRingNext, sizeof m_VSConst,
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    const size_t tail = (size_t)GPU_VS_CONSTANTS * 16;
    if (p)
    {
        memcpy(p, m_VSConst, (size_t)count * 16);
        memcpy((uint8_t*)p + tail, m_VSConst[GPU_VS_CONSTANTS], sizeof m_VSConst - tail);
        glUnmapBuffer(GL_UNIFORM_BUFFER);
    }
    else
    {
        glBufferSubData(GL_UNIFORM_BUFFER, m_VSRingNext, (GLsizeiptr)count * 16, m_VSConst);
        glBufferSubData(GL_UNIFORM_BUFFER, m_VSRingNext + (GLintptr)tail, (GLsizeiptr)(sizeof m_VSConst - tail),
                        m_VSConst[GPU_VS_CONSTANTS]);
    }
    m_VSRingCount = count;
    m_VSRingBlock = m_VSRingNext;
    m_VSRingNext += step;
}

void GPU_DeviceImpl::ApplyConstants(bool points, bool rebind)
{
    // Screen-space vertices read no constants but the layer's registers.
    uint32_t needed = m_VS && !(m_Decl && m_Decl->pretransformed) ? m_VS->constantsRead : 0;
    if (needed > m_VSRingCount)
        m_VSDirty = true; // the block in use lacks registers this program reads
    bool vsUploaded = m_VSDirty, psUploaded = false;
    if (m_VSDirty)
    {
        float* half = m_VSConst[GPU_VS_CONSTANTS];
        half[0] = 1.0f / (float)(m_Viewport.width ? m_Viewport.width : 1);
        half[1] = 1.0f / (float)(m_Viewport.height ? m_Viewport.height : 1);
        half[2] = m_WindowBound ? -1.0f : 1.0f; // y of GL positions: rows top first (1) or bottom first (-1)
        // In the window a 1/128-pixel move up makes an edge through pixel
        // centres take the same rows as in a texture (the fill rule's tie
        // goes by GL's y, which runs the other way there).
        half[3] = m_WindowBound ? 2.0f / 128.0f * half[1] : 0.0f;
        float* vp = m_VSConst[GPU_VS_CONSTANTS + 1];
        vp[0] = (float)m_Viewport.x, vp[1] = (float)m_Viewport.y;
        vp[2] = (float)(m_Viewport.width ? m_Viewport.width : 1), vp[3] = (float)(m_Viewport.height ? m_Viewport.height : 1);
        UploadVertexConstants(needed);
        m_VSDirty = false;
    }
    float sprite = points && m_RS[GPU_RS_POINTSPRITEENABLE] ? 1.0f : 0.0f;
    if (m_PSDirty || m_PSBlock[13][0] != sprite)
    {
        ColourToVec(m_RS[GPU_RS_TEXTUREFACTOR], m_PSBlock[8]);
        ColourToVec(m_RS[GPU_RS_FOGCOLOR], m_PSBlock[9]);
        float* fog = m_PSBlock[10];
        fog[0] = Float(m_RS[GPU_RS_FOGSTART]), fog[1] = Float(m_RS[GPU_RS_FOGEND]);
        fog[2] = m_RS[GPU_RS_FOGTABLEMODE] == GPU_FOG_LINEAR ? 1.0f : 0.0f;
        fog[3] = m_RS[GPU_RS_FOGENABLE] ? 1.0f : 0.0f;
        float* at = m_PSBlock[11];
        at[0] = (float)m_RS[GPU_RS_ALPHAFUNC], at[1] = (float)(m_RS[GPU_RS_ALPHAREF] & 255);
        at[2] = m_RS[GPU_RS_ALPHATESTENABLE] ? 1.0f : 0.0f;
        for (int i = 0; i < 4; i++)
            m_PSBlock[12][i] = (m_Stages.state[i][GPU_TSS_TEXTURETRANSFORMFLAGS] & GPU_TTFF_PROJECTED) ? 1.0f : 0.0f;
        m_PSBlock[13][0] = sprite;
        glBindBuffer(GL_UNIFORM_BUFFER, m_PSUbo);
        Restream(GL_UNIFORM_BUFFER, sizeof m_PSBlock, m_PSBlock);
        m_PSDirty = false;
        psUploaded = true;
    }
    if (rebind || vsUploaded)
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, m_VSUbo, m_VSRingBlock, sizeof m_VSConst);
    if (rebind || psUploaded)
        glBindBufferBase(GL_UNIFORM_BUFFER, 1, m_PSUbo);
}

namespace
{
// Location of an element: the shader's input register, or the fixed slot of screen-space vertices.
int PretransformedSlot(const GPU_VertexElement& e)
{
    switch (e.usage)
    {
    case GPU_DECLUSAGE_POSITIONT: return 0;
    case GPU_DECLUSAGE_COLOR: return e.usageIndex < 2 ? 1 + e.usageIndex : -1;
    case GPU_DECLUSAGE_TEXCOORD: return e.usageIndex < 4 ? 3 + e.usageIndex : -1;
    default: return -1;
    }
}

/// The attribute slot of an element (-1: none): the fixed slot of screen-space
/// vertices, else the input register the vertex shader declares for it.
int ElementSlot(const GPU_VertexElement& e, bool pretransformed, const GPU_VertexShaderImpl* vs)
{
    int slot = -1;
    if (pretransformed)
        slot = PretransformedSlot(e);
    else
        for (const GPU_ShaderDecl& d : vs->program.decls)
            if (d.usage == e.usage && d.usageIndex == e.usageIndex)
                slot = d.reg;
    return slot < 16 ? slot : -1;
}

void Attribute(GLuint slot, const GPU_VertexElement& e, uint32_t stride, uintptr_t offset)
{
    const void* p = (const void*)offset;
    switch (e.type)
    {
    case GPU_DECLTYPE_COLOR: glVertexAttribPointer(slot, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride, p); break;
    case GPU_DECLTYPE_SHORT4: glVertexAttribPointer(slot, 4, GL_SHORT, GL_FALSE, (GLsizei)stride, p); break;
    default: glVertexAttribPointer(slot, e.type + 1, GL_FLOAT, GL_FALSE, (GLsizei)stride, p); break;
    }
    glEnableVertexAttribArray(slot);
}
} // namespace

void GPU_DeviceImpl::ApplyAttributes(uint32_t baseVertex)
{
    if (!m_AttribsDirty)
        return;
    m_AttribsDirty = false;
    // The values of slots without an array: set again only when they change
    // (each change makes the driver upload them anew).
    const int white = !m_VS || (m_Decl && m_Decl->pretransformed) ? 1 : 0;
    if (white != m_GenericWhite)
    {
        for (GLuint i = 0; i < 16; i++)
            glVertexAttrib4f(i, i == 1 && white ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, 1.0f);
        m_GenericWhite = white;
    }
    uint32_t enabled = 0;
    if (m_Decl)
    {
        const bool pre = !m_VS || m_Decl->pretransformed;
        for (const GPU_VertexElement& e : m_Decl->elements)
        {
            const Stream& s = m_Streams[e.stream];
            const int slot = ElementSlot(e, pre, m_VS);
            if (!s.buffer || slot < 0)
                continue;
            glBindBuffer(GL_ARRAY_BUFFER, s.buffer->buffer);
            Attribute((GLuint)slot, e, s.stride, (uintptr_t)s.offset + e.offset + (uintptr_t)baseVertex * s.stride);
            enabled |= 1u << slot;
        }
    }
    for (GLuint i = 0; i < 16; i++)
        if ((m_AttribArrays & ~enabled) & (1u << i))
            glDisableVertexAttribArray(i);
    m_AttribArrays = enabled;
}

bool GPU_DeviceImpl::PrepareDraw(GPU_PrimitiveType type)
{
    if (!m_Target)
        return false;
    if (m_Target->texture == m_BackTexture)
    {
        KeepFrontImage(false);
        if (m_RS[GPU_RS_COLORWRITEENABLE] & 8)
            m_BackAlphaZero = false;
    }
    ApplyFramebuffer();
    if (m_RasterDirty)
        ApplyRaster();
    ApplySamplers();
    // The program (and the constant blocks' bindings) change only when the
    // program was reselected; anything else that uses another program marks
    // it for reselection.
    const bool sprite = type == GPU_PT_POINTLIST && m_RS[GPU_RS_POINTSPRITEENABLE];
    if (sprite != m_ProgramSprite)
    {
        m_ProgramSprite = sprite;
        m_ProgramDirty = true;
    }
    bool rebind = m_ProgramDirty;
    if (m_ProgramDirty)
    {
        m_Program = SelectProgram();
        m_ProgramDirty = false;
        if (m_Program)
            glUseProgram(m_Program);
    }
    if (!m_Program)
        return false;
    ApplyConstants(type == GPU_PT_POINTLIST, rebind);
    for (Stream& s : m_Streams)
        if (s.buffer)
            s.buffer->drawnInFrame = m_Frame;
    if (m_Indices)
        m_Indices->store->drawnInFrame = m_Frame;
    m_VSUboFrame = m_Frame;
    return true;
}

GPU_Result GPU_DeviceImpl::DrawPrimitive(GPU_PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    Guard guard(this);
    if (!PrepareDraw(type))
        return GPU_E_INVALIDCALL;
    uint32_t vertices;
    GLenum mode = Primitive(type, primitiveCount, &vertices);
    ApplyAttributes(0);
    if (!m_FrameDiscard)
        glDrawArrays(mode, (GLint)startVertex, (GLsizei)vertices);
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::DrawIndexedPrimitive(GPU_PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                                uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount)
{
    (void)minIndex, (void)numVertices;
    Guard guard(this);
    if (!m_Indices || !PrepareDraw(type))
        return GPU_E_INVALIDCALL;
    uint32_t count;
    GLenum mode = Primitive(type, primitiveCount, &count);
    if ((size_t)(startIndex + count) * 2 > m_Indices->GetSize())
        return GPU_E_INVALIDCALL;
    ApplyAttributes(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices->store->buffer);
    if (!m_FrameDiscard)
        glDrawElementsBaseVertex(mode, (GLsizei)count, GL_UNSIGNED_SHORT, (const void*)(uintptr_t)(startIndex * 2), baseVertex);
    return GPU_OK;
}

GPU_Result GPU_DeviceImpl::DrawPrimitiveUP(GPU_PrimitiveType type, uint32_t primitiveCount, const void* pData,
                                           uint32_t stride)
{
    Guard guard(this);
    if (!PrepareDraw(type))
        return GPU_E_INVALIDCALL;
    uint32_t vertices;
    GLenum mode = Primitive(type, primitiveCount, &vertices);
    if (!m_Decl)
        return GPU_E_INVALIDCALL;
    bool pre = !m_VS || m_Decl->pretransformed;
    // Stream 0 comes from the caller's memory (whatever buffer stream 0 holds):
    // its pointers are set here, after the other streams', and set again from
    // the streams at the next draw.
    m_AttribsDirty = true;
    ApplyAttributes(0);
    m_AttribsDirty = true;
    glBindBuffer(GL_ARRAY_BUFFER, m_UserVbo);
    Restream(GL_ARRAY_BUFFER, (GLsizeiptr)vertices * stride, pData);
    for (const GPU_VertexElement& e : m_Decl->elements)
    {
        if (e.stream != 0)
            continue;
        const int slot = ElementSlot(e, pre, m_VS);
        if (slot < 0)
            continue;
        Attribute((GLuint)slot, e, stride, e.offset);
        m_AttribArrays |= 1u << slot;  // disabled by the next draw that does not use it
    }
    if (!m_FrameDiscard)
        glDrawArrays(mode, 0, (GLsizei)vertices);
    SetStreamSource(0, nullptr, 0, 0);
    return GPU_OK;
}
