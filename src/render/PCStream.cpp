/*
 * Keeps one vertex declaration per vertex type and binds the buffers of a draw to match. Init must
 * run before Bind, which does nothing without a device. Bind sets streams and declaration on the
 * device, then tells the vertex-shader state what the vertices contain, and records the type so
 * that Rebind can repeat it. The record holds plain buffer pointers, so a buffer about to be freed
 * has to be passed to Forget first.
 */
#include "render/PCStream.h"

#include "render/PCBufferMgr.h"
#include "render/PCD3DError.h"
#include "render/PCVertexShaderState.h"

PCStream g_PCStream;

namespace
{

// Element fields are stream, byte offset, data type, usage and usage index; the macros without a
// stream argument place the element in stream 0.
#define POS3(o) {0, o, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0}
#define NRM3(o) {0, o, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_NORMAL, 0}
#define COL(s, o) {s, o, GPU_DECLTYPE_COLOR, GPU_DECLUSAGE_COLOR, 0}
#define TEX(s, o, i) {s, o, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, i}
#define POST(o) {0, o, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_POSITIONT, 0}

// Stream 0 holds position and first texture coordinates (12 + 8 = 20 bytes); stream 1 holds colour
// and second coordinates.
const GPU_VertexElement c_Type01[] = {POS3(0), TEX(0, 12, 0), COL(1, 0), TEX(1, 4, 1), GPU_DECL_END};
const GPU_VertexElement c_Type2[] = {POS3(0), NRM3(12), TEX(0, 24, 0), GPU_DECL_END};
// Skinned vertices: 12 + 12 + 8 + 12 + 8 = 52 bytes, with four bone indices but three stored
// weights.
const GPU_VertexElement c_Type3[] = {POS3(0),
                                     NRM3(12),
                                     {0, 24, GPU_DECLTYPE_SHORT4, GPU_DECLUSAGE_BLENDINDICES, 0},
                                     {0, 32, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_BLENDWEIGHT, 0},
                                     TEX(0, 44, 0),
                                     GPU_DECL_END};
const GPU_VertexElement c_Type45[] = {POS3(0), NRM3(12), TEX(0, 24, 0), COL(1, 0), GPU_DECL_END};
const GPU_VertexElement c_Type6[] = {POS3(0), NRM3(12), COL(0, 24), TEX(0, 28, 0), GPU_DECL_END};
const GPU_VertexElement c_Type7[] = {POS3(0), COL(0, 12), TEX(0, 16, 0), GPU_DECL_END};
const GPU_VertexElement c_Type8[] = {POST(0), COL(0, 16), GPU_DECL_END};
const GPU_VertexElement c_Type9[] = {POST(0), COL(0, 16), TEX(0, 20, 0), GPU_DECL_END};
const GPU_VertexElement c_Type10[] = {POST(0),       COL(0, 16),    TEX(0, 20, 0), TEX(0, 28, 1),
                                      TEX(0, 36, 2), TEX(0, 44, 3), GPU_DECL_END};
const GPU_VertexElement c_Type11[] = {
    POS3(0), {0, 12, GPU_DECLTYPE_FLOAT1, GPU_DECLUSAGE_PSIZE, 0}, COL(0, 16), GPU_DECL_END};

struct TypeInfo
{
    // The stride covers stream 0 only and must equal the sum of that stream's elements above.
    const GPU_VertexElement* elements;
    uint32_t stride;
    uint32_t texSets;
};

// Indexed by vertex type. Types 0 and 1 share a layout, as do 4 and 5, yet each type gets its own
// declaration object.
const TypeInfo c_Types[PCSTREAM_TYPE_COUNT] = {
    {c_Type01, 20, 2}, {c_Type01, 20, 2}, {c_Type2, 32, 1}, {c_Type3, 52, 1}, {c_Type45, 32, 1}, {c_Type45, 32, 1},
    {c_Type6, 36, 1},  {c_Type7, 24, 1},  {c_Type8, 20, 0}, {c_Type9, 28, 1}, {c_Type10, 52, 4}, {c_Type11, 20, 0},
};

const uint32_t c_CreationOrder[PCSTREAM_TYPE_COUNT] = {7, 6, 8, 9, 10, 11, 0, 4, 5, 1, 2, 3};

void SetStream(GPU_Device* device, uint32_t stream, PCVertexBuffer* buffer)
{
    if (buffer)
    {
        // Uploaded before the draw can read it; the stride comes from the buffer, not from the
        // type table.
        buffer->Upload();
        device->SetStreamSource(stream, buffer->m_pst_Buffer, 0, buffer->m_ul_Stride);
    }
    else
        device->SetStreamSource(stream, nullptr, 0, 0);
}

} // namespace

