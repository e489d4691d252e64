#pragma once
// The demo's movies in the video folder: the logo and its outro played by
// the first loading screen and again by the boot, the boot's three others,
// the looping loading movie of later loads, and the interstitial the demo
// flow plays after the start list; each with a tone. Written by the movie writer when the data set is built.

#include <filesystem>

namespace demo
{

/// Writes Video/koologo.int, Video/koo_out.int, Video/studio.int,
/// Video/intro.int, Video/legal.int, Video/loading.int,
/// Video/Intersti/Inter_01.int and Video/Cine_001.int under root. False when one cannot be written.
bool WriteMovies(const std::filesystem::path& root);

}  // namespace demo
