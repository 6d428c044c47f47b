#pragma once

#include <cstdint>
#include <string>

#include "gps/RaimComputation.h"
#include "navorix/Navorix.h"
#include "platform/core/Progress.h"
#include "platform/core/Time.h"

class CAlmanac;
class CGpsPredictionInput;
class CGpsPredictionResults;

// Receiver types (the "GPS Type" setting): 1-5 use the program's own RAIM
// computation, 6-9 and 11 the prediction library, 10 nothing.
struct GpsReceiverArgs {
    std::int32_t mode;
    std::int32_t errorModel;
    std::int32_t maskAngle;
};
// The receiver's name; "No Gps Type" for a type without one.
std::string GetReceiverTypeName(int type);
// Whether the text is the name of a receiver type that has one.
bool IsReceiverTypeName(const std::string& text);
bool UsesPredictionLibrary(int type);
// The library's mode, error model and mask angle for a library type;
// saOff is the "Selective Availability Flag" setting.
GpsReceiverArgs GetReceiverArgs(int type, int saOff);

// GPS seconds of a calendar instant: ((((days since 1980-01-06) x 24 + hour)
// x 60 + minute) x 60 + second) + offset. 64-bit, so instants after 2048
// keep their week.
std::int64_t GpsSecondsFromCalendar(int year, int month, int day, int hour, int minute, int second,
                                    int offset);

// The window a prediction reports to while it steps. The GUI installs one
// (a progress dialog with Cancel that disables the main window); without
// one a run shows nothing and cannot be cancelled.
class IGpsPredictionProgress {
public:
    virtual ~IGpsPredictionProgress() = default;
    // Opens for size steps; Cancel sets *stopFlag to 1.
    virtual void Open(unsigned size, int* stopFlag) = 0;
    // Steps done so far (pumps the events so that Cancel is seen).
    virtual void SetPos(unsigned position) = 0;
    virtual void Close() = 0;
};
// Installs the progress used by every engine that has none of its own;
// null removes it. Returns the previous one.
IGpsPredictionProgress* SetGpsPredictionProgress(IGpsPredictionProgress* progress);

// The program's export for a progress percentage: clamped to 0-100, given
// to the window registered for it; 1 when no Cancel was requested, 0 when
// one was or when no window is registered (nothing registers one).
extern "C" std::int32_t GPSProgFunction(std::int32_t percent);
// Registers a window for GPSProgFunction with the flag its Cancel sets; null removes it.
void RegisterGpsProgWindow(IProgressPos* window, const int* cancelFlag);

// Runs one GPS availability prediction: flies the oceanic legs of the
// input's route in one-minute steps at several ground speeds, asks the
// library or the built-in computation at every step whether navigation,
// fault detection and fault exclusion are available, and keeps the longest
// outages and the worst protection level.
class CGpsPredictionEngine {
public:
    CGpsPredictionEngine();
    ~CGpsPredictionEngine();
    CGpsPredictionEngine(const CGpsPredictionEngine&) = delete;
    CGpsPredictionEngine& operator=(const CGpsPredictionEngine&) = delete;

    // 1: results complete, a report is to be made; 0: no report (failure
    // or Cancel; every message has been shown).
    std::int32_t Run(CGpsPredictionInput* input, CGpsPredictionResults* results);
    // 1 when the departure is within one week of the almanac's time of
    // applicability; withinFiveWeeks likewise for five weeks.
    std::int32_t CheckAlmanacAge(const CAlmanac* almanac, CGpsPredictionInput* input,
                                 std::int32_t& withinFiveWeeks);

    // Where to open the library from (default: the program's folder).
    void SetLibraryFolder(const std::string& folder) { m_strLibraryFolder = folder; }
    // Uses these functions instead of opening the library.
    void SetLibraryFunctions(FnIniWAAS10 ini, FnComputePos compute);
    // A progress window for this engine alone (else the installed one).
    void SetProgress(IGpsPredictionProgress* progress) { m_pProgress = progress; }
    // The "Selective Availability Flag" setting (types 6-9: error model 1 when 1).
    void SetSelectiveAvailabilityOff(int flag) { m_bSaOff = flag; }

    // The first speed offset of -100, -80, ... for which the smallest ground
    // speed of the route plus the offset exceeds 80 knots; above 100 when none.
    static std::int32_t ComputeStartOffset(const CGpsPredictionInput& input);
    // Steps computed by the last run.
    std::int64_t GetStepCount() const { return m_nSteps; }

private:
    std::int32_t RunWithLibrary();
    std::int32_t RunInternal();
    void SingleWaypointRun(CTime& time);
    void Passes(CTime& time);
    int SkipNonOceanic(int a, CTime& time);
    void ComputeAtWaypoint(int i, const CTime& time);
    void StepAlongLeg(int i, CTime& time, std::int32_t& remainder);
    void SetStepPositionAndTime(const CTime& time, double latitude, double longitude);
    void ComputeStep();
    void UpdateRun(bool available, std::int32_t& run, std::int32_t& maximum);
    void ClearRuns();
    void StoreResults();
    void OpenProgress(std::int64_t size);
    int AdvanceProgress(std::int64_t steps);
    void CloseProgress();

    CGpsPredictionInput* m_pInput = nullptr;
    CGpsPredictionResults* m_pResults = nullptr;
    CRaimResult m_builtInResult{};
    std::int32_t m_nGpsMask = 0, m_nGloMask = 0, m_nSbasMask = 0;
    std::int32_t m_nLibraryRollovers = 0;
    std::int32_t m_nExclusionRun = 0, m_nDetectionRun = 0, m_nNavigationRun = 0;
    std::int32_t m_nExclusionMax = 0, m_nDetectionMax = 0, m_nNavigationMax = 0;
    float m_fWorstProtectionLevel = 0.0f;
    CRaimSatelliteTable m_table{};
    std::uint32_t m_nBuiltInMask = 0;
    CRaimStep m_step{};
    alignas(8) unsigned char m_resultBlock[364] = {};
    std::int32_t m_nSpeedOffset = 0;
    std::int64_t m_nStepGpsSeconds = 0;
    std::int32_t m_nReceiverType = 0;
    int m_bStop = 0;
    bool m_bProgressOpen = false;
    IGpsPredictionProgress* m_pOpenProgress = nullptr;
    std::int64_t m_nProgressCount = 0;

    FnComputePos m_fnCompute = nullptr;
    FnIniWAAS10 m_fnIniGiven = nullptr;
    FnComputePos m_fnComputeGiven = nullptr;
    std::string m_strLibraryFolder;
    IGpsPredictionProgress* m_pProgress = nullptr;
    int m_bSaOff = 0;
    bool m_bStepFailedShown = false;
    std::int64_t m_nSteps = 0;
};
