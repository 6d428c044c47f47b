#pragma once

#include <initializer_list>
#include <string>

// The program's string table: texts (UTF-8) by number. Each module
// registers the texts it uses with a static CStringTableBlock next to its
// code; the first text registered for a number is kept.
struct StringTableEntry {
    unsigned id;
    const char* text;
};

class CStringTableBlock {
public:
    CStringTableBlock(std::initializer_list<StringTableEntry> entries);
};

// The text of a number; empty when the table has none.
std::string LoadString(unsigned id);
bool HasString(unsigned id);
