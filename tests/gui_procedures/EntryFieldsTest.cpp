// Every number field of every dialog: a value typed outside its range stays
// as typed and OK refuses it with a message naming the range, storing
// nothing; a value inside it is taken as typed. The table has a row for each
// field the dialog templates mark as a number; a marked field without a row
// fails the test.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "EditorScript.h"
#include "PilotProcBuilder.h"
#include "PointsFixture.h"
#include "ScriptedDoc.h"
#include "flightplan/PilotInfo.h"
#include "flightplan/PlaneInfo.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/QtText.h"
#include "settings/FlightPlanInfo.h"
#include "settings/UserCfg.h"
#include "ui/controls/DoubleFilterEdit.h"
#include "ui/controls/LatLonEdit.h"
#include "ui/gps/WptOptionDlg.h"
#include "ui/points/PointForms.h"
#include "ui/points/RunwayDlg.h"
#include "ui/print/FlightOptionsDlg.h"
#include "ui/print/FlightPlanDlg.h"
#include "ui/print/IcaoPlanDlg.h"
#include "ui/procedures/LegInputDlg.h"
#include "ui/procedures/PilotApproachLegSDDlg.h"
#include "ui/procedures/PilotDefApprDlg.h"

namespace {
using L = CPilotSSALegObject;
using A = CPilotApproachLegObject;
using D = CLegInputDlg;
using P = CPilotDefApprDlg;
using S = CPilotApproachLegSDDlg;
using W = CWaypointDlg;
using R = CRunwayDlg;
using F = CFlightPlanDlg;
using I = CIcaoPlanDlg;
// Stored positions, courses and angles are compared in degrees, so they are divided by this and
// degree constants are multiplied by it. A latitude of 47 is about 0.8203 radian, and 0.8203 /
// kDeg gives 47 again.
constexpr double kDeg = 3.14159265358979323846 / 180.0;
// It is wider than the rounding of a position to its unit, yet far narrower than the last digit
// typed in the table. A course of 123.45 kept only to tenths would be 0.05 off and fail.
constexpr double kTolerance = 1e-4;  // a stored position unit is 2.1e-5 degree

// What is typed: at a caret position (-1: over the whole text), then
// optionally more at a second position; and the text the field then shows.
struct Typing {
    const char* keys = nullptr;  // null: no such value can be typed
    int caret = -1;
    const char* keys2 = nullptr;
    int caret2 = -1;
    const char* shown = nullptr;  // null: the keys
};
// A value typed over the whole field. The other members keep their defaults, so TypeInto clears
// the field first and the test expects the field to show exactly the keys.
Typing Plain(const char* keys)
{
    return {keys};
}
// Its null keys tell the test to skip the typing. They must not reach TypeInto, which converts the
// keys without a check.
const Typing kNone{};

// One field of one dialog. Family and id together are the key that is matched against the marked
// fields of the templates, and family also selects the dialog to open. The rows are filled by
// position, so the order of the members matters.
struct Row {
    const char* family;
    int id;
    double min, max;  // the field's range
    // The limits are given as text because the message's form does not follow from the number: the
    // RNP limit 10 is named "10.00", and the latitude limit -90 is named as 0 degrees.
    const char* minText;
    const char* maxText;  // as the message names them
    Typing above, below, tooLong, valid;
    // It can differ from the keys in sign or form: a longitude typed as 121 with W showing stores
    // -121, and an airspeed typed as "0450" stores 450.
    double validValue;  // what the valid text stores
};

// One opened dialog of a family: OK, and where a field's value is stored.
struct Opened {
    // The test holds each dialog through a pointer to this base, so destroying it must reach the
    // derived struct and its dialog.
    virtual ~Opened() = default;
    virtual CDialog& Window() = 0;
    // Dialogs that close through a button of their own override this; the test clicks whatever id
    // it returns.
    virtual int OkId() const { return IDOK; }
    // Whether OK closes the dialog once the field is valid.
    virtual bool OkCloses() const { return true; }
    // Whether the caller takes the values only after OK (the dialog's own
    // members follow the text as it is typed): then a refused OK stores
    // nothing by leaving the dialog open.
    virtual bool StoresAtOkOnly() const { return false; }
    // Before OK is pressed.
    virtual void BeforeOk() {}
    // The stored value of the field; none when the field stores no number of its own.
    virtual std::optional<double> Stored(int id) = 0;
};

// Empty text becomes a number below every range in the table, so an empty form field cannot pass
// for a typed 0. An untouched empty field still compares equal before and after a refused OK.
double Number(const std::string& s)
{
    return s.empty() ? -99999.0 : std::atof(s.c_str());
}

// ---- point dialogs -----------------------------------------------------

template <class Dlg>
struct OpenedPoint : Opened {
    Dlg dlg;
    CDialog& Window() override { return dlg; }
    bool StoresAtOkOnly() const override { return true; }
    // OK may be off while two references do not intersect: the range check comes first.
    void BeforeOk() override { dlg.GetDlgItem(IDOK)->setEnabled(true); }
    // The position; a radial or distance places it and is no value of its own.
    std::optional<double> Stored(int id) override
    {
        if (id != W::IDC_LAT && id != W::IDC_LON)
            return std::nullopt;
        std::string ident;
        CDbLatLon lat, lon;
        dlg.GetIdentAndPosition(ident, lat, lon);
        // Both coordinates are fetched together and the one asked for is converted to degrees.
        // West comes out negative, which is why the longitude rows expect -121.
        return (id == W::IDC_LAT ? lat : lon).GetRadians() / kDeg;
    }
};

// Adds the one number that the position accessor does not cover. Every other id goes to the base,
// which knows latitude and longitude and gives no value for radials and distances.
struct OpenedAirport : OpenedPoint<CPAirportDlg> {
    std::optional<double> Stored(int id) override
    {
        if (id != CAirportDlg::IDC_ELEVATION)
            return OpenedPoint::Stored(id);
        std::string ident;
        CDbLatLon lat, lon;
        int elevation = 0;
        float var = 0;
        dlg.GetAirportData(ident, lat, lon, elevation, var);
        return elevation;
    }
};

// The runway dialog finding its references in a set of its own (no document).
struct CSetRunwayDlg : CPRunwayDlg {
    // Not owned. Open points it at the fixture's set before the dialog is created, because
    // preparing a radial or distance field verifies a reference.
    const CUserDBSet* set = nullptr;
    bool SearchReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                         bool& magVarKnown, std::string& info, std::uint16_t& type) override
    {
        return PointForms::SearchReference(this, set, PointForms::kPilotRefMask, ident, lat, lon, magVar,
                                           magVarKnown, info, type);
    }
};

