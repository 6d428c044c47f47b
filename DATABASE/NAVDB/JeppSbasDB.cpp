/*
 * Loads and stores files of variable-length SBAS records. Either way the base class's Serialize
 * runs first, then the records follow one by one. A loading Serialize goes through ReadArchive to
 * ReadRecords, which takes the record count, makes the records in one block and lets each parse
 * itself.
 */
#include "DATABASE/NAVDB/JeppSbasDB.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr int kProgressInterval = 80;
}  // namespace

IMPLEMENT_DYNCREATE(CJeppSbasDB, CBaseDatabase)

CBaseDBRec* CJeppSbasDB::NewRecordCopy(const CBaseDBRec& rec) const
{
    if (const auto* sbas = dynamic_cast<const CJeppSbasRec*>(&rec))
        return new CJeppSbasRec(*sbas);
    return CBaseDatabase::NewRecordCopy(rec);
}

std::uint32_t CJeppSbasDB::ComputeFileLength()
{
    // Summed in 64 bits and capped at the largest 32-bit value, so an oversized total cannot wrap
    // to a small length. One 64-byte record gives 16 + 64 = 80.
    std::uint64_t total = 16;
    for (const CBaseDBRec* rec : Records())
        total += static_cast<const CJeppSbasRec*>(rec)->GetPackedLength();
    m_nFileLength =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
    return m_nFileLength;
}

void CJeppSbasDB::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) {
        ReadArchive(ar, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    CBaseDatabase::Serialize(ar);
    // Holds the longest record: 10 + 40 + 31 * 11 + 2 = 393 bytes.
    unsigned char buffer[CJeppSbasRec::kMaxLength];
    for (const CBaseDBRec* rec : Records()) {
        const auto* sbas = static_cast<const CJeppSbasRec*>(rec);
        sbas->PackRecord(buffer);
        ar.Write(buffer, sbas->GetPackedLength());
    }
}

void CJeppSbasDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                              int* cancel)
{
    CBaseDatabase::Serialize(ar);
    if (ar.IsStoring())
        return;
    ReadRecords(ar, fileProgress, cancel);
}

void CJeppSbasDB::ReadRecords(CArchive& ar, FileProgressFn fileProgress, int* cancel)
{
    const int count = LoadedRecordCount();
    RemoveAll();
    // Every record takes at least its 10-byte head: a count the file
    // cannot hold is refused before anything is allocated for it.
    const std::uint64_t fileSize = ar.GetFile() ? ar.GetFile()->GetLength() : 0;
    const std::uint64_t dataOffset = static_cast<std::uint64_t>(GetDataOffset());
    // The first test keeps the unsigned subtraction from wrapping. With 1000 bytes after the data
    // offset, 100 records pass and 101 are refused; an archive without a file counts as length 0.
    if (fileSize < dataOffset ||
        static_cast<std::uint64_t>(count) * CJeppSbasRec::kHeadLength > fileSize - dataOffset)
        throw CArchiveException(CArchiveException::endOfFile);
    CJeppSbasRec* block = NewRecordBlock<CJeppSbasRec>(static_cast<std::size_t>(count));
    CRecordChange list = FillRecords();
    list.Reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CJeppSbasRec& rec = block[i];
        rec.SetOwner(this);
        rec.ReadFromArchive(ar);
        list.AppendFromBlock(rec);
        if (LoadStep(static_cast<std::size_t>(i), static_cast<std::size_t>(count), kProgressInterval,
                     fileProgress, cancel)) {
            // A stopped load keeps none of its records, though the closing progress call of 100 is
            // still made.
            RemoveAll();
            break;
        }
    }
    if (fileProgress)
        fileProgress(100);
}
