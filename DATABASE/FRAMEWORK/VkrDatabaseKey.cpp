/*
 * Builds, compares, clears and prints five-part record keys in which -1 marks an absent part.
 */
#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

#include <ostream>

namespace {
// Other values pass unchanged, so 65535 cannot serve as an index.
int Part(int v)
{
    return v == 0xFFFF ? -1 : v;
}
}  // namespace

CVkrDatabaseKey::CVkrDatabaseKey(int part0, int part1, int part2, int part3, int part4, int kind)
    : m_nPart{Part(part0), Part(part1), Part(part2), Part(part3), Part(part4)}, m_nKind(kind)
{
}

bool CVkrDatabaseKey::operator==(const CVkrDatabaseKey& other) const
{
    for (int i = 0; i < 5; ++i)
        if (m_nPart[i] != other.m_nPart[i])
            return false;
    return m_nKind == other.m_nKind;
}

// A part number outside 0 to 4 gives false, the same answer as a part that is present.
bool CVkrDatabaseKey::IsNull(int part) const
{
    return part >= 0 && part < 5 && m_nPart[part] == -1;
}

// Kind and flag are kept, so cleared keys of different kinds still compare unequal.
void CVkrDatabaseKey::SetNull()
{
    for (int& p : m_nPart)
        p = -1;
}

std::ostream& operator<<(std::ostream& out, const CVkrDatabaseKey& key)
{
    out << '(' << key.m_nPart[0];
    for (int i = 1; i < 5; ++i)
        out << ", " << key.m_nPart[i];
    out << "; kind " << key.m_nKind;
    if (key.m_nFlag != 0)
        out << ", flag " << key.m_nFlag;
    return out << ')';
}
