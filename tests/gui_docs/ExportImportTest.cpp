#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>

#include "Artefacts.h"
#include "BusyWindows.h"
#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DocsFixture.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "foundation/DbLatLon.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderLock.h"
#include "platform/qt/QtMessageBox.h"
#include "ui/DiskNotEmptyDialog.h"
#include "ui/FileCopyDlg.h"
#include "ui/InsertDiskDialog.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/views/TabbedView.h"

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
public:
    ~ExportImport() override { CDBDoc::SetExportDiskBytes(0); }

protected:
    // Runs an export: disk n goes to folder "<prefix><n>"; returns the disks written.
    // Exports doc with a disk for every member; the number of disks.
    int ExportADiskAMember(CDBDoc& doc)
    {
        CDBDoc::SetExportDiskBytes(1);
        const int disks = Export(doc);
        CDBDoc::SetExportDiskBytes(0);
        return disks;
    }
    int Export(CDBDoc& doc, const std::string& prefix = "disk")
    {
        CModalScript script;
        int disk = 0;
        script.SetDefault([&](CDialog& dlg) {
            ASSERT_EQ(dlg.GetTemplateId(), unsigned{CInsertDiskDialog::IDD});
            ++disk;
            const std::string folder = m_dir.File(prefix + std::to_string(disk));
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
    // A new pilot set with n waypoints and n airports, and as many
    // alignment points and routes as given.
    CPilotDBDoc* NewPilotSet(int n, int routes = 0)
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
        for (int i = 0; doc && i < routes; ++i) {
            CAlignmentRec aln;
            aln.SetIdent("L" + std::to_string(1000 + i));
            aln.SetPosition(CDbLatLon((39 + i * 0.01) * kDeg), CDbLatLon(-74.0 * kDeg));
            EXPECT_GE(doc->AddAlignment(aln), 0);
            CPilotDBSet& set = doc->GetSet();
            CRouteFileSet resolver(&m_nav, true, set.GetSystemType());
            std::string error;
            std::unique_ptr<CCompRouteDBRec> route =
                BuildRoute("R" + std::to_string(i), "KNAV NAVPT ENRTE KBTH", resolver, error);
            EXPECT_NE(route, nullptr) << error;
            EXPECT_NE(set.NewRouteRecord(), nullptr);
            if (route) {
                EXPECT_GE(set.AddRecord(CPilotDBSet::typeRoute, *route), 0);
            }
        }
        return doc;
    }
    // A new company set of routes, waypoints and airports.
    CCompanyDBDoc* NewCompanySet()
    {
        m_commands.OnFileNewCompanyDB();
        CCompanyDBDoc* doc = GetCompanyDocument();
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "route R" + std::to_string(i) + ": KNAV NAVPT ENRTE KBTH\n";
        for (int i = 0; i < 40; ++i)
            text += "waypoint W" + std::to_string(100 + i) + " " + std::to_string(40 + i * 0.01) + " -72.5\n";
        for (int i = 0; i < 20; ++i)
            text += "airport KA" + std::to_string(10 + i) + " " + std::to_string(41 + i * 0.01) + " -71.5\n";
        std::string error;
        if (doc) {
            EXPECT_TRUE(BuildCompanySet(text, doc->GetSet(), error)) << error;
        }
        return doc;
    }
    // Record counts of the members that hold points or routes, by type.
    static std::map<int, int> Counts(const CDatabaseSet& set)
    {
        std::map<int, int> counts;
        for (const int type : std::initializer_list<int>{CPilotDBSet::typeWaypoint, CPilotDBSet::typeAirport,
                                                         CPilotDBSet::typeAlignment, CPilotDBSet::typeRoute,
                                                         CCompanyDBSet::typeRoute, CCompanyDBSet::typeAirport,
                                                         CCompanyDBSet::typeWaypoint}) {
            CBaseDatabase* db = nullptr;
            if (set.FindDatabase(static_cast<std::uint16_t>(type), db) && db && db->GetRecordCount() > 0)
                counts[type] = db->GetRecordCount();
        }
        return counts;
    }
    std::string Disk(int k) const { return m_dir.File("disk" + std::to_string(k)); }
    // Puts the files of a disk into the drive folder in place of those there.
    static void Insert(const std::string& disk, const std::string& drive)
    {
        std::filesystem::remove_all(drive);
        std::filesystem::create_directories(drive);
        for (const auto& entry : std::filesystem::directory_iterator(disk))
            std::filesystem::copy_file(entry.path(), drive + "/" + entry.path().filename().string());
    }
    bool Shown(const std::string& text) const
    {
        return std::any_of(m_boxes.Boxes().begin(), m_boxes.Boxes().end(),
                           [&](const auto& box) { return box.text == text; });
    }
    std::string Staging() const { return m_dir.File("data/meridane/imported"); }
    // A previous import the failing one must leave as it is.
    void StagePreviousImport() const
    {
        std::filesystem::create_directories(Staging());
        WriteAllBytes(Staging() + "/WPT.001", {7, 7, 7});
    }
    void ExpectPreviousImportKept() const
    {
        EXPECT_EQ(FolderFiles(Staging()),
                  (std::vector<std::pair<std::string, std::vector<unsigned char>>>{{"WPT.001", {7, 7, 7}}}));
        EXPECT_EQ(FolderEntries(m_dir.File("data/meridane")), (std::vector<std::string>{"imported"}));
    }
};

// An export over several disks comes back through the import whether the
// disks pass through one drive (media swapped in one folder) or lie in
// folders that are gone once read.
struct DiskRun {
    const char* name;
    bool company;
    bool alone;     // every member (a route with its elements) on a disk of its own
    bool oneDrive;  // one folder, media swapped; otherwise a folder a disk, removed once read
};

class DiskSeries : public ExportImport, public ::testing::WithParamInterface<DiskRun> {};

TEST_P(DiskSeries, ImportEqualsExportMemberByMember)
{
    const DiskRun& run = GetParam();
    UseSystemType(run.company ? 2 : 3);
    CDBDoc* doc = run.company ? static_cast<CDBDoc*>(NewCompanySet()) : NewPilotSet(60, 12);
    ASSERT_NE(doc, nullptr);
    const std::string reference = m_dir.File("reference");
    ChooseFolder(reference);
    doc->SaveDatabaseAs();
    const Files original = MemberFiles(reference);
    ASSERT_EQ(original.size(), run.company ? 7u : 8u);
    std::uint64_t largest = 0;
    for (const auto& [name, bytes] : original)
        largest = std::max<std::uint64_t>(largest, bytes.size());
    const std::map<int, int> counts = Counts(*doc->GetDatabaseSet());
    // The same set exported onto one medium: what the import must stage.
    ASSERT_EQ(Export(*doc, "single"), 1);

    CDBDoc::SetExportDiskBytes(run.alone ? 1 : largest + 16);
    const int disks = Export(*doc);
    CDBDoc::SetExportDiskBytes(0);
    // Alone: company 7 members; pilot 8 members of which the routes and
    // their elements share one disk.
    if (run.alone)
        ASSERT_EQ(disks, 7);
    else
        ASSERT_GE(disks, 2);
    Files written;
    for (int k = 1; k <= disks; ++k) {
        EXPECT_EQ(ReadAllBytes(Disk(k) + "/HDRUSRDB.000")[10], k * 16 + disks) << k;
        const Files onDisk = MemberFiles(Disk(k));
        EXPECT_EQ(onDisk.count("ROUTE"), onDisk.count("RTEREF")) << k;
        for (auto& [name, bytes] : onDisk)
            EXPECT_TRUE(written.emplace(name, bytes).second) << name << " twice";
    }
    EXPECT_EQ(written, original);

    CModalScript script;
    const std::string drive = m_dir.File("drive");
    if (run.oneDrive)
        Insert(Disk(1), drive);
    script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, run.oneDrive ? drive : Disk(1)));
    for (int k = 2; k <= disks; ++k)
        script.Add([&, k](CDialog& dlg) {
            if (run.oneDrive)
                Insert(Disk(k), drive);
            else
                std::filesystem::remove_all(Disk(k - 1));
            CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, run.oneDrive ? drive : Disk(k))(dlg);
        });
    m_boxes.Clear();
    if (run.company)
        m_commands.ImportCompanyData();
    else
        m_commands.ImportFmsPilotData();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(Shown("This is not the correct disk - Check disk order and retry."));
    EXPECT_TRUE(Shown("Import Completed Successfully"));

    EXPECT_EQ(MemberFiles(Staging()), original);
    // Held on one medium now, as a single-disk export writes it: members
    // numbered .001 upward in file order, the header's disk byte 0.
    EXPECT_EQ(FolderFiles(Staging()), FolderFiles(m_dir.File("single1")));
    const std::vector<unsigned char> header = ReadAllBytes(Staging() + "/HDRUSRDB.000");
    ASSERT_GT(header.size(), 11u);
    EXPECT_EQ(header[10], 0);
    CDBDoc* imported = run.company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument();
    ASSERT_NE(imported, nullptr);
    EXPECT_NE(imported, doc);
    EXPECT_EQ(Counts(*imported->GetDatabaseSet()), counts);
    EXPECT_EQ(FolderEntries(m_dir.File("data/meridane")), (std::vector<std::string>{"imported"}));
}

