#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/CompanyOpen.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "UserSetFixture.h"
#include "foundation/DbLatLon.h"
#include "foundation/GenStr.h"
#include "foundation/KeptFolderTexts.h"
#include "foundation/SetFiles.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "support/FolderKill.h"

// Company and pilot sets whose file names are in lower case (a stick that
// shows short names in lower case, a copy by a tool that lower-cases):
// they are the same sets as in upper case, for every save, however it
// commits.
namespace {

using Files = std::vector<std::pair<std::string, std::vector<unsigned char>>>;
constexpr double kDeg = 0.017453292519943295;

class LowerCaseSet : public UserSetTest {
protected:
    LowerCaseSet() { UseSystemType(2); }

    // A set of the kind with n waypoints (and, for a pilot set, an airport).
    std::unique_ptr<CUserDBSet> MakeSet(bool company, int n)
    {
        if (company) {
            auto set = std::make_unique<CCompanyDBSet>();
            set->SetSystemType(2);
            EXPECT_EQ(set->eCreateNew(m_dir.File("unused")), 0);
            std::string text = "title ACME AIR\nairport KAAA 40.5 -73.25\n";
            for (int i = 0; i < n; ++i)
                text +=
                    "waypoint W" + std::to_string(100 + i) + " " + std::to_string(40 + i * 0.01) + " -72.0\n";
            std::string error;
            EXPECT_TRUE(BuildCompanySet(text, *set, error)) << error;
            return set;
        }
        auto set = std::make_unique<CPilotDBSet>();
        set->SetSystemType(2);
        set->SetSetKind(2);
        EXPECT_EQ(set->CreateEmptySet(m_dir.File("unused"), 2), 0);
        set->SetNavSet(&m_nav);
        set->CreateDatabase(CPilotDBSet::typeAirport);
        CAirportRec airport;
        airport.SetIdent("KPLT");
        airport.SetPosition(CDbLatLon(41.25 * kDeg), CDbLatLon(-72.5 * kDeg));
        EXPECT_GE(set->AddRecord(CPilotDBSet::typeAirport, airport), 0);
        set->CreateDatabase(CPilotDBSet::typeWaypoint);
        for (int i = 0; i < n; ++i) {
            CWaypointRec waypoint;
            waypoint.SetIdent("P" + std::to_string(100 + i));
            waypoint.SetPosition(CDbLatLon((40 + i * 0.01) * kDeg), CDbLatLon(-73.0 * kDeg));
            EXPECT_GE(set->AddRecord(CPilotDBSet::typeWaypoint, waypoint), 0);
        }
        return set;
    }

    // The record counts of the set a folder opens as, as the open commands
    // open it; empty when it does not open.
    std::vector<int> OpenedCounts(bool company, const std::string& folder)
    {
        std::unique_ptr<CUserDBSet> set;
        if (company) {
            auto opened = std::make_unique<CCompanyDBSet>();
            if (!OpenCompanyFolder(*opened, folder, 2).opened)
                return {};
            set = std::move(opened);
        } else {
            std::string header;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (UpperAscii(entry.path().filename().string()) == "HDRUSRDB.000")
                    header = entry.path().string();
            const int mode = header.empty() ? 4 : GetPilotHeaderFileMode(header);
            if (mode == 4)
                return {};
            auto opened = std::make_unique<CPilotDBSet>();
            opened->SetNavSet(&m_nav);
            opened->SetSystemType(mode);
            if (opened->eLoadFromPath(folder) != 0)
                return {};
            set = std::move(opened);
        }
        std::vector<int> counts;
        for (int i = 0; i < set->GetDatabaseCount(); ++i)
            counts.push_back(set->GetDatabaseAt(i)->GetRecordCount());
        return counts;
    }

    // Every file of a folder renamed to lower case.
    static void LowerCaseNames(const std::string& folder)
    {
        for (const auto& [name, bytes] : FolderFiles(folder)) {
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            std::filesystem::rename(folder + "/" + name, folder + "/" + lower);
        }
    }

