// Swinging rope (modifier type 20) and its oscillator.

#include "modifier/MDFrope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "collision/COLintersect.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
using namespace MATH_Val;
}  // namespace

// ---------------------------------------------------------------- oscillator

void Rope2D::Step(float dt)
{
    // The phase advances by 1 / m_fPeriodFactor radians per second, so a full swing lasts 2 pi
    // times the factor: about 4.7 s for 0.75.
    m_fPhase += dt / m_fPeriodFactor;
    float next;
    if (m_fEnvelope < 1.0f)
    {
        if (m_fAccelarationTime == 0.0f)
            ERR_ReportFatal(0, "Libraries/ENGine/Sources/MoDiFier/Rope2D", __LINE__, "m_fAccelarationTime != 0.0f",
                            "m_fAccelarationTime != 0.0f", nullptr, 1);
        // The envelope grows linearly, reaching full amplitude after m_fAccelarationTime seconds;
        // from then on the other branch runs and the time is no longer divided by.
        m_fEnvelope += dt / m_fAccelarationTime;
        next = std::sin(m_fPhase) * m_fAmplitude * m_fEnvelope;
    }
    else
        next = std::sin(m_fPhase) * m_fAmplitude;
    // Compares the last movement with the coming one, so it must run before the values are
    // shifted. Values 0.2, 0.3, 0.28 move by 0.1 and then -0.02, which sets m_ulTurned for this
    // step.
    float a = m_fValue - m_fPrevious, b = next - m_fValue;
    m_ulTurned = ((a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f)) ? 1u : 0u;
    m_fPrevious = m_fValue;
    m_fValue = next;
}

// Ignored while a swing is active, so repeated calls do not restart the phase. A positive
// acceleration time fades the swing in from nothing; otherwise it has full amplitude at once.
void Rope2D::Start(float direction, float accelerationTime)
{
    if (m_ulActive) return;
    m_ulActive = 1;
    if (accelerationTime > 0.0f)
    {
        m_fEnvelope = 0.0f;
        m_fAccelarationTime = accelerationTime;
    }
    else
    {
        m_fEnvelope = 1.0f;
        m_fAccelarationTime = 0.0f;
    }
    // Starting at pi sends the sine to the negative side first.
    m_fPhase = direction < 0.0f ? MDF_Cf_Pi : 0.0f;
}

// Unlike Start, this neither tests nor sets m_ulActive, so it also changes a running swing, and it
// can begin with a partly grown envelope.
void Rope2D::Set(float direction, float accelerationTime, float envelope, float periodFactor)
{
    m_fPeriodFactor = periodFactor;
    if (accelerationTime > 0.0f)
    {
        m_fAccelarationTime = accelerationTime;
        m_fEnvelope = envelope;
    }
    else
    {
        m_fAccelarationTime = 0.0f;
        m_fEnvelope = 1.0f;
    }
    m_fPhase = direction < 0.0f ? MDF_Cf_Pi : 0.0f;
}

// Works back from the current value to a phase, so that Step can carry on from an angle that was
// measured instead of computed.
void Rope2D::Rephase()
{
    m_ulTurned = 0;
    if (m_fValue == 0.0f && m_fPrevious == 0.0f)
    {
        m_fPhase = 0.0f;
        return;
    }
    // Divides by the amplitude Step would use now, including an unfinished envelope. A zero
    // amplitude gives s = 0.
    float div = m_fEnvelope < 1.0f ? m_fEnvelope * m_fAmplitude : m_fAmplitude;
    float s = div != 0.0f ? m_fValue / div : 0.0f;
    // The value can exceed the present amplitude, and asin of a number beyond 1 is not a number.
    s = std::clamp(s, -1.0f, 1.0f);
    m_fPhase = std::asin(s);
    // Two phases share one sine, and the last movement selects between them. Both branches end up
    // within 0 to 2 pi: the first from pi / 2 to 3 pi / 2, the second in the remaining quarters.
    if (m_fPrevious <= m_fValue)
        m_fPhase = MDF_Cf_Pi - m_fPhase;
    else if (m_fPhase < 0.0f)
        m_fPhase += 2.0f * MDF_Cf_Pi;
}

void Rope2D::Reflect()
{
    // With both values equal, the next Step sees no earlier movement and so reports no turn.
    m_fPrevious = m_fValue;
    // Mirrors the phase about the next multiple of pi / 2: 0.785 becomes 2.356.
    m_fPhase = std::ceil(m_fPhase / (MDF_Cf_Pi / 2.0f)) * MDF_Cf_Pi - m_fPhase;
}

// ---------------------------------------------------------------- nodes

MATH_tdst_Vector* MDF_Rope_NodePosition(MDF_tdst_RopeNode* n)
{
    // Free points carry their position in the node; the others share the translation of their
    // object's matrix, so writing through the pointer moves the object. Null means there is no
    // object or matrix, which callers have to test.
    if (n->ul_Kind == MDF_C_RopeFreeRead || n->ul_Kind == MDF_C_RopeFree) return &n->st_Embedded;
    return n->pst_Object && n->pst_Object->pst_Matrices ? &n->pst_Object->pst_Matrices->T : nullptr;
}

