#pragma once

#include <string>
#include <vector>

// The text lists the lookups fill (8-bit texts).
using CStringArray = std::vector<std::string>;
