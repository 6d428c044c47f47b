#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DocsFixture.h"
#include "foundation/DbLatLon.h"
#include "ui/FileCopyDlg.h"
#include "ui/InsertDiskDialog.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/PilotDBDoc.h"

// Export of a set over several "disks" (folders) and its import back
// through the staging folder.
namespace {

constexpr double kDeg = 0.017453292519943295;
using Files = std::map<std::string, std::vector<unsigned char>>;

// The member files of a folder by base name (the number of a member file
// depends on the disk it went to), the header left out.
Files MemberFiles(const std::string& folder)
{
    Files files;
    for (const auto& [name, bytes] : FolderFiles(folder))
        if (name != "HDRUSRDB.000")
            files[name.substr(0, name.find('.'))] = bytes;
    return files;
}

class ExportImport : public DocsTest {
protected:
    // Runs an export: disk n goes to folder "disk<n>"; returns the disks written.
    int Export(CDBDoc& doc)
    {
        CModalScript script;
        int disk = 0;
        script.SetDefault([&](CDialog& dlg) {
            ASSERT_EQ(dlg.GetTemplateId(), unsigned{CInsertDiskDialog::IDD});
            ++disk;
            const std::string folder = m_dir.File("disk" + std::to_string(disk));
            std::filesystem::create_directories(folder);
            if (disk > 1) {
                EXPECT_EQ(dlg.GetDlgItemText(CInsertDiskDialog::IDC_PROMPT).substr(0, 13),
                          "Insert Disk " + std::to_string(disk));
            }
            CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, folder)(dlg);
        });
        doc.ExportDatabase();
        return disk;
    }
    // Runs an import of disks 1 to count.
    void Import(bool company, int count)
    {
        CModalScript script;
        script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, m_dir.File("disk1")));
        for (int k = 2; k <= count; ++k)
            script.Add(CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE,
                                                  m_dir.File("disk" + std::to_string(k))));
        if (company)
            m_commands.ImportCompanyData();
        else
            m_commands.ImportFmsPilotData();
        EXPECT_TRUE(script.Done());
    }
    // A new pilot set with n waypoints and n airports.
    CPilotDBDoc* NewPilotSet(int n)
    {
        m_commands.OnFileNewPilotDB();
        CPilotDBDoc* doc = GetPilotDocument();
        for (int i = 0; doc && i < n; ++i) {
            CWaypointRec wpt;
            wpt.SetIdent("P" + std::to_string(1000 + i));
            wpt.SetPosition(CDbLatLon((40 + i * 0.01) * kDeg), CDbLatLon(-73.0 * kDeg));
            EXPECT_GE(doc->AddWaypoint(wpt), 0);
            CAirportRec apt;
            apt.SetIdent("Q" + std::to_string(1000 + i));
            apt.SetPosition(CDbLatLon((41 + i * 0.01) * kDeg), CDbLatLon(-72.0 * kDeg));
            EXPECT_GE(doc->AddAirport(apt), 0);
        }
        return doc;
    }
    std::string Staging() const { return m_dir.File("data/meridane/imported"); }
};