namespace
{
bool IsFreePoint(const MDF_tdst_RopeNode& n) { return n.ul_Kind == MDF_C_RopeFreeRead || n.ul_Kind == MDF_C_RopeFree; }
// With flag 0x20 clear, the oscillator places the grabbed node; with it set, the nodes hang by
// spring force and gravity.
bool SwingMode(const MDF_tdst_Rope* d) { return !(d->ul_Flags & 0x20u); }

// Index of the first grabbed node, or -1 when nobody holds the rope.
int32_t GrabIndex(const MDF_tdst_Rope* d)
{
    for (uint32_t i = 0; i < d->ul_NodeCount; ++i)
        if (d->pst_Nodes[i].ul_Kind == MDF_C_RopeGrab) return int32_t(i);
    return -1;
}

// Tells the relaxation which nodes it may not move. A grabbed node counts as fixed just in swing
// mode, where the oscillator has already placed it.
bool Fixed(const MDF_tdst_Rope* d, const MDF_tdst_RopeNode& n)
{
    return n.ul_Kind == MDF_C_RopeFixed || (n.ul_Kind == MDF_C_RopeGrab && SwingMode(d));
}

// Does not test the anchor; callers check HasAnchor first.
V AnchorPos(const MDF_tdst_RopeNode& n) { return n.pst_Anchor->pst_Matrices->T; }
bool HasAnchor(const MDF_tdst_RopeNode& n) { return n.pst_Anchor && n.pst_Anchor->pst_Matrices; }

/// The swing plane from a direction: flag 0x2 or 0x4, and 0x8 for the negative side.
void ChoosePlane(MDF_tdst_Rope* d, const V& D)
{
    const MATH_tdst_Matrix* M = d->pst_Owner->pst_Matrices;
    float p = Dot(D, M->I), q = Dot(D, M->J);
    d->ul_Flags &= ~(0x2u | 0x4u | 0x8u);
    if (std::fabs(q) < std::fabs(p))
    {
        d->ul_Flags |= 0x2u;
        if (p < 0.0f) d->ul_Flags |= 0x8u;
    }
    else
    {
        d->ul_Flags |= 0x4u;
        if (q < 0.0f) d->ul_Flags |= 0x8u;
    }
}

// Measures how far the offset leans out of the vertical, about the axis given by row. An offset
// straight down gives 0; row (1, 0, 0) with offset (0, 0.5, -0.866) gives asin(0.5), about 0.524.
// The clamp guards asin against rounding.
float HorizontalAngle(const V& row, const V& offset)
{
    V u = Unit(offset);
    V n{u.y, -u.x, 0.0f};
    return std::asin(std::clamp(Dot(row, n), -1.0f, 1.0f));
}

// The count is cleared with the pointer, so loops over the nodes find nothing until RopeLoad fills
// them again.
void FreeNodes(MDF_tdst_Rope* d)
{
    OBJ_Free(d->pst_Nodes);
    d->pst_Nodes = nullptr;
    d->ul_NodeCount = 0;
}

void RopeCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Rope*>(OBJ_p_Alloc(sizeof(MDF_tdst_Rope)));
    m->p_Data = d;
    if (source)
    {
        const auto* s = static_cast<const MDF_tdst_Rope*>(source);
        *d = *s;
        // The structure copy still points at the source's nodes. It is dropped before the copy
        // gets its own array, or both ropes would free the same one.
        d->pst_Nodes = nullptr;
        if (s->ul_NodeCount && s->pst_Nodes)
        {
            uint32_t bytes = uint32_t(s->ul_NodeCount * sizeof(MDF_tdst_RopeNode));
            d->pst_Nodes = static_cast<MDF_tdst_RopeNode*>(OBJ_p_Alloc(bytes));
            std::memcpy(d->pst_Nodes, s->pst_Nodes, bytes);
        }
        else
            d->ul_NodeCount = 0;
    }
    else
    {
        // The block comes from OBJ_p_Alloc, which runs no constructor, so the oscillator is
        // constructed in place.
        new (&d->st_Swing) Rope2D();
        d->f_ValueD = 10.0f;
        d->f_ValueE = 0.5f;
        d->f_Damping = 0.05f;
        d->f_HangStiffness = 10.0f;
        d->l_Sound = -1;
    }
    m->ul_Flags = MDF_Cul_EnginePass;
    // Set after the copy, which has brought in the source's owner.
    d->pst_Owner = owner;
    MDF_Rope_ResolveNodes(m);
    // RopeApply takes the owner's movement from this position; a stale one would shift the nodes
    // by the whole difference.
    if (owner && owner->pst_Matrices) d->st_OwnerLast = owner->pst_Matrices->T;
}

void RopeDestroy(MDF_tdst_Modifier* m)
{
    if (auto* d = static_cast<MDF_tdst_Rope*>(m->p_Data)) FreeNodes(d);
    MDF_FreeData(m);
}

// Returns the rope to rest with nobody holding it: nodes are looked up again, forces cleared,
// anchors reset to the owner and the oscillator set to full envelope at angle 0.
void RopeReinit(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Rope*>(m->p_Data);
    if (!d) return;
    MDF_Rope_ResolveNodes(m);
    for (uint32_t i = 0; i < d->ul_NodeCount; ++i)
    {
        MDF_tdst_RopeNode& n = d->pst_Nodes[i];
        if (n.ul_Kind == MDF_C_RopeFreeRead) n.ul_Kind = MDF_C_RopeFree;
        // Equal current and previous positions mean no speed in the Verlet step.
        if (!IsFreePoint(n))
            if (V* p = MDF_Rope_NodePosition(&n)) n.st_Prev = *p;
        n.st_Force = V{};
        // Fixed nodes get no anchor. The rest hang from the owner, which the swing and hanging
        // code measure their distance to.
        n.pst_Anchor = n.ul_Kind == MDF_C_RopeFixed ? nullptr : d->pst_Owner;
        if (n.ul_Kind == MDF_C_RopeGrab || n.ul_Kind == MDF_C_RopeLocked) n.ul_Kind = MDF_C_RopeMovable;
    }
    if (d->pst_Owner && d->pst_Owner->pst_Matrices) d->st_OwnerLast = d->pst_Owner->pst_Matrices->T;
    // Ends a turn (0x10) and a held swing (0x40), and asks the next RopeApply to detach the node
    // objects (0x80).
    d->ul_Flags = (d->ul_Flags & ~(0x10u | 0x40u)) | 0x80u;
    d->ul_Rewound = 0;
    Rope2D& o = d->st_Swing;
    o.m_fEnvelope = 1.0f;
    o.m_fAccelarationTime = 1.0f;
    o.m_fPhase = o.m_fValue = o.m_fPrevious = 0.0f;
    o.m_ulTurned = o.m_ulActive = 0;
}

void SetPos(MDF_tdst_RopeNode& n, const V& p)
{
    if (V* q = MDF_Rope_NodePosition(&n)) *q = p;
}

