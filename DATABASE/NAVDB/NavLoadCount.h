#pragma once

#include <cstdint>

// How many times a navigation set of the process began to load (or to
// read a folder's header): what a result computed against a navigation set
// compares to know that the set still holds the same data.
std::uint64_t NavigationLoadCount();
