#pragma once
// The collision records of a game object as the collision-file readers build
// them: the collision record with its report buffer, zone set and collision
// set; shared zone descriptors and zones; shared collision objects with their
// volume or triangle data, octree and game-material lists. Every record comes
// from the engine's default allocator, zero-filled; pointers are owned unless
// a field says otherwise.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

// ------------------------------------------------------------ overlap list

struct OBJ_tdst_GameObject;

/// Objects the broad phase found overlapping the owner, handed to the pair
/// test. The array has room for 100 entries, or exactly the count once it
/// grew past them.
constexpr uint32_t COL_Cul_OverlapCapacity = 100;
struct COL_tdst_OverlapList
{
    OBJ_tdst_GameObject** ppst_Objects;  ///< owned array; the objects are not owned
    uint32_t ul_Count;
};
/// The object code's name of the overlap list.
using COL_tdst_ReportBuffer = COL_tdst_OverlapList;

// ------------------------------------------------------------ shapes

enum : uint8_t
{
    COL_C_Kind_Box = 1,
    COL_C_Kind_Sphere = 2,
    COL_C_Kind_Cylinder = 3,
    COL_C_Kind_Triangles = 5,
};

struct COL_tdst_Box
{
    MATH_tdst_Vector st_Min;
    MATH_tdst_Vector st_Max;
};
/// The radius keeps the stored word's bits (zones store it as a u32).
struct COL_tdst_Sphere
{
    MATH_tdst_Vector st_Center;
    float f_Radius;
};
struct COL_tdst_Cylinder
{
    MATH_tdst_Vector st_Center;
    float f_Radius;
    float f_Height;
};

// ------------------------------------------------------------ zones

struct COL_tdst_Zone
{
    uint8_t uc_Flags;
    uint8_t uc_Kind;  ///< COL_C_Kind_Box, _Sphere or _Cylinder
    uint8_t uc_Byte2;
    uint8_t uc_Tag;   ///< free for the scripts
    void* p_Shape;    ///< COL_tdst_Box, _Sphere or _Cylinder by kind; null for another kind
};

/// Shared by every zone set that names it; freed when its last user goes.
struct COL_tdst_ZoneDescriptor
{
    uint8_t uc_ZoneCount;
    uint8_t uc_Byte1;
    uint16_t uw_Users;
    COL_tdst_Zone* pst_Zones;  ///< uc_ZoneCount zones
    uint8_t* puc_IndexTable;   ///< 16 bytes, 0xff in a new descriptor
};
constexpr uint32_t COL_Cul_ZoneIndexTableSize = 16;

/// One entry of a zone set's index array: the zone number read from the file
/// and, once prepared, the zone it names (in the set's own table or in the
/// descriptor's).
struct COL_tdst_ZoneIndex
{
    uint32_t ul_Index;
    COL_tdst_Zone* pst_Zone;  ///< not owned; null until prepared
};

/// Detection zones of an object (identity 0x200 / 0x400).
struct COL_tdst_ZoneSet
{
    COL_tdst_ZoneDescriptor* pst_Descriptor;  ///< shared (user count)
    uint8_t uc_ZoneCount;
    uint8_t uc_SharedCount;
    uint8_t uc_OwnCount;
    uint8_t uc_Priority;            ///< compared before a mutual push
    COL_tdst_ZoneIndex* pst_Index;  ///< uc_ZoneCount entries
    COL_tdst_Zone* pst_OwnZones;    ///< uc_OwnCount zones
    uint16_t uw_ActiveMask;         ///< bit n: zone number n takes part
    uint16_t uw_OwnMask;            ///< bit i: zone i comes from the own table
    uint16_t uw_FilterMask;         ///< compared with the low 16 flag bits of game materials
    uint16_t uw_State;              ///< contact and re-test bits between passes
    uint8_t uc_Byte24;
    uint8_t uc_Byte25;
    uint32_t ul_Nudge;              ///< wall nudge allowed when non-zero (1 once read from a file)
    MATH_tdst_Matrix* pst_Matrix;   ///< the object's global matrix at preparation
    OBJ_tdst_GameObject* pst_Owner; ///< the object prepared with it (see COL_tdst_CobSet)
};

// ------------------------------------------------------------ game materials

struct COL_tdst_GameMaterial
{
    uint32_t ul_Flags;  ///< low 16 bits: filter bits
    uint32_t ul_Value1;  ///< first value (float bits)
    uint32_t ul_Value2;  ///< second value (float bits)
    uint8_t uc_Value;
    uint8_t uc_Type;
    uint16_t uw_Id;
};

/// Shared by the collision objects that name it (reference count).
struct COL_tdst_GameMaterialList
{
    uint32_t ul_Count;
    uint32_t* pul_Ids;                    ///< ul_Count ids
    COL_tdst_GameMaterial* pst_Materials; ///< ul_Count materials
    uint32_t ul_RefCount;
};

