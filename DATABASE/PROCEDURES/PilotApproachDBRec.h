#pragma once

#include "DATABASE/PROCEDURES/PilotProcDBRec.h"

class CPilotApproachData;

// One airport's pilot approaches (airport and leg references in 245).
// Legs are CTBApproachLeg while the system type in force is 0-2 and
// CTCApproachLeg in 3 and 4.
class CPilotApproachDBRec : public CPilotProcDBRec {
    DECLARE_DYNCREATE(CPilotApproachDBRec)
public:
    CPilotApproachDBRec();

    // Appends an approach in the form of the system type in force.
    virtual void AppendProcedure(CPilotApproachData& data);
    // Appends it in the form of system types 3 and 4.
    virtual void AppendTCProcedure(CPilotApproachData& data);
    // Makes the procedure (form of system types 3/4 when tc) without joining
    // it to the record; with a budget its references are only counted.
    void BuildApproach(CPilotApproachData& data, bool tc, CRefBudget* budget, CBuiltProcedure& built) const;
    // The facility class (0x10 VOR, 0x40 TACAN, 0x80 ILS, 0x20 NDB) of the
    // approach's facility; 0 when none applies.
    static std::uint8_t FacilityClassOf(const CPilotApproachData& data);

protected:
    using CProceduralDataRecord::AppendProcedure;
    std::unique_ptr<CProcElementBlock<CPDRProcedure>> NewProcedureBlock(std::size_t count) const override;
    std::unique_ptr<CProcElementBlock<CProceduralSegment>> NewSegmentBlock(std::size_t count) const override;
    std::unique_ptr<CProcElementBlock<CProceduralLegRecord>> NewLegBlock(std::size_t count) const override;
};
