#pragma once
// The plain containers: the panel (never created by a document; the base of "dlg") and "dlg",
// which also serves as the header, body and footer roots of a view.
#include "skinui/layout/vel_container_wnd.h"

class CVelPanel : public CVelContainerWnd {
public:
    bool IsClass(const char* name) const override { return CVelObject::IsClass(name); }
    const char* GetObjectClass() const override { return "div"; }
};

class CVelDialog : public CVelPanel {
public:
    const char* GetObjectClass() const override { return "dlg"; }
};