// Pushes a node out of the objects its own collision report lists. Spheres and triangle sets are
// handled; other shape kinds are passed over.
void Collide(MDF_tdst_Rope* d, MDF_tdst_RopeNode& n)
{
    OBJ_tdst_GameObject* self = n.pst_Object;
    if (!self || !self->pst_Extended || !self->pst_Extended->pst_Collision) return;
    const COL_tdst_OverlapList* list = self->pst_Extended->pst_Collision->pst_Report;
    V* pos = MDF_Rope_NodePosition(&n);
    if (!list || !list->ppst_Objects || !pos) return;
    uint32_t count = std::min(list->ul_Count, COL_Cul_OverlapCapacity);
    for (uint32_t k = 0; k < count; ++k)
    {
        OBJ_tdst_GameObject* o = list->ppst_Objects[k];
        // The owner is left out, and so are objects without the ColMap flag, a collision set or a
        // matrix.
        if (!o || o == d->pst_Owner || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !o->pst_Extended ||
            !o->pst_Extended->pst_Collision || !o->pst_Extended->pst_Collision->pst_CollisionSet || !o->pst_Matrices)
            continue;
        const COL_tdst_CobSet* set = o->pst_Extended->pst_Collision->pst_CollisionSet;
        for (uint32_t c = 0; c < set->uc_Count && c < 8 && set->ppst_Cobs; ++c)
        {
            const COL_tdst_Cob* cob = set->ppst_Cobs[c];
            // Bit c of the mask switches shape c on, which is why the loop stops at 8.
            if (!cob || !(set->uc_ActiveMask & (1u << c)) || !cob->p_KindData) continue;
            if (cob->uc_Kind == COL_C_Kind_Sphere)
            {
                const auto* vol = static_cast<const COL_tdst_Volume*>(cob->p_KindData);
                const auto* s = static_cast<const COL_tdst_Sphere*>(vol->p_Shape);
                if (!s) continue;
                float sphere[4];
                V centre;
                MATH_TransformPointNoScale(&centre, o->pst_Matrices, &s->st_Center);
                sphere[0] = centre.x;
                sphere[1] = centre.y;
                sphere[2] = centre.z;
                // The largest axis scale is used, so a sphere scaled unevenly is treated as its
                // widest extent.
                sphere[3] = s->f_Radius * MATH_f_GetMaxScale(o->pst_Matrices);
                V from = Sub(n.st_Prev, centre);
                float fromLen = Length(from);
                // The node already started inside: it is put on the surface along the line from
                // the centre. With radius 2 and a start 1 unit out along x, it lands 2 units out.
                // At the exact centre there is no direction, so it stays.
                if (fromLen < sphere[3])
                {
                    *pos = fromLen > 0.0f ? Add(centre, Scale(from, sphere[3] / fromLen)) : *pos;
                    continue;
                }
                // Otherwise the path from the previous to the current position is tested, so that
                // a fast node cannot pass through the sphere between two frames.
                V travel = Sub(*pos, n.st_Prev);
                float len = Length(travel);
                if (len <= 0.0f) continue;
                V dir = Scale(travel, 1.0f / len);
                V hit;
                float dist = 0.0f;
                if (COL_RayHitSphere(&n.st_Prev, &dir, sphere, &hit, len, &dist) && dist >= 0.0f && dist < len)
                    *pos = hit;
            }
            else if (cob->uc_Kind == COL_C_Kind_Triangles)
            {
                V travel = Sub(*pos, n.st_Prev);
                float len = Length(travel);
                if (len < 0.0001f) continue;
                const auto* tri = static_cast<const COL_tdst_Triangles*>(cob->p_KindData);
                if (!tri->pst_Points || !tri->pst_Elements) continue;
                // The triangle points are in the object's own space, so the node's previous
                // position is brought there, and the hit is brought back at the end.
                MATH_tdst_Matrix inv;
                MATH_InvertMatrix(&inv, o->pst_Matrices);
                V prevLocal;
                MATH_TransformPoint(&prevLocal, &inv, &n.st_Prev);
                // Starting from the length travelled rejects surfaces farther away than the node
                // moved.
                float best = len;
                V bestPoint{};
                bool found = false;
                for (uint32_t e = 0; e < tri->ul_ElementCount; ++e)
                {
                    const COL_tdst_Element& el = tri->pst_Elements[e];
                    for (uint32_t t = 0; t < el.uw_TriangleCount && el.pst_Triangles; ++t)
                    {
                        const uint16_t* idx = el.pst_Triangles[t].auw_Points;
                        // A triangle naming a point outside the array is skipped before its points
                        // are read.
                        if (idx[0] >= tri->ul_PointCount || idx[1] >= tri->ul_PointCount ||
                            idx[2] >= tri->ul_PointCount)
                            continue;
                        const V &a = tri->pst_Points[idx[0]], &b = tri->pst_Points[idx[1]],
                                &cc = tri->pst_Points[idx[2]];
                        V e1 = Sub(b, a), e2 = Sub(cc, a), nrm;
                        MATH_CrossProduct(&nrm, &e1, &e2);
                        MATH_NormalizeVectorOrZero(&nrm, &nrm);
                        float tt = 0.0f;
                        V pt;
                        if (COL_RayHitsTriangle(&prevLocal, &nrm, &a, &b, &cc, &tt, &pt, 1))
                        {
                            // tt becomes the signed distance from the previous position to the hit
                            // along the triangle's normal. Hits up to 0.05 behind still count, and
                            // the smallest value wins.
                            tt = Dot(Sub(pt, prevLocal), nrm);
                            if (tt > -0.05f && tt < best)
                            {
                                best = tt;
                                bestPoint = pt;
                                found = true;
                            }
                        }
                    }
                }
                if (!found) continue;
                MATH_TransformPoint(pos, o->pst_Matrices, &bestPoint);
                // With both positions on the surface the node loses its speed. The sphere branch
                // leaves the previous position alone.
                n.st_Prev = *pos;
            }
        }
    }
}

