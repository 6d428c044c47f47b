#pragma once

#include <memory>

#include "DATABASE/NAVDB/JeppIlsRec.h"
#include "DATABASE/NAVDB/JeppPointDB.h"

// The ILS localizers (file kind ILS). Its search texts are not padded.
class CJeppIlsDB : public TJeppPointDB<CJeppIlsRec> {
    DECLARE_DYNCREATE(CJeppIlsDB)
public:
    CJeppIlsDB();
    // "ILS Localizer" and the identifier.
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                          CKeyList& keys) const override;
    // Through its own ListMatchingKeys.
    void FindMatchingIdents(const CIdentAsks& asks, const CVkrDatabaseKey& keyTemplate,
                            std::vector<char>& found) const override
    {
        CBaseDatabase::FindMatchingIdents(asks, keyTemplate, found);
    }
    // "ILS Localizer", the identifier, " Lat:" latitude, " Lon:" longitude.
    void ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                            double distance, CStringArray& texts, CKeyList& keys) const override;
    // The same as GetRecordCopy.
    virtual bool GetRecordCopyAt(int index, std::unique_ptr<CBaseDBRec>& out) const;
};
