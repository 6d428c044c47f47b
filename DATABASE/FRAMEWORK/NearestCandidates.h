#pragma once

#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

// A member database whose nearest list (CBaseDatabase::ListNearest) can be
// answered in two steps: first the records that can reach the list, then
// their merge into it. A set then looks at such members nearest first, with
// the n-th smallest distance found so far as the limit, and merges them in
// member order: the list is the one the members' ListNearest calls in
// member order would give.
class INearestCandidates {
public:
    // A lower bound of the distance in metres from the point (radians) to
    // every record the member's nearest list takes; 0 when none is known.
    virtual double NearestBound(double lat, double lon) const = 0;
    // The records that can reach a nearest list of n entries whose last
    // entry is limit, with their distances, in index order: every record
    // ListNearest would keep is among them. False: the member answers only
    // through ListNearest.
    virtual bool NearestCandidates(double lat, double lon, int n, double limit,
                                   std::vector<std::pair<int, double>>& out) const = 0;
    // Upper bounds of the distances of the n nearest records the member's
    // nearest list takes (fewer when it has fewer; none above limit),
    // appended to out: the n-th smallest over the members bounds the n-th
    // distance of the list, before any exact solution. False: none known.
    virtual bool NearestUpperBounds(double lat, double lon, int n, double limit,
                                    std::vector<double>& out) const
    {
        (void)lat, (void)lon, (void)n, (void)limit, (void)out;
        return false;
    }
    // The key ListNearest gives the record at index.
    virtual CVkrDatabaseKey NearestKey(const CVkrDatabaseKey& keyTemplate, int index) const = 0;

protected:
    ~INearestCandidates() = default;
};
