#pragma once

namespace platform {

// Lets the memory of a result page that has been handled serve the next one. Pages of up to
// the body cap come and go with every request; by default the C library hands such blocks
// back to the system at once, and every new page then pays a page fault per 4 KB it writes.
// Call once at the start of the program, before any thread starts.
void keepPageMemoryForReuse();

} // namespace platform
