#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

class CDatabaseSet;

// What the procedure editors' rules need to know of the record a key names.
// The editors answer through the pilot document; tests with fixed points.
class IPointLookup {
public:
    virtual ~IPointLookup() = default;
    // Position in radians; false when the key names no record.
    virtual bool GetPosition(const CVkrDatabaseKey& key, double& lat, double& lon) const = 0;
    // Magnetic variation (radians, east positive) at the record.
    virtual bool GetMagVar(const CVkrDatabaseKey& key, double& variation) const = 0;
    // Elevation in feet; false (feet 0) for records without one.
    virtual bool GetElevation(const CVkrDatabaseKey& key, std::int32_t& feet) const = 0;
    virtual std::string GetIdent(const CVkrDatabaseKey& key) const = 0;
};

// The lookup over a set's GetRecord (a pilot set reaches the navigation set).
class CSetPointLookup : public IPointLookup {
public:
    explicit CSetPointLookup(const CDatabaseSet* set) : m_pSet(set) {}
    bool GetPosition(const CVkrDatabaseKey& key, double& lat, double& lon) const override;
    bool GetMagVar(const CVkrDatabaseKey& key, double& variation) const override;
    bool GetElevation(const CVkrDatabaseKey& key, std::int32_t& feet) const override;
    std::string GetIdent(const CVkrDatabaseKey& key) const override;

private:
    const CDatabaseSet* m_pSet;
};