struct OpenedRunway : OpenedPoint<CSetRunwayDlg> {
    // Without an airport OK goes on to ask for one: the field itself passed,
    // and the runway is not stored.
    bool OkCloses() const override { return false; }
    // With no stored value to compare, a valid typing in a runway row is judged by the text still
    // shown and by the absence of a message naming the upper limit.
    std::optional<double> Stored(int) override { return std::nullopt; }
};

// ---- leg, approach and stepdown dialogs --------------------------------

struct OpenedLeg : Opened {
    explicit OpenedLeg(int systemType) : state(systemType, true) {}
    // The state and the document are declared before the dialog: members are destroyed in reverse
    // order, so the dialog goes before the document it was given a pointer to.
    CTestAppState state;
    CScriptedDoc doc;
    // A pointer, because the dialog can only be built once the document has its points and the leg
    // is filled in.
    std::unique_ptr<D> dlg;
    CDialog& Window() override { return *dlg; }
    int OkId() const override { return D::IDC_OK; }
    std::optional<double> Stored(int id) override
    {
        // Reads the dialog's own leg, not the one it was built from. The test compares this value
        // before typing and after a refused OK, so the leg must not follow the text while it is
        // being typed.
        const L& leg = dlg->Leg();
        switch (id) {
            case D::IDC_COURSE:
                // Course and radial are held in radians and are converted to degrees here; the
                // distances, altitudes and speed below are compared as they are held.
                return leg.course / kDeg;
            case D::IDC_RADIAL:
                return leg.radial / kDeg;
            case D::IDC_DIST:
                return leg.distance;
            case D::IDC_RNP:
                return leg.rnp;
            case D::IDC_HOLD:
                return leg.holdLength;
            case D::IDC_ALT1:
                return leg.altitude1;
            case D::IDC_ALT2:
                return leg.altitude2;
            case D::IDC_SPEED:
                return leg.speed;
            default:
                return std::nullopt;
        }
    }
};

// The leg type that shows the field, with its points already chosen.
std::unique_ptr<Opened> OpenLeg(int id)
{
    auto o = std::make_unique<OpenedLeg>(id == D::IDC_SPEED ? 4 : 3);  // speeds only in system type 4
    // CF is the fallback and serves the course, the RNP, both altitudes and the speed. A new leg
    // field that CF does not show needs a branch here, or the test stops at the missing or
    // disabled control.
    const int type = id == D::IDC_RADIAL ? L::VR
                     : id == D::IDC_DIST ? L::FC
                     : id == D::IDC_HOLD ? L::HF
                                         : L::CF;
    L leg;
    // Called before the keys and the turn direction are assigned, so that those assignments have
    // the last word over anything the defaults set.
    ApplyLegTypeDefaults(leg, type);
    leg.fixKey = o->doc.AddPoint("FIXA", 0.1, 0.1);
    leg.navaidKey = o->doc.AddPoint("NAVA", 0.2, 0.2);
    leg.turnDirection = 8;
    const CVkrDatabaseKey airport = o->doc.AddPoint("KAPT", 0.0, 0.0);
    // The template comes from the same function that FamilyOf uses to recognise leg templates, so
    // the dialog opened here belongs to the "leg input" rows.
    o->dlg = std::make_unique<D>(static_cast<unsigned>(LegTemplateForType(type)), airport, leg, nullptr,
                                 nullptr, &o->doc, "");
    EXPECT_TRUE(o->dlg->Create());
    // The constraint has to be chosen first, because the test requires the field to be enabled
    // before it types.
    if (id == D::IDC_ALT1)
        o->dlg->SetCurSel(D::IDC_ALT_CONSTRAINT, 1);  // At
    if (id == D::IDC_ALT2) {
        o->dlg->SetCurSel(D::IDC_ALT_CONSTRAINT, 4);  // Between
        // The first altitude gets a value of its own, above the 3000 that the row types into the
        // second one.
        TypeAndLeave(*o->dlg, D::IDC_ALT1, "9000");
    }
    if (id == D::IDC_SPEED)
        o->dlg->SetCurSel(D::IDC_SPEED_CONSTRAINT, 1);  // At
    return o;
}

