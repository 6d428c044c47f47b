/*
 * Damages the procedure files of a small navigation database and loads the whole folder after each
 * change. For each tested group the folder is built once from the text in kFolder; each round then
 * alters one file in memory, recomputes its length and checks with Reseal, writes it, loads the
 * folder and puts the original bytes back. A load that succeeds is walked by Exercise, which drops
 * the results because only a crash or a sanitizer report matters there. A load that fails must
 * leave the set empty.
 */
#include <gtest/gtest.h>
#include <random>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppApproachDB.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "DATABASE/NAVDB/JeppSidDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "support/TempDir.h"

namespace {
using Bytes = std::vector<unsigned char>;

// The sid and approach sections become the two procedure files that get damaged; the other
// sections supply the airport, runway and fixes they name. The test asserts exactly two targets,
// so a section that adds another procedure file needs that count changed too.
const char* const kFolder =
    "region USA\n"
    "airport KSEA 47.4490 -122.3093\n"
    "runway KSEA 16L 47.4638 -122.3081 heading=163\n"
    "vor SEA 47.4354 -122.3097 freq=116.80\n"
    "terminal ALPHA 47.5000 -122.2000\n"
    "terminal BRAVO 47.6000 -122.1000\n"
    "sid KSEA\n"
    "proc SUMMA2\nseg 0x00 rwy=16L\nleg CA crs=163 alt2=1500 alt=3:1500\nleg DF fix=TER:ALPHA\n"
    "seg 0x50\nleg TF fix=TER:BRAVO speed=250:2 rnp=1\nleg HF fix=TER:BRAVO hold=1min crs=10\n"
    "seg 0x60 name=ELMAA\nleg RF fix=TER:ALPHA center=TER:BRAVO ext2=7\nleg CONT0 fix=NAV:SEA\n"
    "proc HAWK1\nseg 0x50\nleg VR crs=90 rad=180 fix=NAV:SEA\nleg FD crs=9 dist=5 fix=NAV:SEA\n"
    "approach KSEA\n"
    "appr type=0x66 flags=5 facility=NAV:SEA\n"
    "seg 0x80 name=TRANS\nleg IF fix=TER:ALPHA\nleg PI crs=160 dist=10 fix=TER:ALPHA\n"
    "seg 0x70 rwy=16L\nleg IF fix=TER:ALPHA\nleg CF crs=163 fix=TER:BRAVO role=FAF alt=6:1:2\n"
    "leg TF fix=RWY:KSEA/16L role=EOA\nleg CONT3 value=0x0117 fix=0x17:0\n"
    "seg 0x90 name=MISS\nleg VA crs=163 alt2=900\nleg HM crs=163 fix=TER:ALPHA hold=4\n"
    "appr type=4\nseg 0x74 rwy=16L\nleg TF fix=TER:ALPHA\n";

// Makes a mutated member file pass the checksum and length checks, so that
// only the records decide the load.
void Reseal(Bytes& b, int group)
{
    // The file header takes 16 bytes in group 3 and 8 otherwise. The 16-byte data header follows
    // at h, with the length at h + 4 and the sum at h + 12.
    const std::size_t h = group == 3 ? 16 : 8;
    if (b.size() < h + 16)
        return;
    // The length goes in before the sum, which covers the bytes it is stored in. It counts from h,
    // so a 124-byte file of group 0 stores 116.
    PutBE32(static_cast<std::uint32_t>(b.size() - h), b.data() + h + 4);
    const std::uint32_t data = ByteSum(b.data() + h, 12) + ByteSum(b.data() + h + 16, b.size() - h - 16);
    // With the negated sum stored, this word plus the byte sum of all other data bytes wraps to 0
    // in 32 bits.
    PutBE32(0u - data, b.data() + h + 12);
    if (group == 3) {
        // Covers bytes 16 to 31, the data header, so the length and sum must already be final.
        PutBE32(Crc32Q(b.data() + 16, 16), b.data() + 10);
        // Has to come last, because it also covers the CRC just written at byte 10.
        PutBE32(Crc32Q(b.data() + 4, b.size() - 4), b.data());
    } else {
        PutBE16(static_cast<std::uint16_t>(0u - ByteSum(b.data() + 2, h - 2)), b.data());
    }
}

// Everything a loaded procedure database offers, for the sanitizers to watch.
void Exercise(CJeppesenDBSet& set)
{
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        auto* db = dynamic_cast<CJeppProceduralDB*>(set.GetDatabaseAt(m));
        // A runway database can pass the first cast as well, so it is filtered out by its own
        // type.
        if (!db || dynamic_cast<CJeppRunwayDB*>(db))
            continue;
        for (int r = 0; r < db->GetRecordCount(); ++r) {
            CProceduralDataRecord* rec = db->pGetPDR(r);
            (void)rec->PackProcedures();
            CStringArray names;
            CKeyList keys;
            db->ListProcedures(rec->GetAirportKey(), CVkrDatabaseKey(m, -1, -1, -1, -1, 3), names, keys);
            if (auto* appr = dynamic_cast<CJeppApproachDB*>(db)) {
                CStringArray c[7];
                appr->ListApproachDetails(rec->GetAirportKey(), CVkrDatabaseKey(m, -1, -1, -1, -1, 3), 0,
                                          c[0], c[1], keys, c[2], c[3], c[4], c[5], c[6]);
            }
            for (int p = 0; p < rec->GetProcedureCount(); ++p) {
                CPDRProcedure* proc = rec->GetProcedure(p);
                CRouteElList list;
                CRouteElListRec* row = list.AddRow(0);
                proc->GetRouteDisplayRec(&set, *row, CVkrDatabaseKey(m, r, p, -1, -1, 3));
                (void)proc->GetInfo();
                for (int s = 0; s < proc->GetSegmentCount(); ++s) {
                    CProceduralSegment* seg = proc->GetSegment(s);
                    seg->GetRouteDisplayRec(&set, *row, CVkrDatabaseKey(m, r, p, s, -1, 3));
                    for (int l = 0; l < seg->GetLegCount(); ++l)
                        (void)seg->GetLeg(l)->GetLegMnemonic();
                }
            }
        }
    }
}
}  // namespace

