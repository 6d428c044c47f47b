#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/LatOrLon.h"

// What a flight-plan string is built into: the pilot document's route
// under construction. Every placement answers whether the item was placed;
// the caller turns a refusal into a flag.
class IFPlanTarget {
public:
    virtual ~IFPlanTarget() = default;
    virtual int GetRouteCount() const = 0;
    virtual int GetMaxRoutes() const = 0;
    // Starts a new empty route; false when none can be had.
    virtual bool BeginRoute() = 0;
    virtual void SetRouteName(const std::string& name) = 0;
    // The one navigation airport of the identifier as origin (destination):
    // false when there is not exactly one.
    virtual bool AddOrigin(const std::string& id) = 0;
    virtual bool AddDestination(const std::string& id) = 0;
    virtual bool AddSid(const std::string& name, const std::string& transition,
                        const std::string& runway) = 0;
    // A point near the position: a navigation point within 2,000 m, the one
    // pilot waypoint of the identifier within 2,000 m, or a new pilot
    // waypoint. 1 placed, 0 not placed, 512 a new waypoint could not be stored.
    virtual int AddPoint(const std::string& id, const CLat& lat, const CLon& lon) = 0;
    virtual bool AddAirway(const std::string& airway, const std::string& exitFix) = 0;
    virtual bool AddStar(const std::string& name, const std::string& transition,
                         const std::string& runway) = 0;
    virtual bool AddApproach(const std::string& name, const std::string& transition) = 0;
    // Elements placed so far.
    virtual int GetElementCount() const = 0;
    // Adds the finished route; false when it could not be stored.
    virtual bool CommitRoute() = 0;
    // Drops the route under construction and every pilot waypoint made for it.
    virtual void DiscardRoute() = 0;
};

// A flight plan given as one tagged text (":CR:name:DA:KAAA:F:...:AA:KBBB"):
// its fields, and the route built from them. The result is an error code
// (256 and up) or the flags of the items left out.
class CFPlanString {
public:
    enum : std::uint16_t {
        flagUnusedField = 2,
        flagPoint = 4,
        flagAirway = 8,
        flagSid = 16,
        flagStar = 32,
        flagApproach = 64,
        errorAirport = 256,
        errorRoute = 512,
        errorCapacity = 1024,
        errorRepeatedTag = 2048,
        errorTooLong = 4096,
    };
    enum Field {
        fieldRoute = 0,
        fieldDepartureAirport = 8,
        fieldDepartureRunway = 9,
        fieldDeparture = 10,
        fieldRouteText = 11,
        fieldApproach = 12,
        fieldArrival = 13,
        fieldArrivalAirport = 14,
        fieldCount = 15,
    };
    static constexpr std::size_t kMaxLength = 3000;
    static constexpr int kMaxElements = 97;
    using Fields = std::array<std::string, fieldCount>;

    // Splits a text into its fields: 0, 2048 (a tag twice) or 4096 (too long).
    static int ParseFields(const std::string& text, Fields& fields);
    // "N40123W073456": hemisphere, degrees, minutes in tenths. False for any
    // other form and for latitudes above 90, longitudes above 180 or
    // minutes of 60 or more.
    static bool ParseCoordinate(const std::string& text, CLat& lat, CLon& lon);

    // Builds the route of a text into the target: the result code. An error
    // leaves the target as it was.
    int Build(const std::string& text, IFPlanTarget& target);
    // The flags of the last build.
    std::uint32_t GetStatus() const { return m_nStatus; }

private:
    void ParseRoute(const std::string& text, IFPlanTarget& target);
    // "IDENT,N40123W073456": 1, or 512 when a new waypoint could not be stored.
    int AddPoint(const std::string& text, IFPlanTarget& target);

    std::uint32_t m_nStatus = 0;
};
