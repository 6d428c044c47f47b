#pragma once

#include <string>
#include <vector>

#include "platform/core/StringArray.h"

// Up to ten named entries (pilots, aircraft), each with a fixed list of text
// values, kept in the settings store. The section holds the last-used index
// and the names under the slot keys ("Pilot 0" ... "Pilot 9"); each slot's
// values live in the indexed subsection "<section>\<slot key>". Names are
// values only, so no name can reach another section's values.
class CSlotStore {
public:
    static constexpr int kSlots = 10;

    // 0 loads, 1 saves. Saving rewrites the section and its subsections
    // whole: exactly the slots with a name are kept, under their numbers.
    void LoadSave(int bSave);

    int GetLastIndex() const { return m_nLastIndex; }
    void SetLastIndex(int index) { m_nLastIndex = index; }
    // The ten names; an empty name is a free slot.
    void GetNames(CStringArray& names) const { CopyOut(m_astrNames, names); }
    void SetNames(const CStringArray& names) { CopyIn(names, m_astrNames); }
    // The ten entries of value list k (0 to GetValueCount() - 1).
    void GetValues(int k, CStringArray& values) const;
    void SetValues(int k, const CStringArray& values);
    int GetValueCount() const { return static_cast<int>(m_valueKeys.size()); }
    const std::string& GetSectionName() const { return m_strSection; }
    // The subsection of slot i's values.
    std::string SlotSection(int i) const;

protected:
    CSlotStore(std::string section, std::string indexKey, std::string slotPrefix,
               std::vector<std::string> valueKeys);
    // Copies exactly ten entries (missing ones as empty texts).
    static void CopyOut(const CStringArray& from, CStringArray& to);
    static void CopyIn(const CStringArray& from, CStringArray& to);

private:
    std::string m_strSection;
    std::string m_strIndexKey;
    std::string m_strSlotPrefix;
    std::vector<std::string> m_valueKeys;
    int m_nLastIndex = 0;
    CStringArray m_astrNames;
    std::vector<CStringArray> m_values;  // one list of ten per value key
};
