/*
 * Sits between the renderer and a real GPU_Device, so that a test can read back what the renderer
 * asked for. A recorded call adds its line to one shared list before it is forwarded or made to
 * fail, so the line is there whatever the result. Tests usually clear the list, trigger some work,
 * then compare the list or count lines by their beginning. Vertex and index buffers are handed out
 * in wrappers that write to the same list, and the device unwraps them again when they are bound.
 * Textures, surfaces, shaders and queries are passed through as the inner device made them.
 */
#pragma once
// A device that forwards every call to a real one and records the calls the
// renderer tests look at (name and arguments, one line each). Creation calls
// can be made to fail on demand.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gpu/GPUdevice.h"

namespace rendertest
{

// Must be created with new, since the last Release deletes it. Buffers made here point back to it
// and must be released before it goes.
class RecordingDevice : public GPU_Device
{
public:
    // Takes over the caller's reference to the inner device without adding one; the last Release
    // gives it back.
    explicit RecordingDevice(GPU_Device* inner) : m_Inner(inner) {}

    // In call order, growing until a test clears it.
    std::vector<std::string> calls;
    // The fail switches are read at each call, so a test can flip them while the renderer is
    // running. A refused buffer is still recorded, but the inner device never sees the request.
    bool failVertexBuffers = false;
    bool failIndexBuffers = false;
    // The reset is recorded and reported as a lost device, while the inner device is left as it
    // was.
    bool failReset = false;
    bool failQueries = false;
    bool recordTargets = false; // render-target changes and copies
    // Covers the RS, TSS and SS lines. Turning it off keeps a list short when a test looks at
    // draws only.
    bool recordStates = true;

