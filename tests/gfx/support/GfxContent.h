#pragma once
// Loads graphic objects from content-kit bytes through their type rows, and
// installs the rows of the geometry, material, light and small types.

#include <string>

#include "gfx/GFXobject.h"

/// Installs the rows of types 1, 2, 4, 5, 6, 7, 8, 12 and 13 over the defaults.
void InstallGraphicTypes();
/// Reads the load header and calls the row's load; null on bad content.
GFX_tdst_Object* LoadGraphic(const std::string& bytes, uint32_t key = 0x1234);
