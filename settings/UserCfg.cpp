/*
 * Holds the user's settings and moves them between members and the settings store. Some values are
 * global; the rest lie under the key of the active database slot, "FMS1" and so on, which
 * m_strLastNavDB names. Loading applies defaults, reads the globals, derives folders from the
 * root, rebuilds the recently-used list and reads the active slot last, each step supplying
 * fallbacks for later ones. m_anMru maps a list position to a zero-based slot number, with -1 for
 * an empty position; the methods that select, add or remove a database also write to the store at
 * once.
 */
#include "settings/UserCfg.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "foundation/ErrLog.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsStore.h"

namespace {
constexpr const char* kSrc = "USERCFG";

// Sections under the active slot's key.
constexpr const char* kSecAlmanac = "Almanac";
constexpr const char* kSecDatabase = "Database";
constexpr const char* kSecRouteDefaults = "Route Defaults";
constexpr const char* kSecPreferences = "Preferences";
constexpr const char* kSecWindow = "Window";
constexpr const char* kSecExcluded = "Excluded Satellites";

constexpr const char* kDefaultGpsSite = "https://www.navcen.uscg.gov/gps-almanacs";
constexpr const char* kDefaultGlonassSite = "https://glonass-iac.ru/en/";
constexpr double kDefaultRouteSpacing = 60.0;
constexpr CUserCfg::WindowRect kDefaultWindowRect = {100, 50, 840, 530};

// The integer settings of a slot, with their defaults.
struct IntSetting {
    const char* section;
    const char* name;
    int CUserCfg::*member;
    int nDefault;
};
// SetDefaults, LoadSettings and SaveSettings all loop over this table, so one new row is enough
// for a setting to be defaulted, read and written.
constexpr IntSetting kIntSettings[] = {
    {kSecDatabase, "Last FileType", &CUserCfg::m_nLastFileType, 1},
    {kSecDatabase, "Disable Data", &CUserCfg::m_nDisableData, 0},
    {kSecPreferences, "First Execution", &CUserCfg::m_nFirstExecution, 0},
    {kSecPreferences, "List Sort Mode", &CUserCfg::m_nListSortMode, 1},
    {kSecPreferences, "Route Sort", &CUserCfg::m_nRouteSort, 1},
    {kSecPreferences, "Load Almanac", &CUserCfg::m_bLoadAlmanac, 0},
    {kSecPreferences, "Load Nav", &CUserCfg::m_bLoadNav, 0},
    {kSecPreferences, "Load Company", &CUserCfg::m_bLoadCompany, 0},
    {kSecPreferences, "Load Pilot", &CUserCfg::m_bLoadPilot, 0},
    {kSecPreferences, "GPS Type", &CUserCfg::m_nGpsType, 5},
    {kSecPreferences, "Program Mode", &CUserCfg::m_nProgramMode, 3},
    {kSecPreferences, "Magnetic", &CUserCfg::m_bMagnetic, 1},
    {kSecPreferences, "Selective Availability Flag", &CUserCfg::m_bSelectiveAvailability, 1},
    {kSecPreferences, "Fuel In Lbs", &CUserCfg::m_bFuelInLbs, 1},
    {kSecPreferences, "Distance Units", &CUserCfg::m_nDistanceUnits, 1},
    {kSecPreferences, "Flight Speed", &CUserCfg::m_nFlightSpeed, 400},
    {kSecPreferences, "Fuel Rate", &CUserCfg::m_nFuelRate, 100},
    {kSecPreferences, "Fuel Reserves", &CUserCfg::m_nFuelReserves, 1},
    {kSecPreferences, "List Number", &CUserCfg::m_nListNumber, 99},
    {kSecPreferences, "Precision", &CUserCfg::m_nPrecision, 2},
    {kSecPreferences, "Show hX legs", &CUserCfg::m_bShowHoldLegs, 1},
    {kSecPreferences, "Type Mask", &CUserCfg::m_nTypeMask, 0},
    {kSecPreferences, "Area Mask", &CUserCfg::m_nAreaMask, 0},
};

struct RectSetting {
    const char* name;
    int CUserCfg::WindowRect::*member;
};
constexpr RectSetting kRectSettings[] = {
    {"Norm Left", &CUserCfg::WindowRect::left},
    {"Norm Top", &CUserCfg::WindowRect::top},
    {"Norm Right", &CUserCfg::WindowRect::right},
    {"Norm Bot", &CUserCfg::WindowRect::bottom},
};

// Folder and file texts of a slot. A stored one is taken only when it
// names something that exists; the others when they are not empty.
enum class TextRule { kExisting, kNotEmpty, kWriteOnly };
struct TextSetting {
    const char* section;
    const char* name;
    std::string CUserCfg::*member;
    TextRule rule;
};
// The navigation database path is written but not taken back on loading, because LoadSave derives
// it from the recently-used list or the root folder.
constexpr TextSetting kTextSettings[] = {
    {kSecAlmanac, "Almanac Filename", &CUserCfg::m_strAlmanacFileName, TextRule::kExisting},
    {kSecDatabase, "FMS Nav Database", &CUserCfg::m_strNavDataPath, TextRule::kWriteOnly},
    {kSecDatabase, "Company Database", &CUserCfg::m_strCompanyDBPath, TextRule::kExisting},
    {kSecDatabase, "Pilot Data", &CUserCfg::m_strPilotDBPath, TextRule::kExisting},
    {kSecDatabase, "GPS Prediction", &CUserCfg::m_strGpsFilePath, TextRule::kExisting},
    {kSecDatabase, "Import Export Path", &CUserCfg::m_strExportPath, TextRule::kNotEmpty},
    {kSecPreferences, "Temp Path", &CUserCfg::m_strTempPath, TextRule::kNotEmpty},
    {kSecPreferences, "Update Source", &CUserCfg::m_strUpdateSource, TextRule::kNotEmpty},
};

// Adds the separator only when it is missing, so a key that has already been through here, as
// LoadSave's has, passes unchanged.
std::string WithBackslash(std::string key)
{
    if (key.empty() || key.back() != '\\')
        key += '\\';
    return key;
}

bool PathExists(const std::string& path)
{
    // Accepts files and folders alike. A relative path is refused, since its meaning would change
    // with the working directory.
    struct stat st;
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0;
}

std::string FormatRouteSpacing(double value)
{
    // The largest double has 309 digits before the point, so 400 characters hold any finite value
    // with one decimal. std::to_chars ignores the locale and writes 60 as "60.0", always with a
    // point.
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 1);
    return res.ec == std::errc() ? std::string(buf.data(), res.ptr) : std::string("60.0");
}