    // The format is argument 2 for the attribute because the hidden this pointer counts as the
    // first.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list args;
        va_start(args, format);
        // A line longer than 255 characters is cut, not overrun.
        vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        calls.push_back(line);
    }
    // Counts the lines that begin with the prefix, so trailing arguments can be left out:
    // "CreateTexture 512 256" matches that size with whatever levels, format and pool. An empty
    // prefix counts every line.
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        // With start position 0, rfind can match only at the beginning of the line; the comparison
        // then adds 0 or 1.
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    // Adds no reference, and calls made directly on the result are not recorded.
    GPU_Device* Inner() const { return m_Inner; }

    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        if (--m_Refs) return m_Refs;
        // The inner device goes first, as its pointer is a member and is gone after the delete.
        m_Inner->Release();
        delete this;
        return 0;
    }

    GPU_Result GetCaps(GPU_Caps* p) override { return m_Inner->GetCaps(p); }
    GPU_Result TestCooperativeLevel() override { return m_Inner->TestCooperativeLevel(); }
    void MarkLost() override { m_Inner->MarkLost(); }
    GPU_Result Reset(const GPU_PresentParams& p) override
    {
        Log("Reset");
        return failReset ? GPU_E_DEVICELOST : m_Inner->Reset(p);
    }
    GPU_Result Present() override { return m_Inner->Present(); }
    GPU_Result BeginScene() override { return m_Inner->BeginScene(); }
    GPU_Result EndScene() override { return m_Inner->EndScene(); }
    void ReleaseThread() override { m_Inner->ReleaseThread(); }
    // Flags and colour are written in hex, as in "Clear 1 00000000"; depth and stencil values are
    // left out.
    GPU_Result Clear(uint32_t f, uint32_t c, float z, uint32_t s) override
    {
        Log("Clear %x %08x", f, c);
        return m_Inner->Clear(f, c, z, s);
    }
    GPU_Result SetViewport(const GPU_Viewport& v) override
    {
        Log("SetViewport %u %u %u %u", v.x, v.y, v.width, v.height);
        return m_Inner->SetViewport(v);
    }
    GPU_Result GetViewport(GPU_Viewport* v) override { return m_Inner->GetViewport(v); }
    void SetGammaRamp(const GPU_GammaRamp& r) override { m_Inner->SetGammaRamp(r); }
    void GetGammaRamp(GPU_GammaRamp* r) override { m_Inner->GetGammaRamp(r); }
    // The line holds width, height, levels, format and pool, as in "CreateTexture 512 256 1 21
    // pool 0". The usage is not recorded.
    GPU_Result CreateTexture(uint32_t w, uint32_t h, uint32_t l, uint32_t u, GPU_Format f, GPU_Pool p,
                             GPU_Texture** t) override
    {
        Log("CreateTexture %u %u %u %u pool %u", w, h, l, (uint32_t)f, (uint32_t)p);
        return m_Inner->CreateTexture(w, h, l, u, f, p, t);
    }
    GPU_Result UpdateTexture(GPU_Texture* s, GPU_Texture* d) override { return m_Inner->UpdateTexture(s, d); }
    GPU_Result CreateDepthStencilSurface(uint32_t w, uint32_t h, GPU_Surface** s) override
    {
        return m_Inner->CreateDepthStencilSurface(w, h, s);
    }
    GPU_Result CreateOffscreenPlainSurface(uint32_t w, uint32_t h, GPU_Format f, GPU_Surface** s) override
    {
        return m_Inner->CreateOffscreenPlainSurface(w, h, f, s);
    }
    GPU_Result GetBackBuffer(GPU_Surface** s) override { return m_Inner->GetBackBuffer(s); }
    GPU_Result GetDepthStencilSurface(GPU_Surface** s) override { return m_Inner->GetDepthStencilSurface(s); }
    GPU_Result SetRenderTarget(uint32_t i, GPU_Surface* s) override
    {
        // Only the index is written, so setting a surface and setting null give the same line.
        if (recordTargets) Log("SetRenderTarget %u", i);
        return m_Inner->SetRenderTarget(i, s);
    }
    GPU_Result SetDepthStencilSurface(GPU_Surface* s) override { return m_Inner->SetDepthStencilSurface(s); }
    GPU_Result GetRenderTargetData(GPU_Surface* t, GPU_Surface* d) override { return m_Inner->GetRenderTargetData(t, d); }
    GPU_Result GetFrontBufferData(GPU_Surface* d) override { return m_Inner->GetFrontBufferData(d); }
    GPU_Result ReadDepth(uint32_t x, uint32_t y, float* d) override { return m_Inner->ReadDepth(x, y, d); }
    bool IsTargetAlphaZero() override { return m_Inner->IsTargetAlphaZero(); }
    GPU_Result StretchRect(GPU_Surface* s, const GPU_Rect* sr, GPU_Surface* d, const GPU_Rect* dr, bool l) override
    {
        if (recordTargets) Log("StretchRect");
        return m_Inner->StretchRect(s, sr, d, dr, l);
    }
    GPU_Result CreateVertexBuffer(uint32_t len, uint32_t u, uint32_t fvf, GPU_Pool p, GPU_VertexBuffer** b) override
    {
        // Length in decimal, then usage and vertex format in hex; the pool is left out.
        Log("CreateVertexBuffer %u %x %x", len, u, fvf);
        if (failVertexBuffers)
        {
            *b = nullptr;
            return GPU_E_OUTOFMEMORY;
        }
        GPU_VertexBuffer* inner = nullptr;
        // The inner result is returned unchanged, and a wrapper is made only if a buffer came
        // back, so the caller gets null on failure.
        GPU_Result r = m_Inner->CreateVertexBuffer(len, u, fvf, p, &inner);
        *b = inner ? new VB(this, inner) : nullptr;
        return r;
    }
    GPU_Result CreateIndexBuffer(uint32_t len, uint32_t u, GPU_Format f, GPU_Pool p, GPU_IndexBuffer** b) override
    {
        Log("CreateIndexBuffer %u", len);
        if (failIndexBuffers)
        {
            *b = nullptr;
            return GPU_E_OUTOFMEMORY;
        }
        GPU_IndexBuffer* inner = nullptr;
        GPU_Result r = m_Inner->CreateIndexBuffer(len, u, f, p, &inner);
        *b = inner ? new IB(this, inner) : nullptr;
        return r;
    }
    GPU_Result CreateVertexDeclaration(const GPU_VertexElement* e, GPU_VertexDeclaration** d) override
    {
        Log("CreateVertexDeclaration");
        return m_Inner->CreateVertexDeclaration(e, d);
    }
    GPU_Result SetVertexDeclaration(GPU_VertexDeclaration* d) override { return m_Inner->SetVertexDeclaration(d); }
    GPU_Result SetStreamSource(uint32_t s, GPU_VertexBuffer* b, uint32_t o, uint32_t st) override
    {
        // The inner device must get its own buffer, not the wrapper. The cast holds only for
        // buffers created by this device; null is passed on. Binding adds no reference to the
        // wrapper.
        return m_Inner->SetStreamSource(s, b ? static_cast<VB*>(b)->inner : nullptr, o, st);
    }
    GPU_Result SetIndices(GPU_IndexBuffer* b) override
    {
        // Same unwrapping as for vertex buffers, with the same condition on where the buffer came
        // from.
        return m_Inner->SetIndices(b ? static_cast<IB*>(b)->inner : nullptr);
    }
    GPU_Result CreateVertexShader(const uint32_t* t, GPU_VertexShader** s) override
    {
        Log("CreateVertexShader");
        return m_Inner->CreateVertexShader(t, s);
    }
    GPU_Result CreatePixelShader(const uint32_t* t, GPU_PixelShader** s) override
    {
        Log("CreatePixelShader");
        return m_Inner->CreatePixelShader(t, s);
    }
    GPU_Result SetVertexShader(GPU_VertexShader* s) override { return m_Inner->SetVertexShader(s); }
    GPU_Result SetPixelShader(GPU_PixelShader* s) override
    {
        // A word stands for the shader because a pointer value would differ from run to run.
        Log("SetPixelShader %s", s ? "program" : "none");
        return m_Inner->SetPixelShader(s);
    }
    GPU_Result SetVertexShaderConstantF(uint32_t start, const float* d, uint32_t n) override
    {
        // First register and register count only; the values are not recorded.
        Log("VSConst %u %u", start, n);
        return m_Inner->SetVertexShaderConstantF(start, d, n);
    }
    GPU_Result SetPixelShaderConstantF(uint32_t start, const float* d, uint32_t n) override
    {
        return m_Inner->SetPixelShaderConstantF(start, d, n);
    }
    GPU_Result SetRenderState(GPU_RenderState s, uint32_t v) override
    {
        // Written even when the value is the one already set, so repeated settings show up in the
        // list.
        if (recordStates) Log("RS %u %u", (uint32_t)s, v);
        return m_Inner->SetRenderState(s, v);
    }
    GPU_Result GetRenderState(GPU_RenderState s, uint32_t* v) override { return m_Inner->GetRenderState(s, v); }
    GPU_Result SetTextureStageState(uint32_t st, GPU_StageState s, uint32_t v) override
    {
        if (recordStates) Log("TSS %u %u %u", st, (uint32_t)s, v);
        return m_Inner->SetTextureStageState(st, s, v);
    }
    GPU_Result SetSamplerState(uint32_t st, GPU_SamplerState s, uint32_t v) override
    {
        if (recordStates) Log("SS %u %u %u", st, (uint32_t)s, v);
        return m_Inner->SetSamplerState(st, s, v);
    }
    GPU_Result SetTexture(uint32_t st, GPU_Texture* t) override { return m_Inner->SetTexture(st, t); }
    GPU_Result DrawPrimitive(GPU_PrimitiveType t, uint32_t s, uint32_t n) override
    {
        Log("DrawPrimitive %u %u %u", (uint32_t)t, s, n);
        return m_Inner->DrawPrimitive(t, s, n);
    }
    GPU_Result DrawIndexedPrimitive(GPU_PrimitiveType t, int32_t b, uint32_t mi, uint32_t nv, uint32_t si,
                                    uint32_t n) override
    {
        // Primitive type, base vertex, vertex count and primitive count; the minimum index and
        // start index are left out.
        Log("DrawIndexedPrimitive %u %d %u %u", (uint32_t)t, b, nv, n);
        return m_Inner->DrawIndexedPrimitive(t, b, mi, nv, si, n);
    }
    GPU_Result DrawPrimitiveUP(GPU_PrimitiveType t, uint32_t n, const void* d, uint32_t s) override
    {
        Log("DrawPrimitiveUP %u %u", (uint32_t)t, n);
        return m_Inner->DrawPrimitiveUP(t, n, d, s);
    }
    GPU_Result CreateQuery(GPU_Query** q) override
    {
        // Queries leave no line in the list, whether they succeed or are refused.
        if (!failQueries) return m_Inner->CreateQuery(q);
        *q = nullptr;
        return GPU_E_FAIL;
    }

