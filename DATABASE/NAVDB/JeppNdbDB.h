#pragma once

#include "DATABASE/NAVDB/JeppNdbRec.h"
#include "DATABASE/NAVDB/JeppPointDB.h"

// The NDBs of one region (file kind NDB).
class CJeppNdbDB : public TJeppPointDB<CJeppNdbRec> {
    DECLARE_DYNCREATE(CJeppNdbDB)
public:
    CJeppNdbDB();
};
