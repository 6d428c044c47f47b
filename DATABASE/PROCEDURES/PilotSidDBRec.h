#pragma once

#include "DATABASE/PROCEDURES/PilotProcDBRec.h"

class CPilotSidStarData;

// One airport's pilot SIDs (airport and leg references in 246); the STAR
// record is the same with 247.
class CPilotSidDBRec : public CPilotProcDBRec {
    DECLARE_DYNCREATE(CPilotSidDBRec)
public:
    explicit CPilotSidDBRec(std::uint8_t refDBType = 246);

    // Runway transitions (route type 0x00), the common segment ("ALL",
    // 0x50) when there are common legs, enroute transitions (0x60).
    virtual void AppendProcedure(CPilotSidStarData& data);
    void BuildSidStar(CPilotSidStarData& data, CRefBudget* budget, CBuiltProcedure& built) const;

protected:
    using CProceduralDataRecord::AppendProcedure;
    std::unique_ptr<CProcElementBlock<CPDRProcedure>> NewProcedureBlock(std::size_t count) const override;
    std::unique_ptr<CProcElementBlock<CProceduralSegment>> NewSegmentBlock(std::size_t count) const override;
    std::unique_ptr<CProcElementBlock<CProceduralLegRecord>> NewLegBlock(std::size_t count) const override;
};

class CPilotStarDBRec : public CPilotSidDBRec {
    DECLARE_DYNCREATE(CPilotStarDBRec)
public:
    CPilotStarDBRec() : CPilotSidDBRec(247) {}
};
