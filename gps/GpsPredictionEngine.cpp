/*
 * Predicts satellite navigation availability along a route by sampling it once a minute and
 * counting consecutive samples without navigation, fault detection or fault exclusion. Run picks a
 * back end by receiver type; both back ends share the same flight, in which Passes repeats the
 * route at rising speed offsets, StepAlongLeg moves position and clock, and ComputeStep queries
 * the back end and updates the counters. OpenProgress must precede the first step because it
 * clears m_bStop, the flag that Cancel or a failed library step sets and the loops test to unwind.
 * A stopped run leaves the results unstored.
 */
#include "gps/GpsPredictionEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/ErrLog.h"
#include "foundation/Geodesy.h"
#include "gps/Almanac.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "gps/PredictionLibrary.h"
#include "platform/core/MessageBox.h"
#include "platform/core/StringTable.h"

namespace {

constexpr const char* kSrc = "GPSENGINE";
constexpr std::int64_t kSecondsPerWeek = 604800;
constexpr double kStepHeight = 6096.0;  // metres, 20000 ft
constexpr const char* kInsufficientText =
    "Unable to run prediction, insufficient number of sats - check excluded satellites.";

// The ids here must match those NameId returns, since LoadString finds a receiver's name by that
// number alone.
const CStringTableBlock kStrings{
    {2234, "KRVC NR-7"},          {2243, "KRVC GNSS QDL 10.X"}, {2247, "KRVC GNSS QDL 11.X"},
    {2250, "KRVC GNSS QDL 30.X"}, {2248, "KRVC NR-7A"},         {2249, "KRVC WAAS QDL 10.X"},
};

constexpr const char* kNoType = "No Gps Type";

// Returns 0 for a type without a name, which GetReceiverTypeName turns into kNoType.
unsigned NameId(int type)
{
    switch (type) {
        case 5:
            return 2234;
        case 6:
            return 2243;
        case 7:
            return 2247;
        case 8:
            return 2250;
        case 9:
            return 2248;
        case 11:
            return 2249;
        default:
            return 0;
    }
}

// Process-wide and unsynchronised: g_pProgress is the fallback for engines without their own
// progress, while the other two serve GPSProgFunction alone.
IGpsPredictionProgress* g_pProgress = nullptr;
IProgressPos* g_pProgWindow = nullptr;
const int* g_pProgCancel = nullptr;

}  // namespace

std::string GetReceiverTypeName(int type)
{
    const unsigned id = NameId(type);
    return id ? LoadString(id) : std::string(kNoType);
}

// Tries just the types NameId knows, so the text "No Gps Type" does not count as a receiver name.
bool IsReceiverTypeName(const std::string& text)
{
    for (int type : {5, 6, 7, 8, 9, 11})
        if (text == GetReceiverTypeName(type))
            return true;
    return false;
}

bool UsesPredictionLibrary(int type)
{
    return (type >= 6 && type <= 9) || type == 11;
}

// Type 11 has fixed arguments and ignores saOff; for the others an saOff other than 1 gives error
// model 0.
GpsReceiverArgs GetReceiverArgs(int type, int saOff)
{
    if (type == 11)
        return {0, 2, 5};
    return {1, saOff == 1 ? 1 : 0, 2};
}

