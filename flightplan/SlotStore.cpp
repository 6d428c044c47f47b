#include "flightplan/SlotStore.h"

#include "foundation/ErrLog.h"
#include "platform/core/SettingsStore.h"

namespace {
const char* const kSrc = "SLOTSTORE";
}

CSlotStore::CSlotStore(std::string section, std::string indexKey, std::string slotPrefix,
                       std::vector<std::string> valueKeys)
    : m_strSection(std::move(section)),
      m_strIndexKey(std::move(indexKey)),
      m_strSlotPrefix(std::move(slotPrefix)),
      m_valueKeys(std::move(valueKeys)),
      m_astrNames(kSlots),
      m_values(m_valueKeys.size(), CStringArray(kSlots))
{
}

std::string CSlotStore::SlotSection(int i) const
{
    return m_strSection + "\\" + m_strSlotPrefix + std::to_string(i);
}

void CSlotStore::CopyOut(const CStringArray& from, CStringArray& to)
{
    to.assign(kSlots, std::string());
    for (std::size_t i = 0; i < kSlots && i < from.size(); ++i)
        to[i] = from[i];
}

void CSlotStore::CopyIn(const CStringArray& from, CStringArray& to)
{
    MDN_ASSERT(kSrc, from.size() >= kSlots);
    CopyOut(from, to);
}

void CSlotStore::GetValues(int k, CStringArray& values) const
{
    MDN_ASSERT(kSrc, k >= 0 && k < GetValueCount());
    if (k >= 0 && k < GetValueCount())
        CopyOut(m_values[static_cast<std::size_t>(k)], values);
    else
        values.assign(kSlots, std::string());
}

void CSlotStore::SetValues(int k, const CStringArray& values)
{
    MDN_ASSERT(kSrc, k >= 0 && k < GetValueCount());
    if (k >= 0 && k < GetValueCount())
        CopyIn(values, m_values[static_cast<std::size_t>(k)]);
}

void CSlotStore::LoadSave(int bSave)
{
    CSettingsStore& store = ProfileStore();
    if (!bSave) {
        m_nLastIndex = store.GetProfileInt(m_strSection, m_strIndexKey, 0);
        for (int i = 0; i < kSlots; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            m_astrNames[slot] = store.GetProfileString(m_strSection, m_strSlotPrefix + std::to_string(i), "");
            for (std::size_t k = 0; k < m_valueKeys.size(); ++k)
                m_values[k][slot] = store.GetProfileString(SlotSection(i), m_valueKeys[k], "");
        }
        return;
    }
    CProfileBatch batch(store);
    // The section goes with every slot subsection below it.
    store.DeleteSection(m_strSection);
    store.WriteProfileInt(m_strSection, m_strIndexKey, m_nLastIndex);
    for (int i = 0; i < kSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (m_astrNames[slot].empty())
            continue;
        store.WriteProfileString(m_strSection, m_strSlotPrefix + std::to_string(i), m_astrNames[slot]);
        for (std::size_t k = 0; k < m_valueKeys.size(); ++k)
            store.WriteProfileString(SlotSection(i), m_valueKeys[k], m_values[k][slot]);
    }
}