// The leading decimal number of a text, as the C library's atof reads it
// but independent of the locale; 0 when there is none or it is not finite.
double ParseRouteSpacing(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // std::from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0.0;
    const auto res = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                     std::chars_format::fixed | std::chars_format::scientific);
    // from_chars also reads "inf" and "nan", hence the finite test. Text after the number is
    // ignored: "62.5 nm" gives 62.5.
    if (res.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}
}  // namespace

CUserCfg::CUserCfg()
{
    SetDefaults();
}

// Slot numbers count from 0 and key names from 1, so slot 0 is "FMS1".
std::string CUserCfg::SlotKey(int slot)
{
    return "FMS" + std::to_string(slot + 1);
}

void CUserCfg::SetDefaults()
{
    for (int& entry : m_anMru)
        entry = -1;
    m_astrNavFolders.clear();
    m_strLastNavDB = "FMS1";
    m_strAlmanacFileName.clear();
    m_SatBlackball.SetAll(0);
    // The assignment skips the leg lines, so those already in m_FlightPlanInfo survive a reset to
    // defaults.
    m_FlightPlanInfo = CFlightPlanInfo();
    m_dRouteSpacing = kDefaultRouteSpacing;
    for (const IntSetting& s : kIntSettings)
        this->*s.member = s.nDefault;
    m_strRootPath.clear();
    m_strNavDataPath.clear();
    m_strCompanyDBPath.clear();
    m_strPilotDBPath.clear();
    m_strGpsFilePath.clear();
    m_rectWindow = kDefaultWindowRect;
    m_strGpsSite = kDefaultGpsSite;
    m_strGlonassSite = kDefaultGlonassSite;
    m_strExportPath.clear();
    m_strTempPath.clear();
    m_strUpdateSource.clear();
    m_bDontShowDiskNotEmpty = 0;
    m_bAutoExpand = 0;
    m_wInit = 1;
}

