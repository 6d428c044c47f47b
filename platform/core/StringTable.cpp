/*
 * Keeps texts by number in one map that static blocks fill and the two lookups read.
 */
#include "platform/core/StringTable.h"

#include <unordered_map>

namespace {
std::unordered_map<unsigned, std::string>& Table()
{
    // Made on first use, so blocks in other files can register in whatever order statics are
    // constructed.
    static std::unordered_map<unsigned, std::string> s_table;
    return s_table;
}
}  // namespace

CStringTableBlock::CStringTableBlock(std::initializer_list<StringTableEntry> entries)
{
    for (const StringTableEntry& e : entries)
        Table().emplace(e.id, e.text ? e.text : "");
}

std::string LoadString(unsigned id)
{
    const auto it = Table().find(id);
    return it == Table().end() ? std::string() : it->second;
}

bool HasString(unsigned id)
{
    return Table().count(id) != 0;
}
