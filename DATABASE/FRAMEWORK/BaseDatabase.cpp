/*
 * Loads, saves, verifies and searches one member file of records. A load empties the database,
 * runs a reader over an archive, then checks the same file's sums against the header fields the
 * reader left in the members; a failed load ends with no records. A save runs Serialize into a
 * memory buffer, patches the checksums into those bytes, writes them to a temporary and commits
 * that over the target. Record access goes through the record store, whose version number also
 * tells whether the identifier index still matches the records.
 */
#include "DATABASE/FRAMEWORK/BaseDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/File.h"
#include "platform/core/FileOps.h"
#include "platform/core/MemFile.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\DATABASE";
constexpr std::size_t kStoreBuffer = 4096;
constexpr std::size_t kLoadBuffer = 65535;
// The most room a save takes before its bytes come.
constexpr std::int64_t kStoreHintLimit = std::int64_t{64} << 20;

// Reads and discards n bytes (header padding).
void SkipBytes(CArchive& ar, std::size_t n)
{
    // A padding of 300 bytes goes as 256 and then 44, so the stack buffer serves for whatever
    // length the header gives.
    unsigned char buf[256];
    while (n > 0) {
        const std::size_t k = std::min(n, sizeof buf);
        ar.ReadExact(buf, k);
        n -= k;
    }
}

// Counterpart of SkipBytes when saving: fills the file header up to m_nHeaderLength, so that the
// database header begins at exactly the offset where WriteChecksums looks for it.
void WriteZeros(CArchive& ar, std::size_t n)
{
    static const unsigned char zeros[256] = {};
    while (n > 0) {
        const std::size_t k = std::min(n, sizeof zeros);
        ar.Write(zeros, k);
        n -= k;
    }
}

std::string BaseName(const std::string& path)
{
    // Either separator counts. A path without one is already a name, and a path that ends in one
    // gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A member file being written, held in memory until it is complete: its
// checksums are computed on these bytes, and the file is written in one go.
class CStoreBuffer : public CFile {
public:
    // Room for the bytes expected (more are taken as they come), from
    // BulkMemory: a member's file is written whole into it.
    explicit CStoreBuffer(std::size_t expected) { Reserve(expected); }
    bool IsOpen() const override { return true; }
    void Close() override {}
    void Abort() noexcept override {}
    std::size_t Read(void* buffer, std::size_t count) override
    {
        // After a seek past the end m_pos exceeds m_size. The test keeps the unsigned subtraction
        // from wrapping and makes such a read return 0 bytes.
        const std::size_t n = m_pos < m_size ? std::min(count, m_size - m_pos) : 0;
        if (n > 0)
            std::memcpy(buffer, m_bytes.get() + m_pos, n);
        m_pos += n;
        return n;
    }
    void Write(const void* buffer, std::size_t count) override
    {
        // Leaves before the gap is filled, so an empty write after a seek past the end does not
        // lengthen the file.
        if (count == 0)
            return;
        // At least doubles, so that many small writes do not copy the bytes again each time: 100
        // bytes more on a full 4096 give 8192. The other term covers a capacity of 0 and a single
        // large write.
        if (m_pos + count > m_capacity)
            Reserve(std::max(m_pos + count, 2 * m_capacity));
        // A seek past the end leaves a gap, which must read as zeros whatever the reserved memory
        // held. This has to come before m_size moves.
        if (m_pos > m_size)
            std::memset(m_bytes.get() + m_size, 0, m_pos - m_size);
        std::memcpy(m_bytes.get() + m_pos, buffer, count);
        m_pos += count;
        m_size = std::max(m_size, m_pos);
    }
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override
    {
        const std::int64_t base = from == begin     ? 0
                                  : from == current ? static_cast<std::int64_t>(m_pos)
                                                    : static_cast<std::int64_t>(m_size);
        // A target before byte 0 is refused: from position 10, an offset of -11 fails and -10
        // lands on 0. A target past the end is accepted, and the length changes only when bytes
        // are written there.
        if (offset < -base)
            Fail(CFileException::badPath);
        m_pos = static_cast<std::size_t>(base + offset);
        return m_pos;
    }
    std::uint64_t GetPosition() const override { return m_pos; }
    std::uint64_t GetLength() const override { return m_size; }
    void Flush() override {}
    const unsigned char* GetData() const { return m_bytes.get(); }
    std::size_t GetSize() const { return m_size; }

private:
    void Reserve(std::size_t capacity)
    {
        // Only ever grows. The bytes move to a new block, so a pointer taken from GetData does not
        // outlive a write that needs more room.
        if (capacity <= m_capacity)
            return;
        CBulkBytes bigger = MakeBulkBytes(capacity);
        // Only the first m_size bytes hold content. With none, m_bytes may still be null, and the
        // copy is skipped.
        if (m_size > 0)
            std::memcpy(bigger.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bigger);
        m_capacity = capacity;
    }

    CBulkBytes m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
};

// [from, from + count) of an open file (count 0: to the end), cut at its
// end: in place when the file is held in memory, else read into scratch.
std::pair<const unsigned char*, std::size_t> ReadRange(CFile& file, std::uint64_t from, std::uint64_t count,
                                                       std::vector<unsigned char>& scratch)
{
    const unsigned char* all = nullptr;
    std::size_t size = 0;
    // These two kinds give out their bytes, so the returned pointer refers to the file's own
    // memory. In the last branch it refers to scratch, which the caller must keep as long as it
    // uses the range.
    if (const auto* mem = dynamic_cast<const CMemFile*>(&file)) {
        all = mem->GetData();
        size = mem->GetSize();
    } else if (const auto* buffer = dynamic_cast<const CStoreBuffer*>(&file)) {
        all = buffer->GetData();
        size = buffer->GetSize();
    } else {
        const std::uint64_t len = file.GetLength();
        if (from >= len)
            return {nullptr, 0};
        // With a length of 100, a range from 90 of 20 bytes is cut to 10.
        if (count == 0 || from + count > len)
            count = len - from;
        scratch.resize(static_cast<std::size_t>(count));
        file.Seek(static_cast<std::int64_t>(from), CFile::begin);
        // Cut to what Read delivered, so that a short read does not bring unread bytes into a
        // checksum.
        scratch.resize(file.Read(scratch.data(), scratch.size()));
        return {scratch.data(), scratch.size()};
    }
    // Keeps the subtraction below from wrapping; a range that starts at or past the end is empty.
    if (from >= size)
        return {nullptr, 0};
    const std::uint64_t rest = size - from;
    const std::uint64_t n = count == 0 || count > rest ? rest : count;
    return {all + from, static_cast<std::size_t>(n)};
}

// Because a count of 0 means to the end, a caller whose length can come out as 0 must not pass it
// on. WriteChecksums tests h > 2 for that reason.
std::uint32_t FileRangeSum(CFile& file, std::uint64_t from, std::uint64_t count = 0)
{
    std::vector<unsigned char> scratch;
    const auto [p, n] = ReadRange(file, from, count, scratch);
    return ByteSum(p, n);
}

std::uint32_t FileRangeCrc(CFile& file, std::uint64_t from, std::uint64_t count = 0)
{
    std::vector<unsigned char> scratch;
    const auto [p, n] = ReadRange(file, from, count, scratch);
    return Crc32Q(p, n);
}
}  // namespace

