#pragma once
// The object render-target pass: objects that show the scene through
// themselves (water surfaces) are not drawn by the geometry pass but queued
// here with their matrix. After the scene the pass copies the frame into a
// target whose alpha marks the queued objects' pixels and draws the queued
// objects with pixel program 7, which reads that copy through projected
// texture coordinates.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

class GPU_Device;
class GPU_Surface;
class GPU_Texture;
struct OBJ_tdst_GameObject;

class PCObjectTargetPass
{
public:
    enum : uint32_t { QueueCapacity = 10 };

    void Init(GPU_Device* device);
    /// Empties the queue; with video option 7 and capability bits 0 and 1,
    /// creates the back-buffer sized target.
    void CreateTarget();
    void Release();
    void ClearQueue() { m_ul_Count = 0; }
    bool IsQueued(const OBJ_tdst_GameObject* object) const;
    /// Appends the object with a copy of its matrix; false when the queue is
    /// full or there is no target (the caller draws the object directly).
    bool Queue(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* matrix);
    /// The per-frame pass; nothing at all with an empty queue.
    void Draw();
    /// A surface at rest as one quad {xa, xb, ya, yb, z0, z1, z2, z3}.
    void DrawSurfaceQuad(const float* quad);
    /// Video option 7 and capability bits 0 and 1.
    static bool IsAvailable();

    bool HasTarget() const { return m_pst_Surface != nullptr; }
    uint32_t GetQueueCount() const { return m_ul_Count; }
    GPU_Texture* GetTargetTexture() const { return m_pst_Target; }
    GPU_Texture* GetPassTexture() const { return m_pst_PassTexture; }

private:
    void PrepareTexture();
    void SetStates();
    void EndPass();
    void SetObjectMatrix(uint32_t n);

    GPU_Device* m_pst_Device = nullptr;
    GPU_Texture* m_pst_PassTexture = nullptr;  ///< the texture the pass reads (not owned)
    GPU_Texture* m_pst_Target = nullptr;
    GPU_Surface* m_pst_Surface = nullptr;
    uint32_t m_ul_Count = 0;
    OBJ_tdst_GameObject* m_apst_Objects[QueueCapacity] = {};
    MATH_tdst_Matrix m_ast_Matrices[QueueCapacity] = {};
};

extern PCObjectTargetPass g_PCObjectTargetPass;