bool CUserCfg::LoadSave(int bSave)
{
    CSettingsStore& store = ProfileStore();
    if (bSave) {
        // This batch spans all the writes below, and the result of its End() decides what is
        // logged and returned.
        CProfileBatch batch(store);
        RewriteMruOrder();
        store.WriteProfileString("", "Last Nav DB", m_strLastNavDB);
        store.WriteProfileString("", "Mdn Root", m_strRootPath);
        const std::string key = WithBackslash(m_strLastNavDB);
        SaveSettings(key);
        store.WriteProfileString("", "Gps Site", m_strGpsSite);
        store.WriteProfileString("", "Glonass Site", m_strGlonassSite);
        store.WriteProfileInt("", "AutoExpand", m_bAutoExpand);
        store.WriteProfileInt("", "DontShowDiskNotEmpty", m_bDontShowDiskNotEmpty);
        m_SatBlackball.LoadSave(1, key + kSecExcluded);
        m_FlightPlanInfo.Serialize(1, key);
        const bool ok = batch.End();
        if (!ok)
            MDN_LOG(kSrc, "Settings could not be written to " + store.GetFilePath(), 1);
        return ok;
    }

    // Must come first: later reads fall back on current member values, and the list rebuild fills
    // only the positions it finds, relying on the others being -1.
    SetDefaults();
    // A root that is not an absolute folder cannot serve; names are appended to it directly.
    const std::string defaultRoot = WithSlash(DefaultRootFolder());
    m_strRootPath = store.GetProfileString("", "Mdn Root", defaultRoot);
    if (m_strRootPath.empty() || m_strRootPath[0] != '/')
        m_strRootPath = defaultRoot;
    m_strRootPath = WithSlash(m_strRootPath);
    m_bAutoExpand = store.GetProfileInt("", "AutoExpand", 0);
    m_bDontShowDiskNotEmpty = store.GetProfileInt("", "DontShowDiskNotEmpty", 0);
    m_strGpsSite = store.GetProfileString("", "Gps Site", kDefaultGpsSite);
    m_strGlonassSite = store.GetProfileString("", "Glonass Site", kDefaultGlonassSite);

    // These are fallbacks for LoadSettings, which keeps a member when its stored text is missing
    // or unusable. With the root "/data/" the company path becomes "/data/Company".
    m_strCompanyDBPath = m_strRootPath + "Company";
    m_strPilotDBPath = m_strRootPath + "Pilot";
    m_strGpsFilePath = m_strRootPath + "Gps/";
    m_strAlmanacFileName = m_strRootPath + "Gps/";
    m_strNavDataPath = m_strRootPath + "NavData/";
    m_strExportPath = m_strRootPath;
    m_strTempPath = m_strRootPath;
    m_strUpdateSource = m_strRootPath;

    // Folders are collected by list position, not by slot. If FMS2 holds position 0 and FMS1
    // position 1, m_anMru starts 1, 0 and FMS2's folder comes first. When two slots claim one
    // position, the higher slot wins.
    std::string known[kSlots];
    for (int n = 1; n <= kSlots; ++n) {
        const std::string key = SlotKey(n - 1);
        std::string path = store.GetProfileString(key, "PATH", "");
        if (path.empty())
            continue;
        path = WithSlash(path);
        const int position = store.GetProfileInt(key, "MRU Order", -1);
        if (position >= 0 && position < kSlots) {
            m_anMru[position] = n - 1;
            known[position] = path;  // as stored: folder names are case-sensitive here
        }
    }
    // Empty positions are skipped here but stay in m_anMru, so an index means the same entry in
    // both lists only while there is no gap before it.
    for (int p = 0; p < kSlots; ++p)
        if (m_anMru[p] != -1)
            m_astrNavFolders.push_back(known[p]);
    if (!m_astrNavFolders.empty())
        m_strNavDataPath = m_astrNavFolders.front();

    m_strLastNavDB = store.GetProfileString("", "Last Nav DB", m_strLastNavDB);
    // The trailing backslash matters, because the section names below are appended directly.
    const std::string key = WithBackslash(m_strLastNavDB);
    LoadSettings(key);
    m_SatBlackball.LoadSave(0, key + kSecExcluded);
    m_FlightPlanInfo.Serialize(0, key);
    return true;
}

