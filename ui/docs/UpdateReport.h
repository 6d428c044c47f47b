#pragma once

class CDBDoc;
class CUserDBSet;

// The update report (check of a set's data against the loaded navigation
// database, with repair) as the documents run it: modal, owned by the
// document. Returns IDOK when it ended as done, anything else otherwise; a
// company save or export goes on only after IDOK.
int RunUpdateReport(CUserDBSet& set, CDBDoc& document);