// One simulation step. The oscillator places the grabbed node, a pending turn rotates the rope,
// forces move the nodes, and relaxation restores the segment lengths; collision and node
// orientation follow. The order matters because later stages correct the positions earlier ones
// wrote.
void RopeApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Rope*>(m->p_Data);
    if (!d || (m->ul_Flags & MDF_Cul_Frozen) || !d->pst_Owner || !d->pst_Owner->pst_Matrices) return;
    const float dt = TIM_gf_FrameTime;
    const uint32_t n = d->ul_NodeCount;
    MDF_tdst_RopeNode* nodes = d->pst_Nodes;
    OBJ_tdst_GameObject* owner = d->pst_Owner;
    // During a rewind the rope is not simulated. It just records the positions, and ul_Rewound
    // makes the first normal step afterwards pick the motion up again.
    if (MDF_gst_Services.pfn_IsRewinding())
    {
        d->ul_Rewound = 1;
        for (uint32_t i = 0; i < n; ++i)
            if (V* p = MDF_Rope_NodePosition(&nodes[i])) nodes[i].st_Prev = *p;
        return;
    }
    bool swing = SwingMode(d);
    // The oscillator did not run during the rewind, so its angle is measured again from the
    // grabbed node.
    if (d->ul_Rewound && swing) MDF_Rope_SyncSwing(d);
    V moved = Sub(owner->pst_Matrices->T, d->st_OwnerLast);
    if (Dot(moved, moved) > 0.0f)
        for (uint32_t i = 0; i < n; ++i)
            if (V* p = MDF_Rope_NodePosition(&nodes[i])) *p = Sub(*p, moved);
    int32_t g = GrabIndex(d);

    // The swing sound.
    Rope2D& osc = d->st_Swing;
    if (swing)
    {
        // l_Sound of -1 means ready to play. The sound starts as the moving rope passes within
        // 0.08 of the middle, and the turn at the end of the swing makes it ready again, so it
        // plays once per pass. A held swing (0x40) starts none.
        if (d->l_Sound == -1 && !(d->ul_Flags & 0x40u))
        {
            if (osc.m_fValue != osc.m_fPrevious && std::fabs(osc.m_fValue) < 0.08f)
                d->l_Sound = MDF_gst_Services.pfn_PlaySound(owner, 2, 0x60076u, 0);
        }
        else if (d->l_Sound != -1 && osc.m_ulTurned)
            d->l_Sound = -1;
    }
    else if (d->l_Sound != -1 && g >= 0)
    {
        V* p = MDF_Rope_NodePosition(&nodes[g]);
        if (p && Length(Sub(*p, nodes[g].st_Prev)) < 0.1f)
        {
            MDF_gst_Services.pfn_StopSound(d->l_Sound, 0.1f);
            d->l_Sound = -1;
        }
    }

    // Done once after RopeReinit: the node objects lose their father in the hierarchy, then the
    // flag is cleared.
    if (d->ul_Flags & 0x80u)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            OBJ_tdst_GameObject* o = IsFreePoint(nodes[i]) ? nullptr : nodes[i].pst_Object;
            if (o && OBJ_HasFather(o)) o->pst_Base->pst_Hierarchy->pst_Father = nullptr;
        }
        d->ul_Flags &= ~0x80u;
    }

    // Swing placement.
    if (swing && !(d->ul_Flags & 0x40u) && g >= 0)
    {
        osc.Step(dt);
        MDF_tdst_RopeNode& grab = nodes[g];
        V* gp = MDF_Rope_NodePosition(&grab);
        if (HasAnchor(grab) && gp)
        {
            // The present distance to the anchor is kept, so the swing changes the direction of
            // the rope and not its length.
            float dist = Length(Sub(*gp, AnchorPos(grab)));
            grab.st_Prev = *gp;
            // Works on a copy, so the owner itself does not swing.
            MATH_tdst_Matrix M = *owner->pst_Matrices;
            if (grab.pst_Anchor != owner) M.T = AnchorPos(grab);
            if (d->ul_Flags & 0x4u)
                MATH_RotateMatrixX(&M, osc.m_fValue);
            else if (d->ul_Flags & 0x2u)
                MATH_RotateMatrixY(&M, osc.m_fValue);
            // A point straight below the anchor, carried round by the rotated matrix: at distance
            // 3 it is (0, 0, -3) before the rotation.
            V local{0.0f, 0.0f, -dist};
            MATH_TransformPoint(gp, &M, &local);
            if (g > 0 && nodes[g - 1].ul_Kind == MDF_C_RopeLocked)
            {
                // Locked nodes before the grabbed one get targets on the same line, one segment
                // apart. At distance 3 with segment 1, the nearest aims at z = -2. They are drawn
                // halfway towards the target after the relaxation.
                for (int32_t k = 1; g - k >= 0 && nodes[g - k].ul_Kind == MDF_C_RopeLocked; ++k)
                {
                    MDF_tdst_RopeNode& l = nodes[g - k];
                    if (V* lp = MDF_Rope_NodePosition(&l)) l.st_Prev = *lp;
                    V t{0.0f, 0.0f, float(k) * d->f_SegmentLength - dist};
                    MATH_TransformPoint(&l.st_Target, &M, &t);
                }
            }
            else if (uint32_t(g + 1) < n && nodes[g + 1].ul_Kind == MDF_C_RopeLocked)
            {
                // With no locked node before the grabbed one, a locked node after it is placed
                // directly, one segment further down.
                V t{0.0f, 0.0f, -dist - d->f_SegmentLength};
                V placed;
                MATH_TransformPoint(&placed, &M, &t);
                SetPos(nodes[g + 1], placed);
            }
        }
    }

    // Turning.
    if (!d->ul_Rewound && (d->ul_Flags & 0x10u) && d->f_TurnFactor > 0.0f)
    {
        // Speeds up over the first f_TurnRamp radians and slows down over the last. The 0.2 limit
        // keeps some speed, so the turn still reaches its end.
        if (std::fabs(d->f_TurnAngle) < d->f_TurnRamp)
            d->f_TurnSpeed += dt * d->f_TurnAccel;
        else if (std::fabs(d->f_TurnAngle) > MDF_Cf_Pi / 2.0f - d->f_TurnRamp &&
                 std::fabs(d->f_TurnSpeed - dt * d->f_TurnAccel) > 0.2f)
            d->f_TurnSpeed -= dt * d->f_TurnAccel;
        float step = dt * d->f_TurnSpeed * d->f_TurnFactor;
        float next = d->f_TurnAngle + step;
        // The last step is cut to end exactly at a quarter turn: at 1.5, a step of 0.1 shrinks to
        // about 0.07. Clearing 0x10 then ends the turn.
        if (next > MDF_Cf_Pi / 2.0f || next < -MDF_Cf_Pi / 2.0f)
        {
            float end = next > 0.0f ? MDF_Cf_Pi / 2.0f : -MDF_Cf_Pi / 2.0f;
            step = end - d->f_TurnAngle;
            next = end;
            d->ul_Flags &= ~0x10u;
        }
        d->f_TurnAngle = next;
        if (g >= 0 && HasAnchor(nodes[g]))
        {
            OBJ_tdst_GameObject* pivot = nodes[g].pst_Anchor;
            // Copied, because the owner's matrix changes below and the pivot may be the owner
            // itself.
            V c = pivot->pst_Matrices->T;
            MATH_tdst_Matrix turn;
            V up{0.0f, 0.0f, 1.0f};
            MATH_MakeRotationAroundPoint(&turn, &c, &up, step, nullptr, true);
            MATH_tdst_Matrix* om = owner->pst_Matrices;
            V t = om->T;
            MATH_RotateMatrixZ(om, step);
            MATH_TransformPoint(&om->T, &turn, &t);
            for (uint32_t i = 0; i < n; ++i)
            {
                MDF_tdst_RopeNode& nd = nodes[i];
                // Nodes hanging from another anchor do not belong to this turn.
                if (nd.pst_Anchor != pivot || IsFreePoint(nd)) continue;
                if (V* p = MDF_Rope_NodePosition(&nd))
                {
                    V q = *p;
                    MATH_TransformPoint(p, &turn, &q);
                    // The previous position turns as well; otherwise the Verlet step would read
                    // the rotation as speed.
                    q = nd.st_Prev;
                    MATH_TransformPoint(&nd.st_Prev, &turn, &q);
                }
            }
        }
    }

    // Forces.
    float hold = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        MDF_tdst_RopeNode& nd = nodes[i];
        V* p = MDF_Rope_NodePosition(&nd);
        if (nd.ul_Kind == MDF_C_RopeFixed || !p) continue;
        if (!swing)
        {
            if (!HasAnchor(nd)) continue;
            V a = AnchorPos(nd);
            // The rest point lies straight below the anchor at the node's present distance. An
            // anchor at (0, 0, 10) and a node at (3, 0, 6) are 5 apart, so it is drawn towards (0,
            // 0, 5).
            V T{a.x, a.y, a.z - Length(Sub(a, *p))};
            nd.st_Force = Add(nd.st_Force, Add(Scale(Sub(T, *p), d->f_HangStiffness), d->st_Gravity));
            // Moving the previous position closer takes away speed; a damping of 0.05 removes 5
            // percent per step.
            nd.st_Prev = Add(nd.st_Prev, Scale(Sub(*p, nd.st_Prev), d->f_Damping));
        }
        else if (int32_t(i) == g)
            hold = float(n - uint32_t(g) - 1) * dt;
        else
        {
            // In swing mode this replaces what MDF_Rope_AddForce gathered.
            nd.st_Force = d->st_Gravity;
            if (g >= 0 && int32_t(i) > g)
            {
                // Nodes after the grabbed one come later in this loop, so hold is already set from
                // the number of nodes below the grab.
                V* gp = MDF_Rope_NodePosition(&nodes[g]);
                if (!gp) continue;
                // L is 85 percent of the rope length between the grab and this node. A node less
                // than L below the grab is pushed down, harder the higher it is: with segment 1
                // and two nodes down, L is 1.7, and a node 0.85 below gets half the push. At or
                // above the grab the push is full.
                float L = float(int32_t(i) - g) * d->f_SegmentLength * 0.85f;
                float B = p->z - gp->z;
                if (B > -L)
                {
                    float push = hold * 960.0f;
                    if (B <= 0.0f && L > 0.0f) push *= 1.0f - (-B / L);
                    nd.st_Force.z -= push;
                }
            }
            else if (g >= 0 && HasAnchor(nd))
            {
                // Nodes before the grab also get a force along the line between grab and anchor.
                // With a negative gravity z it points from the anchor towards the grab, which
                // keeps that part of the rope taut.
                V* gp = MDF_Rope_NodePosition(&nodes[g]);
                if (gp) nd.st_Force = Add(nd.st_Force, Scale(Unit(Sub(AnchorPos(nd), *gp)), d->st_Gravity.z));
            }
        }
    }

    // Verlet step.
    float s = std::min(dt, 0.033333335f);
    for (uint32_t i = 0; i < n; ++i)
    {
        MDF_tdst_RopeNode& nd = nodes[i];
        V* p = MDF_Rope_NodePosition(&nd);
        // Fixed nodes stay put, and in swing mode the oscillator has already placed the grabbed
        // one.
        if (!p || nd.ul_Kind == MDF_C_RopeFixed || (nd.ul_Kind == MDF_C_RopeGrab && swing)) continue;
        // Set by MDF_Rope_ResolveNodes: after a new lookup the nodes start from rest instead of
        // taking the jump as speed.
        if (d->ul_Flags & 0x1u) nd.st_Prev = *p;
        // The speed is the difference of the two positions: at 1.0 after 0.9, a node without force
        // goes on to 1.1.
        V next = Add(Sub(Scale(*p, 2.0f), nd.st_Prev), Scale(nd.st_Force, s * s));
        nd.st_Prev = *p;
        *p = next;
        // Forces last one step; MDF_Rope_AddForce adds to the next one.
        nd.st_Force = V{};
    }
    d->ul_Flags &= ~0x1u;

    // Relaxation, from the pivot down.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            V* p = MDF_Rope_NodePosition(&nodes[i]);
            // The first node hangs from the owner itself, which is treated as fixed and so is not
            // moved.
            V* before = i == 0 ? &owner->pst_Matrices->T : MDF_Rope_NodePosition(&nodes[i - 1]);
            if (!p || !before) continue;
            bool beforeFixed = i == 0 || Fixed(d, nodes[i - 1]);
            bool fixed = Fixed(d, nodes[i]);
            V r = Sub(*before, *p);
            float len = Length(r);
            // Two points in one place give no direction to correct along.
            if (len == 0.0f) continue;
            // e is the excess length, negative when the segment is too short. At 1.2 with segment
            // 1, two loose nodes move 0.1 towards one another; if one end is fixed, the other
            // takes the whole 0.2.
            float e = len - d->f_SegmentLength;
            V u = Scale(r, 1.0f / len);
            if (beforeFixed)
            {
                if (!fixed) *p = Add(*p, Scale(u, e));
            }
            else if (fixed)
                *before = Sub(*before, Scale(u, e));
            else
            {
                *p = Add(*p, Scale(u, e * 0.5f));
                *before = Sub(*before, Scale(u, e * 0.5f));
            }
        }
    }

    // Runs after the relaxation, which could otherwise pull nodes back into the obstacle.
    if (d->ul_Flags & 0x100u)
        for (uint32_t i = 0; i < n; ++i)
        {
            MDF_tdst_RopeNode& nd = nodes[i];
            if (IsFreePoint(nd) || nd.ul_Kind == MDF_C_RopeFixed || (int32_t(i) == g && swing)) continue;
            Collide(d, nd);
        }

    if (swing)
        for (uint32_t i = 0; i < n; ++i)
            if (nodes[i].ul_Kind == MDF_C_RopeLocked)
                if (V* p = MDF_Rope_NodePosition(&nodes[i])) *p = Add(*p, Scale(Sub(nodes[i].st_Target, *p), 0.5f));

    // Orientation of the node objects (free points have no axes).
    if (!d->ul_Rewound)
    {
        const V I0 = owner->pst_Matrices->I;
        for (uint32_t i = 0; i < n; ++i)
        {
            MDF_tdst_RopeNode& nd = nodes[i];
            if (IsFreePoint(nd) || !nd.pst_Object || !nd.pst_Object->pst_Matrices) continue;
            V* before = i == 0 ? &owner->pst_Matrices->T : MDF_Rope_NodePosition(&nodes[i - 1]);
            if (!before) continue;
            MATH_tdst_Matrix* M = nd.pst_Object->pst_Matrices;
            // K runs from the previous node to this one, and the cross products complete a
            // right-angled frame. Straight down with I0 = (1, 0, 0) gives J = (0, -1, 0) and I =
            // (1, 0, 0).
            V K = Unit(Sub(M->T, *before)), J, I;
            MATH_CrossProduct(&J, &K, &I0);
            J = Unit(J);
            MATH_CrossProduct(&I, &J, &K);
            M->I = I;
            M->J = J;
            M->K = K;
            M->lType |= MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation;
        }
    }
    // Taken last because a turn may have moved the owner in this step, and that must not count as
    // movement in the next.
    d->st_OwnerLast = owner->pst_Matrices->T;
    // Swapping current and previous values reverses the direction of motion recorded while time
    // ran backwards, for the oscillator as well as the nodes.
    if (d->ul_Rewound)
    {
        d->ul_Rewound = 0;
        std::swap(osc.m_fValue, osc.m_fPrevious);
        osc.Rephase();
        for (uint32_t i = 0; i < n; ++i)
            if (V* p = MDF_Rope_NodePosition(&nodes[i])) std::swap(*p, nodes[i].st_Prev);
    }
}