struct OpenedApproach : Opened {
    // The document refers to this world, and the dialog is given pointers to the document and to
    // the approach data. All three are declared before the dialog and so outlive it.
    CPilotWorld world{3};
    editortest::CWorldDoc doc{world};
    CPilotApproachData appr;
    std::unique_ptr<P> dlg;
    CDialog& Window() override { return *dlg; }
    int OkId() const override { return P::IDC_DONE; }
    // Finds the first approach leg with the given role, passing over legs of another class, and
    // returns null when there is none. The pointer belongs to the approach data; Stored looks it
    // up anew on each call, so it never uses a leg that the dialog has since replaced.
    const A* Role(int role) const
    {
        for (const auto& leg : appr.legs)
            if (const auto* a = dynamic_cast<const A*>(leg.get()); a && a->fixRole == role)
                return a;
        return nullptr;
    }
    std::optional<double> Stored(int id) override
    {
        const A* faf = Role(A::roleFAF);
        const A* eoa = Role(A::roleEOA);
        switch (id) {
            case P::IDC_FAF_ALT:
                // A missing leg gives -1 and not an empty result, so the value exists both before
                // and after a refused OK. If OK wrongly stored a leg, the number would change and
                // the comparison would show it.
                return faf ? faf->altitude1 : -1;
            case P::IDC_EOA_ALT:
                return eoa ? eoa->altitude1 : -1;
            case P::IDC_FPA:
                // The sign is turned because the dialog shows a descent as positive while the leg
                // holds it as negative: 3.25 typed is stored as about -0.0567 radian, and this
                // line gives 3.25 again.
                return eoa && eoa->hasVerticalAngle ? -eoa->verticalAngle / kDeg : -1.0;
            case P::IDC_COURSE:
                return eoa ? eoa->course / kDeg : -1.0;
            default:
                return std::nullopt;  // the distance moves a fix; it is no number of its own
        }
    }
};

// An RNAV approach to KSEA 16L with a FAF at 3000 ft: every number entry open.
std::unique_ptr<Opened> OpenApproach(int)
{
    auto o = std::make_unique<OpenedApproach>();
    // The runway database is added and given its system type before the script below defines a
    // runway.
    o->world.pilot.AddMember<CPilotRunwayDB>()->SetSystemType(3);
    CPilotWorld& world = o->world;
    // Gives the script its lookup of points by name: it fills the key from the navigation data and
    // reports whether one was found. The captured world lives in the opened object, which outlasts
    // this function.
    const auto resolve = [&world](const std::string& name, CVkrDatabaseKey& key) {
        key = world.NavKey(name);
        return !key.IsNull(0);
    };
    std::string error;
    EXPECT_TRUE(BuildPilotProcedures("runway KSEA 16L 47.4638 -122.3081 elev=430 length=11901\n", world.pilot,
                                     resolve, error))
        << error;
    o->appr.recordIndex = o->appr.procedureIndex = -1;
    o->appr.approachType = 255;
    o->dlg = std::make_unique<P>(0, &o->appr);
    // Set before Create, so that the dialog already has its document when its controls are made
    // and the first entries are typed.
    o->dlg->m_pDoc = &o->doc;
    EXPECT_TRUE(o->dlg->Create());
    // The entries go from the general to the particular: the runway 16L belongs to KSEA, and the
    // FAF altitude belongs to the FAF and the constraint chosen just before it.
    TypeAndLeave(*o->dlg, P::IDC_AIRPORT, "KSEA");
    TypeAndLeave(*o->dlg, P::IDC_RUNWAY, "16L");
    o->dlg->SetCurSel(P::IDC_TYPE, 2);  // RNAV
    TypeAndLeave(*o->dlg, P::IDC_FACILITY, "SEA");
    TypeAndLeave(*o->dlg, P::IDC_FAF, "ALPHA");
    o->dlg->SetCurSel(P::IDC_FAF_CONSTRAINT, 0);  // At
    // Differs from the 3100 that the row types, so finding 3100 after OK proves that the new text
    // was taken.
    TypeAndLeave(*o->dlg, P::IDC_FAF_ALT, "3000");
    return o;
}

struct OpenedStepdown : Opened {
    std::unique_ptr<S> dlg;
    CDialog& Window() override { return *dlg; }
    int OkId() const override { return S::IDC_OK; }
    std::optional<double> Stored(int id) override
    {
        // Every id other than the distance is read as the altitude, which fits the two stepdown
        // rows. A third number field would need a branch of its own.
        return id == S::IDC_DISTANCE ? dlg->Leg().distance : dlg->Leg().altitude1;
    }
};

std::unique_ptr<Opened> OpenStepdown(int)
{
    auto o = std::make_unique<OpenedStepdown>();
    A leg;
    leg.distance = 3.5;
    leg.altitude1 = 1800;
    o->dlg = std::make_unique<S>(leg);
    EXPECT_TRUE(o->dlg->Create());
    return o;
}

// ---- print and GPS dialogs ---------------------------------------------

struct OpenedFlightOptions : Opened {
    // Stored reads this object and not the dialog, so it shows only what the dialog has really
    // written back. It is declared first because the dialog is built on it.
    CUserCfg cfg;
    std::unique_ptr<CFlightOptionsDlg> dlg;
    CDialog& Window() override { return *dlg; }
    std::optional<double> Stored(int id) override
    {
        return id == CFlightOptionsDlg::IDC_SPEED  ? cfg.m_nFlightSpeed
               : id == CFlightOptionsDlg::IDC_FLOW ? cfg.m_nFuelRate
                                                   : cfg.m_nFuelReserves;
    }
};