// An object created through its runtime class gets the default constructor and so system type 4,
// for which Serialize neither reads nor writes a header. SetSystemType has to come before a load
// or a save.
IMPLEMENT_DYNCREATE(CBaseDatabase, CObject)

CBaseDatabase::CBaseDatabase() : m_timeFile(CTime::GetCurrentTime()) {}

CBaseDatabase::~CBaseDatabase()
{
    // Named with its class because overrides can no longer run here: the derived part is already
    // destroyed.
    CBaseDatabase::RemoveAll();
}

bool CBaseDatabase::ReportLoadStep(std::size_t index, std::size_t count, FileProgressFn progress,
                                   const int* cancel)
{
    // Multiplied in 64 bits, so that a large index does not overflow before the division. Index 50
    // of 200 reports 25, and a count of 0 reports 0.
    if (progress)
        progress(count ? static_cast<int>(static_cast<std::uint64_t>(index) * 100 / count) : 0);
    return cancel && *cancel;
}

void CBaseDatabase::RemoveAll()
{
    // Only the records go. The header fields, the file name and the system type keep their values,
    // also after a load that failed.
    m_store.Clear();
}

std::shared_ptr<const unsigned char> CBaseDatabase::ReadKeptBytes(CArchive& ar, std::size_t count)
{
    std::vector<unsigned char> scratch;
    // The pointer is either into the archive's own memory or into scratch, and scratch ends with
    // this function. The test below tells the two apart, since only the first can be kept without
    // a copy.
    const unsigned char* in = ar.ReadBlock(count, scratch);
    if (auto* mem = dynamic_cast<CMemFile*>(ar.GetFile()); mem && count > 0 && in != scratch.data()) {
        // The result shares ownership of the whole file's bytes but points at the first record, so
        // the records stay readable after the file object is closed. When nothing can be shared,
        // the copy below is taken.
        if (std::shared_ptr<const unsigned char> file = mem->ShareData())
            return std::shared_ptr<const unsigned char>(std::move(file), in);
    }
    CBulkBytes copy = MakeBulkBytes(count);
    if (count > 0)
        std::memcpy(copy.get(), in, count);
    // release gives up the block without freeing it, and the shared pointer then frees it through
    // CBulkDelete, which is told the size.
    return std::shared_ptr<const unsigned char>(copy.release(), CBulkDelete{count});
}

