#pragma once
// What the flying and ranged models share inside this folder: content keys
// resolved by key (cached per load generation), the AI time and the running
// object's frame time, and the run of a procedure on an object of a model
// whose variables hold the model's layout.

#include "ai/AIcompiled.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/EnemyVars.h"

struct AI_tdst_Instance;

namespace enemy::birds
{
constexpr uint32_t kProjectileModelKey = 0x32000f85u;

/// The object, function or model of a content key; null when not loaded.
OBJ_tdst_GameObject* ObjectOfKey(uint32_t key);
AI_tdst_Function* FunctionOfKey(uint32_t key);
AI_tdst_Model* ModelOfKey(uint32_t key);

/// The AI time and the running object's frame time (its time factor applied).
float Now();
float FrameTime();

/// Track slot 2 := the function of the key (left alone when it runs it).
void PutInSlot2(uint32_t key);
/// The current slot := the function of the key.
void ChangeTrack(uint32_t key);

/// True when the object's instance runs the model (modelKey 0: any model)
/// and its buffer holds the layout (checked once per load generation).
bool HoldsLayout(OBJ_tdst_GameObject* object, uint32_t modelKey, LayoutCheck& check);

/// A procedure's run on its object: when it runs the model with the layout,
/// the registers are switched to it for the scope's life; otherwise the
/// procedure reports "not a <model> object" and answers its neutral value.
template <class VarsT>
class Target : public scripts::ModelTarget<VarsT>
{
public:
    Target(OBJ_tdst_GameObject* object, uint32_t modelKey, LayoutCheck& check, const char* procedure)
    {
        if (!HoldsLayout(object, modelKey, check))
        {
            Report(procedure, "not an object of its model");
            return;
        }
        this->Bind(object, VarsT(InstanceOf(object)));
    }

private:
    static AI_tdst_Instance* InstanceOf(OBJ_tdst_GameObject* object);
};

AI_tdst_Instance* InstanceOfObject(OBJ_tdst_GameObject* object);
template <class VarsT>
AI_tdst_Instance* Target<VarsT>::InstanceOf(OBJ_tdst_GameObject* object)
{
    return InstanceOfObject(object);
}

/// An attack's hit list in a model's variables: its count and the AI array
/// of the objects hit (three at most).
struct HitList
{
    Var<VarType::I32> count;
    Arr<VarType::Obj> objects;
};
/// The object enters the list unless it is the attacker, no target (its zone
/// 2 tag has none of the bits 0x43) or listed already; one more than the
/// list holds is reported and left out. Answers whether it entered.
bool EnterHitList(VarBlock& v, const HitList& h, OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* o);
void ClearHitList(VarBlock& v, const HitList& h);

/// Unit vector of v, or v itself when it is null.
MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v);
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float s);
float Length(const MATH_tdst_Vector& v);
bool IsZero(const MATH_tdst_Vector& v);
bool Finite(const MATH_tdst_Vector& v);
}  // namespace enemy::birds
