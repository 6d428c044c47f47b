#pragma once

#include "DATABASE/POINTS/AlignmentDB.h"

class CPilotAlgnRefDB;

// The pilot set's alignment points (file ALNMNT, type 242): at most 100.
class CPilotAlignmentDB : public CAlignmentDB {
    DECLARE_DYNCREATE(CPilotAlignmentDB)
public:
    CPilotAlignmentDB();
    // -3 full, -2 identifier used in the set or here, -1 failure, else the index.
    int AddRecord(const CBaseDBRec& rec) override;
    // Identifier test, then the reference points.
    void CheckIdentsAgainstNavDB() override;
    void CheckAgainstNavDB() { CheckIdentsAgainstNavDB(); }

    // Images from the reference file after loading.
    virtual bool ResolveRefLinks(const CPilotAlgnRefDB& refs);
    // Images into the reference file before writing; false, nothing
    // changed, when they do not fit.
    virtual bool StoreRefImages(CPilotAlgnRefDB& refs);

protected:
    int GetLoadLimit() const override { return kCapacity; }
};