// ------------------------------------------------------------ triangles

/// Three point indices, then three neighbour words.
struct COL_tdst_Triangle
{
    uint16_t auw_Points[3];
    uint16_t auw_Neighbours[3];
};

struct COL_tdst_Element
{
    uint16_t uw_TriangleCount;
    uint16_t uw_Word;
    uint32_t ul_MaterialId;
    COL_tdst_Triangle* pst_Triangles;  ///< uw_TriangleCount triangles
};

/// Triangles of one element that lie in an octree node.
struct COL_tdst_OctreeEntry
{
    uint16_t uw_Element;
    uint16_t uw_Count;
    uint16_t* puw_Triangles;  ///< uw_Count indices into the element's triangles; null when 0
};

struct COL_tdst_OctreeNode
{
    MATH_tdst_Vector st_Min;
    MATH_tdst_Vector st_Max;
    int32_t l_EntryCount;
    COL_tdst_OctreeEntry* pst_Entries;
};

struct COL_tdst_Octree
{
    int32_t l_NodeCount;
    COL_tdst_OctreeNode* pst_Nodes;
    int32_t l_Room;  ///< nodes the array has room for (a multiple of 50 when read)
    /// Bounds of each run of COL_Cl_OctreeGroupSize nodes, so that a query
    /// passes over whole runs at once; owned, built on first use
    /// (COL_Octree_GetGroups), null until then.
    COL_tdst_Box* pst_Groups;
    int32_t l_GroupCount;
    /// What the ray casts keep about the listed triangles; owned, built on
    /// first use (COL_Octree_GetCastData), dropped with the group bounds.
    struct COL_tdst_OctreeCastData* pst_CastData;
    /// The box of every listed triangle, for the sphere walk; owned, built on
    /// first use (COL_Octree_GetWalkBounds), dropped with the group bounds.
    struct COL_tdst_OctreeWalkBounds* pst_WalkBounds;
};

/// The boxes of the listed triangles in the order the nodes list them: node
/// n's entries from pl_First[n] on, each entry's triangles in a row (six
/// floats a triangle: minimum, then maximum; an axis on which a corner is not
/// a number, or a triangle naming a point that does not exist, spans
/// everything). b_CleanNormals: no face normal has a component below
/// 0.00001 in magnitude other than 0, so cleaning them changes nothing.
struct COL_tdst_OctreeWalkBounds
{
    int32_t l_NodeCount;  ///< the octree's node count when built
    int32_t b_CleanNormals;
    int32_t* pl_First;
    float* pf_Boxes;
};

/// One triangle of an octree node's list: element, index in the element,
/// global face number and its corners' point indices (checked).
struct COL_tdst_ListedTriangle
{
    uint16_t uw_Element;
    uint16_t uw_Triangle;
    uint32_t ul_Face;
    uint16_t auw_Points[3];
};

/// An inner box of the cast hierarchy: the boxes of its two halves side by
/// side, per axis (minimum of half 0, of half 1, maximum of half 0, of
/// half 1), so that one pass of four-float arithmetic clips the segment to
/// both; a half >= 0 names an inner box, ~k names leaf k.
struct COL_tdst_CastNode
{
    float aaf_Bounds[3][4];
    int32_t al_Half[2];
    int32_t al_Unused[2];
};

/// A leaf of the cast hierarchy: up to COL_Cl_OctreeCastLeaf listed
/// triangles side by side (lane k holds triangle k), each value [axis][lane]:
/// the listing's box (the triangle's bounds cut to the box of the octree node
/// that lists it, widened by the cast margin), the first corner, the edges
/// from it to the second and third corners (as the ray-triangle test forms
/// them) and the face normal. Lanes from l_Count on are unused.
struct COL_tdst_CastLeaf
{
    float aaf_Min[3][4];
    float aaf_Max[3][4];
    float aaf_Corner[3][4];
    float aaf_Edge1[3][4];
    float aaf_Edge2[3][4];
    float aaf_Normal[3][4];
    COL_tdst_ListedTriangle ast_Triangles[4];
    int32_t l_Count;
};

