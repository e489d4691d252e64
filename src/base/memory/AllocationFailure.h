#pragma once
// Test switch, process-wide: the next Allocator::MallocOrThrow, of any
// allocator and on any thread, fails as an exhausted heap does (it throws
// ixo::MemoryException without asking the allocator). Taken by that one call.

void MEM_FailNextAllocation();