std::unique_ptr<Opened> OpenFlightOptions(int)
{
    auto o = std::make_unique<OpenedFlightOptions>();
    // The three starting values lie inside the ranges and differ from the valid ones typed later
    // (450, 55 and 45), so a match after OK can only come from the typing.
    o->cfg.m_nFlightSpeed = 400;
    o->cfg.m_nFuelRate = 100;
    o->cfg.m_nFuelReserves = 5;
    o->dlg = std::make_unique<CFlightOptionsDlg>(o->cfg);
    EXPECT_TRUE(o->dlg->Create());
    return o;
}

struct OpenedLegOptions : Opened {
    CWptOptionDlg dlg;
    CDialog& Window() override { return dlg; }
    std::optional<double> Stored(int) override { return dlg.m_nSpeed; }
};

std::unique_ptr<Opened> OpenLegOptions(int)
{
    auto o = std::make_unique<OpenedLegOptions>();
    // Set before Create, so the dialog starts with a speed inside its range that differs from the
    // 450 typed by the row.
    o->dlg.m_nSpeed = 400;
    EXPECT_TRUE(o->dlg.Create());
    return o;
}

template <class Dlg>
struct OpenedForm : Opened {
    // The dialog is built on this plan and is given pointers to the pilot and plane data below, so
    // all three are declared before it and are destroyed after it.
    CFlightPlanInfo plan;
    CPilotInfo pilots;
    CPlaneInfo planes;
    std::unique_ptr<Dlg> dlg;
    // Maps a control id to a function that reads its text from the plan. It is filled in by the
    // function that opens the particular form.
    std::map<int, std::function<std::string(const CFlightPlanInfo&)>> fields;
    CDialog& Window() override { return *dlg; }
    // at() throws for an id without an entry, so a new form row whose member was not added to the
    // map fails the test and is not silently read as empty.
    std::optional<double> Stored(int id) override { return Number(fields.at(id)(plan)); }
};

template <class Dlg>
std::unique_ptr<OpenedForm<Dlg>> OpenForm()
{
    auto o = std::make_unique<OpenedForm<Dlg>>();
    // The plan that the dialog is built on is the one Stored reads. The pilot and plane data are
    // attached before Create, so they are there when the controls are made.
    o->dlg = std::make_unique<Dlg>(o->plan);
    o->dlg->SetPilotInfo(&o->pilots);
    o->dlg->SetPlaneInfo(&o->planes);
    EXPECT_TRUE(o->dlg->Create());
    return o;
}

// Makes a function that returns one text member of the plan. A macro is used because a name may
// reach into a nested object, as m_ExtraInfo.m_strDinghyNum does, which a plain pointer to member
// cannot express.
#define MEMBER(m) [](const CFlightPlanInfo& p) { return p.m; }
std::unique_ptr<Opened> OpenFaaForm(int)
{
    auto o = OpenForm<CFlightPlanDlg>();
    o->fields = {{F::IDC_FUEL_HRS, MEMBER(m_strFuelHours)},
                 {F::IDC_FUEL_MINS, MEMBER(m_strFuelMins)},
                 {F::IDC_ABOARD, MEMBER(m_strPassengers)},
                 {F::IDC_ENROUTE_HRS, MEMBER(m_strEnrouteHours)},
                 {F::IDC_ENROUTE_MINS, MEMBER(m_strEnrouteMins)}};
    return o;
}

std::unique_ptr<Opened> OpenIcaoForm(int)
{
    auto o = OpenForm<CIcaoPlanDlg>();
    o->fields = {{I::IDC_NUMBER, MEMBER(m_strNumAircraft)},
                 {I::IDC_TAS, MEMBER(m_strAirspeed)},
                 {I::IDC_ENROUTE_HRS, MEMBER(m_strEnrouteHours)},
                 {I::IDC_ENROUTE_MINS, MEMBER(m_strEnrouteMins)},
                 {I::IDC_FUEL_HRS, MEMBER(m_strFuelHours)},
                 {I::IDC_FUEL_MINS, MEMBER(m_strFuelMins)},
                 {I::IDC_DINGHY_NUM, MEMBER(m_ExtraInfo.m_strDinghyNum)},
                 {I::IDC_DINGHY_CAPACITY, MEMBER(m_ExtraInfo.m_strDinghyCapacity)}};
    return o;
}
#undef MEMBER

// ---- the table ---------------------------------------------------------

const Typing kLatAbove{"95", 3, nullptr, -1, "N  95\xC2\xB0 00.000'"};
// Going below the range takes two steps: S over the hemisphere letter at position 0, then 95 over
// the degrees at position 3. The result stands for -95. The minutes stay at zero because the
// dialogs open at exactly 45 degrees north.
const Typing kLatBelow{"S", 0, "95", 3, "S  95\xC2\xB0 00.000'"};
const Typing kLatValid{"47", 3, nullptr, -1, "N  47\xC2\xB0 00.000'"};
// The degrees of a longitude have three digits and start at position 2, one place earlier than
// those of a latitude. The dialogs open at W 100, so this gives -181, while the typing with E
// gives +181; both must be refused.
const Typing kLonAbove{"181", 2, nullptr, -1, "W 181\xC2\xB0 00.000'"};
const Typing kLonBelow{"E", 0, "181", 2, "E 181\xC2\xB0 00.000'"};
// The W that is already showing is kept, so the value stored is -121.
const Typing kLonValid{"121", 2, nullptr, -1, "W 121\xC2\xB0 00.000'"};