// Plain calendar arithmetic without time zone or range checks on day and time; only the month is
// clamped to 1-12. For 1980-01-06 00:00:00 the day sum is 0 + 0 + 6 - 6 = 0, so the result is just
// the offset.
std::int64_t GpsSecondsFromCalendar(int year, int month, int day, int hour, int minute, int second,
                                    int offset)
{
    static const int kDaysBefore[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                           {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
    // Days from 1980-01-01 to the first day of the year, every fourth year
    // a leap year (as the table of 1980-2079 has it).
    const std::int64_t y = static_cast<std::int64_t>(year) - 1980;
    // Counts the leap days of the years before this one, 1980 being the first leap year: y = 1
    // gives 1, y = 4 still gives 1, and y = 5 gives 2 because 1984 has then passed. Years before
    // 1980 take the other branch, where y = -4 gives -1.
    const std::int64_t leapDaysBefore = y > 0 ? (y + 3) / 4 : y / 4;
    const std::int64_t yearDays = y * 365 + leapDaysBefore;
    const int m = std::clamp(month, 1, 12) - 1;
    const int leap = (year % 4 == 0) ? 1 : 0;
    const std::int64_t days = yearDays + kDaysBefore[leap][m] + day - 6;
    return (((days * 24 + hour) * 60 + minute) * 60 + second) + offset;
}

IGpsPredictionProgress* SetGpsPredictionProgress(IGpsPredictionProgress* progress)
{
    IGpsPredictionProgress* previous = g_pProgress;
    g_pProgress = progress;
    return previous;
}

// The return value means "carry on", so a caller without a registered window is told 0, the same
// answer as after a Cancel.
extern "C" __attribute__((visibility("default"))) std::int32_t GPSProgFunction(std::int32_t percent)
{
    percent = std::clamp(percent, 0, 100);
    if (!g_pProgWindow)
        return 0;
    g_pProgWindow->SetPos(static_cast<unsigned>(percent));
    return (g_pProgCancel && *g_pProgCancel) ? 0 : 1;
}

// The flag is dropped together with the window, so no pointer to a departed window's cancel flag
// is kept.
void RegisterGpsProgWindow(IProgressPos* window, const int* cancelFlag)
{
    g_pProgWindow = window;
    g_pProgCancel = window ? cancelFlag : nullptr;
}

CGpsPredictionEngine::CGpsPredictionEngine() = default;

CGpsPredictionEngine::~CGpsPredictionEngine()
{
    MDN_ASSERT(kSrc, !m_bProgressOpen);
    if (m_bProgressOpen)
        CloseProgress();
}

void CGpsPredictionEngine::SetLibraryFunctions(FnIniWAAS10 ini, FnComputePos compute)
{
    m_fnIniGiven = ini;
    m_fnComputeGiven = compute;
}

// Type 10 and types outside 1-11 return 0 with the results untouched. The input and results
// pointers are kept in members for the helpers, so both objects must outlive the call.
std::int32_t CGpsPredictionEngine::Run(CGpsPredictionInput* input, CGpsPredictionResults* results)
{
    if (!input || !results || !input->GetRoute())
        return 0;
    m_pInput = input;
    m_pResults = results;
    m_nReceiverType = input->GetReceiverType();
    m_nSteps = 0;
    if (m_nReceiverType >= 1 && m_nReceiverType <= 5)
        return RunInternal();
    if (UsesPredictionLibrary(m_nReceiverType))
        return RunWithLibrary();
    return 0;
}

// The slowest waypoint sets the start: with 120 knots, -40 gives 80, which is not above 80, so the
// answer is -20 (100 knots). If even +100 is not enough the loop ends at 120, and Passes then
// makes no pass.
std::int32_t CGpsPredictionEngine::ComputeStartOffset(const CGpsPredictionInput& input)
{
    std::int64_t smallest = 0;
    const int n = input.GetWaypointCount();
    for (int i = 0; i < n; ++i) {
        const std::int64_t speed = input.GetWaypoint(i).m_nGroundSpeed;
        smallest = i == 0 ? speed : std::min(smallest, speed);
    }
    std::int32_t offset = -100;
    // Bounded: a route no offset up to 100 lifts above 80 knots gets no pass.
    while (smallest + offset <= 80 && offset <= 100)
        offset += 20;
    return offset;
}

std::int32_t CGpsPredictionEngine::RunWithLibrary()
{
    m_nGpsMask = static_cast<std::int32_t>(m_pInput->GetExcludedMask());
    // -1 sets every bit, masking all GLONASS and SBAS satellites to match the empty almanacs
    // passed to ini below.
    m_nGloMask = -1;
    m_nSbasMask = -1;
    m_nExclusionMax = m_nDetectionMax = m_nNavigationMax = 0;
    m_fWorstProtectionLevel = 0.0f;
    m_bStepFailedShown = false;

    // Functions taken from this object belong to the library it opened, so it has to stay in scope
    // until the last step is computed.
    CPredictionLibrary library;
    FnIniWAAS10 ini = m_fnIniGiven;
    if (!ini) {
        const bool loaded = m_strLibraryFolder.empty() ? library.Load() : library.Load(m_strLibraryFolder);
        if (!loaded) {
            MdnMessageBox(library.GetErrorText());
            return 0;
        }
        ini = library.GetIniFunction();
        if (!ini) {
            MdnMessageBox(library.GetErrorText(), MB_ICONINFORMATION, 0, "Error");
            return 0;
        }
    }

    // Stands in for a missing almanac, so ini gets a valid record pointer with a count of 0
    // instead of null.
    const CAlmanac empty;
    const CAlmanac* gps = m_pInput->GetAlmanac() ? m_pInput->GetAlmanac() : &empty;
    // The input counts rollovers in weeks, the library in whole 1024-week cycles: 2048 weeks
    // become 2.
    m_nLibraryRollovers = m_pInput->GetAlmanac() ? m_pInput->GetRolloverWeeks() / 1024 : 0;
    const GpsReceiverArgs args = GetReceiverArgs(m_nReceiverType, m_bSaOff);

    // GLONASS and SBAS: always empty almanacs, every satellite masked.
    if (ini(gps->GetRecords(), gps->GetSatelliteCount(), m_nLibraryRollovers, empty.GetRecords(), 0,
            empty.GetRecords(), 0, args.mode, args.errorModel, args.maskAngle) == 0) {
        MdnMessageBox(kInsufficientText);
        return 0;
    }

    CTime time = m_pInput->GetStartTime();
    m_nSpeedOffset = ComputeStartOffset(*m_pInput);
    std::int64_t size = 1;
    if (m_pInput->GetWaypointCount() > 1) {
        size = m_pInput->GetRoute()->CountSteps(m_nSpeedOffset, 100, 20, 1);
        if (size < 1)
            return 1;
    }
    // Opened before the compute function is looked up, so the failure path below has to close it
    // again.
    OpenProgress(size);
    m_fnCompute = m_fnComputeGiven;
    if (!m_fnCompute) {
        m_fnCompute = library.GetComputeFunction();
        if (!m_fnCompute) {
            MdnMessageBox(library.GetErrorText(), MB_ICONINFORMATION, 0, "Error");
            CloseProgress();
            return 0;
        }
    }
    if (m_pInput->GetWaypointCount() == 1)
        SingleWaypointRun(time);
    else
        Passes(time);
    CloseProgress();
    // Cleared before the library is freed, so the member never points into an unloaded library.
    m_fnCompute = nullptr;
    library.Free();
    // Set by Cancel or by a failing library step; either way the maxima cover part of the route
    // and are discarded.
    if (m_bStop)
        return 0;
    // Evaluate comes after the outages and protection level have been copied into the results.
    StoreResults();
    m_pResults->Evaluate(m_pInput->GetRouteSpacing());
    return 1;
}

std::int32_t CGpsPredictionEngine::RunInternal()
{
    m_nExclusionMax = m_nDetectionMax = m_nNavigationMax = 0;
    m_fWorstProtectionLevel = 0.0f;
    m_nSpeedOffset = ComputeStartOffset(*m_pInput);
    std::int64_t size = 1;
    if (m_pInput->GetWaypointCount() > 1) {
        size = m_pInput->GetRoute()->CountSteps(m_nSpeedOffset, 100, 20, 1);
        if (size < 1)
            return 1;
    }
    OpenProgress(size);
    CTime time = m_pInput->GetStartTime();

    const CAlmanac empty;
    const CAlmanac& almanac = m_pInput->GetAlmanac() ? *m_pInput->GetAlmanac() : empty;
    BuildRaimSatelliteTable(almanac, m_table);
    // Starts from the user's exclusions and adds satellites the almanac has no record for: if
    // satellite 5 is absent, bit 4 (0x10) is set.
    m_nBuiltInMask = m_pInput->GetExcludedMask();
    for (int p = 1; p <= 32; ++p)
        if (!almanac.HasPrn(p))
            m_nBuiltInMask |= 1u << (p - 1);

    if (m_pInput->GetWaypointCount() == 1)
        SingleWaypointRun(time);
    else
        Passes(time);
    CloseProgress();
    if (m_bStop)
        return 0;
    StoreResults();
    m_pResults->Evaluate(m_pInput->GetRouteSpacing());
    return 1;
}

// Skipping a non-oceanic lone waypoint returns the waypoint count, which the test below uses to
// leave the maxima at zero.
void CGpsPredictionEngine::SingleWaypointRun(CTime& time)
{
    const int i = SkipNonOceanic(0, time);
    ClearRuns();
    // A lone waypoint that is not oceanic has nothing to predict.
    if (i < m_pInput->GetWaypointCount())
        ComputeAtWaypoint(i, time);
}

// One pass per speed offset, in steps of 20 up to 100: a start of -20 gives seven passes. The
// maxima carry over between passes, so the stored outages are the worst found at any speed flown.
void CGpsPredictionEngine::Passes(CTime& time)
{
    const int count = m_pInput->GetWaypointCount();
    while (m_nSpeedOffset <= 100) {
        int i = SkipNonOceanic(0, time);
        std::int32_t remainder = 0;
        ClearRuns();
        while (i < count - 1) {
            // A non-zero remainder means the next sample falls partway along the leg, that many
            // seconds of its minute being already flown, so the waypoint itself is not sampled.
            if (remainder == 0) {
                ComputeAtWaypoint(i, time);
                if (m_bStop)
                    break;
            }
            StepAlongLeg(i, time, remainder);
            if (m_bStop)
                break;
            const int j = SkipNonOceanic(i + 1, time);
            // A different index means non-oceanic legs were passed over. An outage must not be
            // counted across that gap, and the minute grid starts afresh at the new waypoint.
            if (j != i + 1) {
                ClearRuns();
                remainder = 0;
            }
            i = j;
        }
        m_nSpeedOffset += 20;
        // The helpers advance time by reference, so it is put back to the departure for the next
        // pass.
        time = m_pInput->GetStartTime();
        if (m_bStop)
            break;
    }
}

// A waypoint's oceanic flag governs the leg that starts there. Skipped legs still move the clock
// by their own leg time, without the speed offset, and the progress by whole minutes (150 s adds
// 2). Returns the waypoint count when no oceanic waypoint is left.
int CGpsPredictionEngine::SkipNonOceanic(int a, CTime& time)
{
    const int count = m_pInput->GetWaypointCount();
    while (a < count && !m_pInput->GetWaypoint(a).m_bOceanic) {
        const std::int64_t seconds = m_pInput->GetRoute()->GetLegSeconds(a);
        time = time + seconds;
        AdvanceProgress(seconds / 60);
        ++a;
    }
    return a;
}

void CGpsPredictionEngine::ComputeAtWaypoint(int i, const CTime& time)
{
    const CGpsRouteWpt& w = m_pInput->GetWaypoint(i);
    SetStepPositionAndTime(time, w.m_lat.GetRadians(), w.m_lon.GetRadians());
    ComputeStep();
}

// Samples one leg at one-minute spacing. On entry remainder holds the seconds flown since the last
// sample on earlier legs; on exit it holds those to carry into the next leg. The clock stays at
// the last sample, which is why each step adds a full 60 s even when its first part lay on the
// previous leg.
void CGpsPredictionEngine::StepAlongLeg(int i, CTime& time, std::int32_t& remainder)
{
    const CGpsRouteWpt& from = m_pInput->GetWaypoint(i);
    const CGpsRouteWpt& to = m_pInput->GetWaypoint(i + 1);
    // A negative offset works through unsigned wrap-around: 120 plus -20 gives 100. The sum cannot
    // fall below zero because ComputeStartOffset keeps the slowest waypoint above 80 knots.
    const std::uint32_t knots =
        static_cast<std::uint32_t>(from.m_nGroundSpeed) + static_cast<std::uint32_t>(m_nSpeedOffset);
    const double v = KnotsToMetresPerSecond(knots);
    // A leg flown at no speed has no step (and would never end).
    if (!(v > 0.0))
        return;
    // The first step is shortened by the carried time: at 100 m/s with remainder 20, d is 4000 m
    // rather than 6000 m.
    double d = v * (60 - remainder);
    double course = 0.0, remaining = 0.0;
    from.CourseDistanceTo(to, course, remaining);
    double lat = from.m_lat.GetRadians(), lon = from.m_lon.GetRadians();
    while (remaining >= d) {
        remainder = 0;
        double lat2 = 0.0, lon2 = 0.0;
        ComputeDestination(lat, lon, lat2, lon2, course, d);
        lat = lat2;
        lon = lon2;
        time = time + 60;
        SetStepPositionAndTime(time, lat, lon);
        ComputeStep();
        if (m_bStop)
            return;
        // Course and distance are taken anew from each sampled point, so errors of earlier steps
        // do not build up and the track still leads to the waypoint.
        GetCourseDistance(lat, lon, to.m_lat.GetRadians(), to.m_lon.GetRadians(), course, remaining);
        d = v * 60;
    }
    // Added rather than assigned, because a short leg may hold no sample: with 20 s carried and
    // 3000 m left at 100 m/s, the new remainder is 50. The loop condition keeps the sum below 60,
    // and fractions of a second are dropped.
    remainder += static_cast<std::int32_t>(remaining / v);
    MDN_ASSERT(kSrc, remainder < 60);
}

void CGpsPredictionEngine::SetStepPositionAndTime(const CTime& time, double latitude, double longitude)
{
    m_step.latitude = latitude;
    m_step.longitude = longitude;
    m_step.height = kStepHeight;
    const std::tm tm = time.GetGmtTm();
    // Uses UTC fields, with tm's years since 1900 and zero-based months adjusted, and adds a fixed
    // 13 seconds.
    m_nStepGpsSeconds = GpsSecondsFromCalendar(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                               tm.tm_min, tm.tm_sec, 13);
    // Counted from the start of the almanac's own week (10-bit week plus
    // the input's rollovers); may exceed a week or be negative.
    std::int64_t stepTime = m_nStepGpsSeconds % kSecondsPerWeek;
    if (const CAlmanac* almanac = m_pInput->GetAlmanac()) {
        // Whole weeks between the step and the almanac: step week 2201 with almanac week 152 and
        // 2048 rollover weeks gives k = 1, so second 100 of that week becomes 604900.
        const std::int64_t k =
            m_nStepGpsSeconds / kSecondsPerWeek - almanac->GetWeek() - m_pInput->GetRolloverWeeks();
        if (k != 0)
            stepTime += k * kSecondsPerWeek;
    }
    m_step.time = static_cast<double>(stepTime);
}

// Reduces either back end's answer to three flags and a level, so the counting below is the same
// for both. Callers must test m_bStop afterwards, since the library call or the progress update
// may have set it.
void CGpsPredictionEngine::ComputeStep()
{
    ++m_nSteps;
    bool navigation = false, detection = false, exclusion = false;
    float level = 0.0f;
    if (UsesPredictionLibrary(m_nReceiverType)) {
        const CAlmanac* almanac = m_pInput->GetAlmanac();
        const std::int32_t week = almanac ? almanac->GetWeek() : -1;
        const std::int32_t rc =
            m_fnCompute(m_step.time, m_nLibraryRollovers, week, m_step.latitude, m_step.longitude,
                        kStepHeight, m_nGpsMask, m_nGloMask, m_nSbasMask, m_resultBlock);
        if (rc != 0) {
            // One message per run: the run stops here.
            if (!m_bStepFailedShown)
                MdnMessageBox(kInsufficientText);
            m_bStepFailedShown = true;
            m_bStop = 1;
        }
        // After a failed call the block is still read, but the values go nowhere because m_bStop
        // keeps the results from being stored.
        const auto* block = reinterpret_cast<const PredictionResultBlock*>(m_resultBlock);
        navigation = block->navigationAvailable != 0;
        detection = block->detectionAvailable != 0;
        exclusion = block->exclusionAvailable != 0;
        level = block->protectionLevel;
    } else {
        ComputeRaimAvailability(&m_step, &m_table, m_nBuiltInMask, &m_builtInResult);
        navigation = (m_builtInResult.flags & kRaimNavigation) != 0;
        detection = (m_builtInResult.flags & kRaimDetection) != 0;
        exclusion = (m_builtInResult.flags & kRaimExclusion) != 0;
        level = m_builtInResult.hil;
    }
    UpdateRun(navigation, m_nNavigationRun, m_nNavigationMax);
    UpdateRun(detection, m_nDetectionRun, m_nDetectionMax);
    UpdateRun(exclusion, m_nExclusionRun, m_nExclusionMax);
    if (level > m_fWorstProtectionLevel)
        m_fWorstProtectionLevel = level;
    AdvanceProgress(1);
}

// Counts steps in a row without availability. For no, no, yes, no the maximum stays 2 while run
// ends at 1.
void CGpsPredictionEngine::UpdateRun(bool available, std::int32_t& run, std::int32_t& maximum)
{
    if (available) {
        run = 0;
    } else {
        ++run;
        maximum = std::max(maximum, run);
    }
}

void CGpsPredictionEngine::ClearRuns()
{
    m_nExclusionRun = m_nDetectionRun = m_nNavigationRun = 0;
}

void CGpsPredictionEngine::StoreResults()
{
    // The maxima count one-minute steps, so 3 missed in a row are stored as 180 seconds and a
    // single miss as 60.
    m_pResults->m_nExclusionOutage = static_cast<std::int64_t>(m_nExclusionMax) * 60;
    m_pResults->m_nDetectionOutage = static_cast<std::int64_t>(m_nDetectionMax) * 60;
    m_pResults->m_nNavigationOutage = static_cast<std::int64_t>(m_nNavigationMax) * 60;
    m_pResults->m_fWorstProtectionLevel = m_fWorstProtectionLevel;
}

void CGpsPredictionEngine::OpenProgress(std::int64_t size)
{
    MDN_ASSERT(kSrc, !m_bProgressOpen);
    m_bStop = 0;
    m_nProgressCount = 0;
    // The engine's own window wins over the installed one. The choice is kept until CloseProgress,
    // so a window installed during the run does not receive a Close for an Open it never had.
    m_pOpenProgress = m_pProgress ? m_pProgress : g_pProgress;
    m_bProgressOpen = true;
    if (m_pOpenProgress) {
        const auto range = static_cast<unsigned>(std::clamp<std::int64_t>(size, 0, 0x7FFFFFFF));
        m_pOpenProgress->Open(range, &m_bStop);
        m_pOpenProgress->SetPos(0);
    }
}

int CGpsPredictionEngine::AdvanceProgress(std::int64_t steps)
{
    m_nProgressCount += steps;
    if (m_pOpenProgress)
        m_pOpenProgress->SetPos(
            static_cast<unsigned>(std::clamp<std::int64_t>(m_nProgressCount, 0, 0x7FFFFFFF)));
    return m_bStop;
}

void CGpsPredictionEngine::CloseProgress()
{
    if (m_pOpenProgress)
        m_pOpenProgress->Close();
    m_pOpenProgress = nullptr;
    m_bProgressOpen = false;
}

// Both limits are inclusive and work in either direction, before or after the almanac's time. A
// distance of 10 days (864000 s) returns 0 but sets withinFiveWeeks, whose limit of 3024000 s is 5
// x 604800.
std::int32_t CGpsPredictionEngine::CheckAlmanacAge(const CAlmanac* almanac, CGpsPredictionInput* input,
                                                   std::int32_t& withinFiveWeeks)
{
    m_pInput = input;
    withinFiveWeeks = 0;
    if (!almanac || !input)
        return 0;
    // The raw reference time lacks the rollovers, so they are added here from the input, which
    // holds the value for its own start time.
    const std::int64_t reference = static_cast<std::int64_t>(input->GetRolloverWeeks()) * kSecondsPerWeek +
                                   almanac->GetRawReferenceTime().GetTime();
    const std::int64_t d = std::llabs(input->GetStartTime().GetTime() - reference);
    withinFiveWeeks = d <= 3024000 ? 1 : 0;
    return d <= kSecondsPerWeek ? 1 : 0;
}
