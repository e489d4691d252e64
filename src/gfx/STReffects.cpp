// Text effects: timed colour and position animations of a range of a string's
// characters, run on the character quads after layout and before drawing.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "gfx/FXmanager.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/STRtext.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHvector.h"

// Keeps an array of effect records in each text object and, during a draw, lets each record
// rewrite the corner colours or points of its characters' quads. The parameters of a record are
// raw 32-bit words, holding a colour or the bits of a float according to the kind. Ids come from
// one counter shared by all texts. The setters work on the current effect, a pointer into such an
// array, so it is dropped whenever records move. Quads are rebuilt from the characters at each
// draw, so an effect has to apply its change again every time.
int32_t STR_gl_NextEffectId = 0;
STR_tdst_TextEffect* STR_gpst_CurrentEffect = nullptr;

namespace
{

float F(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

enum
{
    A,
    B,
    C,
    D
};

void RemoveAt(STR_tdst_Text* t, uint32_t i)
{
    // The last record fills the hole, so the order can change and index i must be looked at again.
    // A pointer to a record may then name another effect, which is why callers also clear
    // STR_gpst_CurrentEffect.
    --t->uc_EffectCount;
    t->ast_Effects[i] = t->ast_Effects[t->uc_EffectCount];
    std::memset(&t->ast_Effects[t->uc_EffectCount], 0, sizeof(STR_tdst_TextEffect));
}

/// The quads of an effect's characters: vertex index of each, or -1.
struct Quads
{
    MATH_tdst_Vector* points;
    uint32_t* colours;
    uint32_t vertexCount;
    int32_t Vertex(const STR_tdst_Text* t, const STR_tdst_String* s, int32_t i) const
    {
        if (!t->pul_GlyphQuads) return -1;
        // Indexed by the character's place in the whole text. 0xFFFFFFFF marks a character without
        // a quad; quad 5 has vertices 20 to 23, and 23 must lie below vertexCount.
        const uint32_t q = t->pul_GlyphQuads[s->uw_First + i];
        return (q != 0xFFFFFFFFu && 4 * q + 3 < vertexCount) ? int32_t(4 * q) : -1;
    }
};

/// Runs one effect; true when it has finished.
bool Run(STR_tdst_Text* t, STR_tdst_TextEffect& e, const Quads& q)
{
    STR_tdst_String* s = STR_GetString(t, uint32_t(e.l_String));
    if (!s || e.l_String < 0) return true;
    // A hidden string keeps its effect, but the clock stands still until it shows again.
    if (s->uw_Flags & (STR_Cuw_Hidden | 0x800)) return false;
    // Resolved at every update, so a range given by markers or as the visible part follows later
    // edits.
    const int32_t first = STR_ResolveStart(t, s, e.l_First);
    const int32_t count = STR_ResolveCount(t, s, first, e.l_Count);
    if (count <= 0) return false;
    const float dt = TIM_gf_FrameTime;
    uint32_t* p = e.aul_Params;
    auto setAll = [&](int32_t v, uint32_t colour) {
        if (v >= 0 && q.colours)
            for (int k = 0; k < 4; ++k) q.colours[v + k] = colour;
    };
    switch (e.ul_Kind & 0xFF)
    {
    case 1:
    {
        // A is the duration and B the time run so far. The colour is read back from the quad, so
        // the fade builds on what an earlier effect left there.
        const float tt = F(p[B]) / F(p[A]);
        for (int32_t i = first; i < first + count; ++i)
        {
            const int32_t v = q.Vertex(t, s, i);
            if (v >= 0 && q.colours) setAll(v, MATH_BlendColor(q.colours[v], 0, tt));
        }
        p[B] = Bits(F(p[B]) + dt);
        return F(p[B]) >= F(p[A]);
    }
    case 2:
    {
        const bool phase = (e.ul_Kind & 0x1000000) != 0;
        uint32_t colour;
        if (!(e.ul_Kind & 0x10000))
        {
            colour = phase ? p[C] : p[D];
        }
        else
        {
            // r runs from -0.5 to 0.5 and m from 0.5 down to 0 and back, so both phases meet at
            // the middle blend and the flip causes no jump. With A = 2 and B = 0.5, r is -0.25 and
            // the factor 0.125, or 0.875 in the other phase.
            const float r = (F(p[B]) - F(p[A]) / 2) / F(p[A]);
            const float m = 2 * r * r;
            colour = MATH_BlendColor(p[C], p[D], phase ? 1 - m : m);
        }
        for (int32_t i = first; i < first + count; ++i) setAll(q.Vertex(t, s, i), colour);
        p[B] = Bits(F(p[B]) + dt);
        if (F(p[B]) >= F(p[A]))
        {
            p[B] = Bits(0.0f);
            e.ul_Kind ^= 0x1000000;
        }
        return false;
    }
    case 3:
    {
        const int32_t v0 = q.Vertex(t, s, first), v1 = q.Vertex(t, s, first + count - 1);
        if (v0 < 0 || v1 < 0 || !q.colours) return false;
        // Corner 0 of the first character and corner 2 of the last span the range; A to D are the
        // colours of its corners, clockwise from the top left.
        const float x0 = q.points[v0].x, y0 = q.points[v0].y;
        const float x1 = q.points[v1 + 2].x, y1 = q.points[v1 + 2].y;
        if (x1 == x0 || y1 == y0) return false;
        for (int32_t i = first; i < first + count; ++i)
        {
            const int32_t v = q.Vertex(t, s, i);
            for (int k = 0; v >= 0 && k < 4; ++k)
            {
                const float tx = (q.points[v + k].x - x0) / (x1 - x0), ty = (q.points[v + k].y - y0) / (y1 - y0);
                const uint32_t top = MATH_BlendColor(p[A], p[B], tx);
                const uint32_t bottom = MATH_BlendColor(p[D], p[C], tx);
                q.colours[v + k] = MATH_BlendColor(top, bottom, ty);
            }
        }
        return false;
    }
    case 4:
    {
        const uint32_t colour = MATH_BlendColor(p[C], p[D], F(p[B]) / F(p[A]));
        for (int32_t i = first; i < first + count; ++i) setAll(q.Vertex(t, s, i), colour);
        p[B] = Bits(F(p[B]) + dt);
        return F(p[B]) >= F(p[A]);
    }
    case 5:
    {
        // D is the duration and f_E the time run, so k is the time left. The height falls with its
        // square: A = 2 gives 18 with 3 left and 2 with 1 left.
        const float k = F(p[D]) - e.f_E;
        const float amplitude = F(p[A]) * k * k, phase = F(p[B]) * k;
        for (int32_t i = first; i < first + count; ++i)
        {
            const int32_t v = q.Vertex(t, s, i);
            if (v < 0) continue;
            const float xm = (q.points[v].x + q.points[v + 2].x) * 0.5f;
            const float up = amplitude * std::fabs(MATH_f_FastSin(xm * F(p[C]) + phase));
            for (int j = 0; j < 4; ++j) q.points[v + j].y -= up;
        }
        e.f_E += dt;
        return e.f_E >= F(p[D]);
    }
    case 6:
    {
        // C is the duration and D the time run. Halfway through, r is 0.5 and the offsets reach a
        // quarter of A and B.
        const float r = 1 - F(p[D]) / F(p[C]);
        const float tt = r * r;
        for (int32_t i = first; i < first + count; ++i)
        {
            const int32_t v = q.Vertex(t, s, i);
            if (v < 0) continue;
            const float dx = tt * MATH_f_RandBetween(-F(p[A]), F(p[A]));
            const float dy = tt * MATH_f_RandBetween(-F(p[B]), F(p[B]));
            for (int j = 0; j < 4; ++j)
            {
                q.points[v + j].x += dx;
                q.points[v + j].y -= dy;
            }
        }
        p[D] = Bits(F(p[D]) + dt);
        return F(p[D]) >= F(p[C]);
    }
    default:
        return false;
    }
}

}  // namespace

// Returns the new id, or -1 without a text or with a full array. The record starts zeroed, elapsed
// time included, and becomes the current effect, so the setter calls that follow find it without a
// search.
int32_t STR_AddTextEffect(OBJ_tdst_GameObject* o, int32_t kind, int32_t slot, int32_t first, int32_t count)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    if (!t || t->uc_EffectCount >= t->uc_EffectCapacity || t->uc_EffectCount >= STR_Cul_EffectCapacity) return -1;
    STR_tdst_TextEffect& e = t->ast_Effects[t->uc_EffectCount++];
    e = STR_tdst_TextEffect{};
    e.ul_Kind = uint32_t(kind) & 0xFF;
    e.l_Id = STR_gl_NextEffectId++;
    e.l_String = slot;
    e.l_First = first;
    e.l_Count = count;
    STR_gpst_CurrentEffect = &e;
    return e.l_Id;
}