// kNone in "below": no value below the range can be typed (the field takes
// no minus sign; the test checks that it is refused). kNone in "too long":
// the field's text has a fixed form that no typing makes longer.
// Ranges: the dialogs' own where they have one; the distances of legs and of
// the approach's inbound leg the stored tenths of a mile in 16 bits
// (6553.5), the stepdown distance its fix name "+nn.n" (99.9), and the
// form's number boxes the digits the box holds (minutes 0 to 59).
const Row kRows[] = {
    // airport
    {"airport", CAirportDlg::IDC_ELEVATION, -1500, 14882, "-1500", "14882", Plain("45354"), Plain("-1501"),
     Plain("148820"), Plain("14882"), 14882},
    {"airport", W::IDC_LAT, -90, 90, "0\xC2\xB0", "90\xC2\xB0", kLatAbove, kLatBelow, kNone, kLatValid, 47},
    {"airport", W::IDC_LON, -180, 180, "0\xC2\xB0", "180\xC2\xB0", kLonAbove, kLonBelow, kNone, kLonValid,
     -121},
    {"airport", W::IDC_RADIAL1, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"), Plain("90.5"),
     90.5},
    {"airport", W::IDC_RADIAL2, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"), Plain("10.5"),
     10.5},
    {"airport", W::IDC_DISTANCE, 0, 200, "0", "200", Plain("200.1"), kNone, Plain("200.0001"), Plain("10.5"),
     10.5},
    // runway
    {"runway", W::IDC_RADIAL1, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"), Plain("90.5"),
     90.5},
    {"runway", W::IDC_RADIAL2, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"), Plain("10.5"),
     10.5},
    {"runway", W::IDC_DISTANCE, 0, 200, "0", "200", Plain("200.1"), kNone, Plain("200.0001"), Plain("10.5"),
     10.5},
    {"runway", R::IDC_HEADING, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"), Plain("163.4"),
     163.4},
    {"runway", R::IDC_LENGTH, 0, 32766, "0", "32766", Plain("32767"), kNone, Plain("327660"), Plain("11901"),
     11901},
    {"runway", R::IDC_ELEVATION, -1500, 64034, "-1500", "64034", Plain("64035"), Plain("-1501"),
     Plain("640345"), Plain("430"), 430},
    {"runway", W::IDC_LAT, -90, 90, "0\xC2\xB0", "90\xC2\xB0", kLatAbove, kLatBelow, kNone, kLatValid, 47},
    {"runway", W::IDC_LON, -180, 180, "0\xC2\xB0", "180\xC2\xB0", kLonAbove, kLonBelow, kNone, kLonValid,
     -121},
    // waypoint and alignment point: the same dialog
    {"waypoint", W::IDC_LAT, -90, 90, "0\xC2\xB0", "90\xC2\xB0", kLatAbove, kLatBelow, kNone, kLatValid, 47},
    {"waypoint", W::IDC_LON, -180, 180, "0\xC2\xB0", "180\xC2\xB0", kLonAbove, kLonBelow, kNone, kLonValid,
     -121},
    {"waypoint", W::IDC_RADIAL1, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"), Plain("90.5"),
     90.5},
    {"waypoint", W::IDC_RADIAL2, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"), Plain("10.5"),
     10.5},
    {"waypoint", W::IDC_DISTANCE, 0, 200, "0", "200", Plain("200.1"), kNone, Plain("200.0001"), Plain("10.5"),
     10.5},
    {"alignment point", W::IDC_LAT, -90, 90, "0\xC2\xB0", "90\xC2\xB0", kLatAbove, kLatBelow, kNone,
     kLatValid, 47},
    {"alignment point", W::IDC_LON, -180, 180, "0\xC2\xB0", "180\xC2\xB0", kLonAbove, kLonBelow, kNone,
     kLonValid, -121},
    {"alignment point", W::IDC_RADIAL1, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"),
     Plain("90.5"), 90.5},
    {"alignment point", W::IDC_RADIAL2, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.0001"),
     Plain("10.5"), 10.5},
    {"alignment point", W::IDC_DISTANCE, 0, 200, "0", "200", Plain("200.1"), kNone, Plain("200.0001"),
     Plain("10.5"), 10.5},
    // leg input
    {"leg input", D::IDC_COURSE, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.01"), Plain("123.45"),
     123.45},
    {"leg input", D::IDC_RADIAL, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.01"), Plain("45.5"),
     45.5},
    {"leg input", D::IDC_DIST, 0, 6553.5, "0", "6553.5", Plain("6553.6"), kNone, Plain("6553.55"),
     Plain("12.5"), 12.5},
    {"leg input", D::IDC_RNP, 0.01, 10, "0.01", "10.00", Plain("10.01"), Plain("0.001"), Plain("10.001"),
     Plain("0.3"), 0.3},
    {"leg input", D::IDC_HOLD, 0, 3276.7, "0.0", "3276.7", Plain("3276.8"), kNone, Plain("3276.75"),
     Plain("4.5"), 4.5},
    {"leg input", D::IDC_ALT1, -1499, 64034, "-1499", "64034", Plain("64035"), Plain("-1500"),
     Plain("100000"), Plain("5000"), 5000},
    {"leg input", D::IDC_ALT2, -1499, 64034, "-1499", "64034", Plain("64035"), Plain("-1500"),
     Plain("100000"), Plain("3000"), 3000},
    {"leg input", D::IDC_SPEED, 0, 511, "0", "511", Plain("512"), kNone, Plain("5110"), Plain("250"), 250},
    // approach definition
    {"approach", P::IDC_FAF_ALT, -1499, 64034, "-1499", "64034", Plain("64035"), Plain("-1500"),
     Plain("100000"), Plain("3100"), 3100},
    {"approach", P::IDC_EOA_ALT, -1499, 64034, "-1499", "64034", Plain("64035"), Plain("-1500"),
     Plain("100000"), Plain("500"), 500},
    {"approach", P::IDC_FPA, -15, 45, "-15", "45", Plain("46"), Plain("(16)"), Plain("45.001"), Plain("3.25"),
     3.25},
    {"approach", P::IDC_COURSE, 0, 360, "0", "360", Plain("400"), kNone, Plain("360.01"), Plain("163.5"),
     163.5},
    {"approach", P::IDC_DISTANCE, 0, 6553.5, "0", "6553.5", Plain("6553.6"), kNone, Plain("6553.55"),
     Plain("5.5"), 5.5},
    // approach stepdown
    {"stepdown", S::IDC_DISTANCE, 0, 99.9, "0", "99.9", Plain("100"), kNone, Plain("99.95"), Plain("12.5"),
     12.5},
    {"stepdown", S::IDC_ALTITUDE, -1499, 64034, "-1499", "64034", Plain("64035"), Plain("-1500"),
     Plain("100000"), Plain("1800"), 1800},
    // flight options
    {"flight options", CFlightOptionsDlg::IDC_SPEED, 100, 999, "100", "999", Plain("1000"), Plain("99"),
     Plain("99999"), Plain("450"), 450},
    {"flight options", CFlightOptionsDlg::IDC_FLOW, 1, 999, "1", "999", Plain("1000"), Plain("0"),
     Plain("12000"), Plain("55"), 55},
    {"flight options", CFlightOptionsDlg::IDC_RESERVES, 1, 9999, "1", "9999", Plain("10000"), Plain("0"),
     Plain("100000"), Plain("45"), 45},
    // GPS leg options
    {"leg options", CWptOptionDlg::IDC_SPEED, 100, 999, "100", "999", Plain("1000"), Plain("99"),
     Plain("99999"), Plain("450"), 450},
    // FAA form
    {"FAA form", F::IDC_FUEL_HRS, 0, 99, "0", "99", Plain("100"), kNone, Plain("0099"), Plain("12"), 12},
    {"FAA form", F::IDC_FUEL_MINS, 0, 59, "0", "59", Plain("60"), kNone, Plain("0030"), Plain("30"), 30},
    {"FAA form", F::IDC_ABOARD, 0, 999, "0", "999", Plain("1000"), kNone, Plain("0004"), Plain("4"), 4},
    {"FAA form", F::IDC_ENROUTE_HRS, 0, 99, "0", "99", Plain("100"), kNone, Plain("0099"), Plain("2"), 2},
    {"FAA form", F::IDC_ENROUTE_MINS, 0, 59, "0", "59", Plain("60"), kNone, Plain("0045"), Plain("45"), 45},
    // ICAO form
    {"ICAO form", I::IDC_NUMBER, 0, 99, "0", "99", Plain("100"), kNone, Plain("0001"), Plain("2"), 2},
    {"ICAO form", I::IDC_TAS, 0, 9999, "0", "9999", Plain("10000"), kNone, Plain("00450"), Plain("0450"),
     450},
    {"ICAO form", I::IDC_ENROUTE_HRS, 0, 99, "0", "99", Plain("100"), kNone, Plain("0099"), Plain("2"), 2},
    {"ICAO form", I::IDC_ENROUTE_MINS, 0, 59, "0", "59", Plain("60"), kNone, Plain("0045"), Plain("45"), 45},
    {"ICAO form", I::IDC_FUEL_HRS, 0, 99, "0", "99", Plain("100"), kNone, Plain("0099"), Plain("12"), 12},
    {"ICAO form", I::IDC_FUEL_MINS, 0, 59, "0", "59", Plain("60"), kNone, Plain("0030"), Plain("30"), 30},
    {"ICAO form", I::IDC_DINGHY_NUM, 0, 99, "0", "99", Plain("100"), kNone, Plain("0002"), Plain("2"), 2},
    {"ICAO form", I::IDC_DINGHY_CAPACITY, 0, 999, "0", "999", Plain("1000"), kNone, Plain("0012"),
     Plain("12"), 12},
};

