/*
 * Lists ILS localizers by identifier or by distance. Both searches go to shared list functions,
 * which are given this database and a function that makes the text of a hit.
 */
#include "DATABASE/NAVDB/JeppIlsDB.h"

IMPLEMENT_DYNCREATE(CJeppIlsDB, CBaseDatabase)

namespace {
std::string PositionedText(const CBaseDatabase& db, const CBaseDBRec& rec)
{
    // Passed by address to ListPointsWithinDistance, so its signature must fit that function's
    // text parameter.
    return PlainPointText(db, rec) + " Lat:" + rec.GetLat().GetString() + " Lon:" + rec.GetLon().GetString();
}
}  // namespace

// The 80 stands where CJeppEnrouteDB passes its progress interval.
CJeppIlsDB::CJeppIlsDB() : TJeppPointDB("ILS Localizer", 12, 80, false) {}

void CJeppIlsDB::ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                  CStringArray& texts, CKeyList& keys) const
{
    ListPointsById(*this, id, keyTemplate, texts, keys, &PlainIdentText);
}

void CJeppIlsDB::ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon,
                                    const CVkrDatabaseKey& keyTemplate, double distance, CStringArray& texts,
                                    CKeyList& keys) const
{
    ListPointsWithinDistance(*this, lat, lon, keyTemplate, distance, texts, keys, &PositionedText);
}

bool CJeppIlsDB::GetRecordCopyAt(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    return GetRecordCopy(index, out);
}
