#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/CompanyOpen.h"
#include "DATABASE/SETS/DiskSetImport.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "DiskHelpers.h"
#include "PilotProcBuilder.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "UserSetFixture.h"
#include "foundation/DbLatLon.h"
#include "foundation/GenStr.h"
#include "foundation/KeptFolderTexts.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FolderListing.h"
#include "support/FolderKill.h"
#include "support/ScriptedMessageBox.h"
#include "support/SshfsMount.h"

// The import of a disk series, without windows: the prompts are answered
// from a list of folders.
namespace {

constexpr double kDeg = 0.017453292519943295;
using Files = std::vector<std::pair<std::string, std::vector<unsigned char>>>;

class CListUi : public IDiskImportUi {
public:
    bool PromptForDisk(const std::string& prompt, std::string& folder) override
    {
        m_prompts.push_back(prompt);
        if (m_folders.empty())
            return false;
        folder = m_folders.front();
        m_folders.pop_front();
        return true;
    }
    void SourceRead(const std::string& folder) override
    {
        if (m_onRead)
            m_onRead(folder);
    }

    std::deque<std::string> m_folders;
    std::vector<std::string> m_prompts;
    std::function<void(const std::string&)> m_onRead;  // after a disk's listing and each file staged
};

class DiskSetImport : public UserSetTest {
protected:
    DiskSetImport()
    {
        UseSystemType(3);
        m_set.SetSystemType(3);
        m_set.SetSetKind(3);
        EXPECT_EQ(m_set.CreateEmptySet(m_dir.File("unused"), 3), 0);
        m_set.SetNavSet(&m_nav);
        for (int i = 0; i < 5; ++i) {
            Add<CWaypointRec>(CPilotDBSet::typeWaypoint, "PW" + std::to_string(i), 40 + i * 0.1, -73);
            Add<CAirportRec>(CPilotDBSet::typeAirport, "PA" + std::to_string(i), 41 + i * 0.1, -72);
            Add<CAlignmentRec>(CPilotDBSet::typeAlignment, "PL" + std::to_string(i), 39 + i * 0.1, -74);
        }
    }
    template <class Rec>
    void Add(std::uint16_t type, const std::string& id, double lat, double lon)
    {
        m_set.CreateDatabase(type);
        Rec rec;
        rec.SetIdent(id);
        rec.SetPosition(CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg));
        m_set.TouchModificationTime();
        ASSERT_GE(m_set.AddRecord(type, rec), 0) << id;
    }
    // Exports the set over three disks "<prefix>1".."<prefix>3", two members each.
    void Export(const std::string& prefix)
    {
        m_set.SetDbTypes(-1, -1);  // the members with records, as an export takes them
        ASSERT_EQ(m_set.GetDatabaseCount(), 6);
        for (int k = 1; k <= 3; ++k) {
            const std::string folder = m_dir.File(prefix + std::to_string(k));
            std::filesystem::create_directories(folder);
            ASSERT_EQ(m_set.eExportToDisk(folder, 2 * (k - 1), 2 * k - 1, k, 3), 0);
        }
    }
    // The member file (not the header) of a disk, by its position.
    std::string Member(const std::string& disk, std::size_t i = 0) const
    {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : FolderFiles(disk))
            if (name != "HDRUSRDB.000")
                names.push_back(name);
        return i < names.size() ? disk + "/" + names[i] : std::string();
    }
    bool Import(const std::string& first, std::deque<std::string> next)
    {
        m_ui.m_folders = std::move(next);
        return ImportUserDiskSet(false, 3, first, m_dest, m_ui);
    }
    // Gives the set every member: runways, routes and procedures, each with
    // its reference member (sixteen members).
    void AddEverything()
    {
        constexpr std::uint32_t kAnyPoint = 0x81F | CDatabaseSet::maskPilotWaypoints |
                                            CDatabaseSet::maskPilotAirports |
                                            CDatabaseSet::maskPilotAlignment;
        const auto resolve = [this](const std::string& name, CVkrDatabaseKey& key) {
            CStringArray texts;
            CKeyList keys;
            m_set.ListMatchingKeys(name, kAnyPoint, texts, keys);
            if (keys.GetSize() == 0)
                return false;
            key = *keys[0];
            return true;
        };
        std::string error;
        ASSERT_TRUE(BuildPilotProcedures(R"(
sid PA1 DEP1
  rwy 09
    leg IF PW1
    leg TF NAVPT alt=3:3000 speed=250:below
  common
    leg TF ENRTE
star KNAV ARR1
  enroute PW2
    leg IF PW2
    leg TF NDBX
approach KNAV type=1 runway=27 facility=NAVPT
  final
    leg IF ENRTE
    leg TF PW1 role=FAF alt=1:3000
runway KNAV 27 40.6 -73.75 elev=20 length=8000
)",
                                         m_set, resolve, error))
            << error;
        AddRoute("R1", "KNAV NAVPT ENRTE KBTH");
        AddRoute("R2", "KBTH NDBX KNAV");
    }
    void AddRoute(const std::string& name, const std::string& tokens)
    {
        CRouteFileSet resolver(&m_nav, true, m_set.GetSystemType());
        std::string error;
        std::unique_ptr<CCompRouteDBRec> route = BuildRoute(name, tokens, resolver, error);
        ASSERT_NE(route, nullptr) << error;
        ASSERT_NE(m_set.NewRouteRecord(), nullptr);
        m_set.TouchModificationTime();
        ASSERT_GE(m_set.AddRecord(CPilotDBSet::typeRoute, *route), 0) << name;
    }
    // Exports the set to the folders "<prefix>1".."<prefix>N", disk k
    // holding the members of ranges[k - 1] (set indexes, inclusive).
    void ExportRanges(const std::string& prefix, const std::vector<std::pair<int, int>>& ranges)
    {
        m_set.SetDbTypes(-1, -1);
        const int count = static_cast<int>(ranges.size());
        for (int k = 1; k <= count; ++k) {
            const std::string folder = m_dir.File(prefix + std::to_string(k));
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            const auto [first, last] = ranges[static_cast<std::size_t>(k - 1)];
            ASSERT_EQ(m_set.eExportToDisk(folder, first, last, k, count), 0);
        }
    }
    std::vector<std::string> Folders(const std::string& prefix, int first, int last) const
    {
        std::vector<std::string> folders;
        for (int k = first; k <= last; ++k)
            folders.push_back(m_dir.File(prefix + std::to_string(k)));
        return folders;
    }
    // The file of a member on a disk, by its base name; empty when none.
    static std::string FileOf(const std::string& disk, const std::string& base)
    {
        for (const auto& [name, bytes] : FolderFiles(disk))
            if (name.substr(0, name.find('.')) == base)
                return disk + "/" + name;
        return {};
    }
    // Fills company (system type 3) with an airport and a waypoint, ready
    // for an export.
    void MakeCompanyExport(CCompanyDBSet& company)
    {
        company.SetSystemType(3);
        ASSERT_EQ(company.eCreateNew(m_dir.File("company-unused")), 0);
        std::string error;
        ASSERT_TRUE(BuildCompanySet("title CO\nairport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0\n",
                                    company, error))
            << error;
        PrepareCompanyExport(company);
    }
    // The destination holds a set the user must not lose.
    void PutInstalledSet()
    {
        std::filesystem::remove_all(m_dest);
        std::filesystem::create_directories(m_dest);
        WriteAllBytes(m_dest + "/WPT.001", {7, 7, 7});
        WriteAllBytes(m_dest + "/HDRUSRDB.000", {9});
    }
    // The texts of the boxes shown, for failure messages.
    std::string Said() const
    {
        std::string said;
        for (const auto& box : m_boxes.Boxes())
            said += box.text + "\n";
        return said;
    }
    bool Shown(const std::string& start, const std::string& part = "") const
    {
        return std::any_of(m_boxes.Boxes().begin(), m_boxes.Boxes().end(), [&](const auto& box) {
            return box.text.rfind(start, 0) == 0 && box.text.find(part) != std::string::npos;
        });
    }

    CPilotDBSet m_set;
    CScriptedMessageBox m_boxes;
    CListUi m_ui;
    std::string m_dest = m_dir.File("imported");
};