std::uint64_t CBaseDatabase::LoadFileLength(CArchive& ar)
{
    const CFile* file = ar.GetFile();
    // Without a file the length is unknown. The largest value lets the length test in
    // KeepStoredRecords pass, and the read itself then decides.
    return file ? file->GetLength() : UINT64_MAX;
}

std::uint32_t CBaseDatabase::ComputeFileLength()
{
    // Counts the records and the 16-byte database header but not the file header: 100 records of
    // 60 bytes give 6016, whatever m_nHeaderLength is.
    m_nFileLength = static_cast<std::uint32_t>(GetSavedRecordCount()) * m_nRecordLength + 16;
    return m_nFileLength;
}

void CBaseDatabase::Serialize(CArchive& ar)
{
    // Done first so that a save writes the length of the records held now. A load replaces the
    // value with the one in the file.
    ComputeFileLength();
    if (m_nSystemType < 0 || m_nSystemType > 3)
        return;
    const bool type3 = m_nSystemType == 3;
    unsigned char b[16];
    if (ar.IsStoring()) {
        // An expiration date known to the application state replaces the file's date before it is
        // packed. Without one the date held so far is written again.
        CTime expiry;
        if (GetAppState().GetNavExpirationDate(expiry))
            m_timeFile = expiry;
        TimeToPackedDate(m_timeFile, m_nDayWord, m_nYearWord);
        if (type3) {
            MDN_ASSERT(kSrc, m_nHeaderLength == 16);
            // Both CRC fields go out with their old values, only to take their place at offsets 0
            // and 10. WriteChecksums overwrites them once the whole file is in the buffer.
            PutBE32(m_nFileCRC, b);
            PutBE16(m_nHeaderLength, b + 4);
            PutBE16(m_nDayWord, b + 6);
            PutBE16(m_nYearWord, b + 8);
            PutBE32(m_nHeaderCRC, b + 10);
            ar.Write(b, 14);
            // The fixed fields take 14 bytes, so a 16-byte header gets 2 zeros here; the other
            // layout takes 8 and gets 8.
            WriteZeros(ar, m_nHeaderLength >= 14 ? m_nHeaderLength - 14u : 0u);
        } else {
            PutBE16(m_nHeaderSum, b);
            PutBE16(m_nHeaderLength, b + 2);
            PutBE16(m_nDayWord, b + 4);
            PutBE16(m_nYearWord, b + 6);
            ar.Write(b, 8);
            WriteZeros(ar, m_nHeaderLength >= 8 ? m_nHeaderLength - 8u : 0u);
        }
        PutBE16(static_cast<std::uint16_t>(GetSavedRecordCount()), b);
        PutBE16(m_nRecordLength, b + 2);
        PutBE32(m_nFileLength, b + 4);
        // The type code is the one little-endian field of this header; the others are big-endian,
        // in both directions.
        PutLE16(m_nDBType, b + 8);
        PutBE16(m_nCapacity, b + 10);
        // The data checksum's place, at offset 12 of the database header. WriteChecksums fills it
        // later and leaves these four bytes out of the sum.
        PutBE32(0, b + 12);
        ar.Write(b, 16);
        return;
    }
    // Signed, so that a header length below the fixed fields shows as a negative number: a type 3
    // header that claims 12 bytes gives -2 and is refused below.
    int padding;
    if (type3) {
        ar.ReadExact(b, 14);
        m_nFileCRC = GetBE32(b);
        m_nHeaderLength = GetBE16(b + 4);
        m_nDayWord = GetBE16(b + 6);
        m_nYearWord = GetBE16(b + 8);
        m_nHeaderCRC = GetBE32(b + 10);
        padding = m_nHeaderLength - 14;
    } else {
        ar.ReadExact(b, 8);
        m_nHeaderSum = GetBE16(b);
        m_nHeaderLength = GetBE16(b + 2);
        m_nDayWord = GetBE16(b + 4);
        m_nYearWord = GetBE16(b + 6);
        padding = m_nHeaderLength - 8;
    }
    // A header shorter than its fixed fields is no member header: what the
    // fields would be read as could never be written back the same way.
    if (padding < 0)
        throw CArchiveException(CArchiveException::badIndex);
    if (padding > 0)
        SkipBytes(ar, static_cast<std::size_t>(padding));
    m_timeFile = PackedDateToTime(m_nDayWord, m_nYearWord);
    ar.ReadExact(b, 16);
    m_nLoadedCount = GetBE16(b);
    m_nRecordLength = GetBE16(b + 2);
    m_nFileLength = GetBE32(b + 4);
    GetLE16(b + 8, m_nDBType);
    m_nCapacity = GetBE16(b + 10);
    m_nDataChecksum = GetBE32(b + 12);
}

