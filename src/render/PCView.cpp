/*
 * Fits a view's rectangle into the screen, then builds its projection. The ratio of height to
 * width decides the rectangle, centring and offsets place it, and the aspect scales one axis of
 * the projection. The input is also written to: a zero width fraction resets both fractions and
 * offsets.
 */
#include "render/PCView.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace
{

/// Truncation toward zero, kept inside the pixel range a viewport can take.
int32_t Trunc(float v)
{
    // The negated test also turns NaN into 0, and the cap below keeps the cast in range.
    if (!(v > 0.0f)) return 0;
    return v >= 1e6f ? 1000000 : (int32_t)v;
}

} // namespace

void PCR_ComputeView(PCR_tdst_ViewInput* in, GPU_Viewport* vp, GPU_Matrix* proj)
{
    int32_t W = (int32_t)in->ul_Width, H = (int32_t)in->ul_Height;
    float aspect = in->l_AspectMode >= 1 && in->l_AspectMode <= 6 ? (float)H / (float)W : in->f_FixedAspect;
    float r = in->f_ProjectionScale * in->f_CameraScale * aspect;
    bool fitHeight = in->ul_FitFlags & 1, fitWidth = in->ul_FitFlags & 2;
    int32_t vw = W, vh = H;
    if (r != 0.0f && std::isfinite(r))
    {
        if (in->ul_FitFlags & 4)
        {
            vh = H;
            vw = Trunc((float)H / r);
            if ((fitHeight && vw > W) || (fitWidth && vw < W))
            {
                vw = W;
                vh = std::min(Trunc((float)W * r), H);
            }
        }
        else
        {
            // On 1280x720 with r 0.75 this asks for 960 lines; the fit-height bit then gives
            // 960x720 instead.
            vw = W;
            vh = Trunc((float)W * r);
            if ((fitHeight && vh > H) || (fitWidth && vh < H))
            {
                vw = Trunc((float)H / r);
                vh = H;
            }
            else
                vh = std::min(vh, H);
        }
    }
    if (in->f_WidthFraction == 0.0f)
    {
        in->f_WidthFraction = in->f_HeightFraction = 1.0f;
        in->f_OffsetX = in->f_OffsetY = 0.0f;
    }
    // Offsets are fractions of the fitted size, added to the centring margin: 960 in 1280 starts
    // at 160.
    int32_t x0 = (int32_t)((float)vw * in->f_OffsetX + (float)((W - vw) / 2));
    int32_t y0 = (int32_t)((float)vh * in->f_OffsetY + (float)((H - vh) / 2));
    *vp = {(uint32_t)std::max(x0, 0), (uint32_t)std::max(y0, 0), (uint32_t)Trunc((float)vw * in->f_WidthFraction),
           (uint32_t)Trunc((float)vh * in->f_HeightFraction), 0.0f, 1.0f};

    memset(proj, 0, sizeof(*proj));
    float p = 1.0f / tanf(in->f_FieldOfView / 2.0f);
    // With this bit the field of view is vertical, otherwise horizontal.
    if (in->ul_FitFlags & 4)
    {
        proj->m[0][0] = p * aspect;
        proj->m[1][1] = -p;
    }
    else
    {
        proj->m[0][0] = p;
        proj->m[1][1] = -(p / aspect);
    }
    proj->m[2][2] = (in->f_Near + in->f_Far) / (in->f_Far - in->f_Near);
    proj->m[2][3] = 1.0f;
    proj->m[3][2] = -0.05f;
}