void CUserCfg::LoadSettings(const std::string& slotKey)
{
    const CSettingsStore& store = ProfileStore();
    const std::string key = WithBackslash(slotKey);

    for (const TextSetting& s : kTextSettings) {
        std::string& member = this->*s.member;
        // The member is its own default, so a missing key changes nothing, whichever rule applies.
        const std::string text = store.GetProfileString(key + s.section, s.name, member);
        switch (s.rule) {
            case TextRule::kExisting:
                if (PathExists(text))
                    member = text;
                break;
            case TextRule::kNotEmpty:
                if (!text.empty())
                    member = text;
                break;
            case TextRule::kWriteOnly:
                break;
        }
    }

    const std::string spacing =
        store.GetProfileString(key + kSecRouteDefaults, "Route Spacing", FormatRouteSpacing(m_dRouteSpacing));
    m_dRouteSpacing = spacing.empty() ? 0.0 : ParseRouteSpacing(spacing);
    // Zero stands for an empty, unreadable or non-finite text as well as a stored 0; all of them
    // become 60.
    if (m_dRouteSpacing == 0.0)
        m_dRouteSpacing = kDefaultRouteSpacing;

    for (const IntSetting& s : kIntSettings)
        this->*s.member = store.GetProfileInt(key + s.section, s.name, this->*s.member);
    // The unsigned cast turns a negative speed into a huge number, so one upper test catches both:
    // -1 becomes 4294967295 and is replaced by 400.
    const auto speed = static_cast<unsigned>(m_nFlightSpeed);
    if (speed < 10 || speed > 999)
        m_nFlightSpeed = 400;
    // Limits the precision to 2 through 4, so a stored 0 becomes 2 and a stored 7 becomes 4. It
    // has to follow the table loop, which overwrites the member.
    if (m_nPrecision < 2)
        m_nPrecision = 2;
    if (m_nPrecision > 4)
        m_nPrecision = 4;

    for (const RectSetting& s : kRectSettings)
        m_rectWindow.*s.member = store.GetProfileInt(key + kSecWindow, s.name, m_rectWindow.*s.member);
    m_wInit = 1;
}

void CUserCfg::SaveSettings(const std::string& slotKey)
{
    CSettingsStore& store = ProfileStore();
    CProfileBatch batch(store);
    const std::string key = WithBackslash(slotKey);
    // Writes each text whatever its rule; the rules apply to loading only.
    for (const TextSetting& s : kTextSettings)
        store.WriteProfileString(key + s.section, s.name, this->*s.member);
    store.WriteProfileString(key + kSecRouteDefaults, "Route Spacing", FormatRouteSpacing(m_dRouteSpacing));
    for (const IntSetting& s : kIntSettings)
        store.WriteProfileInt(key + s.section, s.name, this->*s.member);
    for (const RectSetting& s : kRectSettings)
        store.WriteProfileInt(key + kSecWindow, s.name, m_rectWindow.*s.member);
}

// Stores each listed slot's position under that slot's key: with m_anMru starting 2, 0, "FMS3"
// gets 0 and "FMS1" gets 1. Slots not in the list are left untouched, so whoever drops one must
// write its -1 itself.
void CUserCfg::RewriteMruOrder()
{
    CSettingsStore& store = ProfileStore();
    CProfileBatch batch(store);
    for (int i = 0; i < kSlots; ++i)
        if (m_anMru[i] >= 0 && m_anMru[i] < kSlots)
            store.WriteProfileInt(SlotKey(m_anMru[i]), "MRU Order", i);
}

void CUserCfg::PushMruFront(int slot)
{
    // Runs from the end down, since going upwards would copy entry 0 over all the others. The last
    // entry falls off, and nothing is written to the store here.
    for (int i = kSlots - 1; i > 0; --i)
        m_anMru[i] = m_anMru[i - 1];
    m_anMru[0] = slot;
}

