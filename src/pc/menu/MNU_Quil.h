#pragma once

// What the menu framework's engine classes share: reading a front-end file
// (the front-end data pack first, then the disk), the page-to-screen scale
// and the quad drawer.

#include <cstdint>
#include <string>
#include <vector>

struct PCNamedTexture;

/// Draws one textured quad in screen pixels (the renderer's rotated quad).
using MNU_tdpfn_DrawQuad = uint32_t (*)(float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight,
                                        float vBottom, uint32_t colour0, uint32_t colour1, uint32_t colour2,
                                        uint32_t colour3, float angle, uint32_t blendMode, PCNamedTexture* texture);
/// The renderer's quad; the renderer tests watch the menu's quads through it.
extern MNU_tdpfn_DrawQuad MNU_gpfn_DrawQuad;

/// The entry path (an engine path with backslashes) of the front-end data
/// pack, in lower case with slashes, read whole; false when no pack is open
/// or it has no such entry.
bool MNU_ReadFromPack(const std::string& path, std::vector<uint8_t>* data);
/// The file at path read whole from the disk. A file that cannot be opened
/// or is empty fails with "[Error] <who>::LoadFileFromDisk() - <what> file
/// '<path>' was not found" (or "is empty").
bool MNU_ReadFromDisk(const std::string& path, std::vector<uint8_t>* data, const char* who, const char* what);

/// Screen pixels per page unit, across and down (the last loaded package's
/// page size against the renderer's screen size).
float MNU_ScaleX();
float MNU_ScaleY();
/// Pixel edges of a quad: a low edge floor(v) - 0.5, a high one ceil(v) - 0.5.
float MNU_LowEdge(float v);
float MNU_HighEdge(float v);
