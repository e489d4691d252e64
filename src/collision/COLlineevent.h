#pragma once
// Line events: segments attached to a collision object (ledges, beams,
// poles, climbing edges), loaded with it, and the current world's two lists
// that the shape queries fill and the scripts read.

#include <cstdint>

#include "collision/COLintersect.h"
#include "collision/COLstruct.h"

struct COL_tdst_Cursor;

/// A segment in its owner's local frame.
class COL_CLineEvent
{
public:
    COL_CLineEvent();

    /// An end of this segment equals an end of the other within 2.0 per axis.
    virtual int Touches(const COL_CLineEvent* other) const;
    virtual float DistanceToPointPlaced(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* matrix) const;
    virtual float DistanceToPoint(const MATH_tdst_Vector* point) const;
    virtual int CrossesRectangle(const COL_tdst_Rect* rect) const;
    virtual int CrossesBox(const COL_tdst_OBB* box) const;
    virtual void GetMiddle(MATH_tdst_Vector* out) const;
    virtual uint32_t GetShapeKind() const;
    virtual uint32_t GetClassKind() const;
    virtual uint32_t GetFlags() const;
    /// Same shape kind and both ends equal, in order, within 0.1 per axis.
    virtual int Equals(const COL_CLineEvent* other) const;
    virtual void Reset();
    /// Reads the content form (44 bytes, 48 with a value); answers the bytes
    /// read, 0 when the cursor runs out.
    virtual uint32_t Load(COL_tdst_Cursor* cursor);
    virtual void Translate(const MATH_tdst_Vector* delta0, const MATH_tdst_Vector* delta1);

    const MATH_tdst_Vector* GetDirection() const { return &st_Direction; }
    void ClosestPoint(const MATH_tdst_Vector* point, MATH_tdst_Vector* out) const;
    void ClosestPointPlaced(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* matrix, MATH_tdst_Vector* out) const;

    uint32_t ul_Flags;
    MATH_tdst_Vector ast_Points[2];
    MATH_tdst_Vector st_Direction;
    float f_Size;
    uint32_t ul_Value;
};

/// A segment that follows its owner when it tips over: the current fields
/// are recomputed from the initial ones.
class COL_CLineEventMovable : public COL_CLineEvent
{
public:
    COL_CLineEventMovable();
    uint32_t GetClassKind() const override;
    void Reset() override;
    uint32_t Load(COL_tdst_Cursor* cursor) override;

    const MATH_tdst_Vector* GetInitialPoint(int n) const { return &ast_InitialPoints[n & 1]; }
    const MATH_tdst_Vector* GetInitialDirection() const { return &st_InitialDirection; }

    MATH_tdst_Vector ast_InitialPoints[2];
    MATH_tdst_Vector st_InitialDirection;
};

constexpr uint32_t COL_C_LineEventClass_Base = 1;
constexpr uint32_t COL_C_LineEventClass_Movable = 2;
/// Flags word bit: a value follows the element.
constexpr uint32_t COL_C_LineEventFlag_HasValue = 0x80000000u;

struct COL_tdst_LineEventSet
{
    uint32_t ul_Count;
    COL_CLineEvent** ppst_Elements;
};

constexpr uint32_t COL_Cul_LineEventListSize = 10;
constexpr uint32_t COL_Cul_LineEventLists = 2;

enum : uint32_t
{
    COL_C_LineQuery_Box = 1,
    COL_C_LineQuery_Sphere = 2,
    COL_C_LineQuery_Rect = 6,
};

struct COL_tdst_LineEventEntry
{
    uint32_t ul_Flags;  ///< bit 0: reversed (walked from point 1 to point 0)
    OBJ_tdst_GameObject* pst_Object;  ///< not owned
    COL_CLineEvent* pst_Element;      ///< not owned
};

struct COL_tdst_LineEventList
{
    OBJ_tdst_GameObject* pst_Object;  ///< query object; not owned
    uint32_t ul_ShapeKind;
    float af_Shape[15];
    uint32_t ul_Count;
    COL_tdst_LineEventEntry ast_Entries[COL_Cul_LineEventListSize];
};

// ------------------------------------------------------------ sets

