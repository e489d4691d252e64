#pragma once
// A small world for the dynamics and collision passes: triangle meshes and
// volumes that others collide with, and balls with a sphere zone, dynamics
// and gravity. Overlap lists are filled by hand (Link) so that each pass can
// be tested on its own; Frame runs the world call's physics in its order.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "collision/COLcob.h"
#include "collision/COLcontext.h"
#include "collision/COLoctree.h"
#include "collision/COLpass.h"
#include "collision/COLprobe.h"
#include "collision/COLresponse.h"
#include "collision/COLsap.h"
#include "collision/COLzone.h"
#include "collision/DYNdynamics.h"
#include "collision/DYNstep.h"
#include "collision/COLobject.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"

namespace phys
{

typedef MATH_tdst_Vector V;

struct Mesh
{
    std::vector<V> points;
    std::vector<uint16_t> words;  // three point indices a triangle
    uint32_t material = 100;

    void Quad(V a, V b, V c, V d)  // counter-clockwise seen from the front
    {
        const uint16_t i = uint16_t(points.size());
        points.insert(points.end(), {a, b, c, d});
        words.insert(words.end(), {i, uint16_t(i + 1), uint16_t(i + 2), i, uint16_t(i + 2), uint16_t(i + 3)});
    }
    void Tri(V a, V b, V c)
    {
        const uint16_t i = uint16_t(points.size());
        points.insert(points.end(), {a, b, c});
        words.insert(words.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
    }
    /// A flat floor at height z, n x n cells over [-h, h]^2 (2 n^2 triangles).
    static Mesh Floor(float h, int n, float z = 0.0f)
    {
        Mesh m;
        const float step = 2.0f * h / float(n);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) m.points.push_back({-h + step * float(i), -h + step * float(j), z});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 2),
                               d = uint16_t(a + n + 1);
                m.words.insert(m.words.end(), {a, b, c, a, c, d});
            }
        return m;
    }
};

