#pragma once
// The process-wide table of texts that "%str<n>%" markers in layout texts refer to.
#include <map>
#include <string>

class VelStringTable {
public:
    static VelStringTable& Instance();

    void Set(int id, const std::wstring& text) { m_texts[id] = text; }
    // False when the table has no entry: the marker then becomes nothing.
    bool Get(int id, std::wstring& text) const;

private:
    VelStringTable() = default;
    std::map<int, std::wstring> m_texts;
};