private:
    // Buffers wrapped so that their locks are recorded.
    struct VB : GPU_VertexBuffer
    {
        // Takes over the one reference that creation returned for the inner buffer.
        VB(RecordingDevice* o, GPU_VertexBuffer* i) : owner(o), inner(i) {}
        // A plain pointer without a reference, used by each recorded call on the buffer.
        RecordingDevice* owner;
        GPU_VertexBuffer* inner;
        // References are counted on the wrapper alone; the inner buffer keeps its single one until
        // this reaches 0.
        uint32_t refs = 1;
        uint32_t AddRef() override { return ++refs; }
        uint32_t Release() override
        {
            // Recorded at every Release, not just the last, so the lines count calls and not
            // destroyed buffers.
            owner->Log("ReleaseVertexBuffer");
            if (--refs) return refs;
            inner->Release();
            delete this;
            return 0;
        }
        GPU_Result Lock(uint32_t o, uint32_t s, void** p, uint32_t f) override
        {
            // Offset and size in decimal, then the lock flags in hex. Unlock leaves no line.
            owner->Log("LockVB %u %u %x", o, s, f);
            return inner->Lock(o, s, p, f);
        }
        GPU_Result Unlock() override { return inner->Unlock(); }
        uint32_t GetSize() override { return inner->GetSize(); }
    };
    // The index buffer twin of VB, with line names of its own so that tests can tell the two
    // apart.
    struct IB : GPU_IndexBuffer
    {
        IB(RecordingDevice* o, GPU_IndexBuffer* i) : owner(o), inner(i) {}
        RecordingDevice* owner;
        GPU_IndexBuffer* inner;
        uint32_t refs = 1;
        uint32_t AddRef() override { return ++refs; }
        uint32_t Release() override
        {
            owner->Log("ReleaseIndexBuffer");
            if (--refs) return refs;
            inner->Release();
            delete this;
            return 0;
        }
        GPU_Result Lock(uint32_t o, uint32_t s, void** p, uint32_t f) override
        {
            owner->Log("LockIB %u %u %x", o, s, f);
            return inner->Lock(o, s, p, f);
        }
        GPU_Result Unlock() override { return inner->Unlock(); }
        uint32_t GetSize() override { return inner->GetSize(); }
    };

    GPU_Device* m_Inner;
    // Starts at 1 for whoever created the device.
    uint32_t m_Refs = 1;
};

} // namespace rendertest