std::string CBaseDatabase::MemberFileName(const std::string& fileName, int extension)
{
    // An extension of 0 or less keeps the name whole. Otherwise "NAV.OLD.DAT" with extension 7
    // becomes "NAV.007", as the cut is at the first dot.
    if (extension <= 0)
        return fileName;
    std::string name = fileName;
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03d", extension);
    return name + ext;
}

std::string CBaseDatabase::MemberFilePath(const std::string& folder, const std::string& fileName,
                                          int extension)
{
    // Only an absolute folder names where the file goes ("/" included).
    if (folder.empty() || folder.front() != '/')
        return {};
    return JoinPath(folder, MemberFileName(fileName, extension));
}

int CBaseDatabase::SaveFile(const std::string& folder, int extension)
{
    const std::string path = MemberFilePath(folder, m_strFileName, extension);
    if (path.empty()) {
        MDN_LOG(kSrc, "SaveFile: no absolute folder: " + folder, 1);
        return 1;
    }
    // Written beside the target and renamed over it, so that a failed save
    // leaves the previous file intact; temporaries a killed save left go first.
    RemoveStaleTemporaries(path);
    const std::string temp = TemporaryPathFor(path);
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeReadWrite))
        return 1;
    try {
        // Written in memory, checksummed there, then to the file at once.
        // Room for the fixed-length records the headers announce.
        const std::int64_t expected =
            std::int64_t{GetSavedRecordCount()} * m_nRecordLength + std::max(GetDataOffset(), 0);
        // The size is only a hint, held to kStoreHintLimit: 1000 records of 60 bytes behind a data
        // offset of 32 reserve 60032 bytes. A longer file makes the buffer grow.
        CStoreBuffer buffer(static_cast<std::size_t>(std::min(expected, kStoreHintLimit)));
        {
            CArchive ar(&buffer, CArchive::store, kStoreBuffer);
            Serialize(ar);
            // Closing passes the archive's last buffered bytes on to the buffer. The checksums are
            // taken over the complete contents, so this must come before them.
            ar.Close();
        }
        WriteChecksums(buffer);
        file.Write(buffer.GetData(), buffer.GetSize());
        file.Flush();
        // A stage's files are flushed at its commit: their writing starts
        // now, beside what the save does until then.
        if (IsStage(FolderOfPath(temp)))
            file.StartWriteback();
        // Closed inside the try, so that an error raised here also counts as a failed save and the
        // target is not replaced.
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        std::remove(temp.c_str());
        return 1;
    } catch (const CArchiveException&) {
        file.Abort();
        std::remove(temp.c_str());
        return 1;
    }
    // The target is touched only here, after the temporary is fully written and closed.
    return CommitTemporary(temp, path) ? 0 : 1;
}

int CBaseDatabase::LoadFile(const std::string& path, FileProgressFn fileProgress,
                            TotalProgressFn totalProgress, StatusStrFn status, int* cancel)
{
    // ReadArchive is virtual, so each kind of database brings its own record reader while opening,
    // verification and clean-up stay in LoadThrough.
    return LoadThrough(path, loadFailed,
                       [&](CArchive& ar) { ReadArchive(ar, fileProgress, totalProgress, status, cancel); });
}

int CBaseDatabase::LoadFileSerialize(const std::string& path)
{
    // Runs Serialize alone, without progress or cancel. The checksums are still verified over the
    // whole file, and a file that does not open gives 2 here where LoadFile gives 3.
    return LoadThrough(path, loadCannotOpenSerialize, [this](CArchive& ar) { Serialize(ar); });
}

int CBaseDatabase::LoadOpenFile(CFile& file, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                                StatusStrFn status, int* cancel)
{
    m_strFileName = BaseName(file.GetFilePath());
    try {
        // LoadThroughFile reads from the current position, and a file opened earlier may stand
        // anywhere.
        file.SeekToBegin();
    } catch (const CFileException&) {
        file.Abort();
        RemoveAll();
        return loadFailed;
    }
    return LoadThroughFile(
        file, [&](CArchive& ar) { ReadArchive(ar, fileProgress, totalProgress, status, cancel); });
}

int CBaseDatabase::LoadThrough(const std::string& path, int cannotOpen,
                               const std::function<void(CArchive&)>& read)
{
    m_strFileName = BaseName(path);
    // Read whole in one go: the archive reads it in place and the checks
    // sum the same bytes. A file that does not read so takes the plain way,
    // which tells an open failure from a read failure.
    {
        CMemFile whole;
        // Lifts the size limit, so that a large file is also read whole.
        whole.SetSizeLimit(std::numeric_limits<std::size_t>::max() - 1);
        if (whole.Open(path))
            return LoadThroughFile(whole, read);
    }
    CFile file;
    if (!file.Open(path, CFile::modeRead)) {
        // A failed load leaves the database empty, whatever it held before.
        RemoveAll();
        return cannotOpen;
    }
    return LoadThroughFile(file, read);
}

