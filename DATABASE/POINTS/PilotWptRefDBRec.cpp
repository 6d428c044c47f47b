/*
 * Converts one 16-byte record between memory and the file, either as a raw image or as a link of
 * the free chain.
 */
#include "DATABASE/POINTS/PilotWptRefDBRec.h"

#include <cstring>

#include "DATABASE/FRAMEWORK/Port.h"
#include "platform/core/Archive.h"

IMPLEMENT_DYNCREATE(CPilotWptRefDBRec, CBaseDBRec)

void CPilotWptRefDBRec::EncodeImage(unsigned char* b) const
{
    std::memcpy(b, m_image, kLength);
}

void CPilotWptRefDBRec::DecodeImage(const unsigned char* b)
{
    std::memcpy(m_image, b, kLength);
}

void CPilotWptRefDBRec::EncodeFree(unsigned char* b) const
{
    // Big-endian words: type 501, next slot 4 and free count 397 give 01 F5 00 04 01 8D. The first
    // 6 bytes of m_image play no part.
    PutBE16(m_nDBType, b);
    PutBE16(m_nNextFree, b + 2);
    PutBE16(m_nFreeCount, b + 4);
    std::memcpy(b + 6, m_image + 6, kLength - 6);
}

void CPilotWptRefDBRec::DecodeFree(const unsigned char* b)
{
    m_nDBType = GetBE16(b);
    m_nNextFree = GetBE16(b + 2);
    m_nFreeCount = GetBE16(b + 4);
    // The first 6 bytes of m_image keep their old content.
    std::memcpy(m_image + 6, b + 6, kLength - 6);
}

void CPilotWptRefDBRec::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.Write(m_image, kLength);
    } else {
        ar.ReadExact(m_image, kLength);
    }
}

void CPilotWptRefDBRec::SerializeFree(CArchive& ar)
{
    unsigned char b[kLength];
    if (ar.IsStoring()) {
        EncodeFree(b);
        ar.Write(b, kLength);
    } else {
        ar.ReadExact(b, kLength);
        DecodeFree(b);
    }
}
