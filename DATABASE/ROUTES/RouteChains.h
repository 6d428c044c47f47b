#pragma once

#include <vector>

class CCompRouteDB;

// Deletes the routes whose element chains broke while linking (indexes
// ascending) and tells the user which routes were left out; returns how many.
int LeaveOutBrokenRoutes(CCompRouteDB& db, const std::vector<int>& broken);
