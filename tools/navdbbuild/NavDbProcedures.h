#pragma once

#include <memory>
#include <string>

class CBaseDatabase;
class CNavDbDescription;
struct CNavDbFileDesc;

// Procedure lines of a navigation-database description:
//
//   sid AIRPORT [extra=N] [newfile]       starts the airport's record in the SID file
//   star AIRPORT [extra=N] [newfile]      ... in the STAR file
//   approach AIRPORT [extra=N] [newfile]  ... in the approach file (of the current region)
//
// AIRPORT is an identifier of the region's airports or TYPECODE:INDEX;
// newfile starts another file of that kind (the last one takes the lines
// that follow).
//   proc / appr / seg / leg ...  procedures, segments and legs of that record
//                                (the forms of ProcSection.h)
//
// References by name are KIND:IDENT[@AREA], in the record's region unless an
// area is given: ENR:SUMMA, TER:CF16R, NAV:SEA, NDB:AB, AIR:KSEA, ILS:ISEA;
// RWY:KSEA/16L names a runway by its running number over the region's
// runway lists. TYPECODE:INDEX gives a reference as numbers.

// Takes a line whose keyword is one of the above; false when the keyword is
// none of them. Throws std::invalid_argument on a bad line.
bool ParseNavDbProcedureLine(const std::string& keyword, const std::string& line, int region,
                             CNavDbDescription& desc);

// The procedure database of a file of the description, in the folder's
// group (written in that group's layout); null with a message on failure.
std::unique_ptr<CBaseDatabase> MakeNavDbProcedureDB(const CNavDbDescription& desc, const CNavDbFileDesc& file,
                                                    std::string& error);