INSTANTIATE_TEST_SUITE_P(Runs, DiskSeries,
                         ::testing::Values(DiskRun{"CompanyPairsOneDrive", true, false, true},
                                           DiskRun{"CompanyPairsRemoved", true, false, false},
                                           DiskRun{"CompanyAloneOneDrive", true, true, true},
                                           DiskRun{"CompanyAloneRemoved", true, true, false},
                                           DiskRun{"PilotPairsOneDrive", false, false, true},
                                           DiskRun{"PilotPairsRemoved", false, false, false},
                                           DiskRun{"PilotAloneOneDrive", false, true, true},
                                           DiskRun{"PilotAloneRemoved", false, true, false}),
                         [](const ::testing::TestParamInfo<DiskRun>& run) {
                             return std::string(run.param.name);
                         });

// A set folder or an export disk a Mac touched holds a companion
// ("._NAME": 4,096 bytes of metadata beginning 00 05 16 07) beside each
// file: the opens and the imports take the set's own header and members,
// and the set opens as it was saved.
TEST_F(ExportImport, CompanionFilesOfAMacStandForNoHeaderOrMember)
{
    std::vector<unsigned char> companion(4096, 0);
    companion[1] = 0x05;
    companion[2] = 0x16;
    companion[3] = 0x07;
    const struct {
        const char* name;
        bool company;
        bool import;  // else opened
    } cases[] = {
        {"Open Company", true, false},
        {"Open Pilot", false, false},
        {"company import", true, true},
        {"pilot import", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        UseSystemType(c.company ? 2 : 3);
        m_boxes.Clear();
        CDBDoc* doc = c.company ? static_cast<CDBDoc*>(NewCompanySet()) : NewPilotSet(5, 2);
        ASSERT_NE(doc, nullptr) << (m_boxes.Boxes().empty() ? "" : m_boxes.Boxes()[0].text);
        const std::string saved = m_dir.File("saved" + tag);
        ChooseFolder(saved);
        doc->SaveDatabaseAs();
        const std::map<int, int> counts = Counts(*doc->GetDatabaseSet());
        ASSERT_FALSE(counts.empty());
        std::string folder = saved;
        if (c.import) {
            ASSERT_EQ(Export(*doc, "mac" + tag + "-"), 1);
            folder = m_dir.File("mac" + tag + "-1");
        }
        doc->CloseDocument();
        Pump();
        for (const auto& [name, bytes] : FolderFiles(folder))
            WriteAllBytes(folder + "/._" + name, companion);

        m_boxes.Clear();
        if (c.import) {
            CModalScript script;
            script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, folder));
            if (c.company)
                m_commands.ImportCompanyData();
            else
                m_commands.ImportFmsPilotData();
            EXPECT_TRUE(script.Done());
            EXPECT_TRUE(Shown("Import Completed Successfully"));
            // Nothing of the companions is staged.
            for (const std::string& name : FolderEntries(Staging()))
                EXPECT_NE(name.rfind("._", 0), 0u) << name;
        } else {
            EXPECT_TRUE(c.company ? m_commands.OpenCompanyDatabase(folder)
                                  : m_commands.OpenPilotDatabase(folder));
        }
        CDBDoc* opened = c.company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument();
        ASSERT_NE(opened, nullptr) << ::testing::PrintToString(m_boxes.Boxes().size());
        EXPECT_EQ(Counts(*opened->GetDatabaseSet()), counts);
        opened->CloseDocument();
        Pump();
    }
}

