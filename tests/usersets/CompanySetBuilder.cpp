#include "CompanySetBuilder.h"

#include <memory>
#include <sstream>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "foundation/DbLatLon.h"

namespace {
constexpr double kDeg = 0.017453292519943295;

bool AddAirport(std::istringstream& in, CCompanyDBSet& set, std::string& why)
{
    std::string id;
    double lat = 0, lon = 0;
    if (!(in >> id >> lat >> lon)) {
        why = "airport needs an identifier, a latitude and a longitude";
        return false;
    }
    std::unique_ptr<CAirportRec> rec;
    set.CreateAirportRecord(rec);
    if (!rec) {
        why = "no airport database";
        return false;
    }
    rec->SetIdent(id);
    rec->SetPosition(CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg));
    const int added = set.AddRecord(CCompanyDBSet::typeAirport, *rec);
    if (added < 0) {
        why = "airport " + id + " refused (" + std::to_string(added) + ")";
        return false;
    }
    return true;
}
}  // namespace

bool BuildCompanySet(const std::string& text, CCompanyDBSet& set, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#')
            continue;
        std::string why;
        bool ok = false;
        if (word == "title") {
            std::string rest;
            std::getline(in >> std::ws, rest);
            set.SetTitle(rest);
            ok = true;
        } else if (word == "airport") {
            ok = AddAirport(in, set, why);
        } else {
            why = "unknown item " + word;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}
