/*
 * Decides from a file name alone whether it belongs to a numbered database set and whether it is
 * the set's header. Each public test first requires the NAME.NNN shape where a set file is meant,
 * then looks for the mark of the kind anywhere in the name. The path versions cut off the folders
 * and apply the same name tests, so both give the same answer.
 */
#include "foundation/SetFiles.h"

#include <algorithm>

namespace {
std::string_view MarkOf(ESetFiles kind)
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

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the name holds the (upper-case) mark, case aside; no copy of the
// name is made (the loads ask for every file).
bool HoldsText(std::string_view name, std::string_view mark)
{
    // Adding to the index instead of subtracting the sizes avoids an unsigned wrap when the name
    // is shorter than the mark.
    for (std::size_t at = 0; at + mark.size() <= name.size(); ++at)
        if (std::equal(mark.begin(), mark.end(), name.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char m, char c) { return m == Upper(c); }))
            return true;
    return false;
}

bool HoldsMark(std::string_view name, std::string_view mark)
{
    return IsSetFileName(name) && HoldsText(name, mark);
}

std::string_view NameOfPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

bool IsCompanionFileName(std::string_view name)
{
    return name.starts_with("._");
}

bool IsFinderFileName(std::string_view name)
{
    constexpr std::string_view kFinder = ".DS_STORE";
    // The sizes must match before the comparison, which reads as many characters of the name as
    // the constant has.
    return name.size() == kFinder.size() && std::equal(kFinder.begin(), kFinder.end(), name.begin(),
                                                       [](char f, char c) { return f == Upper(c); });
}

bool IsSetFileName(std::string_view name)
{
    const std::size_t n = name.size();
    // More than four characters means a base of at least one: "A.000" passes and ".000" does not.
    // This test comes first because the indexing after it needs the length.
    return n > 4 && name[n - 4] == '.' && !IsCompanionFileName(name) &&
           std::all_of(name.end() - 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsSetHeaderName(ESetFiles kind, std::string_view name)
{
    return HoldsMark(name, MarkOf(kind));
}

bool IsAnySetHeaderName(std::string_view name)
{
    return HoldsMark(name, "HDR");
}

bool IsSetMemberName(ESetFiles kind, std::string_view name)
{
    // Membership depends on the kind: HDRFPLAN.000 is a header for flightPlan but a member name
    // for pilot.
    return IsSetFileName(name) && !HoldsText(name, MarkOf(kind));
}

bool IsSetFilePath(std::string_view path)
{
    return IsSetFileName(NameOfPath(path));
}

bool IsSetHeaderPath(ESetFiles kind, std::string_view path)
{
    return IsSetHeaderName(kind, NameOfPath(path));
}

bool IsNavCycleHeaderName(std::string_view name)
{
    // The plain "HDR" mark also matches HDRUSRDB.000, so that one is excluded separately;
    // "HDR.000" has exactly 7 characters and fails the length test.
    return IsSetHeaderName(ESetFiles::navigation, name) && !HoldsText(name, MarkOf(ESetFiles::pilot)) &&
           name.size() > 7;
}

std::string SetFileBase(std::string_view name)
{
    return IsSetFileName(name) ? std::string(name.substr(0, name.size() - 4)) : std::string();
}

int SetFileNumber(std::string_view name)
{
    const std::size_t n = name.size();
    // The name test guarantees three digits at the end, so the arithmetic needs no further check:
    // "STAR.016" gives 0 + 10 + 6.
    return IsSetFileName(name) ? (name[n - 3] - '0') * 100 + (name[n - 2] - '0') * 10 + (name[n - 1] - '0')
                               : -1;
}

std::size_t FindSetHeader(ESetFiles kind, const std::vector<std::string>& names)
{
    return static_cast<std::size_t>(
        std::find_if(names.begin(), names.end(),
                     [kind](const std::string& name) { return IsSetHeaderName(kind, name); }) -
        names.begin());
}