// An import that does not get a whole series leaves the folder of the
// previous import as it was and opens nothing.
TEST_F(ExportImport, FailedImportStagesNothing)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(60);
    ASSERT_NE(doc, nullptr);
    const int disks = ExportADiskAMember(*doc);
    ASSERT_GE(disks, 2);
    doc->CloseDocument();
    StagePreviousImport();
    // Disk 2 with a member that cannot be read.
    const std::string unreadable = m_dir.File("unreadable");
    Insert(Disk(2), unreadable);
    const std::string member = MemberFiles(unreadable).begin()->first;
    for (const auto& entry : std::filesystem::directory_iterator(unreadable))
        if (entry.path().filename().string().rfind(member, 0) == 0) {
            std::filesystem::remove(entry.path());
            std::filesystem::create_symlink("/proc/self/mem", entry.path());
        }

    const struct {
        const char* name;
        std::vector<CModalScript::Step> disk2;
        std::string message;
    } cases[] = {
        {"disk 1 again, then Cancel",
         {CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, Disk(1)), CModalScript::Cancel()},
         "This is not the correct disk - Check disk order and retry."},
        {"a member cannot be read",
         {CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, unreadable)},
         "Unable To Copy File: "},
    };
    ASSERT_EQ(m_frame->GetMessageText(),
              "Exported on " + std::to_string(disks) + " disks, the last to " + Disk(disks));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CModalScript script;
        script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, Disk(1)));
        for (const auto& step : c.disk2)
            script.Add(step);
        m_boxes.Clear();
        m_commands.ImportFmsPilotData();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(std::any_of(m_boxes.Boxes().begin(), m_boxes.Boxes().end(),
                                [&](const auto& box) { return box.text.rfind(c.message, 0) == 0; }));
        EXPECT_FALSE(Shown("Import Completed Successfully"));
        // The export's words are past.
        EXPECT_EQ(m_frame->GetMessageText(), "");
        EXPECT_EQ(GetPilotDocument(), nullptr);
        ExpectPreviousImportKept();
    }
}

// The capacity check measures the set being exported, whatever folder the
// settings name: one byte over the route budget is refused, the budget
// itself goes on to the drive dialog.
// A set opened after the navigation data changed: the note about it stands
// in front of a window that already shows the set (its name and its
// routes), never in front of an empty one.
TEST_F(ExportImport, NoteAfterACycleUpdateStandsBeforeTheFilledWindow)
{
    m_frame->show();
    struct Case {
        const char* name;
        bool company;
        int madeIn;  // system type the set was saved in (opened in 2)
        int days;    // the loaded cycle's expiry moved by
        const char* note;
        QSize frameSize;
    };
    const char* const older = "The selected database was created with older Nav Database";
    const char* const newer = "The selected database was created with newer Nav Database";
    const Case cases[] = {
        {"company, next cycle", true, 2, 28, older, QSize(1366, 768)},
        {"company, earlier cycle", true, 2, -28, newer, QSize(1280, 800)},
        {"company, converted", true, 1, 0, "Database converted to 411/511 format.", QSize(1366, 768)},
        {"pilot, next cycle", false, 2, 28, older, QSize(1366, 768)},
        {"pilot, earlier cycle", false, 2, -28, newer, QSize(1280, 800)},
    };
    struct Shown {
        bool visible = false;
        std::string title, status;
    };
    const auto shown = [](CDocument* doc) {
        Shown s;
        if (!doc || !doc->GetFrame())
            return s;
        s.visible = doc->GetFrame()->isVisible();
        s.title = doc->GetFrame()->windowTitle().toStdString();
        for (QLabel* label : doc->GetFrame()->findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral("Routes (")))
                s.status = label->text().toStdString();
        return s;
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->resize(c.frameSize);
        UseSystemType(c.madeIn);
        const CTime expiry = m_nav.m_timeExpiration;
        const std::string name = std::string(c.company ? "fleet" : "crew") + std::to_string(++n);
        const std::string folder = m_dir.File(name);
        CDBDoc* made = c.company ? static_cast<CDBDoc*>(NewCompanySet()) : NewPilotSet(3, 12);
        ASSERT_NE(made, nullptr);
        ChooseFolder(folder);
        made->SaveDatabaseAs();
        made->CloseDocument();
        Pump();
        UseSystemType(2);
        m_nav.m_timeExpiration = expiry + std::int64_t{c.days} * 86400;

        m_boxes.Clear();
        Shown atNote;
        int windowsAtNote = -1;
        bool freeAtNote = false;
        m_boxes.OnShow([&](const CScriptedMessageBox::Box&) {
            // The open holds the folder no longer: a save from elsewhere goes on.
            CFolderLock writer;
            freeAtNote = writer.Acquire(folder, ELockKind::exclusive, std::chrono::milliseconds(0));
            atNote = shown(c.company ? static_cast<CDocument*>(GetCompanyDocument()) : GetPilotDocument());
            windowsAtNote = 0;
            for (QMdiSubWindow* w : m_frame->MdiArea()->subWindowList())
                windowsAtNote += w->isVisible() ? 1 : 0;
        });
        ASSERT_TRUE(c.company ? m_commands.OpenCompanyDatabase(folder)
                              : m_commands.OpenPilotDatabase(folder));
        m_boxes.OnShow(nullptr);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, c.note);
        CDocument* doc = c.company ? static_cast<CDocument*>(GetCompanyDocument()) : GetPilotDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->IsModified(), c.days != 0);
        const Shown after = shown(doc);
        EXPECT_TRUE(after.visible);
        EXPECT_EQ(after.title, std::string(c.company ? "Company  Database - " : "Pilot Database - ") + name);
        EXPECT_EQ(after.status.substr(0, c.company ? 10 : 17),
                  c.company ? "30 Routes " : "12 Pilot Routes (");
        // The same window, as it stands after the open, behind the note.
        EXPECT_EQ(atNote.visible, after.visible);
        EXPECT_EQ(atNote.title, after.title);
        EXPECT_EQ(atNote.status, after.status);
        EXPECT_EQ(windowsAtNote, 1);
        EXPECT_TRUE(freeAtNote);
        SaveArtefact(m_frame->grab().toImage(), "open_note_" + name + ".png");
        doc->SetModifiedFlag(false);
        static_cast<CDBDoc*>(doc)->CloseDocument();
        Pump();
    }
}

