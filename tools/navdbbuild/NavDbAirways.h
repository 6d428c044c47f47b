#pragma once

#include <memory>
#include <string>
#include <vector>

class CBaseDBRec;
class CNavDbDescription;
class CNavDbLine;
struct CNavDbFileDesc;

// Airways, plain names and SBAS records of a description.
//
//   airway V23 class=low fixes=ABC,DEF/NAV,GHI@CAN,0x24:5 lead=0
//       A whole airway; each fix is an identifier (with /KIND and @AREA
//       where it is ambiguous) or a reference TYPE:INDEX. The airway is
//       split into one record per region its fixes lie in, each ending at
//       the next region's first fix, with the continuation regions set.
//       class: none, low, high, mixed; lead: the group-3 leading byte.
//   plainname ABC "ALBANY INTL" kind=AIR
//       The plain name of a navaid, airport or NDB of the current region
//       (kind NAV, AIR or NDB; needed only when the identifier is ambiguous).
//   sbas a=1 word=0x0102 long=3 b=4 c=5 block=HEX sub=1:HEX,3,9 closing=0xC1C2
//       One SBAS record of the current region: block (40 bytes, zero
//       padded) and closing word only when given; sub-records TYPE[:HEX]
//       with 10 data bytes for types 0 to 3.
//
// Returns true when the line was one of these keywords; throws
// std::invalid_argument on a malformed line.
bool ParseNavDbAirwayLine(const CNavDbLine& line, int region, CNavDbDescription& desc);

// Once the point files are sorted: resolves the fixes and names and adds
// the airway, plain-name and SBAS files. False with a message on error.
bool FinishNavDbAirways(CNavDbDescription& desc, std::string& error);

// The records of an airway, plain-name or SBAS file as its database stores
// them (copies; plain-name files have none). False for any other kind.
bool MakeNavDbAirwayFileRecords(const CNavDbFileDesc& file, std::vector<std::unique_ptr<CBaseDBRec>>& out);