int CBaseDatabase::LoadThroughFile(CFile& file, const std::function<void(CArchive&)>& read)
{
    // Emptied before reading, because a reader appends: records of an earlier load would otherwise
    // stay in front of the new ones.
    RemoveAll();
    int result;
    try {
        {
            // The inner block ends the archive before the file is verified and closed.
            CArchive ar(&file, CArchive::load, kLoadBuffer);
            read(ar);
        }
        // Compares against the header members, so the reader must have filled them, as Serialize
        // does.
        result = VerifyAfterLoad(file);
        file.Close();
    } catch (const std::exception&) {
        file.Abort();
        RemoveAll();
        return loadFailed;
    }
    // A checksum mismatch also drops the records just read, but its status, 4 or 5, still tells
    // which check failed.
    if (result != loadOK)
        RemoveAll();
    return result;
}

void CBaseDatabase::ReadArchive(CArchive&, FileProgressFn, TotalProgressFn, StatusStrFn, int*)
{
    // The base knows no record layout, so it takes nothing from the archive.
    MDN_LOG(kSrc, "Can't serialize this? ", 1);
}

int CBaseDatabase::VerifyAfterLoad(CFile& file)
{
    return VerifyMemberFile(file, m_nSystemType, m_nHeaderLength, m_nHeaderSum, m_nDataChecksum, m_nFileCRC,
                            m_nHeaderCRC);
}

int CBaseDatabase::VerifyMemberFile(CFile& file, int systemType, std::uint16_t headerLength,
                                    std::uint16_t headerSum, std::uint32_t dataChecksum,
                                    std::uint32_t fileCRC, std::uint32_t headerCRC)
{
    // A file held in memory remembers the outcome for the same stored
    // values, so that the set's check and the load's verification of the
    // same bytes compute the sums once.
    auto* mem = dynamic_cast<CMemFile*>(&file);
    // For a system type outside 0 to 3 the check runs every time, and so does the log entry it
    // makes.
    const bool memo = mem && systemType >= 0 && systemType <= 3;
    // Holds every stored value the outcome depends on. A call with one different value finds no
    // kept result and computes anew.
    const std::uint32_t key[6] = {
        static_cast<std::uint32_t>(systemType), headerLength, headerSum, dataChecksum, fileCRC, headerCRC};
    int result = loadOK;
    if (memo && mem->FindResult(key, sizeof key, result))
        return result;
    result = ComputeMemberFileCheck(file, mem, systemType, headerLength, headerSum, dataChecksum, fileCRC,
                                    headerCRC);
    if (memo)
        mem->KeepResult(key, sizeof key, result);
    return result;
}

int CBaseDatabase::ComputeMemberFileCheck(CFile& file, const CMemFile*, int systemType,
                                          std::uint16_t headerLength, std::uint16_t headerSum,
                                          std::uint32_t dataChecksum, std::uint32_t fileCRC,
                                          std::uint32_t headerCRC)
{
    // The whole file: in place when it is held in memory, else one read;
    // the ranges below are cut at its end.
    std::vector<unsigned char> copy;
    const auto whole = ReadRange(file, 0, 0, copy);
    const unsigned char* const all = whole.first;
    const std::uint64_t size = whole.second;
    // Cuts a range by the same rules as ReadRange, but over the bytes already obtained, so that
    // the file is read no more than once.
    const auto range = [all, size](std::uint64_t from, std::uint64_t count = 0) {
        if (from >= size)
            return std::pair<const unsigned char*, std::size_t>(nullptr, 0);
        const std::uint64_t rest = size - from;
        const std::uint64_t n = count == 0 || count > rest ? rest : count;
        return std::pair<const unsigned char*, std::size_t>(all + from, static_cast<std::size_t>(n));
    };
    const auto sum = [&range](std::uint64_t from, std::uint64_t count = 0) {
        const auto [p, n] = range(from, count);
        return ByteSum(p, n);
    };
    const auto crc = [&range](std::uint64_t from, std::uint64_t count = 0) {
        const auto [p, n] = range(from, count);
        return Crc32Q(p, n);
    };
    const std::uint64_t h = headerLength;
    if (systemType == 3) {
        // Starts at byte 4, behind the stored CRC itself. It covers the records too, so the data
        // checksum is not compared for type 3.
        if (crc(4) != fileCRC)
            return loadHeaderCheck;
        // Byte 16 is where the database header begins behind the 16-byte file header that
        // Serialize asserts for this type.
        return crc(16, 16) == headerCRC ? loadOK : loadDataCheck;
    }
    if (systemType >= 0 && systemType <= 2) {
        // The stored sum is the negative of the bytes from 2 to the header's end, so both together
        // vanish in 16 bits: bytes that add up to 300 go with a stored 65236, and 65236 + 300 is
        // 65536.
        const std::uint32_t header = h > 2 ? sum(2, h - 2) : 0;
        if (static_cast<std::uint16_t>(headerSum + header) != 0)
            return loadHeaderCheck;
    } else {
        // An unknown type has no header check; it is logged and the data check still decides the
        // result.
        MDN_LOG(kSrc, "Assertion failed! ", 1);
    }
    // Leaves out the four bytes at h + 12, where the checksum itself is stored.
    const std::uint32_t data = sum(h, 12) + sum(h + 16);
    // Only the low 16 bits count, although 32 are stored. Data that adds up to 70000 is stored
    // with low bits 61072, and 61072 + 70000 is 131072, twice 65536.
    return static_cast<std::uint16_t>((dataChecksum & 0xFFFF) + data) == 0 ? loadOK : loadDataCheck;
}

