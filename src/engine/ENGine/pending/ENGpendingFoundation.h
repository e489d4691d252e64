#pragma once
// Foundation services the engine's start-up calls whose bodies are not built
// yet: the container's read-ahead streamer and the loader's key table.

/// Creates the container's read-ahead manager over the device of "/exedir/".
void BIG_InitStreamer();
/// The loader's key table, initialised empty.
void LOA_InitKeyTable();
