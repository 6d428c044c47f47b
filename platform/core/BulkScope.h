#pragma once

// Scopes of BulkMemory (platform/core/BulkMemory.h).
namespace BulkMemory {
// While one lives, Allocate on this thread carves blocks smaller than
// kMinBytes from the regions as well (a load that reads small files among
// large ones: their pages come with the large blocks' instead of each from
// the heap's growth). Free takes them back from any thread. Scopes nest.
class CSmallInRegions {
public:
    CSmallInRegions();
    ~CSmallInRegions();
    CSmallInRegions(const CSmallInRegions&) = delete;
    CSmallInRegions& operator=(const CSmallInRegions&) = delete;
};
}  // namespace BulkMemory
