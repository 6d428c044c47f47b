#pragma once

class CPilotWptRefDB;
class CSortedPointDB;

// The reference images of a pilot point database and its reference file.

// After loading: image n of every record := the file's image at the slot of
// link n, when the link names the file's type code and a slot that holds an
// image; other links leave the image as it was.
bool ResolvePointRefLinks(CSortedPointDB& db, const CPilotWptRefDB& refs);
// Before writing: the images renumbered densely from slot 1 in record
// order, link 1 before link 2, and the links rewritten. False, with nothing
// changed, when they would not fit the file.
bool StorePointRefImages(CSortedPointDB& db, CPilotWptRefDB& refs);
