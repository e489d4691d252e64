#pragma once
// Projected shadows: objects with a shadow modifier own one of 32 shadow
// states. While such an object is drawn its silhouette is rendered from below
// into one of the 16 shadow textures; the objects that receive shadows are
// collected while the scene is drawn, and after the scene every receiver
// under a rendered caster is drawn again with the shadow texture projected
// onto it, darkening what lies beneath the caster.

#include <cstdint>

#include "platform/gpu/GPUmatrix.h"

struct OBJ_tdst_GameObject;
struct GEO_tdst_Geometry;
class GPU_Device;

struct ShadowMgr_tdst_State
{
    int32_t l_Index;        ///< own position 0..31
    int32_t l_ShadowIndex;  ///< shadow texture 0..15 while it owns one, else -1
    uint8_t uc_ClearRequest;
    uint8_t uc_Rendered;    ///< rendered this frame, projection pending
    GPU_Matrix st_LightView;
    GPU_Matrix st_LightProjection;
    void* p_ModifierData;   ///< the shadow modifier's record; non-null while in use
    OBJ_tdst_GameObject* pst_Caster;
};

struct ShadowMgr_tdst_Receiver
{
    OBJ_tdst_GameObject* pst_Object;
    GPU_Matrix st_ModelView;
};

/// The orthographic light view of a caster of bounding radius r.
struct ShadowMgr_tdst_LightFrustum
{
    float f_Size, f_Near, f_Far;
};

class ShadowMgr
{
public:
    enum : uint32_t
    {
        MaxShadowStates = 32,
        MaxShadows = 16,
        MaxReceivers = 512,
    };
    static constexpr float EyeDistance = 10.0f;

    void SetDevice(GPU_Device* device) { m_pst_Device = device; }

    /// Gives the owner the first free state; its index, or -1 when all 32 are used.
    int32_t CreateShadow(OBJ_tdst_GameObject* owner, void* modifierData);
    /// Frees the owner's state and its shadow index.
    void DestroyShadow(OBJ_tdst_GameObject* owner);
    /// The owner's shadow texture is cleared before its next render.
    void RequestClear(OBJ_tdst_GameObject* owner);
    /// The first free shadow index whose texture exists; false when none is left this frame.
    bool AssignShadowTextureIndex(ShadowMgr_tdst_State* state);
    /// Renders the silhouette of the object being drawn into its shadow texture.
    void RenderShadowTexture(OBJ_tdst_GameObject* object, GEO_tdst_Geometry* geometry);
    /// Records a receiver with the display's current model-view matrix.
    void AddReceiver(OBJ_tdst_GameObject* object);
    /// Draws every rendered shadow onto the receivers under its caster.
    void ProjectShadows();

    /// A usable shadow render-target format and a shadow level above 0.
    static bool AreShadowsOn();
    /// Light frustum for a bounding radius; r / 10 is capped at 1.
    static ShadowMgr_tdst_LightFrustum ComputeLightFrustum(float radius);
    /// Rows (s, 0, 0, 0), (0, -s, 0, 0), (0, 0, 2.5, 0), (s, s, -1.25, 1).
    static void BiasMatrix(GPU_Matrix* out);

    ShadowMgr_tdst_State* FindState(const OBJ_tdst_GameObject* owner);
    const ShadowMgr_tdst_State& GetState(uint32_t n) const { return m_ast_States[n]; }
    uint32_t GetReceiverCount() const { return m_ul_ReceiverCount; }
    bool IsShadowIndexUsed(uint32_t n) const { return n < MaxShadows && m_auc_ShadowUsed[n] != 0; }
    /// Forgets the rendered shadows, their indices and the receivers (the
    /// device closes or is reset); the states stay with their modifiers.
    void DropFrame();

private:
    void FreeShadowIndex(ShadowMgr_tdst_State* state);

    GPU_Device* m_pst_Device = nullptr;
    ShadowMgr_tdst_State m_ast_States[MaxShadowStates] = {};
    ShadowMgr_tdst_Receiver m_ast_Receivers[MaxReceivers] = {};
    uint32_t m_ul_ReceiverCount = 0;
    uint8_t m_auc_ShadowUsed[MaxShadows] = {};
    uint32_t m_ul_StatesInUse = 0;
};

extern ShadowMgr g_ShadowMgr;