void CUserCfg::SelectMruNavDatabase(int position)
{
    if (position < 0 || position >= kSlots)
        return;
    const int slot = m_anMru[position];
    if (slot < 0 || slot >= kSlots)  // an empty position names no database
        return;
    // Only the entries before the chosen one move: 0, 1, 2 with position 2 becomes 2, 0, 1. The
    // slot's own settings are not loaded here, and m_strNavDataPath and m_astrNavFolders stay as
    // they were.
    for (int i = position; i > 0; --i)
        m_anMru[i] = m_anMru[i - 1];
    m_anMru[0] = slot;
    CSettingsStore& store = ProfileStore();
    CProfileBatch batch(store);
    m_strLastNavDB = SlotKey(slot);
    store.WriteProfileString("", "Last Nav DB", m_strLastNavDB);
    RewriteMruOrder();
}

// Closes the gap in the list and renumbers the remaining slots in the store. The result is 0 only
// for a position out of range; an empty position still gives 1. m_strLastNavDB is not changed,
// even when it names the removed slot.
int CUserCfg::RemoveNavDatabase(int position)
{
    if (position < 0 || position >= kSlots)
        return 0;
    const int slot = m_anMru[position];
    for (int i = position; i < kSlots - 1; ++i)
        m_anMru[i] = m_anMru[i + 1];
    m_anMru[kSlots - 1] = -1;
    CSettingsStore& store = ProfileStore();
    CProfileBatch batch(store);
    RewriteMruOrder();
    if (slot >= 0 && slot < kSlots) {
        store.WriteProfileString(SlotKey(slot), "Path", "");
        // RewriteMruOrder no longer sees this slot, so its old position would stay stored;
        // LoadSave ignores a position of -1.
        store.WriteProfileInt(SlotKey(slot), "MRU Order", -1);
    }
    return 1;
}

void CUserCfg::ResetNavDatabases()
{
    CProfileBatch batch(ProfileStore());
    // Listing every slot once makes the loop below clear the stored entries of all of them,
    // including slots the list did not hold. Each removal brings the next slot to position 0, and
    // the list ends up all -1.
    for (int i = 0; i < kSlots; ++i)
        m_anMru[i] = i;
    for (int i = 0; i < kSlots; ++i)
        RemoveNavDatabase(0);
    m_nFirstExecution = 0;
}

void CUserCfg::AddNavDatabase(const std::string& folder)
{
    CSettingsStore& store = ProfileStore();
    CProfileBatch batch(store);
    m_strNavDataPath = folder;
    int slot = -1;
    // Finds the lowest slot that no list entry uses: with slots 1 and 0 listed, the new database
    // gets slot 2, "FMS3".
    for (int s = 0; s < kSlots && slot < 0; ++s) {
        bool used = false;
        for (const int entry : m_anMru)
            used = used || entry == s;
        if (!used)
            slot = s;
    }
    // With every slot taken, the whole list is cleared and the new folder starts again in slot 0.
    if (slot < 0) {
        ResetNavDatabases();
        slot = 0;
    }
    PushMruFront(slot);
    m_strLastNavDB = SlotKey(slot);
    store.WriteProfileString("", "Last Nav DB", m_strLastNavDB);
    store.WriteProfileString(m_strLastNavDB, "Path", folder);
    store.WriteProfileInt(m_strLastNavDB, "MRU Order", 0);
    // The push moved the other databases down one position, so their stored positions must be
    // renewed too.
    RewriteMruOrder();
}

// Returns 0 and leaves the caller's rectangle untouched when the kept one has no width or no
// height.
int CUserCfg::GetWindowRect(WindowRect& rect) const
{
    if (m_rectWindow.left == m_rectWindow.right || m_rectWindow.top == m_rectWindow.bottom)
        return 0;
    rect = m_rectWindow;
    return 1;
}

void CUserCfg::SetWindowRect(const WindowRect& rect)
{
    // Negative or reversed edges select the default rectangle. Equal edges pass and are kept, but
    // GetWindowRect then reports no rectangle.
    if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0 || rect.right < rect.left ||
        rect.bottom < rect.top)
        SetDefaultWindowRect();
    else
        m_rectWindow = rect;
}

void CUserCfg::SetDefaultWindowRect()
{
    m_rectWindow = kDefaultWindowRect;
}

void CUserCfg::SetGpsType(int type)
{
    MDN_ASSERT(kSrc, type < kGpsTypes);
    m_nGpsType = type;
}
