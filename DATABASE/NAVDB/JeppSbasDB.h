#pragma once

#include <cstdint>
#include <memory>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/NAVDB/JeppSbasRec.h"

// The SBAS records of a navigation folder (kind 23). Loaded so that the
// files are checked with the rest of the folder; nothing lists them.
class CJeppSbasDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CJeppSbasDB)
public:
    CJeppSbasDB() = default;

    // Loading as ReadArchive without progress and cancel; storing writes
    // the headers and every record.
    void Serialize(CArchive& ar) override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    // The records are of variable length: 16 plus their total length.
    std::uint32_t ComputeFileLength() override;

protected:
    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override;

private:
    void ReadRecords(CArchive& ar, FileProgressFn fileProgress, int* cancel);
};
