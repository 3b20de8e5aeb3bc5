#pragma once
// The style classes of the style document by name; the empty name is the default style, which
// every lookup of an unknown name gets.
#include <string>
#include <unordered_map>

#include "skinui/style/vel_style.h"

class VelStylePool {
public:
    static VelStylePool& Instance();

    // Leaves only the default style.
    void Reset();
    // False when the name is taken: the first definition wins.
    bool Contains(const std::string& name) const { return m_styles.count(name) != 0; }
    VelStyle& Add(const std::string& name) { return m_styles[name]; }
    const VelStyle& Get(const std::string& name) const;

private:
    VelStylePool() { Reset(); }
    std::unordered_map<std::string, VelStyle> m_styles;
};

// Empties the pool and loads every style document, folder first. True when one of them parsed.
bool LoadStyleDocuments();

// The style of that name, else the default style. Never fails.
const VelStyle& GetStyle(const char* name);