/// The octree's triangles as the ray casts walk them: every listing of a
/// node (a triangle listed by two nodes appears twice, cut to each node's
/// box) in one hierarchy of boxes built by the surface-area rule, so that a
/// cast tests only the listings whose boxes the segment crosses, nearest
/// box first. The corners are copies: triangles whose points move keep rest
/// points, and the casts walk those without the octree. Entries naming a
/// triangle or point that does not exist are left out.
struct COL_tdst_OctreeCastData
{
    int32_t l_NodeCount;           ///< the octree's node count when built
    int32_t l_Top;                 ///< the top box (>= 0 an inner box, ~k leaf k); unused without leaves
    int32_t l_LeafCount;           ///< 0: no listed triangle
    COL_tdst_CastNode* pst_Nodes;  ///< inner boxes
    COL_tdst_CastLeaf* pst_Leaves;
};
constexpr int32_t COL_Cl_OctreeCastLeaf = 4;
/// Widening of the listings' boxes, so that a hit on a face lying in a
/// node's boundary plane is not lost to rounding.
constexpr float COL_Cf_OctreeCastMargin = 1e-4f;
constexpr int32_t COL_Cl_OctreeGroupSize = 16;
constexpr int32_t COL_Cl_OctreeNodeStep = 50;

struct COL_tdst_Triangles
{
    uint32_t ul_PointCount;
    uint32_t ul_FaceCount;  ///< one face normal per triangle
    uint32_t ul_ElementCount;
    MATH_tdst_Vector* pst_Points;
    MATH_tdst_Vector* pst_FaceNormals;
    COL_tdst_Element* pst_Elements;
    COL_tdst_Octree* pst_Octree;        ///< null when none
    MATH_tdst_Vector* pst_SavedPoints;  ///< rest points restored at reset; null when none
    uint32_t ul_NeighboursStored;       ///< 1 when the file gave the neighbour words
};

// ------------------------------------------------------------ collision objects

/// Volume data of kinds 1 to 3.
struct COL_tdst_Volume
{
    void* p_Shape;  ///< COL_tdst_Box, _Sphere or _Cylinder by the object's kind
    uint32_t ul_MaterialId;
};

struct COL_tdst_LineEventSet;

enum : uint8_t
{
    COL_C_CobFlag_GameMaterials = 0x1,
    COL_C_CobFlag_Octree = 0x8,
};

/// A collision object, shared by the collision sets that list it.
struct COL_tdst_Cob
{
    uint8_t uc_Kind;
    uint8_t uc_Flags;
    uint16_t uw_Users;
    COL_tdst_GameMaterialList* pst_GameMaterials;  ///< shared; null when none
    void* p_KindData;        ///< COL_tdst_Volume (kinds 1 to 3) or COL_tdst_Triangles (5)
    COL_tdst_LineEventSet* pst_LineEvents;  ///< owned; null when none
};
constexpr uint32_t COL_Cul_MaxCobs = 8;

/// Collision set (identity 0x100).
struct COL_tdst_CobSet
{
    uint8_t uc_Count;
    uint8_t uc_ActiveMask;  ///< 255 in a new set
    uint8_t uc_Byte2;
    uint8_t uc_Byte3;
    COL_tdst_Cob** ppst_Cobs;  ///< uc_Count entries, each shared or null
    /// The object the set was prepared for. Two objects naming one set file
    /// resolve to one record; the second gets a copy of its own.
    OBJ_tdst_GameObject* pst_Owner;
};
/// The object code's older name of the collision set.
using COL_tdst_CollisionSet = COL_tdst_CobSet;

/// An object's collision record.
struct COL_tdst_ObjectCollision
{
    COL_tdst_OverlapList* pst_Report;  ///< overlap list
    COL_tdst_ZoneSet* pst_ZoneSet;
    COL_tdst_CobSet* pst_CollisionSet;
};

// ------------------------------------------------------------ reports and ray hits

/// One contact of the frame between a moving object A and the geometry of an
/// object B, in world coordinates (the world's report table).
struct COL_tdst_Report
{
    OBJ_tdst_GameObject* pst_A;  ///< the object that moved; not owned
    OBJ_tdst_GameObject* pst_B;  ///< the object met, or null; not owned
    MATH_tdst_Vector st_Point;
    MATH_tdst_Vector st_Push;    ///< moves A out of the contact; zero when none is needed
    MATH_tdst_Vector st_Normal;  ///< unit, pointing towards A
    COL_tdst_GameMaterial* pst_Material;  ///< not owned; null when none
    uint32_t ul_Flags;           ///< COL_Cul_Report*
    int32_t l_Triangle;          ///< -1 for volume contacts
    int32_t l_Element;           ///< -1 for volume contacts
    uint32_t ul_Value;
};
constexpr uint32_t COL_Cul_MaxReports = 1000;

/// What the last ray cast hit (kept in the world until another cast hits).
struct COL_tdst_RayHit
{
    OBJ_tdst_GameObject* pst_Object;  ///< not owned
    MATH_tdst_Vector st_Point;
    MATH_tdst_Vector st_Normal;
    int32_t l_Element;                ///< -1 for volume hits
    int32_t l_Triangle;
    int32_t l_Third;
    COL_tdst_GameMaterial* pst_Material;  ///< null for visual hits; not owned
};
constexpr uint32_t COL_Cul_MaxPassedThrough = 16;
