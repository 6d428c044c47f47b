/*
 * Keeps plain names by index and stores them as a stream of 6-bit symbols, each name being its
 * length followed by its characters. Storing writes the base part and then the output of
 * EncodeNames; loading goes through ReadArchive to ReadNames, which relies on the values the base
 * part has read. ComputeFileLength must count symbols just as EncodeNames writes them.
 * ListMatchingKeys turns the index of a matching name into the key of a point record.
 */
#include "DATABASE/NAVDB/JeppPlainNameDB.h"

#include <algorithm>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JEPPPNM";
constexpr std::size_t kChunk = 1536;  // a whole number of 3-byte groups
constexpr int kProgressInterval = 80;

// One symbol for the length and one for each character, cut at the same limit as in EncodeNames.
std::size_t NameSymbols(const std::string& name)
{
    return 1 + std::min<std::size_t>(name.size(), CJeppPlainNameDB::kMaxNameLength);
}

std::size_t StreamBytes(std::size_t symbols)
{
    // Rounds up to whole groups of four symbols in three bytes: 4 symbols take 3 bytes, 5 take 6.
    return (symbols + 3) / 4 * 3;
}
}  // namespace

IMPLEMENT_DYNCREATE(CJeppPlainNameDB, CBaseDatabase)

CJeppPlainNameDB::CJeppPlainNameDB()
{
    SetTypeName("Plain Name");
}

void CJeppPlainNameDB::RemoveAll()
{
    CBaseDatabase::RemoveAll();
    // ReadArchive asserts that the list is empty, so the names must go together with the base data
    // before a reload.
    m_names.clear();
}

void CJeppPlainNameDB::SetNames(std::vector<std::string> names)
{
    MDN_ASSERT(kSrc, names.size() <= 0xFFFF);
    if (names.size() > 0xFFFF)
        names.resize(0xFFFF);
    m_names = std::move(names);
}

std::string CJeppPlainNameDB::GetName(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_names.size())
        return {};
    return m_names[static_cast<std::size_t>(index)];
}

std::vector<unsigned char> CJeppPlainNameDB::EncodeNames(const std::vector<std::string>& names)
{
    std::size_t symbols = 0;
    for (const std::string& name : names)
        symbols += NameSymbols(name);
    std::vector<unsigned char> out;
    out.reserve(StreamBytes(symbols));
    std::uint32_t acc = 0;  // symbols of the group being filled, first in the top bits
    int placed = 0;
    const auto put = [&](unsigned v) {
        // "AB" becomes the symbols 2, 33, 34 and a filler 0, which leave as the bytes 0x0A 0x18
        // 0x80.
        acc = (acc << 6) | (v & 0x3F);
        if (++placed == 4) {
            out.push_back(static_cast<unsigned char>(acc >> 16));
            out.push_back(static_cast<unsigned char>(acc >> 8));
            out.push_back(static_cast<unsigned char>(acc));
            acc = 0;
            placed = 0;
        }
    };
    for (const std::string& name : names) {
        const std::size_t length = std::min<std::size_t>(name.size(), kMaxNameLength);
        MDN_ASSERT(kSrc, length == name.size());
        // The length has one symbol to itself, so kMaxNameLength must not exceed 63.
        put(static_cast<unsigned>(length));
        // Only characters 32 to 95 fit into six bits after the subtraction; a lower-case 'a' would
        // be read back as '!'.
        for (std::size_t i = 0; i < length; ++i)
            put(static_cast<unsigned char>(name[i]) - 32u);
    }
    // put emits bytes only for a full group, so the last one is filled with zeros. The reader
    // stops after the record count and does not take them for empty names.
    while (placed != 0)
        put(0);
    return out;
}

std::uint32_t CJeppPlainNameDB::ComputeFileLength()
{
    std::size_t symbols = 0;
    for (const std::string& name : m_names)
        symbols += NameSymbols(name);
    // ReadNames takes the same 16 bytes off again to get the length of the stream.
    m_nFileLength = static_cast<std::uint32_t>(16 + StreamBytes(symbols));
    return m_nFileLength;
}

