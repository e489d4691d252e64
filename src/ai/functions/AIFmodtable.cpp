// Morph-table functions: the bound, the rows, their values and floats, rows
// filled from an object's position, and a copy from another object's table.

#include "ai/functions/AIFmodtable.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "modifier/MDFmorph.h"

namespace
{
// A null object gives null just as an object without a morph modifier does, so callers need only
// one test for both cases.
MDF_tdst_Morph* Table(OBJ_tdst_GameObject* o)
{
    return o ? MDF_FindType4(o) : nullptr;
}

/// The table of the object or of its bone (-1: the object itself).
MDF_tdst_Morph* BoneTable(OBJ_tdst_GameObject* o, int32_t bone)
{
    if (!o) return nullptr;
    // A bone that yields no object is passed on as null, and Table turns that into a null table.
    return Table(bone == -1 ? o : OBJ_GetBoneObject(o, bone));
}

// Accepts a null table, so lookups can be chained and only the resulting row needs testing. The
// sign is tested before the cast to unsigned.
MDF_tdst_MorphChannel* Row(MDF_tdst_Morph* t, int32_t row)
{
    return t && row >= 0 && uint32_t(row) < t->ul_ChannelCount ? &t->pst_Channels[row] : nullptr;
}

// The comparison is signed, so the cleared marker -1 passes: with a bound of 4, the values 3 and
// -1 pass and 4 does not. The table is read without a test and must not be null.
bool Below(const MDF_tdst_Morph* t, int32_t value)
{
    return value < int32_t(t->ul_TargetCount);
}

void SetValue(MDF_tdst_Morph* t, int32_t row, int32_t column, int32_t value)
{
    MDF_tdst_MorphChannel* r = Row(t, row);
    // The row test has to come first: a row that was found proves the table is not null, which
    // Below relies on.
    if (r && column >= 0 && uint32_t(column) < r->ul_KeyCount && Below(t, value)) r->pul_Keys[column] = uint32_t(value);
}

/// Row r of other's (or its bone's) table: its floats from the function object.
MDF_tdst_MorphChannel* PlacedRow(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t bone, int32_t row,
                                 float yOffset)
{
    // The row is resolved before anything is read from the function object, which must itself be
    // non-null and have its matrices.
    MDF_tdst_MorphChannel* r = Row(BoneTable(other, bone), row);
    if (!r) return nullptr;
    r->f_Weight = object->pst_Matrices->T.x;
    r->f_Position = object->pst_Matrices->T.y + yOffset;
    return r;
}
}  // namespace

void AI_EvalFunc_MDFTableSetRowFromObject_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t bone,
                                            int32_t row, int32_t p, int32_t q)
{
    // Looked up here as well because PlacedRow returns only the row, while the value checks need
    // the table's bound.
    MDF_tdst_Morph* t = BoneTable(other, bone);
    MDF_tdst_MorphChannel* r = PlacedRow(object, other, bone, row, 0.0f);
    if (!r) return;
    // Each value is checked on its own: a refused p leaves value 0 as it was, yet q can still be
    // stored. The floats are already written by this point.
    if (r->ul_KeyCount >= 1 && Below(t, p)) r->pul_Keys[0] = uint32_t(p);
    if (r->ul_KeyCount >= 2 && Below(t, q)) r->pul_Keys[1] = uint32_t(q);
}

void AI_EvalFunc_MDFTableSetRowPos_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t bone,
                                     int32_t row)
{
    // Only the two floats change; the row's values stay as they are.
    PlacedRow(object, other, bone, row, 1.0f);
}

void AI_EvalFunc_MDFTableSetBoneValue_C(OBJ_tdst_GameObject* object, int32_t bone, int32_t row, int32_t column,
                                        int32_t value)
{
    SetValue(BoneTable(object, bone), row, column, value);
}

void AI_EvalFunc_MDFTableClearBoneRow_C(OBJ_tdst_GameObject* object, int32_t bone, int32_t row)
{
    // The marker 0xffffffff reads back as -1 through GetValue.
    if (MDF_tdst_MorphChannel* r = Row(BoneTable(object, bone), row))
        for (uint32_t c = 0; c < r->ul_KeyCount; ++c) r->pul_Keys[c] = 0xffffffffu;
}

