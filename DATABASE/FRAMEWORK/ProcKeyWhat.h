#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

// What one step of procedure-key resolution is given: a database type code
// (for the member part), an airport key (for the record part) or a name
// (procedure, transition); std::monostate stands for no name.
using ProcKeyWhat = std::variant<std::uint16_t, CVkrDatabaseKey, std::string, std::monostate>;
