/*
 * Converts an alignment point to and from its short form of identifier and position, or its long
 * form with links added. The format type held here is shared by all records and must be set before
 * one is copied or decoded, since it decides whether links are carried over. The Serialize
 * variants differ only in the length they hand to SerializeForm.
 */
#include "DATABASE/POINTS/AlignmentRec.h"

#include <cstring>

#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"

namespace {
constexpr const char* kSrc = "DATABASE\\ALIGNMENTREC";

int s_alignmentFormatType = 0;

bool FormatTypeValid(int type)
{
    return type >= 0 && type <= 3;
}
}  // namespace

void SetAlignmentFormatType(int type)
{
    s_alignmentFormatType = type;
}

int GetAlignmentFormatType()
{
    return s_alignmentFormatType;
}

IMPLEMENT_DYNCREATE(CAlignmentRec, CUserPointRec)

CAlignmentRec::CAlignmentRec(const CAlignmentRec& other) : CUserPointRec(other)
{
    *this = other;
}

// Links are copied only in types 2 and 3, so the result depends on the current setting as well as
// on other. The copy constructor comes through here too.
CAlignmentRec& CAlignmentRec::operator=(const CAlignmentRec& other)
{
    if (this == &other)
        return *this;
    const int type = GetAlignmentFormatType();
    MDN_ASSERT(kSrc, FormatTypeValid(type));
    CopyPoint(other, type == 2 || type == 3);
    return *this;
}

// Length alone decides whether links are written; Decode also asks for a matching format type.
void CAlignmentRec::Encode(unsigned char* b, int length) const
{
    EncodeIdentPosition(b);
    if (length == kLongLength)
        EncodeLinks(b + 10);
}

void CAlignmentRec::Decode(const unsigned char* b, int length)
{
    DecodeIdentPosition(b);
    const int type = GetAlignmentFormatType();
    MDN_ASSERT(kSrc, FormatTypeValid(type));
    // The links exist only in the long form.
    if (length == kLongLength && (type == 2 || type == 3))
        DecodeLinks(b + 10);
    else
        ClearReferenceData();
}

void CAlignmentRec::SerializeForm(CArchive& ar, int length)
{
    MDN_ASSERT(kSrc, m_nRecType == length);
    // Zeroed so that, after a short read, the missing bytes decode as zeros and not as stack
    // contents.
    unsigned char b[kLongLength] = {};
    m_nRecType = static_cast<std::uint8_t>(length);
    if (ar.IsStoring()) {
        Encode(b, length);
        ar.Write(b, static_cast<std::size_t>(length));
        return;
    }
    const std::size_t n = ar.Read(b, static_cast<std::size_t>(length));
    MDN_ASSERT(kSrc, n == static_cast<std::size_t>(length));
    Decode(b, length);
}

void CAlignmentRec::Serialize(CArchive& ar)
{
    SerializeForm(ar, kShortLength);
}

void CAlignmentRec::SerializeType2(CArchive& ar)
{
    SerializeForm(ar, kLongLength);
}

void CAlignmentRec::SerializeType3(CArchive& ar)
{
    SerializeForm(ar, kLongLength);
}

std::string CAlignmentRec::GetInfo(const CVkrDatabaseKey&) const
{
    return "Alignment: " + GetID() + "\nLat: " + GetLat().GetString() + "\nLon: " + GetLon().GetString();
}

std::string CAlignmentRec::GetDescription() const
{
    return GetInfo() + ReferenceDescription();
}
