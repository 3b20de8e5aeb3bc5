#include "skinui/controls/vel_image_btn_wnd.h"

int CVelImageBtnWnd::PaintIndex() const {
    // A disabled ancestor disables the button too, as it does for the text colour.
    if (IsDisabledDeep()) return 3;
    if (m_uState & VelStatePushed) return 2;
    if (m_uState & VelStateHover) return 1;
    return 0;
}
