#pragma once

#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/StoredRecords.h"
#include "DATABASE/NAVDB/NavPoint.h"
#include "foundation/DbLatLon.h"
#include "foundation/LatOrLon.h"

// A record that keeps its identifier and position in a CNavPoint: the
// identifier and position accessors of every such record.
template <class Base>
class TNavPointRec : public Base {
public:
    using Base::Base;

    // Where the stored bytes (CNavPoint's form) keep the identifier and
    // position, read without making the record.
    static constexpr CStoredRecords::Layout kStoredLayout{0, CNavPoint::kLatAt, CNavPoint::kLonAt};

    std::string GetID() const override { return m_point.GetID(); }
    int CompareID(std::string_view id) const override { return id.compare(m_point.IdView()); }
    void GetDbLat(CDbLatLon& lat) const override { lat = m_point.m_lat; }
    CLat GetLat() const override { return m_point.GetLat(); }
    void GetDbLon(CDbLatLon& lon) const override { lon = m_point.m_lon; }
    CLon GetLon() const override { return m_point.GetLon(); }

    CNavPoint m_point;
};