// A whole series becomes the set a single-disk export writes, byte for byte.
TEST_F(DiskSetImport, SeriesBecomesTheSingleMediumSet)
{
    Export("disk");
    const std::string single = m_dir.File("single");
    std::filesystem::create_directories(single);
    ASSERT_EQ(m_set.eExportToDisk(single, 0, 5, 1, 1), 0);
    ASSERT_TRUE(Import(m_dir.File("disk1"), {m_dir.File("disk2"), m_dir.File("disk3")}));
    EXPECT_EQ(m_ui.m_prompts, (std::vector<std::string>{"Please Insert Standard Disk 2 of 3 in drive:",
                                                        "Please Insert Standard Disk 3 of 3 in drive:"}));
    EXPECT_EQ(FolderFiles(m_dest), FolderFiles(single));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A disk is read in the folder opened when it was taken: one given as a
// link to its folder imports as the folder itself; one renamed away while
// it is read, another export's disk put at its name, still gives its own
// files.
TEST_F(DiskSetImport, DiskIsReadInTheFolderItWasOpenedAs)
{
    Export("disk");
    const std::string single = m_dir.File("single");
    std::filesystem::create_directories(single);
    ASSERT_EQ(m_set.eExportToDisk(single, 0, 5, 1, 1), 0);
    Add<CWaypointRec>(CPilotDBSet::typeWaypoint, "PW9", 38.5, -73);
    Export("other");
    const std::string d1 = m_dir.File("disk1"), link = m_dir.File("link1");
    std::filesystem::create_symlink(d1, link);
    const struct {
        const char* name;
        std::string first;
        bool swap;
    } cases[] = {{"disk 1 given as a link", link, false}, {"disk 1 swapped while read", d1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dest);
        int reads = 0;
        m_ui.m_onRead = [&](const std::string&) {
            // The disk listed and its first file staged.
            if (c.swap && ++reads == 2) {
                std::filesystem::rename(d1, d1 + ".aside");
                std::filesystem::rename(m_dir.File("other1"), d1);
            }
        };
        m_boxes.Clear();
        EXPECT_TRUE(Import(c.first, {m_dir.File("disk2"), m_dir.File("disk3")})) << Said();
        m_ui.m_onRead = nullptr;
        EXPECT_EQ(FolderFiles(m_dest), FolderFiles(single));
        EXPECT_TRUE(m_boxes.Boxes().empty()) << Said();
        EXPECT_EQ(std::filesystem::exists(d1 + ".aside"), c.swap);
    }
}

// Through sshfs (a share that lists a directory handle's first listing
// again), the series imports into the folder chosen, as into a local one,
// and again over the set it put there.
TEST_F(DiskSetImport, ImportThroughSshfsLands)
{
    SshfsMount mount;
    if (!mount.mounted)
        GTEST_SKIP() << "no sshfs from a local sshd here (needs root, sshfs, openssh-server)";
    Export("disk");
    const std::string single = m_dir.File("single");
    std::filesystem::create_directories(single);
    ASSERT_EQ(m_set.eExportToDisk(single, 0, 5, 1, 1), 0);
    m_dest = mount.at + "/dest";
    ASSERT_EQ(::mkdir((mount.below + "/dest").c_str(), 0777), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Import(m_dir.File("disk1"), {m_dir.File("disk2"), m_dir.File("disk3")})) << Said();
        EXPECT_EQ(FolderFiles(mount.below + "/dest"), FolderFiles(single));
    }
    // The disks on the share too, each listed through the folder held.
    for (const char* k : {"1", "2", "3"})
        std::filesystem::copy(m_dir.File(std::string("disk") + k), mount.below + "/disk" + k);
    ASSERT_TRUE(Import(mount.at + "/disk1", {mount.at + "/disk2", mount.at + "/disk3"})) << Said();
    EXPECT_EQ(FolderFiles(mount.below + "/dest"), FolderFiles(single));
}

