#pragma once

#include <string>

// Where a user point lies when it is defined from reference points: by a
// radial and a distance from one reference, or as the intersection of two
// radials from two references, with the checks that keep the geometry
// sound (references 10 m to 200 nm apart, the second radial inside the
// sector whose intersections lie within 200 nm of both references). The
// definition dialogs keep one and show what it answers. Radials are true,
// in degrees; positions in radians; distances in nautical miles.
class CWaypointPlacement {
public:
    struct Reference {
        double lat = 0.0;
        double lon = 0.0;
        double magVar = 0.0;  // radians, east positive
        bool set = false;
    };

    // The result of CheckRadialIntersection.
    struct Check {
        bool ok = false;
        unsigned stringId = 0;    // 3424, 3425 or 3426 when not ok
        bool warningBox = false;  // the failure is also shown in a box
        std::string status;       // the status line text (empty when ok)
        double sectorLow = 0.0;   // the admissible sector of radial 2 as shown
        double sectorHigh = 0.0;
    };

    // Computed position := from reference 1 along radial 1 for the distance.
    void PlaceByRadialDistance();
    // With both references sound and the radials meeting inside the sector:
    // the intersection and the distance from reference 1 to it; otherwise
    // the computed position is cleared. True when placed.
    bool PlaceByIntersection();
    // 0 when fine (also when the references are not both set), else the
    // string id of the failure: 3421 same place, 3422 over 200 nm apart,
    // 3423 under 10 m apart.
    unsigned CheckReferenceSeparation() const;
    // Not ok when the references are not both set. Otherwise the tests of
    // the two radials; the intersection becomes the computed position.
    Check CheckRadialIntersection();

    // The true course from a point to another, in degrees [0, 360).
    static double TrueRadial(double fromLat, double fromLon, double toLat, double toLon);
    // Displayed and true radials: the variation applies only when the
    // radials are shown magnetic; one turn added or taken away brings the
    // result into [0, 360).
    static double ToTrue(double displayed, double magVar, bool magnetic);
    static double ToDisplayed(double trueRadial, double magVar, bool magnetic);
    // The text of a string id used here.
    static std::string Text(unsigned stringId);

    Reference ref1;
    Reference ref2;
    double radial1 = 0.0;
    double radial2 = 0.0;
    double distance = 0.0;
    bool magnetic = false;

    double lat = 0.0;
    double lon = 0.0;
    bool computed = false;

private:
    bool WithinReach(double radial2True, double& outLat, double& outLon) const;
};
