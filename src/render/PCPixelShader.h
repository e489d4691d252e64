#pragma once
// The fixed set of pixel programs selected by number (0..10). Each entry
// applies itself: a ps.1.1 program, or on a device without pixel shaders the
// texture-stage states that give the same or a close result. Entry 0 is the
// default: no program, stage 0 modulate.

#include <cstddef>
#include <cstdint>

#include "platform/gpu/GPUdevice.h"

class PCPixelShaderEntry
{
public:
    virtual ~PCPixelShaderEntry() = default;
    virtual void Apply() = 0;
};

class PCProgrammablePixelShader : public PCPixelShaderEntry
{
public:
    /// fromText: source is the program text of length bytes (the terminating
    /// zero counted); otherwise source names a file holding it.
    PCProgrammablePixelShader(const char* source, bool fromText, size_t length);
    ~PCProgrammablePixelShader() override;
    void Apply() override;
    GPU_PixelShader* GetHandle() const { return m_pst_Shader; }

private:
    GPU_PixelShader* m_pst_Shader = nullptr;
};

class PCPixelShaderSet
{
public:
    enum : uint32_t { EntryCount = 11 };

    void Init(GPU_Device* device);
    /// Applies entry n; an empty entry (or n above 10) applies entry 0.
    void Select(uint32_t n);
    void ReleaseAll();
    bool HasEntry(uint32_t n) const { return n < EntryCount && m_apst_Entries[n] != nullptr; }
    PCPixelShaderEntry* GetEntry(uint32_t n) const { return n < EntryCount ? m_apst_Entries[n] : nullptr; }

    /// The program text of entry n, or null (entries 0 and 10).
    static const char* GetText(uint32_t n);

private:
    GPU_Device* m_pst_Device = nullptr;
    PCPixelShaderEntry* m_apst_Entries[EntryCount] = {};
};

extern PCPixelShaderSet g_PCPixelShaderSet;
/// The device the entries apply themselves to.
extern GPU_Device* g_pst_PixelShaderDevice;