// The family of dialogs a template belongs to; empty for none in the table.
std::string FamilyOf(unsigned templateId)
{
    // Leg dialogs are not listed here: their templates depend on the leg type and are recognised
    // by the loop below.
    static const std::map<unsigned, std::string> kFamilies = {
        {CAirportDlg::IDD, "airport"},
        {R::IDD, "runway"},
        {W::IDD, "waypoint"},
        {CAlignmentDlg::IDD, "alignment point"},
        {P::IDD, "approach"},
        {S::IDD, "stepdown"},
        {CFlightOptionsDlg::IDD, "flight options"},
        {CWptOptionDlg::IDD, "leg options"},
        {F::IDD, "FAA form"},
        {I::IDD, "ICAO form"},
    };
    if (auto it = kFamilies.find(templateId); it != kFamilies.end())
        return it->second;
    // Tries each leg type and compares its template. The test for a positive id comes before the
    // cast, since a negative result would turn into a large unsigned number. Types that share a
    // template simply match at the first of them.
    for (int type = 0; type < 32; ++type)
        if (LegTemplateForType(type) > 0 && static_cast<unsigned>(LegTemplateForType(type)) == templateId)
            return "leg input";
    // The empty name makes the caller report a template that has number fields but no dialog in
    // the table.
    return {};
}

