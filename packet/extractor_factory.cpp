#include "packet/extract.h"

// The 7z extraction object is not part of this build yet.
I7zExtract* CreateExtractor() { return nullptr; }