TEST_F(ExportImport, CompanySetOverThreeDisksComesBackByteForByte)
{
    UseSystemType(2);
    m_commands.OnFileNewCompanyDB();
    CCompanyDBDoc* doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "route R" + std::to_string(i) + ": KNAV NAVPT ENRTE KBTH\n";
    for (int i = 0; i < 40; ++i)
        text += "waypoint W" + std::to_string(100 + i) + " " + std::to_string(40 + i * 0.01) + " -72.5\n";
    for (int i = 0; i < 20; ++i)
        text += "airport KA" + std::to_string(10 + i) + " " + std::to_string(41 + i * 0.01) + " -71.5\n";
    std::string error;
    ASSERT_TRUE(BuildCompanySet(text, doc->GetSet(), error)) << error;

    // The reference: the set saved as a folder.
    const std::string reference = m_dir.File("reference");
    ChooseFolder(reference);
    doc->SaveDatabaseAs();
    const Files original = MemberFiles(reference);
    ASSERT_EQ(original.size(), 7u);

    // Disks that hold the largest member but not two of the big ones.
    std::uint64_t largest = 0;
    for (const auto& [name, bytes] : original)
        largest = std::max<std::uint64_t>(largest, bytes.size());
    CDBDoc::SetExportDiskBytes(largest + 16);
    const int disks = Export(*doc);
    CDBDoc::SetExportDiskBytes(0);
    ASSERT_GE(disks, 3);
    EXPECT_EQ(GetCompanyDocument(), doc);
    // Every member with data on exactly one disk.
    Files written;
    for (int k = 1; k <= disks; ++k) {
        const std::string folder = m_dir.File("disk" + std::to_string(k));
        EXPECT_EQ(ReadAllBytes(folder + "/HDRUSRDB.000")[10], k * 16 + disks) << k;
        for (auto& [name, bytes] : MemberFiles(folder))
            EXPECT_TRUE(written.emplace(name, bytes).second) << name << " twice";
    }
    EXPECT_EQ(written, original);
    // The document keeps every member for further work.
    EXPECT_EQ(doc->GetSet().GetDatabaseCount(), 7);

    m_boxes.Clear();
    Import(true, disks);
    CCompanyDBDoc* imported = GetCompanyDocument();
    ASSERT_NE(imported, nullptr);
    EXPECT_NE(imported, doc);
    EXPECT_TRUE(imported->m_bImported);
    EXPECT_TRUE(imported->IsModified());
    EXPECT_TRUE(imported->GetSet().GetPath().empty());
    EXPECT_EQ(MemberFiles(Staging()), original);
    EXPECT_EQ(imported->GetRouteCount(), 30);
}

TEST_F(ExportImport, PilotSetOverSeveralDisksComesBackByteForByte)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(60);
    ASSERT_NE(doc, nullptr);
    const std::string reference = m_dir.File("reference");
    ChooseFolder(reference);
    doc->SaveDatabaseAs();
    const auto original = FolderFiles(reference);

    std::uint64_t largest = 0;
    for (const auto& [name, bytes] : original)
        largest = std::max<std::uint64_t>(largest, bytes.size());
    CDBDoc::SetExportDiskBytes(largest + 16);
    const int disks = Export(*doc);
    CDBDoc::SetExportDiskBytes(0);
    ASSERT_GE(disks, 2);
    // Each disk holds its own members only.
    std::size_t files = 0;
    for (int k = 1; k <= disks; ++k)
        files += FolderFiles(m_dir.File("disk" + std::to_string(k))).size() - 1;
    EXPECT_EQ(files, original.size() - 1);

    Import(false, disks);
    CPilotDBDoc* imported = GetPilotDocument();
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->m_bImported);
    for (const auto& [name, bytes] : original) {
        if (name != "HDRUSRDB.000") {
            EXPECT_EQ(ReadAllBytes(Staging() + "/" + name), bytes) << name;
        }
    }
}

TEST_F(ExportImport, ImportRefusesAWrongDiskBeforeStaging)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(60);
    ASSERT_NE(doc, nullptr);
    std::uint64_t largest = 0;
    for (int i = 0; i < doc->GetSet().GetDatabaseCount(); ++i)
        largest = std::max<std::uint64_t>(largest, doc->GetSet().GetDatabaseFileSize(i));
    CDBDoc::SetExportDiskBytes(largest + 16);
    const int disks = Export(*doc);
    CDBDoc::SetExportDiskBytes(0);
    ASSERT_GE(disks, 2);
    // Something staged before stays until a whole series is read.
    std::filesystem::create_directories(Staging());
    WriteAllBytes(Staging() + "/WPT.001", {7, 7, 7});

    CModalScript script;
    script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, m_dir.File("disk1")));
    // Disk 1 again where disk 2 belongs, then Cancel.
    script.Add(CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, m_dir.File("disk1")));
    script.Add(CModalScript::Cancel());
    m_boxes.Clear();
    m_commands.ImportFmsPilotData();
    EXPECT_TRUE(script.Done());
    bool wrongDisk = false;
    for (const auto& box : m_boxes.Boxes())
        wrongDisk = wrongDisk || box.text == "This is not the correct disk - Check disk order and retry.";
    EXPECT_TRUE(wrongDisk);
    EXPECT_EQ(ReadAllBytes(Staging() + "/WPT.001"), (std::vector<unsigned char>{7, 7, 7}));
}

}  // namespace