void STR_RemoveTextEffect(OBJ_tdst_GameObject* o, int32_t id)
{
    STR_tdst_Text* t = STR_GetObjectText(o);
    STR_gpst_CurrentEffect = nullptr;
    if (!t) return;
    if (id < 0)
    {
        std::memset(t->ast_Effects, 0, sizeof(t->ast_Effects));
        t->uc_EffectCount = 0;
        return;
    }
    for (uint32_t i = 0; i < t->uc_EffectCount; ++i)
        if (t->ast_Effects[i].l_Id == id)
        {
            RemoveAt(t, i);
            return;
        }
}

void STR_RemoveStringEffects(STR_tdst_Text* t, int32_t slot)
{
    STR_gpst_CurrentEffect = nullptr;
    if (!t) return;
    for (uint32_t i = 0; i < t->uc_EffectCount;)
        if (t->ast_Effects[i].l_String == slot)
            RemoveAt(t, i);
        else
            ++i;
}

// Code -1 removes: id 0 clears the whole text, id 1 the effects of string value. Codes from 200
// are the kind times 100 plus an offset. Callers must pass codes of the effect's own kind, because
// the same word is a colour in one kind and a float in another.
void STR_SetTextEffectInt(OBJ_tdst_GameObject* o, int32_t id, int32_t code, int32_t value)
{
    if (code == -1)
    {
        if (id == 0) STR_RemoveTextEffect(o, -1);
        if (id == 1) STR_RemoveStringEffects(STR_GetObjectText(o), value);
        return;
    }
    STR_FindTextEffect(STR_GetObjectText(o), id);
    STR_tdst_TextEffect* e = STR_gpst_CurrentEffect;
    if (!e) return;
    switch (code)
    {
    // Value 1 sets 0x10000, which makes kind 2 blend instead of switch; the phase in bit 24 is
    // kept.
    case 0: e->ul_Kind = (e->ul_Kind & ~0xFF0000u) | (uint32_t(value) & 0xFF) << 16; break;
    case 200: case 302: case 400: e->aul_Params[C] = uint32_t(value); break;
    case 201: case 303: case 401: e->aul_Params[D] = uint32_t(value); break;
    case 300: e->aul_Params[A] = uint32_t(value); break;
    case 301: e->aul_Params[B] = uint32_t(value); break;
    default: break;
    }
}

