/*
 * Maps numeric handles to element pointers, so a stale handle looks up as null instead of a
 * dangling pointer. Registering issues the handle that lookups and unregistering take; groups are
 * kept by name and hold raw pointers in joining order. Unregistering touches both maps, as it also
 * strips the element from its groups.
 */
#include "skinui/window/vel_window_registry.h"

#include <algorithm>

namespace {
// Releases the lock on every way out of a scope, early returns included.
class RegistryLock {
public:
    explicit RegistryLock(CRITICAL_SECTION* cs) : m_cs(cs) { ::EnterCriticalSection(m_cs); }
    ~RegistryLock() { ::LeaveCriticalSection(m_cs); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};
} // namespace

VelWindowRegistry& VelWindowRegistry::Instance() {
    // Never destroyed: elements of static objects may unregister during process exit.
    static VelWindowRegistry* registry = new VelWindowRegistry();
    return *registry;
}

VelWindowRegistry::VelWindowRegistry() {
    ::InitializeCriticalSection(&m_lock);
}

ElementHandle VelWindowRegistry::Register(CVelWindow* window) {
    RegistryLock lock(&m_lock);
    // Incrementing first keeps 0 free to mean "no element", as Find expects.
    ElementHandle handle = ++m_counter;
    m_windows[handle] = window;
    return handle;
}

bool VelWindowRegistry::Unregister(ElementHandle handle) {
    RegistryLock lock(&m_lock);
    auto it = m_windows.find(handle);
    if (it == m_windows.end()) return false;
    // Copied out first, because erasing invalidates the iterator and the groups are searched by
    // pointer.
    CVelWindow* window = it->second;
    m_windows.erase(it);
    // A group must never hand out a destroyed element, even when its owner forgot to leave it.
    for (auto& group : m_groups) {
        auto& members = group.second;
        members.erase(std::remove(members.begin(), members.end(), window), members.end());
    }
    return true;
}

CVelWindow* VelWindowRegistry::Find(ElementHandle handle) {
    if (!handle) return nullptr;
    RegistryLock lock(&m_lock);
    auto it = m_windows.find(handle);
    // The lock covers only the lookup; it does not keep the element alive for the caller.
    return it == m_windows.end() ? nullptr : it->second;
}

void VelWindowRegistry::AddToGroup(const std::string& name, CVelWindow* radio) {
    RegistryLock lock(&m_lock);
    auto& members = m_groups[name];
    // Joining twice leaves one entry.
    if (std::find(members.begin(), members.end(), radio) == members.end()) members.push_back(radio);
}

void VelWindowRegistry::RemoveFromGroup(const std::string& name, CVelWindow* radio) {
    RegistryLock lock(&m_lock);
    auto it = m_groups.find(name);
    if (it == m_groups.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), radio), members.end());
    // Dropping an emptied group keeps unused names from piling up.
    if (members.empty()) m_groups.erase(it);
}

std::vector<CVelWindow*> VelWindowRegistry::GroupMembers(const std::string& name) {
    RegistryLock lock(&m_lock);
    auto it = m_groups.find(name);
    // Returns a copy, so later joins or departures do not disturb a caller's loop.
    return it == m_groups.end() ? std::vector<CVelWindow*>() : it->second;
}
