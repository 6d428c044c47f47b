#pragma once

#include <cstdint>

#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralSegment.h"

class CPilotApproachData;
class CPilotSidStarData;
struct CRefBudget;

// Procedures and segments of pilot procedure records; the record's blocks
// own them once read, the record's builder while a procedure is made.
class CSSAProcedure : public CPDRProcedure {
public:
    CSSAProcedure() = default;
};

class CSidStarProcedure : public CSSAProcedure {
public:
    // The 6-character name: ident padded with blanks (the first 6 characters).
    void SetNameFromData(const CPilotSidStarData& data);
};

class CApproachProcedure : public CSSAProcedure {
public:
    CApproachProcedure();
    // Facility reference (245 and a new slot; 0, 0 without facility), type,
    // ADV and EOA kind bits, FAF altitude bit. Facility slots are counted
    // instead of taken while budget is given.
    void SetHeaderFromData(const CPilotApproachData& data, CRefBudget* budget);
    int GetEoaKind() const { return m_nApproachFlags & 0x03; }
    // 1 and 2 are stored, anything else as 0.
    void SetEoaKind(int kind);
    int GetFafKind() const { return m_nExtFlags & 0x04; }
    // 4 sets the FAF-is-a-database-fix bit, anything else clears it.
    void SetFafKind(int kind);
    int GetFafAltitudeFlag() const { return m_nExtFlags & 0x02; }
};

class CSSASegment : public CProceduralSegment {
public:
    CSSASegment() = default;
};

class CSidStarSegment : public CSSASegment {
public:
    void SetRunwayTransitionHeader(int index, const CPilotSidStarData& data);
    void SetCommonHeader(int index, const CPilotSidStarData& data);
    void SetEnrouteTransitionHeader(int index, const CPilotSidStarData& data);
};

class CApproachSegment : public CSSASegment {
public:
    void SetFinalApproachHeader(int index, const CPilotApproachData& data);
    void SetApproachTransitionHeader(int index, const CPilotApproachData& data);
    void SetMissedApproachHeader(int index, const CPilotApproachData& data);
};