// The aircraft's disk stays as written: an Open Company of an export disk,
// or an Open Pilot of disk 1 of a pilot export, leaves no lock file on it.
// The import of either, whose staged set the open checks, commits by
// exchange where the file system allows.
TEST_F(ExportImport, AnOpenedDiskKeepsNoLockFileAndTheImportCommitsByExchange)
{
    for (const bool company : {true, false}) {
        SCOPED_TRACE(company ? "company" : "pilot");
        UseSystemType(company ? 2 : 3);
        CDBDoc* doc = company ? static_cast<CDBDoc*>(NewCompanySet()) : NewPilotSet(60);
        ASSERT_NE(doc, nullptr);
        if (!company)
            CDBDoc::SetExportDiskBytes(1);  // a disk for every member
        const int disks = Export(*doc);
        CDBDoc::SetExportDiskBytes(0);
        ASSERT_GE(disks, 1);
        doc->CloseDocument();
        Pump();
        const std::string disk = Disk(1);
        const std::string lockFile = disk + "/" + kLockFileName;
        ASSERT_FALSE(std::filesystem::exists(lockFile));
        m_boxes.Clear();
        ASSERT_TRUE(company ? m_commands.OpenCompanyDatabase(disk) : m_commands.OpenPilotDatabase(disk));
        EXPECT_FALSE(std::filesystem::exists(lockFile));
        CDBDoc* opened = company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument();
        ASSERT_NE(opened, nullptr);
        opened->CloseDocument();
        Pump();

        // An account that cannot see every attribute of the folder imports file by file.
        const int byExchange = ExchangeKeepsAllOf(disk) ? 1 : 0;
        int exchanges = 0;
        const FileOpFaultHook before =
            SetFileOpFault([&](EFileOp op, const std::string&, const std::string&) {
                exchanges += op == EFileOp::exchange;
                return 0;
            });
        m_boxes.Clear();
        Import(company, disks);
        SetFileOpFault(before);
        EXPECT_TRUE(Shown("Import Completed Successfully"));
        EXPECT_EQ(exchanges, byExchange);
        EXPECT_FALSE(std::filesystem::exists(lockFile));
        CDBDoc* imported = company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument();
        ASSERT_NE(imported, nullptr);
        imported->CloseDocument();
        Pump();
        for (int k = 1; k <= disks; ++k)
            std::filesystem::remove_all(Disk(k));
    }
}

// The disk-not-empty warning carries the program's title, as every message
// box does.
TEST_F(ExportImport, DiskNotEmptyWarningHasTheProgramsTitle)
{
    UseSystemType(2);
    CPilotDBDoc* doc = NewPilotSet(3);
    ASSERT_NE(doc, nullptr);
    const std::string stick = m_dir.File("stick");
    std::filesystem::create_directories(stick);
    WriteAllBytes(stick + "/NOTES.TXT", {1, 2, 3});
    m_cfg.m_bDontShowDiskNotEmpty = 0;
    const QString boxTitle = CQtMessageBox::Build("x", "", MB_OK, nullptr)->windowTitle();
    ASSERT_FALSE(boxTitle.isEmpty());
    QString title;
    CModalScript script;
    script.Add([&](CDialog& dlg) {
        ASSERT_EQ(dlg.GetTemplateId(), unsigned{CInsertDiskDialog::IDD});
        dlg.CheckDlgButton(CInsertDiskDialog::IDC_EXPORT_FOLDER, 0);
        CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, stick)(dlg);
    });
    script.Add([&](CDialog& dlg) {
        ASSERT_EQ(dlg.GetTemplateId(), unsigned{CDiskNotEmptyDialog::IDD});
        title = dlg.windowTitle();
        CModalScript::Cancel()(dlg);
    });
    doc->ExportDatabase();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(title.toStdString(), boxTitle.toStdString());
    // Refused: the stick keeps its file.
    EXPECT_TRUE(std::filesystem::exists(stick + "/NOTES.TXT"));
}

TEST_F(ExportImport, CapacityIsThatOfTheSetExported)
{
    UseSystemType(2);
    CCompanyDBDoc* doc = NewCompanySet();
    ASSERT_NE(doc, nullptr);
    const std::string reference = m_dir.File("reference");
    ChooseFolder(reference);
    doc->SaveDatabaseAs();
    EXPECT_EQ(m_frame->GetMessageText(), "Saved to " + reference);
    std::uint64_t written = 0;  // header and members as a save writes them
    for (const auto& [name, bytes] : FolderFiles(reference))
        written += bytes.size();
    CBaseDatabase* member = nullptr;
    ASSERT_TRUE(doc->GetSet().FindDatabase(CCompanyDBSet::typeRoute, member));
    auto* routes = dynamic_cast<CCompRouteDB*>(member);
    ASSERT_NE(routes, nullptr);
    for (const bool fits : {false, true}) {
        SCOPED_TRACE(fits ? "fits" : "one byte over");
        routes->SetMemorySize(static_cast<int>(written) - (fits ? 0 : 1), 2);
        CModalScript script;
        script.SetDefault(CModalScript::Cancel());
        m_boxes.Clear();
        doc->ExportDatabase();
        EXPECT_EQ(Shown("Error - Route Data has exceeded the capacity of the FMS"), !fits);
        EXPECT_EQ(script.Seen().size(), fits ? 1u : 0u);
    }
    EXPECT_EQ(doc->GetSet().GetDatabaseCount(), 7);
}

