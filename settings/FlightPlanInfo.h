#pragma once

#include <string>
#include <vector>

#include "settings/FlightPlanExtraInfo.h"

// The members of CFlightPlanInfo that its copy carries over.
struct CFlightPlanInfoFields {
    int m_nReportKind = 0;  // CFlightPlanInfo::ReportKind
    std::string m_strPilotName;
    std::string m_strPilotAddress1;
    std::string m_strPilotAddress2;
    std::string m_strPilotPhone;
    std::string m_strAircraftId;
    std::string m_strAircraftType;  // type and special equipment
    std::string m_strAircraftColor;
    std::string m_strAirspeed;  // true airspeed, knots
    std::string m_strHomeBase;
    std::string m_strFuelHours;  // fuel on board / endurance
    std::string m_strFuelMins;
    std::string m_strAltitude;  // cruising altitude
    std::string m_strVfr;       // "X" or empty
    std::string m_strIfr;
    std::string m_strDvfr;
    std::string m_strDeparturePoint;
    std::string m_strDepartureTime;  // UTC
    std::string m_strRouteType;
    std::string m_strRoute;       // route of flight
    std::string m_strPassengers;  // number aboard
    std::string m_strEnrouteHours;
    std::string m_strEnrouteMins;
    std::string m_strDestination;
    std::string m_strDestContact;  // contact and telephone
    std::string m_strAltDestination;
    std::string m_strAlt2Destination;
    std::string m_strRemarks;
    // Pilot log only.
    std::string m_strGroundSpeedLine;
    std::string m_strFuelFlowLine;
    std::string m_strFuelReservesLine;
    std::string m_strFuelRequiredLine;
    std::string m_strMinFuelLine;
    std::string m_strRouteName;
    // ICAO only.
    std::string m_strFlightRules;
    std::string m_strFlightType;
    std::string m_strNumAircraft;
    std::string m_strIcaoAircraftType;
    std::string m_strWakeTurbulence;
    std::string m_strEquipment;     // before the "/"
    std::string m_strSsrEquipment;  // after the "/"
    std::string m_strOtherInfo;
    std::string m_strLevelPrefix;
    std::string m_strSpeedPrefix;
    CFlightPlanExtraInfo m_ExtraInfo;
};

// The values of the FAA and ICAO flight-plan forms and of a pilot log, and
// the report kind last chosen. The settings keep one instance for the run
// (part of it stored under "<slot>\Reports"); the route printer keeps one
// per selected route.
class CFlightPlanInfo : public CFlightPlanInfoFields {
public:
    enum ReportKind { kNone = 0, kPilotLog = 1, kFaaPlan = 2, kIcaoPlan = 3 };

    CFlightPlanInfo() = default;
    // Copies every member except the leg lines, like the assignment.
    CFlightPlanInfo(const CFlightPlanInfo& other) : CFlightPlanInfoFields(other) {}
    // Copies every member except the leg lines (which belong to one route's
    // pilot log); assigning a record to itself changes nothing.
    CFlightPlanInfo& operator=(const CFlightPlanInfo& other)
    {
        if (this != &other)
            CFlightPlanInfoFields::operator=(other);
        return *this;
    }

    // Reads (bSave 0) or writes (bSave 1) the kept members in the section
    // prefix + "Reports" of the settings store. Reading keeps a member's
    // current value when its key is missing, except the sixteen extra
    // flags, which a missing "Extra Info" clears.
    void Serialize(int bSave, const std::string& prefix);

    // Pilot log only: one text line per leg-list row.
    std::vector<std::string> m_astrLegLines;
};
