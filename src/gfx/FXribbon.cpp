// The ribbon trail (type 12).

#include "gfx/FXribbon.h"

#include <cmath>

#include "gfx/FXcommon.h"
#include "gfx/FXtypes.h"
#include "gfx/GEOobject.h"
#include "pc/TIMframe.h"

namespace
{

constexpr float kStep = 0.02f;
/// Vertices of the trail must stay addressable by 16-bit indices.
constexpr int64_t kMaxVertices = 65535;

// Weighted sum of the three axes. They are not normalised, so their length scales offsets and
// velocities: with ast_Axes[0] = (0, 3, 0), the vector (2, 0, 0) becomes (0, 6, 0).
MATH_tdst_Vector Axes(const FX_tdst_Ribbon* r, const MATH_tdst_Vector& v)
{
    const MATH_tdst_Vector* a = r->ast_Axes;
    return {v.x * a[0].x + v.y * a[1].x + v.z * a[2].x, v.x * a[0].y + v.y * a[1].y + v.z * a[2].y,
            v.x * a[0].z + v.y * a[1].z + v.z * a[2].z};
}

// Each setter ends with this call, so the arrays appear with whichever parameter completes the
// three counts, in any order. Counts refused here stay stored, and a later smaller count gets
// another try.
void Allocate(FX_tdst_Ribbon* r)
{
    if (r->l_Allocated || r->l_PointsPerSection <= 0 || r->l_StripCount <= 0 || r->l_SectionCount <= 0) return;
    // Multiplied in 64 bits because two counts of up to 65535 would overflow 32. Four points by
    // 16383 sections gives 65532 and passes; by 16384 it gives 65536 and is refused.
    if (int64_t(r->l_PointsPerSection) * r->l_SectionCount > kMaxVertices) return;
    r->dst_Profile = static_cast<FX_tdst_RibbonProfile*>(
        FX_AllocZeroed(uint64_t(r->l_PointsPerSection) * sizeof(FX_tdst_RibbonProfile)));
    r->dst_Strips =
        static_cast<FX_tdst_RibbonStrip*>(FX_AllocZeroed(uint64_t(r->l_StripCount) * sizeof(FX_tdst_RibbonStrip)));
    r->dl_SectionFlags = static_cast<int32_t*>(FX_AllocZeroed(uint64_t(r->l_SectionCount) * 4));
    r->dst_Points = static_cast<FX_tdst_RibbonPoint*>(
        FX_AllocZeroed(uint64_t(r->l_SectionCount) * uint64_t(r->l_PointsPerSection) * sizeof(FX_tdst_RibbonPoint)));
    // The allocated point count stays the row stride of dst_Points, so lowering l_PointsPerSection
    // later does not shift the sections already stored.
    r->l_AllocatedPoints = r->l_PointsPerSection;
    r->l_AllocatedStrips = r->l_StripCount;
    r->l_AllocatedSections = r->l_SectionCount;
    // Overwrites an earlier value, so parameter 12111 has to come after the last of the three
    // counts.
    r->l_TextureRows = 4;
    r->l_Current = 0;
    r->l_Allocated = 1;
}

/// A count write: refused when negative, or above the allocated size once
/// the arrays exist (they never grow).
void SetCount(FX_tdst_Ribbon* r, int32_t* field, int32_t allocated, int32_t v)
{
    if (v < 0 || v > 0xFFFF) return;
    if (r->l_Allocated && v > allocated) return;
    *field = v;
}

// Gives the entry chosen with 12104, or null when there is none, and the setters then drop the
// value. Profile values sent before the arrays exist are therefore lost. Strip works the same way
// with 12105.
FX_tdst_RibbonProfile* Profile(FX_tdst_Ribbon* r)
{
    if (!r->l_Allocated || r->l_ProfileEntry < 0 || r->l_ProfileEntry >= r->l_AllocatedPoints) return nullptr;
    return &r->dst_Profile[r->l_ProfileEntry];
}

FX_tdst_RibbonStrip* Strip(FX_tdst_Ribbon* r)
{
    if (!r->l_Allocated || r->l_StripEntry < 0 || r->l_StripEntry >= r->l_AllocatedStrips) return nullptr;
    return &r->dst_Strips[r->l_StripEntry];
}

void* Create(OBJ_tdst_GameObject*)
{
    return FX_AllocZeroed(sizeof(FX_tdst_Ribbon));
}

// Releases the four arrays the ribbon owns, but not the block at p_Data itself, which must not be
// null.
void Free(FX_tdst_Effect* e)
{
    auto* r = static_cast<FX_tdst_Ribbon*>(e->p_Data);
    FX_FreeArray(reinterpret_cast<void**>(&r->dst_Profile));
    FX_FreeArray(reinterpret_cast<void**>(&r->dst_Strips));
    FX_FreeArray(reinterpret_cast<void**>(&r->dl_SectionFlags));
    FX_FreeArray(reinterpret_cast<void**>(&r->dst_Points));
}

void SetFloat(void* data, int32_t param, float v, uint16_t)
{
    auto* r = static_cast<FX_tdst_Ribbon*>(data);
    switch (param)
    {
    case 12000: r->f_Gravity = v; break;
    case 12001:
        if (FX_tdst_RibbonStrip* s = Strip(r)) s->f_AcrossFirst = v;
        break;
    case 12002:
        if (FX_tdst_RibbonStrip* s = Strip(r)) s->f_AcrossSecond = v;
        break;
    case 12003:
        if (FX_tdst_RibbonProfile* p = Profile(r)) p->f_Floor = v;
        break;
    case 12004: r->f_BreakDistance = v; break;
    default: break;
    }
    Allocate(r);
}

void SetInt(void* data, int32_t param, int32_t v, uint16_t)
{
    auto* r = static_cast<FX_tdst_Ribbon*>(data);
    switch (param)
    {
    case 12100: SetCount(r, &r->l_PointsPerSection, r->l_AllocatedPoints, v); break;
    case 12101: SetCount(r, &r->l_StripCount, r->l_AllocatedStrips, v); break;
    case 12102:
        SetCount(r, &r->l_SectionCount, r->l_AllocatedSections, v);
        if (r->l_SectionCount > 0)
        {
            int32_t step = 255 / r->l_SectionCount;
            step = step < 1 ? 1 : (step > 127 ? 127 : step);
            r->ul_AlphaStep = uint32_t(step) << 24;
        }
        break;
    // A non-zero value starts the trail at the current section, and Render then carries it along
    // the ring. Zero empties that section and moves past it; the gap keeps a trail started later
    // from being joined to the old one.
    case 12103:
        if (!r->l_Allocated) break;
        r->dl_SectionFlags[r->l_Current] = v;
        if (v == 0) r->l_Current = (r->l_Current + 1) % r->l_SectionCount;
        break;
    case 12104: r->l_ProfileEntry = v; break;
    case 12105: r->l_StripEntry = v; break;
    case 12106:
        if (FX_tdst_RibbonStrip* s = Strip(r)) s->uw_First = uint16_t(v);
        break;
    case 12107:
        if (FX_tdst_RibbonStrip* s = Strip(r)) s->uw_Second = uint16_t(v);
        break;
    case 12108:
        if (FX_tdst_RibbonStrip* s = Strip(r)) s->uw_Third = uint16_t(v);
        break;
    case 12109:
        if (FX_tdst_RibbonProfile* p = Profile(r)) p->ul_Colour = uint32_t(v);
        break;
    case 12110:
        if (FX_tdst_RibbonProfile* p = Profile(r)) p->ul_Word = uint32_t(v);
        break;
    case 12111: r->l_TextureRows = v; break;
    default: break;
    }
    Allocate(r);
}

void SetVector(void* data, int32_t param, const MATH_tdst_Vector* v, uint16_t)
{
    auto* r = static_cast<FX_tdst_Ribbon*>(data);
    FX_tdst_RibbonProfile* p = Profile(r);
    switch (param)
    {
    case 12200:
        if (p) p->st_Offset = *v;
        break;
    case 12201:
        if (p) p->st_Velocity = *v;
        break;
    case 12202: r->st_Drag = *v; break;
    case 12203:
    case 12204:
    case 12205: r->ast_Axes[param - 12203] = *v; break;
    case 12206: r->st_Source = *v; break;
    case 12207:
        if (p) p->st_OffsetSpread = *v;
        break;
    case 12208:
        if (p) p->st_VelocitySpread = *v;
        break;
    default: break;
    }
    Allocate(r);
}

// Updates the velocity before the position. Gravity is added to z as it stands, so falling needs a
// negative f_Gravity: with -10 and a dt of 0.02, a resting point gets a z velocity of -0.2 and
// drops by 0.004.
void StepSection(FX_tdst_Ribbon* r, int32_t s, float dt)
{
    const int32_t n = r->l_PointsPerSection;
    for (int32_t k = 0; k < n; ++k)
    {
        FX_tdst_RibbonPoint& q = r->dst_Points[s * r->l_AllocatedPoints + k];
        const MATH_tdst_Vector& a = r->dst_Profile[k].st_Acceleration;
        q.st_Velocity.z += dt * r->f_Gravity;
        q.st_Velocity.x += dt * a.x;
        q.st_Velocity.y += dt * a.y;
        q.st_Velocity.z += dt * a.z;
        q.st_Position.x += dt * q.st_Velocity.x;
        q.st_Position.y += dt * q.st_Velocity.y;
        q.st_Position.z += dt * q.st_Velocity.z;
        // Only the height is clamped; the velocity is kept, so a point on the floor goes on
        // sliding in x and y.
        if (q.st_Position.z < q.f_Floor) q.st_Position.z = q.f_Floor;
        // Drag is taken once a step whatever dt is. With a drag of 0.1, a frame split in three
        // leaves 0.9 * 0.9 * 0.9 = 0.729 of the velocity.
        q.st_Velocity.x *= 1.0f - r->st_Drag.x;
        q.st_Velocity.y *= 1.0f - r->st_Drag.y;
        q.st_Velocity.z *= 1.0f - r->st_Drag.z;
    }
}

void StepAll(FX_tdst_Ribbon* r, float dt)
{
    for (int32_t s = 0; s < r->l_SectionCount; ++s)
        if (r->dl_SectionFlags[s]) StepSection(r, s, dt);
}

// Halfway between the first and the last point of a section; the points between them do not count.
MATH_tdst_Vector Midpoint(const FX_tdst_Ribbon* r, int32_t s)
{
    const FX_tdst_RibbonPoint* p = &r->dst_Points[s * r->l_AllocatedPoints];
    const MATH_tdst_Vector& a = p[0].st_Position;
    const MATH_tdst_Vector& b = p[r->l_PointsPerSection - 1].st_Position;
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// Moves the old sections before spawning, so the section written in this frame is drawn where the
// source is now. From the counting to the end of the draw the flags also hold vertex indices.
// Every path returns 1.
int32_t Render(FX_tdst_Effect* e)
{
    auto* r = static_cast<FX_tdst_Ribbon*>(e->p_Data);
    if (!r->l_Allocated) return 1;
    const int32_t sections = r->l_SectionCount, pps = r->l_PointsPerSection, strips = r->l_StripCount;
    if (sections <= 0 || pps <= 0 || strips <= 0) return 1;
    // The section count may have been lowered below the place the ring had reached.
    if (r->l_Current >= sections) r->l_Current = 0;

    // 1. Step.
    float rest = TIM_gf_FrameTime;
    while (rest > kStep)
    {
        StepAll(r, kStep);
        rest -= kStep;
    }
    StepAll(r, rest);

    // 2. Spawn.
    int32_t* flags = r->dl_SectionFlags;
    if (flags[r->l_Current])
    {
        // In the last frame the new section lay too close to its predecessor, so it is written
        // again in place and the ring does not advance.
        if (r->l_MergePending)
            r->l_MergePending = 0;  // the new cross-section replaces the last one
        else
        {
            const int32_t flag = flags[r->l_Current];
            r->l_Current = (r->l_Current + 1) % sections;
            flags[r->l_Current] = flag;
        }
    }
    const int32_t cur = r->l_Current;
    // Runs even when the current flag is 0, so the section already holds points at the source when
    // 12103 turns it on.
    for (int32_t k = 0; k < pps; ++k)
    {
        const FX_tdst_RibbonProfile& pr = r->dst_Profile[k];
        FX_tdst_RibbonPoint& q = r->dst_Points[cur * r->l_AllocatedPoints + k];
        const MATH_tdst_Vector off = {pr.st_Offset.x + FX_f_Random01() * pr.st_OffsetSpread.x,
                                      pr.st_Offset.y + FX_f_Random01() * pr.st_OffsetSpread.y,
                                      pr.st_Offset.z + FX_f_Random01() * pr.st_OffsetSpread.z};
        const MATH_tdst_Vector vel = {pr.st_Velocity.x + FX_f_Random01() * pr.st_VelocitySpread.x,
                                      pr.st_Velocity.y + FX_f_Random01() * pr.st_VelocitySpread.y,
                                      pr.st_Velocity.z + FX_f_Random01() * pr.st_VelocitySpread.z};
        const MATH_tdst_Vector o = Axes(r, off);
        q.st_Position = {r->st_Source.x + o.x, r->st_Source.y + o.y, r->st_Source.z + o.z};
        q.st_Velocity = Axes(r, vel);
        q.st_Normal = {0, 0, 1};
        // Clears the low five bits of the top byte to leave a multiple of 0x20: 0xFF becomes 0xE0,
        // which the fade below takes to exactly 0 in seven steps.
        q.ul_Colour = pr.ul_Colour & ~0x1F000000u;
        q.f_Floor = pr.f_Floor;
    }

    // 3. Merge test, or fading of the oldest cross-sections.
    const int32_t prev = (cur + sections - 1) % sections;
    bool merged = false;
    if (cur != 0 && flags[prev])
    {
        const MATH_tdst_Vector a = Midpoint(r, cur), b = Midpoint(r, prev);
        const MATH_tdst_Vector d = {a.x - b.x, a.y - b.y, a.z - b.z};
        // Half the distance between the midpoints is compared, so a break distance of 1 holds the
        // section back until it is 2 away from its predecessor.
        if (0.5f * std::sqrt(MATH_f_SqrNormVector(&d)) < r->f_BreakDistance)
        {
            r->l_MergePending = 1;
            merged = true;
        }
    }
    if (!merged)
        for (int32_t j = 1; j <= 9 && j < sections; ++j)
        {
            // The sections after the current one in the ring are the oldest. If the ring advances
            // every frame, a section starts to fade nine places ahead and 0xE0 reaches 0 at three
            // places, before the section is emptied at one.
            const int32_t s = (cur + j) % sections;
            for (int32_t k = 0; k < pps; ++k)
            {
                uint32_t& c = r->dst_Points[s * r->l_AllocatedPoints + k].ul_Colour;
                if (c > 0x1FFFFFFFu) c -= 0x20000000u;
            }
        }

    // 4. The end of the trail.
    flags[(cur + 1) % sections] = 0;

    // 5. Counts.
    int32_t active = 0, joined = 0;
    for (int32_t s = 0; s < sections; ++s)
    {
        if (!flags[s]) continue;
        // The odd value is non-zero even for vertex 0, so it still tells active from empty. With 4
        // points a section, the third active one gets 2 * 4 * 2 + 1 = 17, and 17 >> 1 gives vertex
        // 8 back.
        flags[s] = active * pps * 2 + 1;  // first vertex index x 2 + 1
        ++active;
        // The first section's predecessor is the last of the ring.
        if (flags[(s + sections - 1) % sections]) ++joined;
    }
    if (active == 0) return 1;
    const int32_t rows = r->l_TextureRows > 0 ? r->l_TextureRows : 1;
    r->l_Vertices = pps * active;
    r->l_Elements = 2 * strips * joined;
    r->l_UVs = 2 * strips * (rows + 1);

    // 6. The work geometry.
    FX_tdst_WorkArrays w =
        FX_Work(uint32_t(r->l_Vertices), uint32_t(r->l_UVs), uint32_t(r->l_Elements), true, 0);
    int32_t v = 0;
    // Must walk and skip the sections exactly as the counting above does, or the indices kept in
    // the flags would point at other vertices.
    for (int32_t s = 0; s < sections; ++s)
    {
        if (!flags[s]) continue;
        for (int32_t k = 0; k < pps; ++k, ++v)
        {
            const FX_tdst_RibbonPoint& q = r->dst_Points[s * r->l_AllocatedPoints + k];
            w.pst_Points[v] = q.st_Position;
            w.pst_Geometry->dst_PointNormal[v] = q.st_Normal;
            if (w.pul_Colours) w.pul_Colours[v] = q.ul_Colour;
        }
    }

    // 7. Texture coordinates.
    if (r->l_TextureRows != -1)
        for (int32_t i = 0, n = 0; i <= rows; ++i)
        {
            const float f = 1.0f - float(i) / float(rows);
            for (int32_t k = 0; k < strips; ++k)
            {
                w.pst_UVs[n++] = {f, r->dst_Strips[k].f_AcrossFirst};
                w.pst_UVs[n++] = {f, r->dst_Strips[k].f_AcrossSecond};
            }
        }

    // 8. Triangles.
    int32_t t = 0, n = 0;
    // n is the first coordinate of the row a quad starts on. It wraps one row early because the
    // quad also reads the next row: 2 strips and 4 rows wrap at 16, and the highest index used is
    // 19 of 20 coordinates.
    const int32_t wrap = 2 * strips * rows;
    for (int32_t s = 0; s < sections; ++s)
    {
        if (!flags[s]) continue;
        const int32_t p = (s + sections - 1) % sections;
        if (!flags[p])
        {
            // A section without an active predecessor starts a new piece: it draws nothing but
            // still uses up one texture row.
            n += 2 * strips;
            if (n >= wrap) n = 0;
            continue;
        }
        const uint16_t sb = uint16_t(flags[s] >> 1), pb = uint16_t(flags[p] >> 1);
        for (int32_t k = 0; k < strips; ++k)
        {
            const FX_tdst_RibbonStrip& st = r->dst_Strips[k];
            const uint16_t a = st.uw_First < pps ? st.uw_First : 0, b = st.uw_Second < pps ? st.uw_Second : 0;
            const uint16_t s2 = uint16_t(n + 2 * strips);
            // The two triangles share the diagonal from point a of this section to point b of the
            // one before. This section takes the next texture row, the earlier one the current
            // row.
            FX_SetTriangle(&w.pst_Triangles[t++], uint16_t(sb + a), uint16_t(sb + b), uint16_t(pb + b), s2,
                           uint16_t(s2 + 1), uint16_t(n + 1));
            FX_SetTriangle(&w.pst_Triangles[t++], uint16_t(pb + b), uint16_t(pb + a), uint16_t(sb + a), uint16_t(n + 1),
                           uint16_t(n), s2);
            n += 2;
            if (n >= wrap) n = 0;
        }
    }

    // 9. Draw.
    if (FX_b_OwnerVisible(e)) FX_DrawWork(0x100, 0x800);
    // Back to plain active flags for the next frame.
    for (int32_t s = 0; s < sections; ++s)
        if (flags[s]) flags[s] = 1;
    return 1;
}

constexpr uint16_t S = FX_Cuw_DescSetter, N = FX_Cuw_DescNone;
const uint16_t kFloat[21] = {S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, N, N, N, N, N};
const uint16_t kInt[20] = {S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, N, N, N, N, N};
const uint16_t kVector[20] = {S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S};

}  // namespace

const FX_tdst_TypeOps FX_gst_RibbonOps = {&Create, &Free, &Render, nullptr, &SetFloat, &SetInt, &SetVector,
                                          nullptr, nullptr, kFloat, kInt, kVector, nullptr};
