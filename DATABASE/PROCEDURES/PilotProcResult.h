#pragma once

// Results of storing a pilot procedure: a record index (0 or more) or one
// of these; nothing is changed when the result is negative.
enum EPilotProcResult : int {
    procNoDatabase = -1,       // no reference database in the set
    procReferencesFull = -2,   // the reference database has too few free slots
    procRecordTooLong = -3,    // the airport's record would pass 65,535 bytes
    procTooManySegments = -4,  // more than 255 segments, or 255 legs in a segment
    procDatabaseFull = -5,     // a new airport record past the capacity (100)
    procBadSpeed = -6,         // a speed above 511 knots (9 bits)
    procBadHoldLength = -7,    // a hold of 3276.8 nm or minutes or more
    procBadAltitude = -8,      // an altitude whose word does not fit 16 bits
    procNoAirport = -9,        // the airport key names no record
    procBadIndex = -10,        // no record or procedure at the indexes given
    procEmpty = -11,           // a procedure without legs
};