// Truncated and bit-flipped procedure files, resealed so that their checks
// pass: the load ends with status 10 or loads cleanly, never more.
TEST(ProcFuzz, DamagedProcedureFilesFailCleanly)
{
    for (int group : {0, 2, 3}) {
        SCOPED_TRACE(group);
        const int cycle = group == 0 ? 300 : group == 2 ? 800 : 1700;
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(ParseNavDbDescription("header group=" + std::to_string(group) + " cycle=" +
                                              std::to_string(cycle) + " expires=2030-01-28\n" + kFolder,
                                          desc, error))
            << error;
        CTempDir dir;
        std::vector<std::string> written;
        ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error, &written)) << error;
        std::vector<std::string> targets;
        // The list of written files has one entry ahead of those for desc.files, hence the index
        // shifted by one.
        for (std::size_t i = 0; i < desc.files.size(); ++i)
            if (desc.files[i]->procedures)
                targets.push_back(dir.File(written[i + 1]));
        ASSERT_EQ(targets.size(), 2u);

        // A fixed seed per group repeats the same damage on each run, so a reported round can be
        // replayed.
        std::mt19937 rng(static_cast<unsigned>(1234 + group));
        const std::size_t h = group == 3 ? 16 : 8;
        int loaded = 0, failed = 0;
        for (int round = 0; round < 120; ++round) {
            const std::string& path = targets[static_cast<std::size_t>(round) % targets.size()];
            const Bytes original = ReadAllBytes(path);
            Bytes b = original;
            const std::size_t body = h + 16;
            // The range is inclusive and starts behind both headers, so even the shortest
            // truncation leaves Reseal a complete data header.
            std::uniform_int_distribution<std::size_t> at(body, b.size() - 1);
            switch (round % 4) {
                case 0:  // truncated
                    b.resize(at(rng));
                    break;
                case 1:  // one bit flipped
                    b[at(rng)] ^= static_cast<unsigned char>(1u << (rng() % 8));
                    break;
                case 2:  // several bits flipped
                    // The draws may hit the same bit twice and restore it, so a clean load is a
                    // valid outcome here.
                    for (int k = 0; k < 4; ++k)
                        b[at(rng)] ^= static_cast<unsigned char>(1u << (rng() % 8));
                    break;
                default:  // a byte replaced, or the record count changed
                    if (rng() % 3 == 0)
                        PutBE16(static_cast<std::uint16_t>(rng()), b.data() + h);
                    else
                        b[at(rng)] = static_cast<unsigned char>(rng());
                    break;
            }
            Reseal(b, group);
            WriteAllBytes(path, b);
            CJeppesenDBSet set;
            int cancel = 0;
            const int status = set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false);
            ASSERT_TRUE(status == 0 || status == 10) << "status " << status << " round " << round;
            if (status == 0) {
                ++loaded;
                Exercise(set);
            } else {
                ++failed;
                EXPECT_EQ(set.GetDatabaseCount(), 0);
            }
            // Without this the damage would pile up, and a later round on the other file would
            // still load this one broken.
            WriteAllBytes(path, original);
        }
        // Both outcomes occur.
        EXPECT_GT(loaded, 0);
        // If no round loaded, Reseal would probably no longer match the file layout; if none
        // failed, the damage would not be reaching the record checks.
        EXPECT_GT(failed, 0);
    }
}