uint32_t RopeLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Rope*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    // The format number decides which fields follow. Those of higher formats stand in front, so
    // the tests run from high to low, and format 0 ends right after this number.
    uint32_t f = OBJ_Cursor_U32(c);
    if (f > 3)
    {
        d->st_Swing.m_fAmplitude = OBJ_Cursor_Float(c);
        d->st_Swing.m_fPeriodFactor = OBJ_Cursor_Float(c);
        // Format 4 stores a period factor, which is read to keep the cursor in place and then
        // replaced by 0.75.
        if (f == 4) d->st_Swing.m_fPeriodFactor = 0.75f;
    }
    if (f > 2)
    {
        d->f_Damping = OBJ_Cursor_Float(c);
        d->f_HangStiffness = OBJ_Cursor_Float(c);
    }
    if (f > 1)
    {
        d->f_ValueD = OBJ_Cursor_Float(c);
        d->f_ValueE = OBJ_Cursor_Float(c);
    }
    d->pst_Owner = m->pst_Owner;
    if (f == 0) return uint32_t(c->pc - start);
    d->f_SegmentLength = OBJ_Cursor_Float(c);
    OBJ_Cursor_Vector(c, &d->st_Gravity);
    d->ul_ValueF = OBJ_Cursor_U32(c);
    d->ul_ValueG = OBJ_Cursor_U32(c);
    d->ul_Flags = OBJ_Cursor_U32(c);
    uint32_t count = OBJ_Cursor_U32(c);
    // Released before the count is checked, so a refused count leaves a rope without nodes.
    FreeNodes(d);
    // A node takes 4 bytes at least (a free point has no object number).
    if (!OBJ_Cursor_Fits(c, count, 4) || count > MDF_Cul_RopeMaxNodes)
    {
        c->b_Bad = true;
        return uint32_t(c->pc - start);
    }
    if (count) d->pst_Nodes = static_cast<MDF_tdst_RopeNode*>(OBJ_p_Alloc(count * sizeof(MDF_tdst_RopeNode)));
    d->ul_NodeCount = count;
    for (uint32_t i = 0; i < count && !c->b_Bad; ++i)
    {
        MDF_tdst_RopeNode& nd = d->pst_Nodes[i];
        nd.ul_Kind = OBJ_Cursor_U32(c);
        switch (nd.ul_Kind)
        {
        case MDF_C_RopeMovable:
        case MDF_C_RopeFixed:
        case MDF_C_RopeGrab:
        case MDF_C_RopeFreeRead:
        case MDF_C_RopeLocked:
            // A number within the modifier's group; MDF_Rope_ResolveNodes turns it into an object.
            nd.ul_Number = OBJ_Cursor_U32(c);
            break;
        case MDF_C_RopeFree:
            break;
        default:
            c->b_Bad = true;  // a kind the rope does not know
        }
    }
    return uint32_t(c->pc - start);
}
}  // namespace

