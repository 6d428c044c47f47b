#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/DiskSetImport.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "UserSetFixture.h"
#include "foundation/DbLatLon.h"
#include "support/ScriptedMessageBox.h"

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
    void SourceRead(const std::string&) override {}

    std::deque<std::string> m_folders;
    std::vector<std::string> m_prompts;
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

// A company disk offered to the pilot import: one message says what it is,
// and the disk is asked for again.
TEST_F(DiskSetImport, CompanyDiskOfferedToThePilotImportSaysWhatItHolds)
{
    CCompanyDBSet company;
    company.SetSystemType(3);
    ASSERT_EQ(company.eCreateNew(m_dir.File("company-unused")), 0);
    std::string error;
    ASSERT_TRUE(
        BuildCompanySet("title CO\nairport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0\n", company, error))
        << error;
    PrepareCompanyExport(company);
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
