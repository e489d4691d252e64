#pragma once
// A unit sphere for the lighting tests: rings x segments points with outward
// normals, as content-kit geometry.

#include <array>
#include <cmath>

#include "contentkit/GraphicWriter.h"

inline contentkit::Geometry UnitSphere(int rings, int segments)
{
    contentkit::Geometry g;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const float th = 3.14159265f * (float(r) + 0.5f) / float(rings);
            const float ph = 6.2831853f * float(s) / float(segments);
            const std::array<float, 3> p = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
            g.points.push_back(p);
            g.normals.push_back(p);
        }
    g.hasNormals = true;
    return g;
}