void CJeppPlainNameDB::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) {
        ReadArchive(ar, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    CBaseDatabase::Serialize(ar);
    const std::vector<unsigned char> stream = EncodeNames(m_names);
    ar.Write(stream.data(), stream.size());
}

void CJeppPlainNameDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                                   int* cancel)
{
    MDN_ASSERT(kSrc, m_names.empty());
    // Must run before ReadNames, which needs the record count, the file length and the data
    // offset.
    CBaseDatabase::Serialize(ar);
    if (ar.IsStoring())
        return;
    ReadNames(ar, fileProgress, cancel);
}

void CJeppPlainNameDB::ReadNames(CArchive& ar, FileProgressFn fileProgress, int* cancel)
{
    const auto count = static_cast<std::size_t>(LoadedRecordCount());
    m_names.clear();
    // The stream is bounded by the stated length and by the file; every
    // name takes at least one symbol.
    if (m_nFileLength < 16)
        throw CArchiveException(CArchiveException::badIndex);
    const std::uint64_t fileSize = ar.GetFile() ? ar.GetFile()->GetLength() : 0;
    const std::uint64_t dataOffset = static_cast<std::uint64_t>(GetDataOffset());
    // Cannot wrap, since lengths below 16 were turned away above. The next test likewise compares
    // fileSize with dataOffset before subtracting them. Its last part limits the count: 3 bytes
    // hold 24 bits, so at most 4 names. This comes before reserve, so that a wrong count cannot
    // request a huge block.
    std::uint64_t remaining = m_nFileLength - 16u;
    if (fileSize < dataOffset || remaining > fileSize - dataOffset || count > remaining * 8 / 6)
        throw CArchiveException(CArchiveException::endOfFile);
    m_names.reserve(count);

    unsigned char chunk[kChunk];
    std::size_t at = 0, got = 0;
    std::uint32_t acc = 0;
    int bits = 0;
    // Takes the next six bits, highest first. At most 5 bits are left over when a byte is added,
    // so one byte is enough. With 0x0A 0x18, the first call returns 2 and keeps 2 bits; the second
    // returns 33. Older bits shift out of acc or are masked off.
    const auto nextSymbol = [&]() -> unsigned {
        if (bits < 6) {
            if (at == got) {
                // Reads no further than the stated length; a name that runs past it ends in the
                // exception.
                const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, remaining));
                if (want == 0)
                    throw CArchiveException(CArchiveException::endOfFile);
                ar.ReadExact(chunk, want);
                remaining -= want;
                at = 0;
                got = want;
            }
            acc = (acc << 8) | chunk[at++];
            bits += 8;
        }
        bits -= 6;
        return (acc >> bits) & 0x3F;
    };

    std::string name;
    while (m_names.size() < count) {
        const unsigned length = nextSymbol();
        name.clear();
        for (unsigned i = 0; i < length; ++i)
            name.push_back(static_cast<char>(nextSymbol() + 32));
        m_names.push_back(name);
        const std::size_t stored = m_names.size();
        // When LoadStep ends the load early, the names read so far are dropped, so no partial list
        // remains. The final progress of 100 is still reported.
        if (LoadStep(stored, count, kProgressInterval, fileProgress, cancel)) {
            m_names.clear();
            break;
        }
    }
    if (fileProgress)
        fileProgress(100);
}

void CJeppPlainNameDB::ListMatchingKeys(const std::string& text, const CVkrDatabaseKey&, CStringArray& names,
                                        CKeyList& keys) const
{
    // Kinds 6 to 8 become point types 1 to 3, where 1 and 3 are the types of CJeppNavaidDB and
    // CJeppNdbDB, and bits 4 to 7 are carried over: 0x17 gives 0x12. Bit 8 stays in the mask so
    // that a type with it set fails the range test.
    const int kind = GetDBType() & 0x10F;
    if (kind < 6 || kind > 8 || !m_pDBSet)
        return;
    const std::uint16_t pointType = static_cast<std::uint16_t>((GetDBType() & 0xF0) + (kind - 5));
    CVkrDatabaseKey key = m_pDBSet->MakeKey(pointType, 0xFFFF, 0xFFFF);
    if (key.IsNull(0))
        return;
    // Matches anywhere in the name and with exact case; an empty text matches every name. The
    // name's index becomes part 1 of the key, so the names must be in the order of the point
    // records.
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i].find(text) == std::string::npos)
            continue;
        names.push_back(m_names[i]);
        key.m_nPart[1] = static_cast<int>(i);
        keys.Add(key);
    }
}