// Every disk of a series is held to the drive rules of the first: disk 2 in
// a fixed disk's folder is refused, a folder where no medium is in is not
// ready, and the disk is asked for again.
TEST_F(ExportImport, EveryDiskGoesToARemovableDrive)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(3);
    ASSERT_NE(doc, nullptr);
    const std::string fixed = m_dir.File("fixed");
    std::filesystem::create_directories(fixed);
    m_fixedDrives = {fixed};
    const std::string notInserted = m_dir.File("card/STICK");
    CDBDoc::SetExportDiskBytes(1);  // a disk for every member
    CModalScript script;
    std::vector<std::string> prompts;
    const auto answer = [&](const std::string& folder) {
        return [&, folder](CDialog& dlg) {
            prompts.push_back(dlg.GetDlgItemText(CInsertDiskDialog::IDC_PROMPT));
            CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, folder)(dlg);
        };
    };
    int disk = 1;
    const auto diskFolder = [&](int n) {
        const std::string folder = m_dir.File("disk" + std::to_string(n));
        std::filesystem::create_directories(folder);
        return folder;
    };
    script.Add(answer(diskFolder(1)));
    script.Add(answer(fixed));
    script.Add(answer(notInserted));
    script.SetDefault([&](CDialog& dlg) { answer(diskFolder(++disk))(dlg); });
    m_boxes.Clear();
    doc->ExportDatabase();
    CDBDoc::SetExportDiskBytes(0);
    ASSERT_GE(disk, 3);
    EXPECT_TRUE(Shown("You must select a removable type disk drive"));
    EXPECT_TRUE(Shown("Drive not ready"));
    EXPECT_TRUE(FolderFiles(fixed).empty());
    EXPECT_FALSE(std::filesystem::exists(notInserted));
    ASSERT_GE(prompts.size(), 4u);
    EXPECT_EQ(prompts[1].substr(0, 14), "Insert Disk 2 ");
    EXPECT_EQ(prompts[2], prompts[1]);
    EXPECT_EQ(prompts[3], prompts[1]);
    EXPECT_EQ(ReadAllBytes(m_dir.File("disk2/HDRUSRDB.000"))[10], 0x20 + disk);
}

// A stick is free whenever no step uses it: a medium mounted at one mount
// point unmounts after an export (with and without the folder for VRNL, one
// disk or a series) while the set stays open, and at each "Insert Disk k of
// n" the disk before unmounts and a fresh one goes in.
TEST_F(ExportImport, TheDriveUnmountsAtEachPromptAndOnceTheExportEnded)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(3);
    ASSERT_NE(doc, nullptr);
    const std::string stick = m_dir.File("stick");
    std::filesystem::create_directories(stick);
    const auto mountFresh = [&] { return ::mount("tmpfs", stick.c_str(), "tmpfs", 0, "size=4m") == 0; };
    if (!mountFresh())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno) << "): needs root";
    struct CUnmount {
        std::string at;
        ~CUnmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{stick};
    const auto unmounts = [&] {
        const bool done = ::umount2(stick.c_str(), 0) == 0;
        EXPECT_TRUE(done) << std::strerror(errno);
        return done && mountFresh();
    };
    for (const bool vrnl : {false, true})
        for (const bool series : {false, true}) {
            SCOPED_TRACE(std::string(vrnl ? "VRNL" : "drive") + (series ? ", series" : ", one disk"));
            const std::string header = ExportTargetFolder(stick, vrnl) + "/HDRUSRDB.000";
            CDBDoc::SetExportDiskBytes(series ? 1 : 0);  // a disk for every member
            CModalScript script;
            int disk = 1;
            script.Add([&](CDialog& dlg) {
                dlg.CheckDlgButton(CInsertDiskDialog::IDC_EXPORT_FOLDER, vrnl);
                CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, stick)(dlg);
            });
            script.SetDefault([&](CDialog& dlg) {
                const auto bytes = ReadAllBytes(header);  // disk k's byte: k x 16 + N
                EXPECT_TRUE(bytes.size() > 10 && bytes[10] >> 4 == disk) << "disk " << disk << " not written";
                ++disk;
                if (unmounts())
                    CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, stick)(dlg);
                else
                    CModalScript::Cancel()(dlg);  // the export stops
            });
            m_boxes.Clear();
            doc->ExportDatabase();
            CDBDoc::SetExportDiskBytes(0);
            EXPECT_TRUE(script.Done());
            EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
            EXPECT_EQ(disk > 1, series);
            EXPECT_TRUE(std::filesystem::exists(header));
            ASSERT_TRUE(unmounts());
        }
}

// Exports go to removable media only, and start from the last folder an
// export used, never from the program's data folder.
TEST_F(ExportImport, ExportTargetsRemovableMediaFromTheLastTarget)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(3);
    ASSERT_NE(doc, nullptr);
    const std::string fixed = m_dir.File("fixed");
    const std::string stick = m_dir.File("stick");
    std::filesystem::create_directories(fixed);
    std::filesystem::create_directories(stick);
    m_fixedDrives = {fixed};
    m_cfg.m_strRootPath = m_dir.File("data/meridane/");
    m_cfg.m_strExportPath = m_cfg.m_strRootPath;  // as on a first start
    std::vector<std::string> offered;
    const auto choose = [&](const std::string& folder) {
        return [&, folder](CDialog& dlg) {
            offered.push_back(dlg.GetDlgItemPath(CInsertDiskDialog::IDC_DRIVE));
            CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, folder)(dlg);
        };
    };
    {
        CModalScript script;
        script.Add([&](CDialog& dlg) {
            choose(fixed)(dlg);
            // Refused, the same dialog comes back: answered when it shows again.
            auto* again = new QTimer(&dlg);
            QObject::connect(again, &QTimer::timeout, [&, again, d = &dlg] {
                if (!d->isVisible())
                    return;
                again->stop();
                choose(stick)(*d);
            });
            again->start(5);
        });
        m_boxes.Clear();
        doc->ExportDatabase();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"", fixed}));
    EXPECT_TRUE(Shown("You must select a removable type disk drive"));
    EXPECT_TRUE(FolderFiles(fixed).empty());
    EXPECT_TRUE(std::filesystem::exists(stick + "/HDRUSRDB.000"));
    EXPECT_EQ(m_cfg.GetExportPath(), stick);
    EXPECT_EQ(m_frame->GetMessageText(), "Exported to " + stick);

    // The next export starts where the last one wrote.
    offered.clear();
    CModalScript script;
    script.Add([&](CDialog& dlg) {
        offered.push_back(dlg.GetDlgItemPath(CInsertDiskDialog::IDC_DRIVE));
        CModalScript::Cancel()(dlg);
    });
    doc->ExportDatabase();
    EXPECT_EQ(offered, std::vector<std::string>{stick});
}

