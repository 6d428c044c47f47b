#include "flightplan/RouteListFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/Cp1252.h"

namespace {
constexpr std::size_t kColumn = 9;
const std::string kDashes(41, '-');

// The text as the route files hold it (code page 1252: a byte a
// character), padded to the column.
std::string Column(const std::string& text)
{
    std::string bytes = Utf8ToCp1252(text);
    if (bytes.size() < kColumn)
        bytes.resize(kColumn, ' ');
    return bytes;
}

std::string TrimRight(std::string text)
{
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}
}  // namespace

std::string FormatRouteListHeader()
{
    return kDashes + "\nROUTES:  WPTS\n" + kDashes;
}

std::string FormatRouteListEntry(const std::string& ident, const CStringArray& elementIds)
{
    std::string line = "\n" + Column(TrimRight(ident) + ":");
    for (const std::string& id : elementIds)
        line += Column(id);
    return line;
}

std::string BuildRouteListText(const CBaseDatabase& routes, bool withHeader)
{
    std::string text = withHeader ? FormatRouteListHeader() : std::string();
    CStringArray ids;
    routes.GetIDList(ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        CStringArray elements;
        std::unique_ptr<CBaseDBRec> copy;
        if (routes.GetRecordCopy(static_cast<int>(i), copy))
            if (const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get()))
                for (int j = 0; j < route->GetElementCount(); ++j)
                    elements.push_back(route->GetElementAt(j) ? route->GetElementAt(j)->GetID()
                                                              : std::string());
        text += FormatRouteListEntry(ids[i], elements);
    }
    return text;
}

bool WriteRouteListFile(const std::string& path, bool append, const CBaseDatabase& routes)
{
    std::string text;
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (append && exists) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return false;
    }
    text += BuildRouteListText(routes, !append);
    return WriteFileAtomically(path, text.data(), text.size());
}
