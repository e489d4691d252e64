#pragma once
// A camera object in view 0 for a test's life (the stick is read through it).

#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"

namespace herotest
{
class ViewCamera
{
public:
    ViewCamera() : m_Object(OBJ_GameObject_Create(0)) { AI_EvalFunc_VIEWSetCamera_C(m_Object, 0); }
    ~ViewCamera()
    {
        AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
        OBJ_GameObject_Remove(m_Object, false);
    }
    ViewCamera(const ViewCamera&) = delete;
    ViewCamera& operator=(const ViewCamera&) = delete;

private:
    OBJ_tdst_GameObject* m_Object;
};
}  // namespace herotest