// OK, or Enter, with the drive field empty (as on a first start) says that
// a drive or folder is needed and keeps the window, the field to fill in.
TEST_F(ExportImport, EmptyDriveFieldSaysADriveIsNeededAndKeepsTheWindow)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(3);
    ASSERT_NE(doc, nullptr);
    m_cfg.m_strRootPath = m_dir.File("data/meridane/");
    m_cfg.m_strExportPath = m_cfg.m_strRootPath;
    const std::string stick = m_dir.File("stick");
    std::filesystem::create_directories(stick);
    const std::string needed = "A drive or folder is needed. Type its path, or choose it with Browse...";
    CModalScript script;
    script.Add([&](CDialog& dlg) {
        QWidget* field = dlg.GetDlgItem(CInsertDiskDialog::IDC_DRIVE);
        EXPECT_EQ(dlg.GetDlgItemPath(CInsertDiskDialog::IDC_DRIVE), "");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        dlg.GetDlgItem(CInsertDiskDialog::IDC_EXPORT_FOLDER)->setFocus();
        dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        EXPECT_EQ(m_boxes.Boxes().size(), 2u);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget(), field);
        CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, stick)(dlg);
    });
    m_boxes.Clear();
    doc->ExportDatabase();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.Seen(), std::vector<unsigned>{CInsertDiskDialog::IDD});
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    for (const auto& box : m_boxes.Boxes()) {
        EXPECT_EQ(box.text, needed);
        EXPECT_EQ(box.flags, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
    }
    EXPECT_TRUE(std::filesystem::exists(stick + "/HDRUSRDB.000"));
}

// Every member the disks announce has to arrive as a readable file: one
// that is no file on its disk, or on no disk at all, fails the import with
// the disk and the member named, and the previous import stays.
TEST_F(ExportImport, MemberThatDoesNotArriveFailsTheImport)
{
    UseSystemType(2);
    CCompanyDBDoc* doc = NewCompanySet();
    ASSERT_NE(doc, nullptr);
    const int disks = ExportADiskAMember(*doc);
    ASSERT_GE(disks, 4);
    doc->CloseDocument();
    std::string member;  // disk 3's member, as on disk
    for (const auto& [name, bytes] : FolderFiles(Disk(3)))
        if (name != "HDRUSRDB.000")
            member = name;
    ASSERT_FALSE(member.empty());
    const std::string base = member.substr(0, member.find('.'));
    const std::string drive = m_dir.File("drive");

    enum class Kind { dangling, folder, fifo, missing };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"dangling link", Kind::dangling},
                 {"folder", Kind::folder},
                 {"named pipe", Kind::fifo},
                 {"on no disk", Kind::missing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Staging());
        StagePreviousImport();
        CModalScript script;
        Insert(Disk(1), drive);
        script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, drive));
        const int last = c.kind == Kind::missing ? disks : 3;
        for (int k = 2; k <= last; ++k)
            script.Add([&, k](CDialog& dlg) {
                Insert(Disk(k), drive);
                if (k == 3) {
                    const std::string path = drive + "/" + member;
                    std::filesystem::remove(path);
                    if (c.kind == Kind::dangling) {
                        std::filesystem::create_symlink(drive + "/gone", path);
                    } else if (c.kind == Kind::folder) {
                        std::filesystem::create_directory(path);
                    } else if (c.kind == Kind::fifo) {
                        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                    }
                }
                CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, drive)(dlg);
            });
        m_boxes.Clear();
        m_commands.ImportCompanyData();
        EXPECT_TRUE(script.Done());
        const auto named = [&](const auto& box) {
            return box.text.rfind("Unable To Copy File: ", 0) == 0 &&
                   box.text.find(c.kind == Kind::missing ? base : member) != std::string::npos &&
                   (c.kind == Kind::missing ||
                    box.text.find("Disk 3 of " + std::to_string(disks)) != std::string::npos);
        };
        EXPECT_TRUE(std::any_of(m_boxes.Boxes().begin(), m_boxes.Boxes().end(), named));
        EXPECT_FALSE(Shown("Import Completed Successfully"));
        EXPECT_EQ(GetCompanyDocument(), nullptr);
        ExpectPreviousImportKept();
    }
}

// A member longer than its header says is refused before it is copied,
// whatever its size; nothing is staged.
TEST_F(ExportImport, MemberBeyondItsLengthIsRefusedBeforeCopying)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(20);
    ASSERT_NE(doc, nullptr);
    CDBDoc::SetExportDiskBytes(1);
    const int disks = Export(*doc);
    CDBDoc::SetExportDiskBytes(0);
    ASSERT_GE(disks, 2);
    doc->CloseDocument();
    StagePreviousImport();
    std::string member;
    for (const auto& [name, bytes] : FolderFiles(Disk(2)))
        if (name != "HDRUSRDB.000")
            member = name;
    ASSERT_FALSE(member.empty());
    std::filesystem::resize_file(Disk(2) + "/" + member, std::uintmax_t{256} << 20);  // sparse

    CModalScript script;
    script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, Disk(1)));
    script.Add(CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, Disk(2)));
    m_boxes.Clear();
    m_commands.ImportFmsPilotData();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(std::any_of(m_boxes.Boxes().begin(), m_boxes.Boxes().end(), [&](const auto& box) {
        return box.text.rfind("Unable To Copy File: " + Disk(2) + "/" + member, 0) == 0 &&
               box.text.find("Disk 2 of " + std::to_string(disks)) != std::string::npos;
    }));
    EXPECT_FALSE(Shown("Import Completed Successfully"));
    EXPECT_EQ(GetPilotDocument(), nullptr);
    ExpectPreviousImportKept();
}

