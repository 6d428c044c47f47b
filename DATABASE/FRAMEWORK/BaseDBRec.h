#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "foundation/LatOrLon.h"
#include "platform/core/RuntimeClass.h"

class CArchive;
class CBaseDatabase;
class CDatabaseSet;
class CDbLatLon;
class CRouteElList;
class CRouteElListRec;

// Whether records of exactly this class own nothing their destructor must
// free, so that a block of them is freed without a destructor call per
// record. Declared per class: a derived class does not inherit it.
template <class Rec>
inline constexpr bool kRecordFreedWithBlock = false;

// Base of every database record. Operations only a derived record can
// answer log a level-1 line and return the empty result.
class CBaseDBRec : public CObject {
    DECLARE_DYNCREATE(CBaseDBRec)
public:
    CBaseDBRec() = default;
    explicit CBaseDBRec(std::uint8_t recType) : m_nRecType(recType) {}
    CBaseDBRec(std::uint8_t recType, CBaseDatabase* owner) : m_pOwner(owner), m_nRecType(recType) {}
    CBaseDBRec(const CBaseDBRec& other) : CObject(), m_pOwner(other.m_pOwner), m_nRecType(other.GetRecType())
    {
    }
    CBaseDBRec& operator=(const CBaseDBRec& other)
    {
        m_nRecType = other.GetRecType();
        m_pOwner = other.m_pOwner;
        return *this;
    }
    ~CBaseDBRec() override { m_pOwner = nullptr; }

    virtual void Serialize(CArchive& ar);
    // Writes the record's bytes into buffer; bytes it does not write keep their value.
    virtual void PackRecord(unsigned char* buffer) const;
    virtual void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key);
    virtual void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key);
    virtual std::string GetProcID() const;
    virtual std::string GetID() const;
    // id.compare(GetID()): below 0 when id sorts first, 0 when equal. The
    // point records compare in place, without making the text.
    virtual int CompareID(std::string_view id) const;
    virtual void GetDbLat(CDbLatLon& lat) const;
    virtual CLat GetLat() const;
    virtual void GetDbLon(CDbLatLon& lon) const;
    virtual CLon GetLon() const;
    virtual void GetElevation(std::int32_t& feet) const;
    virtual void GetStoredMagVar(double& variation) const;
    virtual std::uint8_t GetRecType() const { return m_nRecType; }
    virtual std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const;
    // Sets variation to 0, then to the model's value at the record's position.
    virtual bool GetMagVar(double& variation) const;

    CBaseDatabase* GetOwner() const { return m_pOwner; }
    void SetOwner(CBaseDatabase* owner) { m_pOwner = owner; }
    void SetRecType(std::uint8_t recType) { m_nRecType = recType; }

protected:
    // The owner first: derived fields of one byte alignment follow the type
    // code without padding.
    CBaseDatabase* m_pOwner = nullptr;
    std::uint8_t m_nRecType = 0;
};

// The record's class and type code, and its database's name when it has
// one: "CRouteRefDBRec, type 32, of Company Route Reference".
std::ostream& operator<<(std::ostream& out, const CBaseDBRec& rec);