void MDF_Rope_ResolveNodes(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Rope*>(m->p_Data);
    // Set before the group test, so the next step starts from rest even when no objects can be
    // looked up.
    d->ul_Flags |= 0x1u;
    if (!MDF_GetGroup(m)) return;
    for (uint32_t i = 0; i < d->ul_NodeCount; ++i)
    {
        MDF_tdst_RopeNode& n = d->pst_Nodes[i];
        if (n.ul_Kind == MDF_C_RopeFreeRead)
        {
            n.ul_Kind = MDF_C_RopeFree;
            continue;
        }
        if (n.ul_Kind == MDF_C_RopeFree) continue;
        n.pst_Object = MDF_GetGroupObject(m, int32_t(n.ul_Number));
        // Previous position equals current position, so the object joins without speed.
        if (n.pst_Object && n.pst_Object->pst_Matrices) n.st_Prev = n.pst_Object->pst_Matrices->T;
    }
}

// Switches to swing mode and takes over the present motion, measuring the grabbed node's previous
// and current angle for Rephase. The owner and its matrix must exist, as they are not tested here.
void MDF_Rope_SyncSwing(MDF_tdst_Rope* d)
{
    d->ul_Flags &= ~0x20u;
    const MATH_tdst_Matrix* M = d->pst_Owner->pst_Matrices;
    // R is the axis the rope swings about: J for plane 0x2, otherwise I, matching the rotations in
    // RopeApply.
    const V& R = (d->ul_Flags & 0x2u) ? M->J : M->I;
    for (uint32_t i = 0; i < d->ul_NodeCount; ++i)
    {
        MDF_tdst_RopeNode& n = d->pst_Nodes[i];
        V* p = MDF_Rope_NodePosition(&n);
        if (n.ul_Kind != MDF_C_RopeGrab || !HasAnchor(n) || !p) continue;
        d->st_Swing.m_fPrevious = HorizontalAngle(R, Sub(n.st_Prev, AnchorPos(n)));
        d->st_Swing.m_fValue = HorizontalAngle(R, Sub(*p, AnchorPos(n)));
    }
    d->st_Swing.Rephase();
}

