// The search order for libraries loaded on demand. The executable runs from
// a folder full of other downloads, so a library that a system DLL loads by
// name (a theme or drawing helper, say) must never come from that folder.
#pragma once

// Restricts the search to the system folder where the platform can, and
// otherwise takes the executable's folder out of the search. Call it first,
// before anything can load a library. A no-op where no such search exists.
void RestrictLibrarySearch();