    // The set's files (numbered), temporaries left out.
    static Files SetFiles(const std::string& folder)
    {
        Files files = FolderFiles(folder);
        std::erase_if(files,
                      [](const auto& f) { return IsTemporaryName(f.first) || !IsSetFileName(f.first); });
        return files;
    }
};

// A set saved in lower case over a lower-case set, one file at a time
// (the folder holds a folder of the user's, or is a mount point): killed
// before any step, or with one I/O error at the first member put in place,
// the folder opens whole as the previous set or the saved one (the saved
// one exactly when the save says so), or holds no header and a kept folder
// holds the previous set whole.
TEST_F(LowerCaseSet, SavedFileByFileOpensAsOneSetOrKeepsThePrevious)
{
    const struct {
        const char* name;
        bool company;
        bool subfolder;  // else a mount point
    } cases[] = {
        {"company, folder in the set folder", true, true},
        {"company, mount point", true, false},
        {"pilot, folder in the set folder", false, true},
        {"pilot, mount point", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto previous = MakeSet(c.company, 40);
        auto saved = MakeSet(c.company, 3);
        const std::string folder = m_dir.File("sets/set");
        Files previousFiles;
        const auto prepare = [&] {
            std::filesystem::remove_all(m_dir.File("sets"));
            std::filesystem::create_directories(folder);
            // A folder made anew each time: chosen for the save (Save As).
            previous->ChooseFolder(folder);
            ASSERT_TRUE(previous->SaveSetToFolder(folder).Saved());
            LowerCaseNames(folder);
            previousFiles = SetFiles(folder);
            WriteAllBytes(folder + "/NOTES.TXT", {'n'});
            if (c.subfolder)
                std::filesystem::create_directories(folder + "/sub");
        };
        prepare();
        const std::vector<int> previousCounts = OpenedCounts(c.company, folder);
        ASSERT_FALSE(previousCounts.empty());
        const FileOpFaultHook base = ExchangeFault({"", c.subfolder ? 0 : EXDEV});
        // What the folder opens as: "previous", "saved", or "none" beside
        // the previous set kept whole.
        const auto opensAs = [&] {
            EXPECT_EQ(ReadAllBytes(folder + "/NOTES.TXT"), std::vector<unsigned char>{'n'});
            const std::vector<std::string> kept = KeptOnDisk(folder);
            for (const auto& keptFolder : kept)
                EXPECT_EQ(SetFiles(keptFolder), previousFiles) << keptFolder;
            const std::vector<int> counts = OpenedCounts(c.company, folder);
            if (counts.empty()) {
                // The open gave a kept folder on its way out its visible
                // name; its refusal names the latest kept folder.
                const std::vector<std::string> named = CAtomicFolderWriter::FindKeptPrevious(folder);
                EXPECT_FALSE(named.empty()) << ::testing::PrintToString(FolderEntries(folder));
                if (!named.empty()) {
                    EXPECT_NE(KeptPreviousNotice(folder, EKeptBy::save).find("\n" + named.front()),
                              std::string::npos);
                }
                return std::string("none");
            }
            if (counts == previousCounts) {
                EXPECT_EQ(SetFiles(folder), previousFiles);
                return std::string("previous");
            }
            EXPECT_EQ(counts, OpenedCounts(c.company, m_dir.File("saved-" + std::string(c.name))));
            return std::string("saved");
        };
        std::filesystem::create_directories(m_dir.File("saved-" + std::string(c.name)));
        ASSERT_TRUE(saved->SaveSetToFolder(m_dir.File("saved-" + std::string(c.name))).Saved());

        // One I/O error as the first member is put in place.
        {
            prepare();
            bool failed = false;
            const FileOpFaultHook previousHook =
                SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
                    const std::filesystem::path into(to);
                    if (!failed && op == EFileOp::rename && into.parent_path() == folder &&
                        UpperAscii(into.filename().string()) != "HDRUSRDB.000" &&
                        into.filename().string().find('.') != std::string::npos &&
                        std::isdigit(static_cast<unsigned char>(to.back()))) {
                        failed = true;
                        return EIO;
                    }
                    return base(op, from, to);
                });
            saved->ChooseFolder(folder);
            const CSaveResult result = saved->SaveSetToFolder(folder);
            SetFileOpFault(previousHook);
            EXPECT_TRUE(failed);
            const std::string state = opensAs();
            EXPECT_EQ(result.Saved(), state == "saved") << state;
            EXPECT_NE(state, "none");
        }
        // Killed before every step.
        int headerless = 0;
        EXPECT_GE(KillAtEveryFolderStep(
                      prepare,
                      [&] {
                          saved->ChooseFolder(folder);
                          saved->SaveSetToFolder(folder);
                      },
                      [&](int) {
                          if (opensAs() == "none")
                              ++headerless;
                      },
                      base),
                  8);
        EXPECT_GT(headerless, 0);
    }
}

}  // namespace