/// Reads a set from the cursor: a count, then per element its class kind
/// and body. A count of 0 gives no set. Answers the bytes read; on bad
/// content 0 with *error set (and no set).
uint32_t COL_LineEventSet_Load(COL_tdst_LineEventSet** set, COL_tdst_Cursor* cursor, const char** error);
/// Frees every element and the array (no destructor runs), count 0, and
/// drops the entries of the current world's lists that name its elements.
void COL_LineEventSet_Free(COL_tdst_LineEventSet* set);
void COL_LineEventSet_ResetAll(COL_tdst_LineEventSet* set);
/// The set of the first collision object of the object's collision set.
COL_tdst_LineEventSet* COL_Cob_GetLineEvents(OBJ_tdst_GameObject* object);
/// Movable elements: points := initial points placed by the matrix,
/// direction := initial direction rotated by it.
void COL_LineEventSet_Place(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* matrix);
/// The quarter or half turn around the centre (in the object's frame) that
/// brings the most vertical of the axes' I, J, K upright: false, with turn
/// untouched, when K already points up.
bool COL_UprightTurn(const MATH_tdst_Matrix* axes, const MATH_tdst_Vector* centre, MATH_tdst_Matrix* turn);
/// Places the movable elements by the quarter or half turn around the centre
/// that the object's axes call for, or resets them.
void COL_LineEventSet_Orient(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* axes,
                             const MATH_tdst_Vector* centre);

// ------------------------------------------------------------ lists

/// List n (0 or 1) of the current world; null for another number or no world.
COL_tdst_LineEventList* COL_LineEventList_Get(uint32_t n);
/// Drops the entries of every list of the world that name the object.
void COL_LineEventLists_ForgetObject(OBJ_tdst_GameObject* object);

int COL_LineEvent_QuerySphere(uint32_t n, OBJ_tdst_GameObject* object, const float* sphere);
int COL_LineEvent_QueryLocalSphere(uint32_t n, OBJ_tdst_GameObject* object, const float* sphere);
int COL_LineEvent_QueryBox(uint32_t n, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* a,
                           const MATH_tdst_Vector* b);
int COL_LineEvent_QueryRect(uint32_t n, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point, float sizeA,
                            float sizeB);
/// An axis-aligned box in world space between corners a and b.
int COL_LineEvent_QueryWorldBox(uint32_t n, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* a,
                                const MATH_tdst_Vector* b);
/// A rectangle in world space: centre, two half-size axes (the second made
/// perpendicular to the first when they are not), normal a x b.
int COL_LineEvent_QueryQuad(uint32_t n, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* centre,
                            const MATH_tdst_Vector* axisA, const MATH_tdst_Vector* axisB);

uint32_t COL_LineEventList_GetCount(uint32_t n);
uint32_t COL_LineEventList_GetKind(uint32_t n, uint32_t i);
uint32_t COL_LineEventList_GetFlags(uint32_t n, uint32_t i);
OBJ_tdst_GameObject* COL_LineEventList_GetObject(uint32_t n, uint32_t i);
bool COL_LineEventList_GetEnd(uint32_t n, uint32_t i, uint32_t e, MATH_tdst_Vector* out);
bool COL_LineEventList_GetEnds(uint32_t n, uint32_t i, MATH_tdst_Vector* start, MATH_tdst_Vector* end);
bool COL_LineEventList_GetVector(uint32_t n, uint32_t i, MATH_tdst_Vector* out);
bool COL_LineEventList_GetDirection(uint32_t n, uint32_t i, MATH_tdst_Vector* out);
float COL_LineEventList_GetSize(uint32_t n, uint32_t i);
uint32_t COL_LineEventList_GetValue(uint32_t n, uint32_t i);
bool COL_LineEventList_GetClosestToQuery(uint32_t n, uint32_t i, MATH_tdst_Vector* out);
bool COL_LineEventList_GetClosestPoint(uint32_t n, uint32_t i, const MATH_tdst_Vector* point, MATH_tdst_Vector* out);
int32_t COL_LineEventList_FindNearest(uint32_t n, const MATH_tdst_Vector* point, uint32_t kind, uint32_t flags);
void COL_LineEventList_Orient(uint32_t n, uint32_t i, const MATH_tdst_Vector* direction);
void COL_LineEventList_Chain(uint32_t n, uint32_t i, uint32_t j);
int32_t COL_LineEventList_FindConnected(uint32_t n, uint32_t i, uint32_t kind, uint32_t flags, uint32_t mode);
int32_t COL_LineEventList_FindConnectedAlong(uint32_t n, uint32_t i, uint32_t kind, uint32_t flags,
                                             const MATH_tdst_Vector* direction, uint32_t mode);
uint32_t COL_LineEventList_CrossSphere(uint32_t n, const MATH_tdst_Vector* centre, float radius, uint32_t kind,
                                       uint32_t flags, MATH_tdst_Vector* points, int32_t* entries,
                                       uint32_t capacity);
uint32_t COL_LineEventList_CrossLocalSphere(uint32_t n, const MATH_tdst_Vector* centre, float radius, uint32_t kind,
                                            uint32_t flags, MATH_tdst_Vector* points, int32_t* entries,
                                            uint32_t capacity);