// The order matters, because later sums cover earlier fields: the data checksum lies in the
// database header that the type 3 header CRC covers, and both lie in the range of the file CRC.
// Any change to the bytes after this call makes the stored sums wrong.
void CBaseDatabase::WriteChecksums(CFile& file)
{
    const std::uint64_t h = m_nHeaderLength;
    unsigned char b[4];
    // Unsigned arithmetic wraps, so this is the value that brings the sum back to zero, as
    // ComputeMemberFileCheck tests it.
    m_nDataChecksum = 0u - (FileRangeSum(file, h, 12) + FileRangeSum(file, h + 16));
    PutBE32(m_nDataChecksum, b);
    file.Seek(static_cast<std::int64_t>(h + 12), CFile::begin);
    file.Write(b, 4);
    file.Flush();
    if (m_nSystemType == 3) {
        m_nHeaderCRC = FileRangeCrc(file, h, 16);
        PutBE32(m_nHeaderCRC, b);
        file.Seek(10, CFile::begin);
        file.Write(b, 4);
        file.Flush();
        m_nFileCRC = FileRangeCrc(file, 4);
        PutBE32(m_nFileCRC, b);
        file.Seek(0, CFile::begin);
        file.Write(b, 4);
    } else if (m_nSystemType >= 0 && m_nSystemType <= 2) {
        // A header of 2 bytes or less has nothing to sum, and a count of 0 would take in the whole
        // rest of the file.
        m_nHeaderSum = static_cast<std::uint16_t>(0u - (h > 2 ? FileRangeSum(file, 2, h - 2) : 0u));
        PutBE16(m_nHeaderSum, b);
        file.Seek(0, CFile::begin);
        file.Write(b, 2);
    }
    file.Flush();
}

void CBaseDatabase::GetIDList(CStringArray&) const
{
    MDN_LOG(kSrc, " Can't get ID list?", 1);
}

// The caller owns the new record; the callers here put it into a unique_ptr at once.
CBaseDBRec* CBaseDatabase::NewRecordCopy(const CBaseDBRec& rec) const
{
    return new CBaseDBRec(rec);
}

bool CBaseDatabase::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    // When the answer is false, out keeps what it held before.
    if (index < 0 || index >= GetRecordCount())
        return false;
    const CBaseDBRec* rec = GetRecordPtr(index);
    if (!rec)
        return false;
    out.reset(NewRecordCopy(*rec));
    return true;
}

bool CBaseDatabase::GetReferenceRecordCopy(int, std::unique_ptr<CBaseDBRec>&) const
{
    return false;
}

CBaseDBRec* CBaseDatabase::GetRecordPtr(int index) const
{
    if (index < 0 || index >= GetRecordCount())
        return nullptr;
    // May make the record at this moment, when the store holds only its stored bytes so far.
    return RecordToHandOut(static_cast<std::size_t>(index));
}

bool CBaseDatabase::IdentKeyAt(int index, std::uint32_t& key) const
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    return StoredRecords().IdentKey(static_cast<std::size_t>(index), key);
}

bool CBaseDatabase::HasIdentAt(int index, const std::string& id, bool keyed, std::uint32_t key) const
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    return StoredRecords().HasIdent(static_cast<std::size_t>(index), id, keyed, key);
}

bool CBaseDatabase::GetRecordPosition(int index, double& lat, double& lon) const
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    StoredRecords().Radians(static_cast<std::size_t>(index), lat, lon);
    return true;
}

bool CBaseDatabase::GetRecordDbPosition(int index, CDbLatLon& lat, CDbLatLon& lon) const
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    StoredRecords().DbPosition(static_cast<std::size_t>(index), lat, lon);
    return true;
}

CBaseDBRec* CBaseDatabase::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(1))
        return nullptr;
    // Part 1 of a key is the record index. GetRecordPtr tests the range again, so an index past
    // the end gives null beyond the assertion.
    MDN_ASSERT(kSrc, key.m_nPart[1] < GetRecordCount());
    return GetRecordPtr(key.m_nPart[1]);
}

