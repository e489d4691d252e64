#pragma once
// The rising platform (model IO_RisingPlatform): a scripted lift. Triggered,
// the platform turns half a turn while rising 70 units; then three loop
// objects sink in an endless cycle, each sunk one put back on top of the
// stack at a random turn; asked to stop, the loop makes one more pass and
// the platform rises 84 units more, one object is switched on and another
// off. The hero's platform word is set while the platform moves.

/// Row 896: the messages.
int IO_RisingPlatform_MessageTrack();
/// Row 897.
int IO_RisingPlatform_Init();
/// Row 898, slot 4 while running.
int IO_RisingPlatform_Run();
/// Row 899: a stop is asked; its own slot is emptied.
int IO_RisingPlatform_Stop();
