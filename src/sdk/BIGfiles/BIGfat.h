#pragma once
// Reading the container's header, descriptor chain and file tables.

/// Reads and checks the 44-byte header into BIG_gst.st_ToSave.
void BIGfat_ReadHeader();
/// Reads the descriptor chain and every file table into the key table.
void BIGfat_ReadTables();