void AI_EvalFunc_MDFTableCopy_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source)
{
    MDF_tdst_Morph* to = Table(object);
    MDF_tdst_Morph* from = Table(source);
    // Two objects may resolve to the same table; returning early leaves its values untouched
    // instead of running them through the bound check.
    if (!to || !from || to == from) return;
    // With 5 rows here and 3 in the source, rows 3 and 4 keep their contents.
    const uint32_t rows = to->ul_ChannelCount < from->ul_ChannelCount ? to->ul_ChannelCount : from->ul_ChannelCount;
    for (uint32_t j = 0; j < rows; ++j)
    {
        MDF_tdst_MorphChannel& d = to->pst_Channels[j];
        const MDF_tdst_MorphChannel& s = from->pst_Channels[j];
        d.f_Weight = s.f_Weight;
        d.f_Position = s.f_Position;
        const uint32_t n = d.ul_KeyCount < s.ul_KeyCount ? d.ul_KeyCount : s.ul_KeyCount;
        // The bound is the destination's, since the two tables may differ: with a bound of 4, a
        // copied 3 stays, 4 becomes -1, and -1 remains -1.
        for (uint32_t c = 0; c < n; ++c)
            d.pul_Keys[c] = Below(to, int32_t(s.pul_Keys[c])) ? s.pul_Keys[c] : 0xffffffffu;
    }
}

namespace
{
// Functions only the interpreter calls.
int32_t GetBound(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Morph* t = Table(o);
    // A result of 0 stands for a missing table as well as for a bound of 0.
    return t ? int32_t(t->ul_TargetCount) : 0;
}
int32_t GetRowCount(OBJ_tdst_GameObject* o)
{
    const MDF_tdst_Morph* t = Table(o);
    return t ? int32_t(t->ul_ChannelCount) : 0;
}
float GetRowX(OBJ_tdst_GameObject* o, int32_t row)
{
    const MDF_tdst_MorphChannel* r = Row(Table(o), row);
    // A missing row reads the same as a stored 0.0.
    return r ? r->f_Weight : 0.0f;
}
void SetRowX(OBJ_tdst_GameObject* o, int32_t row, float value)
{
    if (MDF_tdst_MorphChannel* r = Row(Table(o), row)) r->f_Weight = value;
}
float GetRowY(OBJ_tdst_GameObject* o, int32_t row)
{
    const MDF_tdst_MorphChannel* r = Row(Table(o), row);
    return r ? r->f_Position : 0.0f;
}
void SetRowY(OBJ_tdst_GameObject* o, int32_t row, float value)
{
    if (MDF_tdst_MorphChannel* r = Row(Table(o), row)) r->f_Position = value;
}
int32_t GetValue(OBJ_tdst_GameObject* o, int32_t row, int32_t column)
{
    const MDF_tdst_MorphChannel* r = Row(Table(o), row);
    if (!r) return 0;
    // A column outside the row answers the row's value count, so column -1 can be used to ask for
    // its length. In a row of 3 values, columns -1 and 3 both give 3, which looks the same as a
    // stored 3.
    if (column < 0 || uint32_t(column) >= r->ul_KeyCount) return int32_t(r->ul_KeyCount);
    return int32_t(r->pul_Keys[column]);
}
// Takes the value before the column, the reverse of SetValue, so the two are swapped in the call.
void SetValueOf(OBJ_tdst_GameObject* o, int32_t row, int32_t value, int32_t column)
{
    SetValue(Table(o), row, column, value);
}

// Ties each function number to its name and handler; the static functions above are reached only
// through these rows.
const AI_tdst_FunctionRow kModtableRows[] = {
    AI_ROW(0x203a, MDFTableGetBound, AI_ObjHandler<GetBound>),
    AI_ROW(0x203b, MDFTableGetRowCount, AI_ObjHandler<GetRowCount>),
    AI_ROW(0x203c, MDFTableGetRowX, AI_ObjHandler<GetRowX>),
    AI_ROW(0x203d, MDFTableSetRowX, AI_ObjHandler<SetRowX>),
    AI_ROW(0x203e, MDFTableGetRowY, AI_ObjHandler<GetRowY>),
    AI_ROW(0x203f, MDFTableSetRowY, AI_ObjHandler<SetRowY>),
    AI_ROW(0x2040, MDFTableGetValue, AI_ObjHandler<GetValue>),
    AI_ROW(0x2041, MDFTableSetValue, AI_ObjHandler<SetValueOf>),
    AI_ROW(0x2045, MDFTableSetRowFromObject, AI_ObjHandler<AI_EvalFunc_MDFTableSetRowFromObject_C>),
    AI_ROW(0x2046, MDFTableSetRowPos, AI_ObjHandler<AI_EvalFunc_MDFTableSetRowPos_C>),
    AI_ROW(0x2047, MDFTableSetBoneValue, AI_ObjHandler<AI_EvalFunc_MDFTableSetBoneValue_C>),
    AI_ROW(0x2048, MDFTableClearBoneRow, AI_ObjHandler<AI_EvalFunc_MDFTableClearBoneRow_C>),
    AI_ROW(0x2049, MDFTableCopy, AI_ObjHandler<AI_EvalFunc_MDFTableCopy_C>),
};
}  // namespace

// The extern is needed because a const object at namespace scope would otherwise be local to this
// source file. The row count follows from the array's size, so added rows are counted
// automatically.
extern const AI_tdst_FunctionTable AI_gst_ModTableFunctions{"AIFmodtable.cpp", kModtableRows, sizeof kModtableRows / sizeof kModtableRows[0]};