// Types as a user would, key by key, so the field's own filtering takes part. Setting the text
// directly would bypass it and prove nothing about what can be typed.
void TypeInto(QLineEdit* edit, const Typing& t)
{
    // The focus comes first, and with a reason for which a QLineEdit does not select its text by
    // itself. The caret or the selection set next is therefore the one that the keys meet.
    edit->setFocus(Qt::OtherFocusReason);
    if (t.caret < 0) {
        edit->selectAll();
        PressKey(edit, Qt::Key_Delete);
    } else {
        edit->setCursorPosition(t.caret);
    }
    TypeText(edit, FromUtf8(t.keys));
    // The second part is typed into the text that the first one left, at a position counted in
    // that new text.
    if (t.keys2) {
        edit->setCursorPosition(t.caret2);
        TypeText(edit, FromUtf8(t.keys2));
    }
}

struct EntryFields : PointsTest {
    // Builds a fresh dialog for a row's family and brings it to a state where the field can be
    // typed into. An unknown family records a failure and returns null, which the test's ASSERT
    // then stops on.
    std::unique_ptr<Opened> Open(const std::string& family, int id)
    {
        if (family == "airport") {
            auto o = std::make_unique<OpenedAirport>();
            // The set must be in place before OpenPoint, which verifies references while it
            // prepares the dialog.
            o->dlg.m_pSet = m_pilot.get();
            // The starting position is inside the range, differs from the 47 and 121 typed later
            // and has no minutes. The texts expected in the table, which end in 00.000', rely on
            // that.
            o->dlg.SetAirportData("KNEW", CDbLatLon(45 * kDeg), CDbLatLon(-100 * kDeg), 0, 0.5f);
            return OpenPoint(std::move(o), id);
        }
        if (family == "runway") {
            auto o = std::make_unique<OpenedRunway>();
            o->dlg.set = m_pilot.get();
            o->dlg.SetIdentAndPosition("", CDbLatLon(45 * kDeg), CDbLatLon(-100 * kDeg));
            return OpenPoint(std::move(o), id);
        }
        if (family == "waypoint") {
            auto o = std::make_unique<OpenedPoint<CPWaypointDlg>>();
            o->dlg.m_pSet = m_pilot.get();
            o->dlg.SetIdentAndPosition("WPT03", CDbLatLon(45 * kDeg), CDbLatLon(-100 * kDeg));
            return OpenPoint(std::move(o), id);
        }
        if (family == "alignment point") {
            auto o = std::make_unique<OpenedPoint<CPAlignmentDlg>>();
            o->dlg.m_pSet = m_pilot.get();
            o->dlg.SetIdentAndPosition("ALN03", CDbLatLon(45 * kDeg), CDbLatLon(-100 * kDeg));
            return OpenPoint(std::move(o), id);
        }
        if (family == "leg input")
            return OpenLeg(id);
        if (family == "approach")
            return OpenApproach(id);
        if (family == "stepdown")
            return OpenStepdown(id);
        if (family == "flight options")
            return OpenFlightOptions(id);
        if (family == "leg options")
            return OpenLegOptions(id);
        if (family == "FAA form")
            return OpenFaaForm(id);
        if (family == "ICAO form")
            return OpenIcaoForm(id);
        ADD_FAILURE() << "no dialog for " << family;
        return nullptr;
    }

    // The position by hand, or by radial and distance from NAVPT (and ENRTE).
    template <class O>
    std::unique_ptr<Opened> OpenPoint(std::unique_ptr<O> o, int id)
    {
        // The controls exist only after Create, so every entry and click below has to follow it.
        EXPECT_TRUE(o->dlg.Create());
        // The listed fields are tested with the position given by hand. For the others the point
        // is first placed by a verified reference, a radial and a distance, so that the text under
        // test replaces one part of an otherwise complete entry.
        if (id != W::IDC_LAT && id != W::IDC_LON && id != CAirportDlg::IDC_ELEVATION &&
            id != R::IDC_HEADING && id != R::IDC_LENGTH) {
            o->dlg.SetDlgItemText(W::IDC_REF1, "NAVPT");
            // The reference is verified before its radial and distance are filled in. The
            // "template" keyword is needed because the dialog's type depends on O.
            o->dlg.template GetDlgItemAs<QAbstractButton>(W::IDC_VERIFY1)->click();
            o->dlg.SetDlgItemText(W::IDC_RADIAL1, "90");
            o->dlg.SetDlgItemText(W::IDC_DISTANCE, "10");
            // Only the row for the second radial needs a second reference; the other rows stay
            // with one radial and a distance from NAVPT.
            if (id == W::IDC_RADIAL2) {
                o->dlg.SetDlgItemText(W::IDC_REF2, "ENRTE");
                o->dlg.template GetDlgItemAs<QAbstractButton>(W::IDC_VERIFY2)->click();
                o->dlg.SetDlgItemText(W::IDC_RADIAL2, "45");
            }
        }
        // Lets the test start with OK on. Typing may turn it off again, which is why BeforeOk
        // enables it once more just before the click.
        o->dlg.GetDlgItem(IDOK)->setEnabled(true);
        return o;
    }
};
}  // namespace