// Two exports of a set within one second (the clock stands still here),
// the set changed between them: a disk of the second is not a disk of the
// first series.
TEST_F(ExportImport, DiskOfAnotherExportInTheSameSecondIsRefused)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(20);
    ASSERT_NE(doc, nullptr);
    CDBDoc::SetExportDiskBytes(1);
    const int first = Export(*doc, "a");
    CWaypointRec wpt;
    wpt.SetIdent("P0999");
    wpt.SetPosition(CDbLatLon(39.5 * kDeg), CDbLatLon(-73.0 * kDeg));
    EXPECT_GE(doc->AddWaypoint(wpt), 0);
    const int second = Export(*doc, "b");
    CDBDoc::SetExportDiskBytes(0);
    ASSERT_GE(first, 2);
    ASSERT_EQ(first, second);
    doc->CloseDocument();

    CModalScript script;
    script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, m_dir.File("a1")));
    for (int k = 2; k <= first; ++k)
        script.Add(
            CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, m_dir.File("b" + std::to_string(k))));
    script.Add(CModalScript::Cancel());
    m_boxes.Clear();
    m_commands.ImportFmsPilotData();
    EXPECT_TRUE(Shown("This is not the correct disk - Check disk order and retry."));
    EXPECT_FALSE(Shown("Import Completed Successfully"));
    EXPECT_EQ(GetPilotDocument(), nullptr);
}

}  // namespace

// An export leaves the set as it was, cancelled at the first Insert Disk or
// written: the pages of its empty members keep their counts and maxima, and
// an unchanged set stays unchanged (Close asks nothing).
TEST_F(ExportImport, ExportLeavesTheSetAndItsPagesAsTheyWere)
{
    // Every page's count line, each page shown once.
    const auto pageLines = [](CDBDoc& doc) {
        std::vector<std::string> lines;
        CTabbedView* view = doc.GetFirstView();
        for (int page = 0; view && page < view->GetPageCount(); ++page)
            view->ActivatePage(page);
        for (QLabel* label : doc.GetFrame()->findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral("Max")))
                lines.push_back(label->text().toStdString());
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "written");
        UseSystemType(3);
        CPilotDBDoc* doc = NewPilotSet(3);
        ASSERT_NE(doc, nullptr);
        ChooseFolder(m_dir.File(cancelled ? "crew1" : "crew2"));
        doc->SaveDatabaseAs();
        ASSERT_FALSE(doc->IsModified());
        doc->UpdateAllViews();
        const std::vector<std::string> before = pageLines(*doc);
        ASSERT_GE(before.size(), 4u);
        const int members = doc->GetSet().GetDatabaseCount();
        if (cancelled) {
            CModalScript script;
            script.Add(CModalScript::Cancel());
            doc->ExportDatabase();
            EXPECT_TRUE(script.Done());
        } else {
            EXPECT_EQ(Export(*doc), 1);
        }
        EXPECT_EQ(pageLines(*doc), before);
        EXPECT_EQ(doc->GetSet().GetDatabaseCount(), members);
        EXPECT_FALSE(doc->IsModified());
        m_boxes.Clear();
        doc->GetFrame()->close();
        Pump();
        EXPECT_EQ(GetPilotDocument(), nullptr);
        EXPECT_TRUE(m_boxes.Boxes().empty());
    }
}

// Import with a modified set open: what stops the import and can be known
// before (the destination held by another writer, a disk of no set of the
// kind) is told before the save question, and the set stays open; an
// import that can start asks, closes the set and imports.
TEST_F(ExportImport, ImportWithAnOpenSetTellsWhatStopsItBeforeAsking)
{
    UseSystemType(3);
    CCompanyDBDoc* company = NewCompanySet();
    ASSERT_NE(company, nullptr);
    ASSERT_EQ(Export(*company, "company"), 1);
    CPilotDBDoc* pilot = NewPilotSet(3);
    ASSERT_NE(pilot, nullptr);
    StagePreviousImport();
    const std::string blank = m_dir.File("blank");
    std::filesystem::create_directories(blank);
    const std::string held = "Unable to clear destination directory\n\nThe folder " + Staging() +
                             " is being written by another save or install. Try again when it has finished.";
    const std::string question = "Would you like to save your changes?";
    const struct {
        const char* name;
        bool company;
        std::string source;
        bool holdDestination;
        std::vector<std::string> texts;  // empty: imported
        bool askedAgain;                 // the disk asked for again (and cancelled)
    } cases[] = {
        {"Import Company into a folder being written", true, m_dir.File("company1"), true, {held}, false},
        // As the import's check of a disk says it, then the disk asked for.
        {"Import Company of an empty disk",
         true,
         blank,
         false,
         {"The selected database is missing. Check source.", "Error Reading Header File"},
         true},
        {"Import Pilot of a company disk",
         false,
         m_dir.File("company1"),
         false,
         {"Not A Pilot Database disk\nThis is a Company Database disk: import it with Import Company "
          "Database."},
         true},
        {"Import Company", true, m_dir.File("company1"), false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDBDoc* open = c.company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument();
        ASSERT_NE(open, nullptr);
        open->SetModifiedFlag(true);
        CAtomicFolderWriter other(Staging(), [](const std::string&) { return false; });
        if (c.holdDestination) {
            ASSERT_TRUE(other.Begin());
        }
        CModalScript script;
        script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, c.source));
        if (c.askedAgain)
            script.Add(CModalScript::Cancel());
        m_boxes.Clear();
        // No, were it asked: the set would close unsaved.
        m_boxes.Answer(IDNO);
        if (c.company)
            m_commands.OnDatabaseImportCompany();
        else
            m_commands.OnDatabaseImportPilotData();
        other.Abandon();
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(std::count(script.Seen().begin(), script.Seen().end(), unsigned{CInsertDiskDialog::IDD}),
                  c.askedAgain ? 1 : 0);
        ASSERT_FALSE(m_boxes.Boxes().empty());
        if (!c.texts.empty()) {
            std::vector<std::string> texts;
            for (const auto& box : m_boxes.Boxes())
                texts.push_back(box.text);
            EXPECT_EQ(texts, c.texts);
            EXPECT_EQ(c.company ? static_cast<CDBDoc*>(GetCompanyDocument()) : GetPilotDocument(), open);
            EXPECT_TRUE(open->IsModified());
            ExpectPreviousImportKept();
            continue;
        }
        EXPECT_EQ(m_boxes.Boxes()[0].text, question);
        EXPECT_TRUE(Shown("Import Completed Successfully"));
        // The set imported in place of the one closed unsaved.
        ASSERT_NE(GetCompanyDocument(), nullptr);
        EXPECT_TRUE(GetCompanyDocument()->m_bImported);
    }
}

