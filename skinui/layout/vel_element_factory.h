#pragma once
// Builds window objects from the elements of a layout document.
#include <memory>

#include "skinui/window/vel_window.h"

class CVelContainerWnd;
class TiXmlElement;

// A new window object for an element name, or null for a name that creates nothing.
std::unique_ptr<CVelWindow> ElementFactory(const char* name);

// Replaces the container's children by the elements from first on (following siblings), each
// attached (parent, container window), loaded and appended in document order. Unknown names are
// skipped with their subtree.
void CreateChildren(CVelContainerWnd* container, const TiXmlElement* first);
