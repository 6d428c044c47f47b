#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"

// The plain (long) names of the navaids, airports or NDBs of one region
// (file kinds 6, 7, 8): name n belongs to record n of the point database of
// the same region. The file holds one stream of six-bit symbols, four in
// three bytes; each name is a length symbol followed by its characters
// (code - 32). The names are the records; there are no record objects.
class CJeppPlainNameDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CJeppPlainNameDB)
public:
    static constexpr int kMaxNameLength = 63;

    CJeppPlainNameDB();

    void Serialize(CArchive& ar) override;
    void RemoveAll() override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    // Every name holding the text (case-sensitive), keyed into the point
    // database of the same region; the key template is not used.
    void ListMatchingKeys(const std::string& text, const CVkrDatabaseKey& keyTemplate, CStringArray& names,
                          CKeyList& keys) const override;
    // The file length from the names (the stream is written whole).
    std::uint32_t ComputeFileLength() override;
    int GetRecordCount() const override { return static_cast<int>(m_names.size()); }
    // There are no record objects to hand out or change.
    CBaseDBRec* GetRecordPtr(int) const override { return nullptr; }
    bool GetRecordCopy(int, std::unique_ptr<CBaseDBRec>&) const override { return false; }
    bool ReplaceRecord(int, const CBaseDBRec&) override { return false; }
    bool DeleteRecord(int) override { return false; }
    int AddRecord(const CBaseDBRec&) override { return -1; }

    // The name at that index; empty outside the names.
    std::string GetName(int index) const;
    int GetNameCount() const { return static_cast<int>(m_names.size()); }
    // Replaces the names (at most 65535; each cut to 63 characters when written).
    void SetNames(std::vector<std::string> names);

    // The symbol stream of the names, completed with zero bits to whole
    // three-byte groups.
    static std::vector<unsigned char> EncodeNames(const std::vector<std::string>& names);

private:
    void ReadNames(CArchive& ar, FileProgressFn fileProgress, int* cancel);

    std::vector<std::string> m_names;
};