inline float Len(const V& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class Scene
{
public:
    WOR_tdst_World world{};

    Scene()
    {
        WOR_World_Init(&world, 256, true);
        WOR_gpst_CurrentWorld = &world;
        COL_gst_Context = COL_tdst_Context{};
        COL_gst_Context.f_FloorThreshold = 0.5f;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        COL_gb_FullSort = 0;
    }
    ~Scene()
    {
        for (OBJ_tdst_GameObject* o : m_Objects)
        {
            WOR_World_DeactivateObject(o, &world);
            WOR_World_RemoveObject(&world, o);
            OBJ_GameObject_Remove(o, false);
        }
        WOR_World_Close(&world);
        WOR_gpst_CurrentWorld = nullptr;
    }

    OBJ_tdst_GameObject* Object(uint32_t identity, V at)
    {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject | identity);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].lType |= MATH_Cul_TypeTranslation;
        if (DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o)) d->pst_Position = &o->pst_Matrices[0].T;
        o->pst_World = &world;
        o->ul_ControlFlags |= OBJ_C_ControlFlag_Live;
        WOR_World_AddObject(&world, o, 0);
        m_Objects.push_back(o);
        return o;
    }

    /// A static object whose collision set holds the mesh (octree when asked).
    OBJ_tdst_GameObject* MeshObject(const Mesh& mesh, V at = {0, 0, 0}, bool octree = false)
    {
        OBJ_tdst_GameObject* o = Object(OBJ_C_IdentityFlag_ColMap, at);
        const COL_tdst_MeshElement element = {uint32_t(mesh.words.size() / 3), mesh.material, mesh.words.data(), 3};
        const COL_tdst_MeshSource source = {uint32_t(mesh.points.size()), mesh.points.data(), 1, &element};
        COL_tdst_Cob* cob = COL_Cob_Add(o, COL_C_Kind_Triangles, const_cast<COL_tdst_MeshSource*>(&source), nullptr);
        COL_Triangles_ComputeNeighbours(cob);
        if (octree) COL_Cob_BuildOctree(cob, 1);
        V lo = mesh.points[0], hi = mesh.points[0];
        for (const V& p : mesh.points)
        {
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
        Box(o, lo, hi);
        Enter(o);
        return o;
    }

    /// A static object with one volume collision object (box: min, max;
    /// sphere: centre, radius).
    OBJ_tdst_GameObject* VolumeObject(uint8_t kind, std::vector<float> shape, V at = {0, 0, 0})
    {
        OBJ_tdst_GameObject* o = Object(OBJ_C_IdentityFlag_ColMap, at);
        COL_tdst_Cob* cob = COL_Cob_Add(o, kind, nullptr, nullptr);
        auto* volume = static_cast<COL_tdst_Volume*>(cob->p_KindData);
        std::memcpy(volume->p_Shape, shape.data(), shape.size() * sizeof(float));
        Box(o, {-10, -10, -10}, {10, 10, 10});
        Enter(o);
        return o;
    }

    /// A collision mover with one sphere zone of the radius at its origin;
    /// with dynamics (active, gravity (0, 0, -10) unless gravity is false).
    OBJ_tdst_GameObject* Ball(V at, float radius, bool dynamics = true, bool gravity = true)
    {
        OBJ_tdst_GameObject* o =
            Object(OBJ_C_IdentityFlag_ZDM | (dynamics ? OBJ_C_IdentityFlag_Dyna : 0u), at);
        OBJ_CreateReportBuffer(o);
        COL_tdst_ZoneSet* z = COL_CreateZoneSet(o);
        z->pst_Descriptor = COL_CreateZoneDescriptor();
        z->pst_Descriptor->uw_Users = 1;
        z->pst_Descriptor->uc_ZoneCount = 1;
        z->pst_Descriptor->pst_Zones = OBJ_New<COL_tdst_Zone>();
        COL_tdst_Zone* zone = &z->pst_Descriptor->pst_Zones[0];
        zone->uc_Kind = COL_C_Kind_Sphere;
        zone->uc_Flags = COL_C_ZoneFlag_Collides | COL_C_ZoneFlag_Queries;
        auto* sphere = static_cast<COL_tdst_Sphere*>(OBJ_p_Alloc(sizeof(COL_tdst_Sphere)));
        sphere->st_Center = {0, 0, 0};
        sphere->f_Radius = radius;
        zone->p_Shape = sphere;
        z->uc_ZoneCount = 1;
        z->uc_SharedCount = 1;
        z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(sizeof(COL_tdst_ZoneIndex)));
        z->pst_Index[0] = {0, zone};
        z->pst_Descriptor->puc_IndexTable[0] = 0;
        z->uw_ActiveMask = 0x1;
        *z->pst_Matrix = o->pst_Matrices[0];
        Box(o, {-radius, -radius, -radius}, {radius, radius, radius});
        if (dynamics)
        {
            DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
            DYN_SetFlags(d, DYN_C_Active | DYN_C_HasForces | (gravity ? 0u : DYN_C_NoGravity), d->ul_Flags);
            d->pst_Forces->st_Gravity = {0, 0, -10};
            d->pst_Forces->af_Friction[0] = 0.0f;
        }
        return o;
    }

    static COL_tdst_ZoneSet* Zones(OBJ_tdst_GameObject* o) { return o->pst_Extended->pst_Collision->pst_ZoneSet; }
    static DYN_tdst_Dynamics* Dyn(OBJ_tdst_GameObject* o) { return DYN_GetObjectDynamics(o); }
    static V Speed(OBJ_tdst_GameObject* o)
    {
        V v;
        DYN_GetSpeedVector(Dyn(o), &v);
        return v;
    }
    static V& Pos(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }

    /// A box volume (corners relative to the translation).
    static void Box(OBJ_tdst_GameObject* o, V lo, V hi)
    {
        if (OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_AABBox) OBJ_BV_ConvertType(o->pst_BV, OBJ_C_BV_AABBox);
        o->pst_BV->st_GMin = o->pst_BV->st_RefMin = lo;
        o->pst_BV->st_GMax = o->pst_BV->st_RefMax = hi;
    }
    /// Enters the broad phase (status 0x80) and sorts it.
    void Enter(OBJ_tdst_GameObject* o)
    {
        if (o->ul_ControlFlags & OBJ_C_ControlFlag_HasCobs) return;
        o->ul_ControlFlags |= OBJ_C_ControlFlag_HasCobs;
        COL_SAP_AddObject(o, world.pst_BroadPhase);
        COL_SAP_SortAxes(world.pst_BroadPhase, 0);
    }
    /// Enters both in the broad phase; b then stands in a's overlap list
    /// while their volumes overlap.
    void Link(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
    {
        Enter(a);
        Enter(b);
    }
    static bool Listed(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
    {
        COL_tdst_OverlapList* l = a->pst_Extended->pst_Collision->pst_Report;
        for (uint32_t i = 0; l && i < l->ul_Count; ++i)
            if (l->ppst_Objects[i] == b) return true;
        return false;
    }

    /// The physics of one world call: dynamics, both passes, responses.
    void Frame()
    {
        DYN_ComputeWorldDynamics(&world);
        COL_ComputeWorldCollisions(&world);
        COL_ComputeElementCollisions(&world);
        COL_ProcessReports(&world, 0);
    }

    uint32_t Count() const { return world.ul_NbReports; }
    COL_tdst_Report& Report(uint32_t i) { return world.pst_CollisionReports[i]; }
    /// Reports of object a (as A) holding all of bits and none of without.
    std::vector<COL_tdst_Report*> ReportsOf(OBJ_tdst_GameObject* a, uint32_t bits = 0, uint32_t without = 0)
    {
        std::vector<COL_tdst_Report*> out;
        for (uint32_t i = 0; i < Count(); ++i)
            if (Report(i).pst_A == a && (Report(i).ul_Flags & bits) == bits && !(Report(i).ul_Flags & without))
                out.push_back(&Report(i));
        return out;
    }

private:
    std::vector<OBJ_tdst_GameObject*> m_Objects;
};

}  // namespace phys
