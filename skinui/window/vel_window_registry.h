#pragma once
// The process-wide registry of window objects: handles for elements, and the radio groups. Every
// operation holds the registry's one critical section. It never owns the objects.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "skinui/window/vel_window.h"

class VelWindowRegistry {
public:
    // Created on first use and never destroyed.
    static VelWindowRegistry& Instance();

    // A new handle: the first is 1 and handles are never reused.
    ElementHandle Register(CVelWindow* window);
    bool Unregister(ElementHandle handle);
    // Null for 0 and for handles of destroyed elements.
    CVelWindow* Find(ElementHandle handle);

    void AddToGroup(const std::string& name, CVelWindow* radio);
    void RemoveFromGroup(const std::string& name, CVelWindow* radio);
    std::vector<CVelWindow*> GroupMembers(const std::string& name);

    // The registry's lock, for callers that must do several steps under it (the radio's click).
    // Critical sections are re-entrant, so registry calls inside it are fine.
    CRITICAL_SECTION* LockObject() { return &m_lock; }

private:
    VelWindowRegistry();
    VelWindowRegistry(const VelWindowRegistry&) = delete;
    VelWindowRegistry& operator=(const VelWindowRegistry&) = delete;

    CRITICAL_SECTION m_lock;
    ElementHandle m_counter = 0;
    std::map<ElementHandle, CVelWindow*> m_windows;
    std::map<std::string, std::vector<CVelWindow*>> m_groups;
};
