// Nothing loads libraries by name on demand here.
#include "startup/library_search.h"

void RestrictLibrarySearch() {}
