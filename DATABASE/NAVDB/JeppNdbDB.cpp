/*
 * Sets up the NDB database with its name and type.
 */
#include "DATABASE/NAVDB/JeppNdbDB.h"

IMPLEMENT_DYNCREATE(CJeppNdbDB, CBaseDatabase)

CJeppNdbDB::CJeppNdbDB() : TJeppPointDB("NDB", 3, 80, false) {}