void STR_SetTextEffectParam(OBJ_tdst_GameObject* o, int32_t id, int32_t code, float value)
{
    STR_FindTextEffect(STR_GetObjectText(o), id);
    STR_tdst_TextEffect* e = STR_gpst_CurrentEffect;
    if (!e) return;
    switch (code)
    {
    case 150: case 250: case 450: case 550: case 650: e->aul_Params[A] = Bits(value); break;
    case 551: case 651: e->aul_Params[B] = Bits(value); break;
    case 552: case 652: e->aul_Params[C] = Bits(value); break;
    case 553: e->aul_Params[D] = Bits(value); break;
    default: break;
    }
}

void STR_UpdateTextEffects(STR_tdst_Text* t)
{
    GEO_tdst_Geometry* g = FX_gst_Work.pst_WorkGeometry;
    const Quads q{g ? g->dst_Point : nullptr, g ? GEO_pul_Colours(g) : nullptr,
                  g ? uint32_t(std::max(g->l_NbPoints, 0)) : 0};
    // Without a work geometry vertexCount is 0 and no quad is touched, though the timed kinds
    // still run on. A removal refills index i, so i advances only when the effect stays.
    for (uint32_t i = 0; i < t->uc_EffectCount;)
    {
        if (Run(t, t->ast_Effects[i], q))
        {
            RemoveAt(t, i);
            STR_gpst_CurrentEffect = nullptr;
        }
        else
        {
            ++i;
        }
    }
}

int32_t STR_SpecularVectorsUnsupported()
{
    ERR_DebugPrintf("Specular vectors no longer supported; use the environment-map layers instead.\n");
    return 0;
}