uint32_t PCStream::GetStride(uint32_t type)
{
    return type < PCSTREAM_TYPE_COUNT ? c_Types[type].stride : 0;
}

void PCStream::Init(GPU_Device* device)
{
    m_pst_Device = device;
    for (uint32_t type : c_CreationOrder)
    {
        GPU_VertexDeclaration* decl = nullptr;
        GPU_Result r = device->CreateVertexDeclaration(c_Types[type].elements, &decl);
        if (r < 0)
        {
            // A failure leaves this type's slot null and the loop goes on, so the other types stay
            // usable.
            PC_LogD3DError("PCStream::Init", "IDirect3DDevice9::CreateVertexDeclaration", r);
            decl = nullptr;
        }
        m_apst_Decls[type] = decl;
    }
    // A second pointer to the same object, without a reference of its own; ReleaseAll therefore
    // only nulls it.
    m_pst_Decl7 = m_apst_Decls[7];
    device->SetVertexDeclaration(m_pst_Decl7);
}

void PCStream::ReleaseAll()
{
    for (GPU_VertexDeclaration*& d : m_apst_Decls)
    {
        // Slots are nulled after release, so a repeated call does nothing.
        if (d) d->Release();
        d = nullptr;
    }
    m_pst_Decl7 = nullptr;
}

void PCStream::Bind(uint32_t type, PCVertexBuffer* first, PCVertexBuffer* second)
{
    if (type >= PCSTREAM_TYPE_COUNT || !m_pst_Device) return;
    PCVertexShaderState& vs = g_PCVertexShaderState;
    bool twoStreams = type == 0 || type == 1 || type == 4 || type == 5;
    // Returns before any state is touched: the previous binding stays whole.
    if (twoStreams && (!first || !second)) return;
    if ((type == 2 || type == 3) && !first) return;

    SetStream(m_pst_Device, 0, first);
    // Single-stream types clear stream 1, so no buffer of an earlier draw stays attached.
    SetStream(m_pst_Device, 1, twoStreams ? second : nullptr);
    m_pst_Device->SetVertexDeclaration(m_apst_Decls[type]);

    if (type <= 5)
    {
        vs.SetVertexColour(twoStreams);
        // Types 0 and 1 carry no normals; 2 to 5 do.
        vs.SetHasNormal(type >= 2);
        vs.SetTransformPosition(true);
        vs.SetTexCoordCount(c_Types[type].texSets);
        // Type 3 is the skinned layout: its matrix count is left as set elsewhere.
        if (type != 3) vs.SetSkinMatrixCount(0);
        m_pst_First = first;
        m_pst_Second = twoStreams ? second : nullptr;
    }
    else
    {
        vs.SetHasNormal(type == 6);
        vs.SetVertexColour(true);
        // Types 8 to 10 hold positions already in screen space and skip the transform; 6, 7 and 11
        // need it.
        vs.SetTransformPosition(type < 8 || type > 10);
        vs.SetTexCoordCount(c_Types[type].texSets);
        vs.SetSkinMatrixCount(0);
    }
    m_ul_CurrentType = type;
}

void PCStream::Rebind()
{
    if (m_ul_CurrentType == PCSTREAM_TYPE_NONE) return;
    // Only geometry types remember their buffers; the others were bound
    // without one (their vertices come from a dynamic buffer or user memory).
    if (m_ul_CurrentType <= 5)
        Bind(m_ul_CurrentType, m_pst_First, m_pst_Second);
    else
        Bind(m_ul_CurrentType, nullptr, nullptr);
}

void PCStream::Forget(const PCVertexBuffer* buffer)
{
    // Both pointers go even if only one matches, since a two-stream type cannot be bound again
    // with one.
    if (m_pst_First == buffer || m_pst_Second == buffer)
    {
        m_pst_First = m_pst_Second = nullptr;
        // Types above 5 do not use the remembered buffers, so their record stays valid.
        if (m_ul_CurrentType <= 5) m_ul_CurrentType = PCSTREAM_TYPE_NONE;
    }
}

void PCStream::Unbind()
{
    // Clears the device side only; the recorded type and buffers remain, and Rebind can bring them
    // back.
    if (!m_pst_Device) return;
    m_pst_Device->SetStreamSource(0, nullptr, 0, 0);
    m_pst_Device->SetStreamSource(1, nullptr, 0, 0);
    m_pst_Device->SetVertexDeclaration(m_pst_Decl7);
    g_PCVertexShaderState.SetVertexColour(true);
}

void PCStream::CopyFrom(const PCStream& other)
{
    // Copies the record without touching the device or the declarations; the copied binding takes
    // effect at the next Rebind.
    m_ul_CurrentType = other.m_ul_CurrentType;
    m_pst_First = other.m_pst_First;
    m_pst_Second = other.m_pst_Second;
}
