#pragma once
// The renderer objects the graphics library keeps in geometries and visuals
// (prebuilt vertex buffers, element index lists, per-object colour streams)
// and the lookups the driver slots use to reach them. Each object keeps a
// copy of its bytes: made before the device exists, or kept across a driver
// close, it builds its renderer buffer again at its next use.

#include <cstdint>

struct GEO_tdst_RendererBuffer;
struct GFX_tdst_ColourBuffer;
class PCVertexBuffer;
class PCIndexList;

/// Renderer parameter by number (the view value 54 and the viewport 62..65);
/// the renderer keeps none of them.
void PCRender_SetParameter(uint32_t id, float value);

/// The vertex buffer of a prebuilt geometry buffer; null for another kind of
/// object or while no device exists.
PCVertexBuffer* PCR_GetGeoVertexBuffer(GEO_tdst_RendererBuffer* buffer);
/// The index list of an element's prebuilt index buffer; null as above.
PCIndexList* PCR_GetGeoIndexList(GEO_tdst_RendererBuffer* buffer);
/// The vertex buffer of a visual's colour stream; null as above.
PCVertexBuffer* PCR_GetColourVertexBuffer(GFX_tdst_ColourBuffer* buffer);
