#pragma once

namespace stakeboard::ui {

// Hands heap pages that no allocation uses any more back to the operating system. Pages are rebuilt whole
// and their widgets freed at once, but the allocator keeps the freed pages; trimming every so often keeps
// the resident size close to what is in use.
void ReclaimFreeMemory();

}  // namespace stakeboard::ui