void MDF_Rope_Grab(MDF_tdst_Rope* d, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* direction)
{
    if (!d->pst_Owner || !d->pst_Owner->pst_Matrices) return;
    // With both plane flags clear, MDF_Rope_Turn chooses a plane from the direction and returns
    // before using the zero times.
    d->ul_Flags &= ~(0x2u | 0x4u);
    MDF_Rope_Turn(d, direction, 0.0f, 0.0f);
    int32_t candidate = -1;
    uint32_t n = d->ul_NodeCount;
    for (uint32_t i = 0; i < n; ++i)
    {
        MDF_tdst_RopeNode& nd = d->pst_Nodes[i];
        if (IsFreePoint(nd)) continue;
        // Another grabbed node is let go first, together with a locked neighbour, so that one grab
        // remains.
        if (nd.ul_Kind == MDF_C_RopeGrab && nd.pst_Object != object)
        {
            nd.ul_Kind = MDF_C_RopeMovable;
            if (i > 0 && d->pst_Nodes[i - 1].ul_Kind == MDF_C_RopeLocked)
                d->pst_Nodes[i - 1].ul_Kind = MDF_C_RopeMovable;
            else if (i + 1 < n && d->pst_Nodes[i + 1].ul_Kind == MDF_C_RopeLocked)
                d->pst_Nodes[i + 1].ul_Kind = MDF_C_RopeMovable;
        }
        if (nd.pst_Object == object && (nd.ul_Kind == MDF_C_RopeMovable || nd.ul_Kind == MDF_C_RopeLocked ||
                                        nd.ul_Kind == MDF_C_RopeGrab))
        {
            // Made movable for now; it becomes the grab below if it has an anchor. If several
            // nodes carry the object, the last one wins.
            nd.ul_Kind = MDF_C_RopeMovable;
            candidate = int32_t(i);
        }
    }
    if (candidate < 0 || !HasAnchor(d->pst_Nodes[candidate])) return;
    d->pst_Nodes[candidate].ul_Kind = MDF_C_RopeGrab;
    // The nodes between anchor and grab follow the straight line set by the swing; free points are
    // left out.
    for (int32_t i = 0; i < candidate; ++i)
        if (!IsFreePoint(d->pst_Nodes[i])) d->pst_Nodes[i].ul_Kind = MDF_C_RopeLocked;
    // MDF_Rope_SyncSwing clears 0x20. Saving and restoring it aligns the oscillator without
    // leaving the hanging mode.
    uint32_t free = d->ul_Flags & 0x20u;
    MDF_Rope_SyncSwing(d);
    d->ul_Flags |= free;
}

void MDF_Rope_Release(MDF_tdst_Rope* d)
{
    for (uint32_t i = 0; i < d->ul_NodeCount; ++i)
    {
        uint32_t& k = d->pst_Nodes[i].ul_Kind;
        if (k == MDF_C_RopeGrab || k == MDF_C_RopeLocked) k = MDF_C_RopeMovable;
    }
    // The plane is forgotten, so the next grab chooses a new one. Flag 0x20 is kept, and so the
    // current mode.
    d->ul_Flags &= ~(0x2u | 0x4u | 0x8u | 0x10u);
    d->st_Swing.Stop();
}

void MDF_Rope_StartSwing(MDF_tdst_Rope* d, float direction)
{
    if (d->ul_Flags & 0x20u) MDF_Rope_SyncSwing(d);
    bool two = (d->ul_Flags & 0x2u) != 0, eight = (d->ul_Flags & 0x8u) != 0;
    // Turns the caller's direction into the sign of the oscillator angle. It flips for 0x2 alone
    // and for 0x4 with 0x8, and stays for 0x4 alone and for 0x2 with 0x8.
    if (two != eight) direction = -direction;
    // The swing takes 5.5 s to grow to full amplitude. The call has no effect on an active
    // oscillator.
    d->st_Swing.Start(direction, 5.5f);
}

void MDF_Rope_SetSwing(MDF_tdst_Rope* d, float direction, float accelerationTime, float envelope, float periodFactor)
{
    if (d->ul_Flags & 0x20u) MDF_Rope_SyncSwing(d);
    bool two = (d->ul_Flags & 0x2u) != 0, eight = (d->ul_Flags & 0x8u) != 0;
    if (two != eight) direction = -direction;
    d->st_Swing.Set(direction, accelerationTime, envelope, periodFactor);
    MDF_gst_Services.pfn_PlaySound(d->pst_Owner, 2, 0x60074u, 0);
}

void MDF_Rope_StopSwing(MDF_tdst_Rope* d)
{
    d->st_Swing.Stop();
    // Hands the grabbed node over to the spring and gravity forces of the hanging mode.
    d->ul_Flags |= 0x20u;
    MDF_gst_Services.pfn_PlaySound(d->pst_Owner, 2, 0x60078u, 0);
}

void MDF_Rope_HoldSwing(MDF_tdst_Rope* d, bool on)
{
    if (!on)
    {
        d->ul_Flags &= ~0x40u;
        return;
    }
    int32_t g = GrabIndex(d);
    if (g < 0) return;
    // Without this the held node would keep its last speed, as measured by MDF_Rope_IsStill.
    if (V* p = MDF_Rope_NodePosition(&d->pst_Nodes[g])) d->pst_Nodes[g].st_Prev = *p;
    d->st_Swing.Reflect();
    // While 0x40 is set, RopeApply neither steps the oscillator nor places the grabbed node.
    d->ul_Flags |= 0x40u;
}

// Points the swing along a new direction. If it lies mostly in the present plane, a change of the
// side flag is enough; otherwise a quarter turn is prepared, which RopeApply carries out.
void MDF_Rope_Turn(MDF_tdst_Rope* d, const MATH_tdst_Vector* direction, float a, float b)
{
    if (!d->pst_Owner || !d->pst_Owner->pst_Matrices) return;
    d->f_TurnFactor = 1.0f;
    const MATH_tdst_Matrix* M = d->pst_Owner->pst_Matrices;
    float p = Dot(*direction, M->I), q = Dot(*direction, M->J);
    float side;
    if (!(d->ul_Flags & (0x2u | 0x4u)))
    {
        ChoosePlane(d, *direction);
        return;
    }
    if (d->ul_Flags & 0x2u)
    {
        if (std::fabs(q) < std::fabs(p))
        {
            d->ul_Flags = p < 0.0f ? (d->ul_Flags | 0x8u) : (d->ul_Flags & ~0x8u);
            return;
        }
        side = q;
    }
    else
    {
        if (std::fabs(p) < std::fabs(q))
        {
            d->ul_Flags = q < 0.0f ? (d->ul_Flags | 0x8u) : (d->ul_Flags & ~0x8u);
            return;
        }
        side = p;
    }
    // a is the whole duration and b the time for speeding up and for slowing down. The area under
    // that speed curve, accel * b * (a - b), has to be a quarter turn: a = 1 and b = 0.25 give an
    // acceleration of about 8.38 and a ramp angle of 0.26. A zero span gives no acceleration
    // instead of a division by zero.
    float span = b * (a - b);
    float accel = span != 0.0f ? (MDF_Cf_Pi / 2.0f) / span : 0.0f;
    // The turn goes the negative way when the new direction and the present side have different
    // signs.
    if ((side < 0.0f) != ((d->ul_Flags & 0x8u) != 0)) accel = -accel;
    d->f_TurnAccel = accel;
    d->f_TurnRamp = b * b * std::fabs(accel) / 2.0f;
    d->f_TurnSpeed = 0.0f;
    d->f_TurnAngle = 0.0f;
    d->ul_Flags |= 0x10u;
}

