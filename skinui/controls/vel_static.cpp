#include "skinui/controls/vel_static.h"

// Everything of "text" is the element default; the file keeps the one-pair-per-control layout.