CBaseDBRec* CBaseDatabase::GetAt(int index) const
{
    MDN_ASSERT(kSrc, index >= 0);
    if (index < 0)
        return nullptr;
    // Unlike GetRecordPtr this does not ask the virtual GetRecordCount; an index past the end
    // comes back as null from the store.
    return RecordToHandOut(static_cast<std::size_t>(index));
}

bool CBaseDatabase::ReplaceRecord(int index, const CBaseDBRec& rec)
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    // Copied before the store is touched, so rec may be the very record that is replaced. The copy
    // then gets this database as its owner.
    std::unique_ptr<CBaseDBRec> copy(NewRecordCopy(rec));
    copy->SetOwner(this);
    m_store.Change().Replace(static_cast<std::size_t>(index), std::move(copy));
    return true;
}

void CBaseDatabase::PlaceSorted(int at, int preferred)
{
    CRecordChange recs = ChangeRecords();
    const auto n = static_cast<int>(recs.Size());
    if (at < 0 || at >= n)
        return;
    const std::string id = recs[static_cast<std::size_t>(at)]->GetID();
    // Among equal identifiers the record keeps the place it was given (the
    // replaced record's, so that keys to it stay valid), else the first
    // place its identifier sorts to. Indexes as with the record taken out.
    const auto idAt = [&](int i) { return recs[static_cast<std::size_t>(i < at ? i : i + 1)]->GetID(); };
    int to = preferred;
    // The preferred place holds when the neighbour before it is not greater and the one now there
    // is not less. The n - 1 other records leave places 0 to n - 1.
    if (to < 0 || to > n - 1 || (to > 0 && idAt(to - 1).compare(id) > 0) ||
        (to < n - 1 && idAt(to).compare(id) < 0)) {
        // Finds the first place whose identifier is not less. With the others A, B, B, D and the
        // identifier B, the middles 2, 1 and 0 are tried and place 1 comes out.
        int lo = 0, hi = n - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (idAt(mid).compare(id) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        to = lo;
    }
    recs.Move(static_cast<std::size_t>(at), static_cast<std::size_t>(to));
    if (to != at)
        NoteRecordsChanged();
}

bool CBaseDatabase::ReplaceReferenceRecord(int, const CBaseDBRec&)
{
    return false;
}

bool CBaseDatabase::DeleteRecord(int index)
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    m_store.Change().Erase(static_cast<std::size_t>(index));
    return true;
}

int CBaseDatabase::AddRecord(const CBaseDBRec& rec)
{
    // A full database refuses the record with -1 before anything is copied. Append only asserts
    // the capacity, after the record is in.
    if (GetRecordCount() >= m_nCapacity)
        return -1;
    std::unique_ptr<CBaseDBRec> copy(NewRecordCopy(rec));
    copy->SetOwner(this);
    m_store.Change().Append(std::move(copy));
    return GetRecordCount() - 1;
}

int CBaseDatabase::Append(std::unique_ptr<CBaseDBRec> rec)
{
    m_store.Fill().Append(std::move(rec));
    MDN_ASSERT(kSrc, GetRecordCount() <= m_nCapacity);
    return GetRecordCount() - 1;
}

int CBaseDatabase::AppendFromBlock(CBaseDBRec& rec)
{
    m_store.Fill().AppendFromBlock(rec);
    MDN_ASSERT(kSrc, GetRecordCount() <= m_nCapacity);
    return GetRecordCount() - 1;
}

bool CBaseDatabase::IdentKey(std::string_view id, std::uint32_t& key)
{
    // A trailing blank is refused because padding would give "AB " the key of "AB". An empty text
    // is accepted and has key 0.
    if (id.size() > 5 || (!id.empty() && id.back() == ' '))
        return false;
    key = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const unsigned char c = i < id.size() ? static_cast<unsigned char>(id[i]) : ' ';
        // Outside this range a character does not fit in six bits, so a text with lower-case
        // letters has no key. The key may be partly built when the answer is false.
        if (c < 0x20 || c > 0x5F)
            return false;
        // "A" counts as 33 and the four padding blanks as 0, which gives 33 shifted by 24 bits,
        // 553648128. Five characters use 30 bits, so nothing is shifted out.
        key = key << 6 | (c - 0x20u);
    }
    return true;
}

void CBaseDatabase::DeferIdentKeys()
{
    // Bound to the store's present version, so this must follow the last change a loader makes.
    m_identIndex.Defer(m_store.Version());
}

bool CBaseDatabase::IdentKeysAscend() const
{
    struct CAscending {
        bool value = false;
    };
    static constexpr TDerivedKey<CAscending> kAscending{"identifier keys ascend"};
    return m_store
        .Derived(kAscending,
                 [this](CAscending& made) {
                     // The value stays false when the walk leaves early, at a record without a key
                     // or with a smaller one than before. Equal keys pass, and no records at all
                     // count as ascending.
                     std::uint32_t previous = 0;
                     const CStoredRecords stored = StoredRecords();
                     for (std::size_t i = 0; i < stored.Size(); ++i) {
                         std::uint32_t key = 0;
                         if (!stored.IdentKey(i, key))
                             return;
                         if (key < previous)
                             return;
                         previous = key;
                     }
                     made.value = true;
                 })
        .value;
}

