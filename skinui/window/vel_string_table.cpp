/*
 * Looks texts up by number; a miss leaves the caller's string untouched, so ResolveStringMarkers
 * inserts nothing.
 */
#include "skinui/window/vel_string_table.h"

VelStringTable& VelStringTable::Instance() {
    static VelStringTable table;
    return table;
}

bool VelStringTable::Get(int id, std::wstring& text) const {
    auto it = m_texts.find(id);
    if (it == m_texts.end()) return false;
    text = it->second;
    return true;
}
