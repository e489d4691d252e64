#pragma once
// A camera object in view 0 for a test's life (the stick is read through it).
// The views belong to the current world: make the camera after the world.

#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"

namespace herotest
{
class ViewCamera
{
public:
    ViewCamera() : m_Object(OBJ_GameObject_Create(0)) { AI_EvalFunc_VIEWSetCamera_C(m_Object, 0); }
    /// Whether the camera is view 0's: without a current world there is no
    /// view 0 and the stick is read with no camera (every turning angle 0).
    bool InView() const { return AI_EvalFunc_VIEWGetCamera_C(0) == m_Object; }
    ~ViewCamera()
    {
        if (AI_EvalFunc_VIEWGetCamera_C(0) == m_Object) AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
        OBJ_GameObject_Remove(m_Object, false);
    }
    ViewCamera(const ViewCamera&) = delete;
    ViewCamera& operator=(const ViewCamera&) = delete;

    /// Turns the camera to this sight and up.
    void Look(const MATH_tdst_Vector& sight, const MATH_tdst_Vector& up)
    {
        AI_EvalFunc_OBJSetSightUp_C(m_Object, &sight, &up);
    }

private:
    OBJ_tdst_GameObject* m_Object;
};
}  // namespace herotest
