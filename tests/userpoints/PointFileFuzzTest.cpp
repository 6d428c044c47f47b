#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "UserPointBuilder.h"
#include "platform/core/File.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// Damaged point and reference files: cut short or with one bit flipped
// (then resealed with correct checksums, so that the readers see the
// damage), every file loads cleanly or fails with a load status; nothing
// crashes, hangs or reads outside the file (the sanitizer build runs this).
namespace {
using Bytes = std::vector<unsigned char>;

constexpr const char* kPoints = R"(
system 2
waypoint WMOVE 1 0 ref1=MOVED:0:0:0xA1
waypoint WTWO 45 -122 ref1=GONE:5:5:0xA1 ref2=SEA:47.4354:-122.3097:0xA3
waypoint BF 3 3
airport PAPT 46 -121 elev=100 var=3 ref1=GONE:5:5:0xA1 ref2=SEA:47.4354:-122.3097:0xA1
alignment AMOVE 45 -120 ref1=MOVED:0:0:0xA1
cwaypoint CWPT 41 -101
)";

struct Member {
    const char* file;
    std::function<std::unique_ptr<CBaseDatabase>()> make;
};

template <class Db>
std::unique_ptr<CBaseDatabase> Make()
{
    auto db = std::make_unique<Db>();
    db->SetSystemType(2);
    return db;
}

class PointFileFuzz : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;

    // Loads a damaged copy; with a good status the database is used a little.
    void LoadDamaged(const Member& m, const Bytes& bytes, bool reseal)
    {
        const std::string path = dir.File("DAMAGED.001");
        WriteAllBytes(path, bytes);
        std::unique_ptr<CBaseDatabase> db = m.make();
        if (reseal) {
            CFile file;
            ASSERT_TRUE(file.Open(path, CFile::modeReadWrite));
            db->WriteChecksums(file);
            file.Close();
        }
        const int status = db->LoadFileSerialize(path);
        if (status != CBaseDatabase::loadOK) {
            EXPECT_EQ(db->GetRecordCount(), 0);
            return;
        }
        EXPECT_LE(db->GetRecordCount(), 5000);
        CStringArray ids;
        db->GetIDList(ids);
        if (auto* refs = dynamic_cast<CPilotWptRefDB*>(db.get())) {
            CPilotWaypointDB points;
            points.SetSystemType(2);
            ASSERT_TRUE(points.LoadFileSerialize(dir.File("WPT.001")) == 0);
            points.ResolveRefLinks(*refs);
        }
    }
};
}  // namespace

TEST_F(PointFileFuzz, TruncatedAndFlippedFilesLoadOrFail)
{
    CUserPointFiles files;
    std::string error;
    ASSERT_TRUE(ParseUserPoints(kPoints, files, error)) << error;
    ASSERT_TRUE(WritePilotPointFiles(files, dir.Path(), 1, error)) << error;
    ASSERT_TRUE(WriteCompanyPointFiles(files, dir.Path(), 2, error)) << error;

    const Member members[] = {
        {"WPT.001", Make<CPilotWaypointDB>},     {"AIRPORT.001", Make<CPilotAirportDB>},
        {"ALNMNT.001", Make<CPilotAlignmentDB>}, {"WPTREF.001", Make<CPilotWptRefDB>},
        {"APTREF.001", Make<CPilotAptRefDB>},    {"WPT.002", Make<CCompanyWaypointDB>},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.file);
        const Bytes good = ReadAllBytes(dir.File(m.file));
        ASSERT_GT(good.size(), 32u);
        // The undamaged file loads.
        LoadDamaged(m, good, false);
        // Cut at every length up to past the headers, then in steps.
        const std::size_t stride = std::max<std::size_t>(13, good.size() / 40);
        for (std::size_t n = 0; n < good.size(); n += n < 48 ? 1 : stride)
            LoadDamaged(m, Bytes(good.begin(), good.begin() + static_cast<long>(n)), true);
        // One bit flipped: through the headers and the first records at every
        // byte, farther on at a stride; resealed and as it is.
        for (std::size_t at = 0; at < good.size(); at += at < 96 ? 1 : stride + 16) {
            Bytes bad = good;
            bad[at] = static_cast<unsigned char>(bad[at] ^ (at % 2 ? 0x80 : 0x01));
            LoadDamaged(m, bad, true);
            if (at < 32)
                LoadDamaged(m, bad, false);
        }
    }
}