TEST_F(EntryFields, EveryNumberFieldKeepsWhatIsTypedAndOkRefusesItOutsideItsRange)
{
    // Every field the templates mark as a number has a row, and every row a marked field.
    std::set<std::pair<std::string, int>> marked;
    // The list of fields is taken from the templates and not from the table, so a number field
    // added to a dialog later is noticed without anyone touching this test.
    for (const CDialogTemplate* t : AllDialogTemplates())
        for (const CControlTemplate& c : t->controls)
            if (c.kind == ControlKind::Edit && (c.style & CtlNumber)) {
                const std::string family = FamilyOf(t->id);
                EXPECT_FALSE(family.empty())
                    << "template " << t->id << " has number fields but no dialog in the table";
                // Being a set, it counts a field once per family. A course field that appears in
                // several leg templates therefore needs only one "leg input" row.
                marked.emplace(family, c.id);
            }
    std::set<std::pair<std::string, int>> rows;
    for (const Row& r : kRows)
        rows.emplace(r.family, r.id);
    // EXPECT and not ASSERT, so that one run names every field without a row. The loop after it
    // checks the other direction and catches a row whose field is no longer marked.
    for (const auto& [family, id] : marked)
        EXPECT_TRUE(rows.count({family, id})) << family << " field " << id << " has no row";
    for (const auto& [family, id] : rows)
        EXPECT_TRUE(marked.count({family, id})) << family << " field " << id << " is not marked as a number";

    for (const Row& r : kRows) {
        SCOPED_TRACE(std::string(r.family) + " field " + std::to_string(r.id));
        // Out of range: above, below, too long.
        for (const Typing* typing : {&r.above, &r.below, &r.tooLong}) {
            // Each typing gets a dialog of its own, so a refused text or an open message cannot
            // influence the next case.
            auto o = Open(r.family, r.id);
            ASSERT_TRUE(o);
            CDialog& dlg = o->Window();
            auto* edit = dlg.GetDlgItemAs<QLineEdit>(r.id);
            ASSERT_NE(edit, nullptr);
            // A disabled field here means that the opening function did not choose what the field
            // depends on, such as a constraint or a leg type.
            ASSERT_TRUE(edit->isEnabled());
            // Read before anything is typed; it is the value that a refused OK must leave in
            // place.
            const std::optional<double> before = o->Stored(r.id);
            if (!typing->keys) {
                // Compares addresses to tell which of the three typings is absent. Only a missing
                // "below" claims that the field takes no minus sign; a missing "too long" has
                // nothing to try.
                if (typing == &r.below) {
                    // No minus sign can be typed at all.
                    TypeInto(edit, Plain("-1"));
                    // It is enough that the text is not "-1": a field that drops the minus and
                    // shows "1" passes.
                    EXPECT_NE(edit->text().toStdString(), "-1");
                }
                continue;
            }
            SCOPED_TRACE(typing->keys);
            TypeInto(edit, *typing);
            const std::string shown = typing->shown ? typing->shown : typing->keys;
            EXPECT_EQ(ToUtf8(edit->text()), shown);
            // If the field shows something else, OK would judge a different value and the checks
            // below would mislead, so the case ends with the failure already recorded.
            if (ToUtf8(edit->text()) != shown)
                continue;
            // Messages raised while the dialog was opened or typed into must not count as the
            // refusal.
            m_boxes.Clear();
            o->BeforeOk();
            // A click on a disabled button does nothing in Qt, so BeforeOk has to come first.
            dlg.GetDlgItemAs<QAbstractButton>(o->OkId())->click();
            EXPECT_FALSE(m_boxes.Boxes().empty());
            // The failure is already recorded; leaving here keeps front() from being called on an
            // empty list.
            if (m_boxes.Boxes().empty())
                continue;
            const std::string message = m_boxes.Boxes().front().text;
            EXPECT_NE(message.find(r.minText), std::string::npos) << message;
            EXPECT_NE(message.find(r.maxText), std::string::npos) << message;
            // A result of 0 means that OK has not ended the dialog. The next check makes sure that
            // the text was neither corrected nor cut to the limit.
            EXPECT_EQ(dlg.result(), 0);
            EXPECT_EQ(ToUtf8(edit->text()), shown);
            // Dialogs whose members follow the typing are left out, because they would show the
            // refused value here although the caller never takes it.
            if (!o->StoresAtOkOnly()) {
                const std::optional<double> after = o->Stored(r.id);
                EXPECT_EQ(after.has_value(), before.has_value());
                if (after && before) {
                    // Compared exactly: after a refusal nothing may have been written, so not even
                    // a rounding difference is allowed.
                    EXPECT_EQ(*after, *before);
                }
            }
        }
        // Inside the range: taken as typed.
        auto o = Open(r.family, r.id);
        // The valid value also gets a new dialog, so it is not typed over a text that was refused
        // before.
        ASSERT_TRUE(o);
        CDialog& dlg = o->Window();
        auto* edit = dlg.GetDlgItemAs<QLineEdit>(r.id);
        TypeInto(edit, r.valid);
        const std::string shown = r.valid.shown ? r.valid.shown : r.valid.keys;
        m_boxes.Clear();
        o->BeforeOk();
        dlg.GetDlgItemAs<QAbstractButton>(o->OkId())->click();
        // Other messages are allowed, such as the runway dialog asking for an airport. Only one
        // that names the upper limit counts as the range being refused.
        for (const auto& box : m_boxes.Boxes())
            EXPECT_TRUE(box.text.find(r.maxText) == std::string::npos) << box.text;
        if (o->OkCloses()) {
            EXPECT_EQ(dlg.result(), IDOK);
        }
        EXPECT_EQ(ToUtf8(edit->text()), shown);
        // Radials, the distances that only place a point, and the runway fields give no value, so
        // for them the checks above are all there is.
        if (const std::optional<double> stored = o->Stored(r.id)) {
            // A tolerance is needed because a value may pass through radians or a stored unit on
            // its way: 47 typed as degrees need not come back as exactly 47.
            EXPECT_NEAR(*stored, r.validValue, kTolerance);
        }
    }
}
