#pragma once

#include <cstdint>
#include <vector>

class CCompRouteDB;

// Deletes the routes whose element chains broke while linking (indexes
// ascending) and tells the user which routes were left out.
void LeaveOutBrokenRoutes(CCompRouteDB& db, const std::vector<int>& broken);

// How many routes this thread's loads have left out so far: a caller that
// must not take a set with records missing compares it before and after.
std::uint64_t RoutesLeftOut();
