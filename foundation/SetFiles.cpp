#include "foundation/SetFiles.h"

#include <algorithm>

#include "foundation/GenStr.h"

namespace {
const char* MarkOf(ESetFiles kind)
{
    switch (kind) {
        case ESetFiles::pilot:
            return "HDRUSRDB";
        case ESetFiles::flightPlan:
            return "HDRFPLAN";
        case ESetFiles::navigation:
        case ESetFiles::company:
            break;
    }
    return "HDR";
}

bool HoldsMark(const std::string& name, const char* mark)
{
    return IsSetFileName(name) && UpperAscii(name).find(mark) != std::string::npos;
}
}  // namespace

bool IsSetFileName(const std::string& name)
{
    const std::size_t n = name.size();
    return n > 4 && name[n - 4] == '.' &&
           std::all_of(name.end() - 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsSetHeaderName(ESetFiles kind, const std::string& name)
{
    return HoldsMark(name, MarkOf(kind));
}

bool IsAnySetHeaderName(const std::string& name)
{
    return HoldsMark(name, "HDR");
}

bool IsSetMemberName(ESetFiles kind, const std::string& name)
{
    return IsSetFileName(name) && !IsSetHeaderName(kind, name);
}

std::size_t FindSetHeader(ESetFiles kind, const std::vector<std::string>& names)
{
    return static_cast<std::size_t>(
        std::find_if(names.begin(), names.end(),
                     [kind](const std::string& name) { return IsSetHeaderName(kind, name); }) -
        names.begin());
}
