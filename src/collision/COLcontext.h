#pragma once
// The collision context: the state of the pass that tests moving objects'
// sphere zones against other objects' collision objects, one pair at a time.
// The pass fills it (the pair, the current zone, collision object, element
// and triangle, the prepared spheres) and the report table reads it when a
// contact is added. One global instance; not re-entrant.

#include <cstdint>

#include "collision/COLstruct.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

constexpr uint32_t COL_Cul_MaxRetests = 50;

struct COL_tdst_Context
{
    uint32_t ul_NbReports;              ///< reports written in this pass (mirrors the world's count)
    WOR_tdst_World* pst_World;
    OBJ_tdst_GameObject* pst_A;         ///< the moving object
    COL_tdst_Zone* pst_Zone;            ///< A's current zone
    COL_tdst_ZoneSet* pst_ZoneSet;      ///< A's zone set
    COL_tdst_ZoneIndex* pst_ZoneIndex;  ///< A's zone set's index array
    MATH_tdst_Matrix* pst_PrevMatrix;   ///< A's matrix at the end of the last pass (its zone set's)
    MATH_tdst_Matrix* pst_Matrix;       ///< A's current matrix
    MATH_tdst_Vector st_Motion;         ///< A's speed in B's frame
    MATH_tdst_Vector st_Centre;         ///< current sphere centre, B's frame
    MATH_tdst_Vector st_PrevCentre;     ///< previous sphere centre, B's frame
    MATH_tdst_Vector st_SweptCentre;    ///< middle of the previous and current centres
    float f_SweptRadius;                ///< half the distance moved plus the radius
    float f_Radius;
    MATH_tdst_Vector st_Movement;       ///< current minus previous centre
    MATH_tdst_Vector st_Direction;      ///< the movement at unit length, or zero
    OBJ_tdst_GameObject* pst_B;         ///< the object met
    COL_tdst_CobSet* pst_CobSet;        ///< B's collision set
    COL_tdst_Cob* pst_Cob;              ///< B's current collision object
    COL_tdst_Element* pst_Element;      ///< current element of a triangle object
    COL_tdst_Triangle* pst_Triangle;    ///< current triangle
    MATH_tdst_Matrix* pst_BMatrix;      ///< B's matrix
    MATH_tdst_Matrix st_BInverse;       ///< B's inverse matrix, once per pair
    float f_FloorThreshold = 0.5f;      ///< a normal whose up component is at least this is a floor
    float f_ContactThreshold;
    MATH_tdst_Vector st_GravityUp;      ///< up derived from A's gravity
    MATH_tdst_Vector* pst_Up;           ///< world up or st_GravityUp
    OBJ_tdst_GameObject* apst_Retest[COL_Cul_MaxRetests];
    uint8_t uc_NbRetests;
    uint32_t ul_StartIndex;             ///< report count when the current iteration began
    int32_t b_UseStart;                 ///< only reports from ul_StartIndex on are scanned
    int32_t b_SingleObject;
    uint32_t ul_Iteration;
};

extern COL_tdst_Context COL_gst_Context;