// Compares the movement of one step, not a speed per second. With no grabbed node, or none with a
// position, the rope counts as still.
bool MDF_Rope_IsStill(MDF_tdst_Rope* d, float tolerance)
{
    int32_t g = GrabIndex(d);
    if (g < 0) return true;
    V* p = MDF_Rope_NodePosition(&d->pst_Nodes[g]);
    return !p || Length(Sub(*p, d->pst_Nodes[g].st_Prev)) <= tolerance;
}

// Angle as a share of the full amplitude: 0.15 of 0.3 gives 0.5. Zero amplitude gives 0.
float MDF_Rope_SwingPosition(const MDF_tdst_Rope* d)
{
    float a = d->st_Swing.m_fAmplitude;
    return a != 0.0f ? std::clamp(d->st_Swing.m_fValue / a, -1.0f, 1.0f) : 0.0f;
}

float MDF_Rope_SwingSpeed(const MDF_tdst_Rope* d) { return d->st_Swing.Speed(TIM_gf_FrameTime); }
float MDF_Rope_GetAmplitude(const MDF_tdst_Rope* d) { return d->st_Swing.m_fAmplitude; }
float MDF_Rope_GetEnvelope(const MDF_tdst_Rope* d) { return d->st_Swing.m_fEnvelope; }
bool MDF_Rope_HasTurned(const MDF_tdst_Rope* d) { return d->st_Swing.m_ulTurned != 0; }
float MDF_Rope_GetTurnSpeed(const MDF_tdst_Rope* d) { return d->f_TurnSpeed; }
void MDF_Rope_SetTurnFactor(MDF_tdst_Rope* d, float factor) { d->f_TurnFactor = factor; }

namespace
{
// Free points are skipped, and a null object matches nothing, so nodes without an object are not
// returned.
int32_t NodeOf(const MDF_tdst_Rope* d, OBJ_tdst_GameObject* object)
{
    for (uint32_t i = 0; object && i < d->ul_NodeCount; ++i)
        if (!IsFreePoint(d->pst_Nodes[i]) && d->pst_Nodes[i].pst_Object == object) return int32_t(i);
    return -1;
}
}  // namespace

// A negative result means that the object is not on the rope or that its node has no anchor or
// position.
float MDF_Rope_NodeAnchorDistance(MDF_tdst_Rope* d, OBJ_tdst_GameObject* object)
{
    int32_t i = NodeOf(d, object);
    if (i < 0 || !HasAnchor(d->pst_Nodes[i])) return -1.0f;
    V* p = MDF_Rope_NodePosition(&d->pst_Nodes[i]);
    return p ? Length(Sub(*p, AnchorPos(d->pst_Nodes[i]))) : -1.0f;
}

bool MDF_Rope_IsAtOrAboveFixedNode(const MDF_tdst_Rope* d, OBJ_tdst_GameObject* object)
{
    int32_t i = NodeOf(d, object);
    if (i < 0) return false;
    // Nodes are ordered from the anchor downwards, so the search runs from this node to the end
    // and includes the node itself.
    for (uint32_t j = uint32_t(i); j < d->ul_NodeCount; ++j)
        if (d->pst_Nodes[j].ul_Kind == MDF_C_RopeFixed) return true;
    return false;
}

OBJ_tdst_GameObject* MDF_Rope_GetNodeAnchor(const MDF_tdst_Rope* d, OBJ_tdst_GameObject* object)
{
    int32_t i = NodeOf(d, object);
    return i < 0 ? nullptr : d->pst_Nodes[i].pst_Anchor;
}

// Adds to whatever has gathered since the last step, on all nodes carrying the object.
void MDF_Rope_AddForce(MDF_tdst_Rope* d, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* force)
{
    for (uint32_t i = 0; i < d->ul_NodeCount; ++i)
    {
        MDF_tdst_RopeNode& n = d->pst_Nodes[i];
        if (!IsFreePoint(n) && n.pst_Object == object) n.st_Force = Add(n.st_Force, *force);
    }
}

void MDF_Rope_StartSwingToward(MDF_tdst_Rope* d, const MATH_tdst_Vector* direction, float duration, float ramp)
{
    // The turn comes first because MDF_Rope_StartSwing reads the plane and side flags that it
    // sets.
    MDF_Rope_Turn(d, direction, duration, ramp);
    MDF_Rope_StartSwing(d, 1.0f);
}

void MDF_Rope_SetSwingTarget(MDF_tdst_Rope* d, float angle)
{
    // A negative, infinite or undefined angle is ignored and the old amplitude stays.
    if (std::isfinite(angle) && angle >= 0.0f) d->st_Swing.m_fAmplitude = angle;
}

int32_t MDF_Rope_GetHoldKind(const MDF_tdst_Rope* d, OBJ_tdst_GameObject* object)
{
    return MDF_Rope_IsAtOrAboveFixedNode(d, object) ? 3 : 1;
}

// Measures how far the grabbed node moved in the last step, and answers false in swing mode or
// without a grab.
bool MDF_Rope_IsAnchorNear(MDF_tdst_Rope* d, float distance)
{
    if (!(d->ul_Flags & 0x20u)) return false;
    const int32_t g = GrabIndex(d);
    if (g < 0) return false;
    V* p = MDF_Rope_NodePosition(&d->pst_Nodes[g]);
    return p && Length(Sub(*p, d->pst_Nodes[g].st_Prev)) < distance;
}

// The sign gives the direction of the turn, and 0 means that none has been set up.
float MDF_Rope_GetTurnSide(const MDF_tdst_Rope* d) { return d->f_TurnAccel; }

const MDF_tdst_Desc MDF_gst_Desc_Rope = {20, RopeCreate, RopeDestroy, RopeApply, MDF_EmptyOperation,
                                         RopeLoad, RopeReinit, nullptr};
