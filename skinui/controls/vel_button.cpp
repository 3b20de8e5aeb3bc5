#include "skinui/controls/vel_button.h"

// A button paints as any element; only its repaint rule differs.
