#include "skinui/controls/vel_link.h"

// A link paints as any element; the host gives it its click and drag treatment by element name.