// An import into a folder that another save is writing is refused with
// the folder named; the folder stays as it was, and the import goes
// through once the other save is done.
TEST_F(DiskSetImport, ImportIntoAFolderBeingWrittenNamesIt)
{
    Export("disk");
    std::filesystem::create_directories(m_dest);
    CAtomicFolderWriter other(m_dest, [](const std::string&) { return false; });
    ASSERT_TRUE(other.Begin());
    EXPECT_FALSE(Import(m_dir.File("disk1"), {m_dir.File("disk2"), m_dir.File("disk3")}));
    other.Abandon();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Unable to clear destination directory\n\nThe folder " + m_dest +
                                           " is being written by another save or install. Try again when it "
                                           "has finished.");
    EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(m_boxes.Boxes()[0].helpId, 4154u);
    EXPECT_TRUE(FolderFiles(m_dest).empty());
    m_boxes.Clear();
    EXPECT_TRUE(Import(m_dir.File("disk1"), {m_dir.File("disk2"), m_dir.File("disk3")}));
}

// Whatever keeps a disk from giving all it announces, checked and whole,
// fails the import with the disk and the member named, and leaves the
// destination as it was.
TEST_F(DiskSetImport, IncompleteOrForeignSeriesChangesNothing)
{
    Export("disk");
    // The same set changed within the same second (the clock stands still)
    // and exported again.
    Add<CWaypointRec>(CPilotDBSet::typeWaypoint, "PW9", 38.5, -73);
    Export("other");
    const std::string d2 = m_dir.File("disk2");
    const std::string d3 = m_dir.File("disk3");
    const struct {
        const char* name;
        std::function<void()> tamper;
        std::deque<std::string> disks;
        std::string message;
        std::string part;
    } cases[] = {
        {"disk 2 of another export, then Cancel",
         [] {},
         {m_dir.File("other2")},
         "This is not the correct disk - Check disk order and retry.",
         ""},
        {"disk 3 before disk 2, then Cancel", [] {}, {d3}, "This is not the correct disk", ""},
        {"a member is a named pipe",
         [&] {
             const std::string m = Member(d2);
             std::filesystem::remove(m);
             ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0);
         },
         {d2, d3},
         "Unable To Copy File: " + Member(d2),
         "Disk 2 of 3: not a readable file"},
        {"a member is a link to a file of its bytes",
         [&] {
             const std::string m = Member(d2);
             std::filesystem::rename(m, m_dir.File("elsewhere"));
             std::filesystem::create_symlink(m_dir.File("elsewhere"), m);
         },
         {d2, d3},
         "Unable To Copy File: " + Member(d2),
         "Disk 2 of 3: not a readable file"},
        {"a member is a folder",
         [&] {
             const std::string m = Member(d3, 1);
             std::filesystem::remove(m);
             std::filesystem::create_directory(m);
         },
         {d2, d3},
         "Unable To Copy File: " + Member(d3, 1),
         "Disk 3 of 3: not a readable file"},
        {"a member is missing",
         [&] { std::filesystem::remove(Member(d2)); },
         {d2, d3},
         "Unable To Copy File: ",
         "none of the 3 disks holds it"},
        {"a member is longer than its header says",
         [&] { std::filesystem::resize_file(Member(d3), std::uintmax_t{1} << 31); },
         {d2, d3},
         "Unable To Copy File: " + Member(d3),
         "Disk 3 of 3: 2147483648 bytes, not the length its header gives"},
        {"a member fails its checksum",
         [&] {
             std::vector<unsigned char> bytes = ReadAllBytes(Member(d3));
             bytes.back() ^= 0x40;
             WriteAllBytes(Member(d3), bytes);
         },
         {d2, d3},
         "Unable To Copy File: " + Member(d3),
         "Disk 3 of 3: its checksum fails"},
    };
    const std::string saved = m_dir.File("saved");
    std::filesystem::copy(m_dir.File("disk1"), saved + "1");
    std::filesystem::copy(d2, saved + "2");
    std::filesystem::copy(d3, saved + "3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& disk : {d2, d3}) {
            std::filesystem::remove_all(disk);
            std::filesystem::copy(saved + disk.substr(disk.size() - 1), disk);
        }
        std::filesystem::remove_all(m_dest);
        std::filesystem::create_directories(m_dest);
        WriteAllBytes(m_dest + "/WPT.001", {7, 7, 7});
        c.tamper();
        m_boxes.Clear();
        EXPECT_FALSE(Import(m_dir.File("disk1"), c.disks));
        EXPECT_TRUE(Shown(c.message, c.part));
        EXPECT_EQ(FolderFiles(m_dest), (Files{{"WPT.001", {7, 7, 7}}}));
        std::vector<std::string> beside;  // no staging folder left
        for (const std::string& name : FolderEntries(m_dir.Path()))
            if (name.find("imported") != std::string::npos)
                beside.push_back(name);
        EXPECT_EQ(beside, std::vector<std::string>{"imported"});
    }
}

}  // namespace