int CBaseDatabase::BinarySearchByIdent(const std::string& id, int first, int last) const
{
    std::uint32_t key = 0;
    // The key is worked out once here rather than at every comparison.
    const bool keyed = IdentKey(id, key);
    return BinarySearchByIdent(id, keyed, key, first, last);
}

int CBaseDatabase::BinarySearchByIdent(const std::string& id, bool keyed, std::uint32_t key, int first,
                                       int last) const
{
    // A range outside the records finds nothing rather than reading past them.
    first = std::max(first, 0);
    last = std::min(last, GetRecordCount() - 1);
    if (const CStoredRecords stored = StoredRecords(); stored.StoredIdents()) {
        // The keys in the records' bytes, in place: the same steps as below.
        // A stored identifier always has a key: a text without one is none.
        if (!keyed || last < first || !m_store.MayHoldKeyPrefix(key))
            return -1;
        return FindKeyRun(key, first, last, [&stored](int i) {
            std::uint32_t at = 0;
            stored.IdentKey(static_cast<std::size_t>(i), at);
            return at;
        });
    }
    // Reached only when the identifiers cannot be read from stored bytes. The first such search
    // pays for making the keys, and later ones reuse them.
    if (m_identIndex.Deferred())
        m_identIndex.Make(m_store.Version(), static_cast<std::size_t>(GetRecordCount()),
                          [this](std::size_t i, std::uint32_t& k) {
                              const CBaseDBRec* rec = GetRecordPtr(static_cast<int>(i));
                              return rec && IdentKey(rec->GetID(), k);
                          });
    // The index is used only while it matches the store's version and record count and the text
    // has a key. Otherwise the records' texts are compared below.
    if (m_identIndex.Answers(m_store.Version(), static_cast<std::size_t>(GetRecordCount()), last) && keyed)
        return m_identIndex.Find(key, first, last);
    while (last >= first) {
        // Added as unsigned, so that two large indexes do not overflow an int.
        const unsigned sum = static_cast<unsigned>(first) + static_cast<unsigned>(last);
        const int middle = static_cast<int>(sum / 2u);
        // The sign is that of id against the record: negative means id sorts before it, and the
        // search goes on in the lower half.
        const int order = GetRecordPtr(middle)->CompareID(id);
        if (order < 0) {
            last = middle - 1;
        } else if (order > 0) {
            first = middle + 1;
        } else {
            // Steps back to the start of a run of equal identifiers: in A, B, B, B, C the search
            // meets index 2 and answers 1. It stops at 0, not at first, so the answer can lie
            // below the given range.
            int i = middle;
            while (i > 0 && GetRecordPtr(i - 1)->CompareID(id) == 0)
                --i;
            return i;
        }
    }
    return -1;
}

CVkrDatabaseKey CBaseDatabase::FindKey(const std::string&, const CDbLatLon&, const CDbLatLon&,
                                       const CVkrDatabaseKey&) const
{
    // A null key is how a look-up says that nothing was found.
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

void CBaseDatabase::GetProceduralKey(const ProcKeyWhat&, CVkrDatabaseKey&) const {}

// The base adds nothing, here and in the distance and nearest lists below, so the caller's arrays
// keep what they held.
void CBaseDatabase::ListMatchingKeys(const std::string&, const CVkrDatabaseKey&, CStringArray&,
                                     CKeyList&) const
{
}

void CBaseDatabase::FindMatchingIdents(const CIdentAsks& asks, const CVkrDatabaseKey& keyTemplate,
                                       std::vector<char>& found) const
{
    // Goes through the virtual ListMatchingKeys, so a class that overrides only that one also gets
    // matching answers here.
    asks.AskEach(found, [&](const std::string& id, CStringArray& texts, CKeyList& keys) {
        ListMatchingKeys(id, keyTemplate, texts, keys);
    });
}

void CBaseDatabase::ListWithinDistance(const CLatOrLon&, const CLatOrLon&, const CVkrDatabaseKey&, double,
                                       CStringArray&, CKeyList&) const
{
}

void CBaseDatabase::ListNearest(const CLatOrLon&, const CLatOrLon&, const CVkrDatabaseKey&, CDoubleArray&,
                                CKeyList&) const
{
}

// No records are drawn by the base: the list and the row below are left as the caller passed them.
void CBaseDatabase::GetDisplayList(CRouteElList&, const CVkrDatabaseKey&) {}

void CBaseDatabase::GetRouteDisplayRec(CRouteElListRec&, const CVkrDatabaseKey&) {}
