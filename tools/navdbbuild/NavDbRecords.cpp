#include "NavDbRecords.h"

#include <algorithm>

#include "NavDbDescription.h"

const std::vector<CNavDbRecordKind>& NavDbRecordKinds()
{
    static const std::vector<CNavDbRecordKind> kinds = {};
    return kinds;
}

void PrepareNavDbRecords(CNavDbDescription& desc)
{
    // Point files are searched by identifier: keep them in byte order.
    for (auto& f : desc.files) {
        if (f->raw)
            continue;
        std::stable_sort(f->records.begin(), f->records.end(),
                         [](const auto& a, const auto& b) { return a->GetID() < b->GetID(); });
    }
}