namespace {

// Copies the disks "<from>1".."<from>N" to "<to>1".."<to>N".
void CopyDisks(const std::vector<std::string>& from, const std::vector<std::string>& to)
{
    for (std::size_t k = 0; k < from.size(); ++k) {
        std::filesystem::remove_all(to[k]);
        std::filesystem::copy(from[k], to[k]);
    }
}

const std::vector<std::pair<int, int>> kFiveDisks = {{0, 3}, {4, 6}, {7, 9}, {10, 12}, {13, 15}};
const std::vector<std::pair<int, int>> kEveryMemberOnFive(5, {0, 15});

// Every member an export writes must come, reference members too: one
// missing from the disk that held it (from every disk, where each holds all)
// refuses the import with the disk and the member named, and the installed
// set stays as it was.
TEST_F(DiskSetImport, EveryReferenceMemberMustArrive)
{
    AddEverything();
    ExportRanges("one", {{0, 15}});
    ExportRanges("five", kFiveDisks);
    ExportRanges("every", kEveryMemberOnFive);
    ASSERT_EQ(FolderFiles(m_dir.File("one1")).size(), 17u);
    // The member, and the disks the message names in each layout: the disk
    // its member came on, or two where that member ended its disk.
    const struct {
        const char* base;
        const char* named[3];
    } refs[] = {{"WPTREF", {"1", "1", "1"}},      {"ALNREF", {"1", "1 or 2", "1"}},
                {"APTREF", {"1", "2", "1"}},      {"RWYREF", {"1", "4", "1"}},
                {"RTEREF", {"1", "2 or 3", "1"}}, {"APPRREF", {"1", "3 or 4", "1"}},
                {"SIDREF", {"1", "4 or 5", "1"}}, {"STARREF", {"1", "5", "1 or 2"}}};
    const char* const layouts[] = {"one", "five", "every"};
    for (int l = 0; l < 3; ++l)
        for (const auto& ref : refs) {
            SCOPED_TRACE(std::string(layouts[l]) + " without " + ref.base);
            const int count = l == 0 ? 1 : 5;
            const std::vector<std::string> disks = Folders("work", 1, count);
            CopyDisks(Folders(layouts[l], 1, count), disks);
            for (const std::string& disk : disks)
                if (const std::string file = FileOf(disk, ref.base); !file.empty())
                    std::filesystem::remove(file);
            PutInstalledSet();
            const Files installed = FolderFiles(m_dest);
            m_boxes.Clear();
            EXPECT_FALSE(Import(disks[0], {disks.begin() + 1, disks.end()}));
            EXPECT_TRUE(Shown("Unable To Copy File: ",
                              FormatString("Disk %s of %d: %s is missing.", ref.named[l], count, ref.base)))
                << Said();
            EXPECT_EQ(FolderFiles(m_dest), installed);
        }
}

// A staged set whose load leaves a record out is not taken: the route
// element member (its checksum whole) comes from an export of the set
// without the second route, whose elements it lacks.
TEST_F(DiskSetImport, CopyWhoseLoadLeavesRoutesOutIsRefused)
{
    AddEverything();
    ExportRanges("one", {{0, 15}});
    ASSERT_TRUE(m_set.DeleteRecord(CPilotDBSet::typeRoute, 1));
    ExportRanges("less", {{0, 15}});
    const std::string elements = FileOf(m_dir.File("one1"), "RTEREF");
    ASSERT_FALSE(elements.empty());
    ASSERT_NE(ReadAllBytes(elements), ReadAllBytes(FileOf(m_dir.File("less1"), "RTEREF")));
    std::filesystem::copy_file(FileOf(m_dir.File("less1"), "RTEREF"), elements,
                               std::filesystem::copy_options::overwrite_existing);
    PutInstalledSet();
    const Files installed = FolderFiles(m_dest);
    EXPECT_FALSE(Import(m_dir.File("one1"), {}));
    EXPECT_TRUE(Shown("Corruption of data detected.", "Routes left out: 2"));
    EXPECT_TRUE(Shown("Unable To Copy File: ", "Routes were left out while loading the copy."));
    EXPECT_EQ(FolderFiles(m_dest), installed);
}

// Disks that each hold every member, in file order (one writer puts all
// members on every disk of a series), import as the single-disk export; a
// repeat that differs from the member's first copy is refused.
TEST_F(DiskSetImport, EveryMemberOnEveryDiskImportsOnce)
{
    AddEverything();
    ExportRanges("single", {{0, 15}});
    ExportRanges("every", {{0, 15}, {0, 15}, {0, 15}});
    const std::vector<std::string> disks = Folders("every", 1, 3);
    ASSERT_TRUE(Import(disks[0], {disks[1], disks[2]})) << Said();
    EXPECT_EQ(FolderFiles(m_dest), FolderFiles(m_dir.File("single1")));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << Said();

    // The waypoints of disk 3 from an export with one more waypoint.
    Add<CWaypointRec>(CPilotDBSet::typeWaypoint, "PW9", 38.5, -73);
    ExportRanges("other", {{0, 15}});
    std::filesystem::copy_file(FileOf(m_dir.File("other1"), "WPT"), FileOf(disks[2], "WPT"),
                               std::filesystem::copy_options::overwrite_existing);
    PutInstalledSet();
    const Files installed = FolderFiles(m_dest);
    m_boxes.Clear();
    EXPECT_FALSE(Import(disks[0], {disks[1], disks[2]}));
    EXPECT_TRUE(Shown("Unable To Copy File: " + FileOf(disks[2], "WPT"),
                      "Disk 3 of 3: WPT.001 came on disk 1 already, with other bytes"))
        << Said();
    EXPECT_EQ(FolderFiles(m_dest), installed);
}

// Each member is numbered by its place in the set's file order, whatever
// disk it comes on first: a member repeated on a disk before its own, or
// missing from the first of disks that each hold every member, imports as
// the single-disk export, byte for byte.
TEST_F(DiskSetImport, MembersAreNumberedInFileOrder)
{
    AddEverything();
    ExportRanges("single", {{0, 15}});
    ASSERT_EQ(FileOf(m_dir.File("single1"), "AIRPORT"), m_dir.File("single1") + "/AIRPORT.005");
    ASSERT_EQ(FileOf(m_dir.File("single1"), "APTREF"), m_dir.File("single1") + "/APTREF.006");
    // Each disk keeps the members whose numbers it is given, and the header.
    const auto keep = [](const std::string& disk, const std::function<bool(int number)>& kept) {
        for (const auto& [name, bytes] : FolderFiles(disk)) {
            const int number = std::stoi(name.substr(name.find('.') + 1));
            if (number != 0 && !kept(number))
                std::filesystem::remove(disk + "/" + name);
        }
    };
    const struct {
        const char* name;
        std::function<void(const std::vector<std::string>& disks)> shape;
    } cases[] = {
        // Disk 2 holds waypoints and alignment points with their reference
        // members, and a copy of disk 3's airport reference member.
        {"a member repeated early",
         [&](const std::vector<std::string>& d) {
             keep(d[0], [](int n) { return n <= 2; });
             keep(d[1], [](int n) { return n == 3 || n == 4 || n == 6; });
             keep(d[2], [](int n) { return n >= 5; });
         }},
        {"a member missing from disk 1 of disks that each hold every member",
         [&](const std::vector<std::string>& d) { keep(d[0], [](int n) { return n != 6; }); }},
        {"every member on every disk", [](const std::vector<std::string>&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRanges("every", {{0, 15}, {0, 15}, {0, 15}});
        const std::vector<std::string> disks = Folders("every", 1, 3);
        c.shape(disks);
        PutInstalledSet();
        m_boxes.Clear();
        ASSERT_TRUE(Import(disks[0], {disks[1], disks[2]})) << Said();
        EXPECT_EQ(FolderFiles(m_dest), FolderFiles(m_dir.File("single1")));
        EXPECT_TRUE(m_boxes.Boxes().empty()) << Said();
    }
}

// Numbered files that are no member of the set (another name, a member the
// header does not announce) are left out and named; the set imports as the
// single-disk export.
TEST_F(DiskSetImport, FilesThatAreNoMemberAreLeftOutAndNamed)
{
    Export("disk");  // waypoints, alignment points, airports over three disks
    const std::string single = m_dir.File("single");
    std::filesystem::create_directories(single);
    ASSERT_EQ(m_set.eExportToDisk(single, 0, 5, 1, 1), 0);
    const std::string d2 = m_dir.File("disk2");
    std::filesystem::copy_file(Member(d2), d2 + "/ZZZ.099");
    std::filesystem::copy_file(Member(d2), d2 + "/ROUTE.007");
    std::filesystem::copy_file(Member(d2), d2 + "/CROUTE.001");
    ASSERT_TRUE(Import(m_dir.File("disk1"), {d2, m_dir.File("disk3")})) << Said();
    EXPECT_EQ(FolderFiles(m_dest), FolderFiles(single));
    EXPECT_EQ(Said(),
              "These files are no member of the set and were not imported:\n"
              "Disk 2 of 3: CROUTE.001\nDisk 2 of 3: ROUTE.007\nDisk 2 of 3: ZZZ.099\n");
}

}  // namespace
// A company disk offered to the pilot import: one message says what it is,
// and the disk is asked for again.
TEST_F(DiskSetImport, CompanyDiskOfferedToThePilotImportSaysWhatItHolds)
{
    CCompanyDBSet company;
    ASSERT_NO_FATAL_FAILURE(MakeCompanyExport(company));
    const struct {
        const char* name;
        int disk, count;
    } cases[] = {{"single disk", 1, 1}, {"disk 1 of 2", 1, 2}, {"disk 2 of 2", 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder =
            m_dir.File(std::string("company-") + std::to_string(c.disk) + "-of-" + std::to_string(c.count));
        std::filesystem::create_directories(folder);
        ASSERT_EQ(company.eSaveToDisk(folder, 0, company.GetDatabaseCount() - 1, c.disk, c.count), 0);
        m_boxes.Clear();
        m_ui.m_prompts.clear();
        EXPECT_FALSE(Import(folder, {}));
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts,
                  std::vector<std::string>{"Not A Pilot Database disk\nThis is a Company Database disk: "
                                           "import it with Import Company Database."});
        EXPECT_EQ(m_ui.m_prompts, std::vector<std::string>{"Please Insert Disk in Drive:"});
    }
}

// An import killed before any step of its commit or of the clean-up after
// it, or failing for good from any step on (the medium turned read-only; a
// removal stops part way), however it commits: the destination holds the
// set it had, the imported one, or no header beside the previous files
// kept whole in a folder the message and the open name. A failure never
// comes with the imported set in place, a success never without it, and
// no kept folder is ever partial.
TEST_F(DiskSetImport, InterruptedCommitLeavesOneSetOrNamesTheKeptFiles)
{
    Export("disk");
    // The set's files, temporaries left out.
    const auto FolderFiles = [](const std::string& folder) {
        Files files = ::FolderFiles(folder);
        std::erase_if(files, [](const auto& f) { return IsTemporaryName(f.first); });
        return files;
    };
    const auto prepare = [&] {
        PutInstalledSet();
        WriteAllBytes(m_dest + "/NOTES.TXT", {'n'});
        m_boxes.Clear();
    };
    prepare();
    const Files before = FolderFiles(m_dest);
    ASSERT_TRUE(Import(m_dir.File("disk1"), {m_dir.File("disk2"), m_dir.File("disk3")}));
    const Files after = FolderFiles(m_dest);
    const Files previous = {{"HDRUSRDB.000", {9}}, {"WPT.001", {7, 7, 7}}};
    const auto expectKeptWhole = [&] {
        for (const auto& folder : KeptOnDisk(m_dest))
            EXPECT_EQ(FolderFiles(folder), previous) << folder;
    };
    const auto expectOneSet = [&](const std::string& message) {
        ASSERT_TRUE(std::filesystem::is_directory(m_dest));
        expectKeptWhole();
        const Files now = FolderFiles(m_dest);
        const bool header =
            std::any_of(now.begin(), now.end(), [](const auto& f) { return f.first == "HDRUSRDB.000"; });
        EXPECT_TRUE(now == before || now == after || !header) << ::testing::PrintToString(now);
        if (message != "-") {
            EXPECT_NE(now, after) << message;
        }
        if (header)
            return;
        const std::vector<std::string> onDisk = KeptOnDisk(m_dest);
        const std::vector<std::string> kept = CAtomicFolderWriter::FindKeptPrevious(m_dest);
        ASSERT_FALSE(kept.empty());
        EXPECT_NE(KeptPreviousNotice(m_dest, EKeptBy::save).find("\n" + kept.front()), std::string::npos);
        if (message != "-") {
            EXPECT_TRUE(NamesKeptFolderThere(message, onDisk, kept.front(), EKeptBy::save)) << message;
        }
    };
    StopAtEveryFolderStep(
        prepare,
        [&] {
            return Import(m_dir.File("disk1"), {m_dir.File("disk2"), m_dir.File("disk3")});
        },
        [&] { expectOneSet("-"); },
        [&] {
            ASSERT_FALSE(m_boxes.Boxes().empty());
            expectOneSet(m_boxes.Boxes().back().text);
        },
        [&] {
            EXPECT_EQ(FolderFiles(m_dest), after);
            expectKeptWhole();
            // Previous files kept after a fault are named.
            ExpectKeptNamedAfterCommit(m_boxes, m_dest);
        },
        3);
}

// An import whose exchange was found changed and whose undo failed, the
// new set in the destination all the same: imported, company and pilot,
// and a box says so and what the undo left where the user must look.
TEST_F(DiskSetImport, ImportWhoseUndoFailedSaysImportedAndWhatItLeft)
{
    CCompanyDBSet company;
    ASSERT_NO_FATAL_FAILURE(MakeCompanyExport(company));
    const std::string companyDisk = m_dir.File("company-disk");
    std::filesystem::create_directories(companyDisk);
    ASSERT_EQ(company.eSaveToDisk(companyDisk, 0, company.GetDatabaseCount() - 1, 1, 1), 0);
    Export("disk");
    const struct {
        const char* name;
        bool company;
        std::string disk;
        std::deque<std::string> next;
    } cases[] = {{"company", true, companyDisk, {}},
                 {"pilot", false, m_dir.File("disk1"), {m_dir.File("disk2"), m_dir.File("disk3")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The set it gives where nothing is in the way.
        const std::string expected = m_dir.File(std::string(c.name) + "-expected");
        m_ui.m_folders = c.next;
        ASSERT_TRUE(ImportUserDiskSet(c.company, 3, c.disk, expected, m_ui)) << Said();
        PutInstalledSet();
        m_boxes.Clear();
        bool exchanged = false;
        const FileOpFaultHook previous = SetFileOpFault(UndoFailsAt(m_dest, exchanged));
        m_ui.m_folders = c.next;
        const bool imported = ImportUserDiskSet(c.company, 3, c.disk, m_dest, m_ui);
        SetFileOpFault(previous);
        if (!exchanged)
            GTEST_SKIP() << "imports here go file by file";
        EXPECT_TRUE(imported);
        EXPECT_EQ(FolderFiles(m_dest), FolderFiles(expected));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u) << Said();
        const std::string said = "The database was imported to " + m_dest + ".\n\nThe folder " + m_dest;
        EXPECT_EQ(m_boxes.Boxes()[0].text.substr(0, said.size()), said);
        EXPECT_NE(m_boxes.Boxes()[0].text.find("the new set now stands at " + m_dest), std::string::npos);
        EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    }
}

// A disk whose file names are in lower case (a stick that shows short
// names in lower case) imports as it opens in a set folder, company and
// pilot, one disk or a series.
TEST_F(DiskSetImport, LowerCaseNamesImportAsTheyOpen)
{
    CCompanyDBSet company;
    ASSERT_NO_FATAL_FAILURE(MakeCompanyExport(company));
    m_set.SetDbTypes(-1, -1);
    const auto lowerCase = [](const std::string& folder) {
        for (const auto& [name, bytes] : ::FolderFiles(folder)) {
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            std::filesystem::rename(folder + "/" + name, folder + "/" + lower);
        }
    };
    const struct {
        const char* name;
        bool company;
        int disks;
    } cases[] = {{"company, one disk", true, 1},
                 {"company, two disks", true, 2},
                 {"pilot, one disk", false, 1},
                 {"pilot, three disks", false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserDBSet& set = c.company ? static_cast<CUserDBSet&>(company) : m_set;
        const int count = set.GetDatabaseCount();
        const std::string prefix = std::string(c.company ? "co" : "pi") + std::to_string(c.disks) + "-";
        // The same disks in upper case give the set expected.
        std::vector<std::string> upper, lower;
        for (int k = 1; k <= c.disks; ++k) {
            const int first = (k - 1) * count / c.disks, last = k * count / c.disks - 1;
            for (auto* folders : {&upper, &lower}) {
                const std::string folder =
                    m_dir.File(prefix + (folders == &upper ? "upper" : "lower") + std::to_string(k));
                std::filesystem::create_directories(folder);
                // As the documents write them.
                ASSERT_EQ(c.company ? set.eSaveToDisk(folder, first, last, k, c.disks)
                                    : set.eExportToDisk(folder, first, last, k, c.disks),
                          0);
                folders->push_back(folder);
            }
            lowerCase(lower.back());
        }
        const auto import = [&](const std::vector<std::string>& disks, const std::string& dest) {
            m_boxes.Clear();
            m_ui.m_folders.assign(disks.begin() + 1, disks.end());
            const bool done = ImportUserDiskSet(c.company, 3, disks.front(), dest, m_ui);
            EXPECT_TRUE(done) << Said();
            return done;
        };
        const std::string expected = m_dir.File(prefix + "expected");
        const std::string imported = m_dir.File(prefix + "imported");
        ASSERT_TRUE(import(upper, expected));
        ASSERT_TRUE(import(lower, imported));
        // The imported header keeps its name; every file holds what the
        // upper-case import put there.
        Files want = ::FolderFiles(expected), got = ::FolderFiles(imported);
        for (auto& [name, bytes] : got)
            name = UpperAscii(name);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

namespace {
// One drive: a tmpfs mounted at one folder, mounted anew with each disk's
// files as a user swaps sticks.
class CDrive {
public:
    explicit CDrive(std::string at) : m_at(std::move(at)) { std::filesystem::create_directories(m_at); }
    ~CDrive()
    {
        if (m_mounted && ::umount(m_at.c_str()) != 0)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    CDrive(const CDrive&) = delete;
    CDrive& operator=(const CDrive&) = delete;
    // A medium holding the files of disk; false where none can be mounted.
    bool Insert(const std::string& disk)
    {
        if (::mount("none", m_at.c_str(), "tmpfs", 0, "size=4m") != 0)
            return false;
        m_mounted = true;
        for (const auto& entry : std::filesystem::directory_iterator(disk))
            std::filesystem::copy(entry.path(), m_at + "/" + entry.path().filename().string());
        return true;
    }
    // Takes the medium out where nothing holds it: what umount said
    // ("" once out, or where none was in).
    std::string Eject()
    {
        if (!m_mounted)
            return {};
        if (::umount(m_at.c_str()) != 0)
            return std::strerror(errno);
        m_mounted = false;
        return {};
    }
    const std::string& At() const { return m_at; }

private:
    std::string m_at;
    bool m_mounted = false;
};

// At each prompt the disk in the drive is taken out and the next one put
// in; every eject that failed is noted with where it was tried.
class CSwappingUi : public IDiskImportUi {
public:
    CSwappingUi(CDrive& drive, std::deque<std::string> disks) : m_drive(drive), m_disks(std::move(disks)) {}
    bool PromptForDisk(const std::string& prompt, std::string& folder) override
    {
        ++prompts;
        Eject("at \"" + prompt + "\"");
        if (m_disks.empty() || !m_drive.Insert(m_disks.front()))
            return false;
        m_disks.pop_front();
        folder = m_drive.At();
        return true;
    }
    void SourceRead(const std::string&) override {}
    void Eject(const std::string& when)
    {
        const std::string failed = m_drive.Eject();
        if (!failed.empty())
            busy.push_back(when + ": " + failed);
    }
    int prompts = 0;
    std::vector<std::string> busy;

private:
    CDrive& m_drive;
    std::deque<std::string> m_disks;
};

class CSwappingInstallUi : public CQuietInstallUi {
public:
    explicit CSwappingInstallUi(CSwappingUi& swap) : m_swap(swap) {}
    bool PromptForDisk(const std::string& prompt, std::string& folder) override
    {
        return m_swap.PromptForDisk(prompt, folder);
    }

private:
    CSwappingUi& m_swap;
};
}  // namespace

// A series read from one drive: after the import command's check of the
// first disk, at every prompt, at every message and once the import or
// install has ended, nothing holds the disk in the drive, so it can be
// taken out (umount succeeds) and the next one put in.
TEST_F(DiskSetImport, TheDriveIsFreeAtEveryPromptAndAfterTheStep)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount";
    CDrive drive(m_dir.File("drive"));
    std::filesystem::create_directories(m_dir.File("blank"));
    if (!drive.Insert(m_dir.File("blank")) || !drive.Eject().empty())
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // The disks: a company set on one and on two disks, a pilot set on
    // three, a navigation cycle on one, and one of two standard disks and
    // an extended one.
    CCompanyDBSet company;
    ASSERT_NO_FATAL_FAILURE(MakeCompanyExport(company));
    for (const int count : {1, 2})
        for (int k = 1; k <= count; ++k) {
            const std::string folder = m_dir.File("co" + std::to_string(count) + "-" + std::to_string(k));
            std::filesystem::create_directories(folder);
            const int members = company.GetDatabaseCount();
            ASSERT_EQ(
                company.eSaveToDisk(folder, (k - 1) * members / count, k * members / count - 1, k, count), 0);
        }
    Export("pi");
    const std::string vor = "vor SEA 47.4354 -122.3097 freq=116.80\n",
                      ndb = "ndb BF 47.55 -122.31 freq=362\n",
                      rest = "enroute ZULU 47.0 -121.0\nterminal RW08 49.19 -123.19\n";
    MakeNavDisk(m_dir.File("nav"), 0x11, vor + ndb + rest);
    MakeNavDisk(m_dir.File("std1"), 0x12, vor, "format=0 stem=STDA");
    MakeNavDisk(m_dir.File("std2"), 0x22, ndb, "format=0 stem=STDB");
    MakeNavDisk(m_dir.File("ext"), 0x11, rest, "format=1 stem=EXT name=HDR0302.000");
    MakeNavDisk(m_dir.File("other"), 0x22, ndb, "cycle=302 stem=OTHER");
    enum EStep { companyImport, pilotImport, install };
    const struct {
        const char* name;
        EStep step;
        std::deque<std::string> disks;  // the first in the drive as the step starts
        int prompts;
        std::size_t boxes;
        bool done;
    } cases[] = {
        {"company set, one disk", companyImport, {"co1-1"}, 0, 0, true},
        {"company set, two disks", companyImport, {"co2-1", "co2-2"}, 1, 0, true},
        {"pilot set, three disks", pilotImport, {"pi1", "pi2", "pi3"}, 2, 0, true},
        {"pilot set, a wrong disk offered first", pilotImport, {"pi1", "pi3", "pi2", "pi3"}, 3, 1, true},
        {"navigation cycle, one disk", install, {"nav"}, 0, 0, true},
        {"navigation cycle, two standard disks and an extended one",
         install,
         {"std1", "std2", "ext"},
         2,
         0,
         true},
        {"navigation cycle, a disk of another cycle", install, {"std1", "other"}, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<std::string> disks;
        for (const std::string& disk : c.disks)
            disks.push_back(m_dir.File(disk));
        ASSERT_TRUE(drive.Insert(disks.front()));
        disks.pop_front();
        CSwappingUi ui(drive, disks);
        m_boxes.Clear();
        m_boxes.OnShow([&](const CScriptedMessageBox::Box& box) { ui.Eject("at \"" + box.text + "\""); });
        const std::string dest = m_dir.File(std::string("dest-") + std::to_string(&c - cases));
        std::filesystem::create_directories(dest);
        bool done = false;
        if (c.step != install) {
            // The command checks the first disk before it asks about an open set.
            std::string first = drive.At();
            EXPECT_TRUE(UserDiskImportCanStart(c.step == companyImport, 3, first, dest, ui)) << Said();
            ui.Eject("after the first disk's check");
            ASSERT_TRUE(drive.Insert(m_dir.File(c.disks.front())));
        }
        if (c.step == install) {
            CSwappingInstallUi installUi(ui);
            done = CopyNavDatabase(drive.At(), dest, 1, installUi);
        } else {
            done = ImportUserDiskSet(c.step == companyImport, 3, drive.At(), dest, ui);
        }
        m_boxes.OnShow({});
        ui.Eject("after the step");
        EXPECT_EQ(done, c.done) << Said();
        EXPECT_EQ(ui.prompts, c.prompts);
        EXPECT_EQ(m_boxes.Boxes().size(), c.boxes) << Said();
        EXPECT_EQ(ui.busy, std::vector<std::string>{});
        if (!drive.Eject().empty())
            break;
    }
}

namespace {
// An install's UI that calls onStatus with each status it is given.
class CStatusInstallUi : public CQuietInstallUi {
public:
    void SetStatus(const std::string& text) override
    {
        if (onStatus)
            onStatus(text);
    }
    std::function<void(const std::string&)> onStatus;
};
}  // namespace

// What an import or install says where a disk's header is a link, or where
// a listing of the destination fails as the staged set is put in place:
// the program's message first, then why.
TEST_F(DiskSetImport, HeaderLinksAndListingErrorsSayWhy)
{
    CCompanyDBSet company;
    ASSERT_NO_FATAL_FAILURE(MakeCompanyExport(company));
    const std::string companyDisk = m_dir.File("company"), pilotDisk = m_dir.File("pilot"),
                      navDisk = m_dir.File("nav");
    std::filesystem::create_directories(companyDisk);
    std::filesystem::create_directories(pilotDisk);
    ASSERT_EQ(company.eSaveToDisk(companyDisk, 0, company.GetDatabaseCount() - 1, 1, 1), 0);
    m_set.SetDbTypes(-1, -1);
    ASSERT_EQ(m_set.eExportToDisk(pilotDisk, 0, m_set.GetDatabaseCount() - 1, 1, 1), 0);
    MakeNavDisk(navDisk, 0x11,
                "vor SEA 47.4354 -122.3097 freq=116.80\nndb BF 47.55 -122.31 freq=362\n"
                "enroute ZULU 47.0 -121.0\nterminal RW08 49.19 -123.19\n");
    // A copy of a disk whose header is a link to the header put aside.
    const auto linked = [&](const std::string& disk) {
        const std::string copy = disk + "-linked";
        std::filesystem::copy(disk, copy);
        for (const auto& [name, bytes] : FolderFiles(copy))
            if (name.rfind("HDR", 0) == 0) {
                std::filesystem::rename(copy + "/" + name, disk + "-" + name);
                std::filesystem::create_symlink(disk + "-" + name, copy + "/" + name);
                return copy + "/" + name;
            }
        return std::string();
    };
    const std::string companyLink = linked(companyDisk), pilotLink = linked(pilotDisk),
                      navLink = linked(navDisk);
    const auto isLink = [](const std::string& header) {
        return "The header file " + header +
               " is a symbolic link, and a link on a disk is not read. Put the file itself in its place, "
               "then try again.";
    };
    // Every listing of the destination fails once the step named is reached.
    bool failing = false;
    SetFolderListingFault([&](const std::string& folder) {
        return failing && std::filesystem::path(folder).lexically_normal() ==
                              std::filesystem::path(m_dest).lexically_normal();
    });
    const std::string unreadable = "\n\nThe folder " + m_dest + " could not be listed (" +
                                   std::strerror(EIO) + "), so the set in " + m_dest +
                                   " was not changed. Check the disk, then try again.";
    enum EStep { companyImport, pilotImport, install };
    const struct {
        const char* name;
        EStep step;
        std::string disk;
        const char* failFrom;  // the step's status or read from which listings fail
        std::string said;
    } cases[] = {
        {"company header a link", companyImport, companyDisk + "-linked", nullptr, isLink(companyLink)},
        {"pilot header a link", pilotImport, pilotDisk + "-linked", nullptr, isLink(pilotLink)},
        {"navigation header a link", install, navDisk + "-linked", nullptr, isLink(navLink)},
        {"import, destination unreadable at the commit", pilotImport, pilotDisk, "staged",
         "Unable To Copy File: " + m_dest + "/HDRUSRDB.000" + unreadable},
        {"install, destination unreadable at the commit", install, navDisk,
         "Copying File: ", "Unable to clear destination directory" + unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dest);
        std::filesystem::create_directories(m_dest);
        m_boxes.Clear();
        failing = false;
        int reads = 0;
        const auto arm = [&](const std::string& said) {
            failing = failing || (c.failFrom && said.rfind(c.failFrom, 0) == 0);
        };
        // The first disk's listing comes before the stage is made, each staged file after.
        m_ui.m_onRead = [&](const std::string&) { arm(++reads == 1 ? "listed" : "staged"); };
        bool done = true;
        if (c.step == install) {
            CStatusInstallUi ui;
            ui.onStatus = arm;
            done = CopyNavDatabase(c.disk, m_dest, 1, ui);
        } else {
            done = ImportUserDiskSet(c.step == companyImport, 3, c.disk, m_dest, m_ui);
        }
        failing = false;
        m_ui.m_onRead = nullptr;
        EXPECT_FALSE(done);
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(m_boxes.Boxes().front().text, c.said);
        EXPECT_EQ(m_boxes.Boxes().size(), 1u) << Said();
        EXPECT_EQ(FolderEntries(m_dest), std::vector<std::string>{});
    }
    SetFolderListingFault({});
}
