#include "platform/core/FolderListing.h"

#include <cerrno>
#include <utility>

namespace {
std::function<bool(const std::string&)>& ListingFault()
{
    static std::function<bool(const std::string&)> fault;
    return fault;
}
}  // namespace

void SetFolderListingFault(std::function<bool(const std::string& folder)> fault)
{
    ListingFault() = std::move(fault);
}

bool IsFolderListingFaulted(const std::string& folder)
{
    return ListingFault() && ListingFault()(folder);
}

bool ListFolderEntries(const std::string& folder, std::vector<std::filesystem::directory_entry>& entries,
                       std::error_code& ec)
{
    namespace fs = std::filesystem;
    entries.clear();
    ec.clear();
    const bool faulty = ListingFault() && ListingFault()(folder);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(*it);
        if (faulty) {
            ec = std::make_error_code(std::errc::io_error);
            break;
        }
    }
    return !ec;
}