// Import Pilot with a modified pilot set open and disk 2 of its export
// offered first: the disk is refused and asked for again, as with no set
// open, until disk 1 is in or the user cancels. The set is asked about and
// closed only once disk 1 is in; cancelled, it stays open as it was.
TEST_F(ExportImport, WrongFirstDiskWithASetOpenIsAskedForAgain)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(60);
    ASSERT_NE(doc, nullptr);
    const int disks = ExportADiskAMember(*doc);
    ASSERT_GE(disks, 2);
    StagePreviousImport();
    const std::string wrong = "This is not the correct disk - Check disk order and retry.";
    const std::string question = "Would you like to save your changes?";
    const auto boxTexts = [this] {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    };
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "disk 2 twice, then Cancel" : "disk 2, then disk 1");
        ASSERT_EQ(GetPilotDocument(), doc);
        doc->SetModifiedFlag(true);
        CModalScript script;
        script.Add(CModalScript::SetTextAndOk(CFileCopyDlg::IDC_SOURCE, Disk(2)));
        // Each time the disk is refused: its message, then the drive dialog
        // asking for the first disk, the set not yet asked about.
        std::vector<std::vector<std::string>> before;
        const auto askFirst = [&](CModalScript::Step then) {
            return [&, then](CDialog& dlg) {
                EXPECT_EQ(dlg.GetDlgItemText(CInsertDiskDialog::IDC_PROMPT), "Please Insert Disk in Drive:");
                before.push_back(boxTexts());
                then(dlg);
            };
        };
        if (cancel) {
            script.Add(askFirst(CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, Disk(2))));
            script.Add(askFirst(CModalScript::Cancel()));
        } else {
            script.Add(askFirst(CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, Disk(1))));
            for (int k = 2; k <= disks; ++k)
                script.Add(CModalScript::SetTextAndOk(CInsertDiskDialog::IDC_DRIVE, Disk(k)));
        }
        m_boxes.Clear();
        for (int i = 0; i < (cancel ? 2 : 1); ++i)
            m_boxes.Answer(IDOK);
        if (!cancel)
            m_boxes.Answer(IDNO);  // the set closes unsaved
        m_commands.OnDatabaseImportPilotData();
        EXPECT_TRUE(script.Done());
        if (cancel) {
            EXPECT_EQ(before, (std::vector<std::vector<std::string>>{{wrong}, {wrong, wrong}}));
            EXPECT_EQ(boxTexts(), (std::vector<std::string>{wrong, wrong}));
            EXPECT_EQ(GetPilotDocument(), doc);
            EXPECT_TRUE(doc->IsModified());
            ExpectPreviousImportKept();
            continue;
        }
        EXPECT_EQ(before, (std::vector<std::vector<std::string>>{{wrong}}));
        const std::vector<std::string> texts = boxTexts();
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[0], wrong);
        EXPECT_EQ(texts[1], question);
        EXPECT_TRUE(Shown("Import Completed Successfully"));
        ASSERT_NE(GetPilotDocument(), nullptr);
        EXPECT_TRUE(GetPilotDocument()->m_bImported);
    }
}

// An import into a folder that another save is writing shows its wait in
// the busy window, as a save's wait shows, then imports once the folder is
// free; an import that need not wait shows no busy window for the lock.
TEST_F(ExportImport, ImportShowsItsWaitForTheFolder)
{
    UseSystemType(3);
    CPilotDBDoc* doc = NewPilotSet(3);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Export(*doc), 1);
    doc->CloseDocument();
    Pump();
    StagePreviousImport();
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held by a save" : "free");
        CAtomicFolderWriter other(Staging(), [](const std::string&) { return false; });
        if (held) {
            ASSERT_TRUE(other.Begin());
        }
        std::set<std::string> shown;
        int tries = 0;
        const FolderLockFaultHook before = SetFolderLockFault([&](ELockCall, const std::string& path) {
            NoteBusyWindows(shown);
            // The save ends after a few tries of the import (before a
            // try, not between it and its look at who holds the folder).
            if (held && path == Staging() && ++tries == 5)
                other.Abandon();
            return 0;
        });
        m_boxes.Clear();
        Import(false, 1);
        SetFolderLockFault(before);
        EXPECT_EQ(shown, held ? std::set<std::string>{"Waiting to import into\n" + Staging() +
                                                      "\nwhile it is being written elsewhere..."}
                              : std::set<std::string>{});
        EXPECT_TRUE(Shown("Import Completed Successfully"));
        // The status bar says what was done last, not the export.
        EXPECT_EQ(m_frame->GetMessageText(), "Import Completed Successfully");
        ASSERT_NE(GetPilotDocument(), nullptr);
        GetPilotDocument()->SetModifiedFlag(false);
        GetPilotDocument()->CloseDocument();
        Pump();
    }
}
