/*
 * Checks how procedural records are read, refused, queried and written back. The ProcTestUtil.h
 * helpers pack text descriptions into bytes; RecordBytes puts a record header in front, and
 * ReadRecord runs the result through Serialize and turns an exception into an Outcome. The later
 * tests build a database from a description instead and check the texts and the key lookup of its
 * procedures and segments. The group number matters in the byte tests because it sets the header
 * lengths and so the place of the bytes behind them. Point databases are added through CTestSet
 * where names or fixes have to resolve.
 */
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "ProcTestUtil.h"
#include "platform/core/Archive.h"
#include "support/TempDir.h"
#include "support/TestPointDB.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Several tests rely on the counts and positions in this text. SUMMA2 has five segments with 1, 1,
// 4, 1 and 1 legs, and HAWKZ4 has one segment with one leg, which makes 6 segments and 9 legs.
// Segment 2 is the common one and segment 4 the 0x10 runway transition, so a segment inserted
// before them shifts the expected key parts.
const char* const kSid =
    "record airport=0x12:0\n"
    "proc SUMMA2\n"
    "seg 0x00 rwy=24\nleg TF fix=0x14:1\n"
    "seg 0x00 rwy=24L\nleg TF fix=0x14:2\n"
    "seg 0x50\nleg TF fix=0x14:3\nleg TF fix=0x14:4\nleg TF fix=0x14:5\nleg TF fix=0x14:6\n"
    "seg 0x60 name=ELMAA\nleg TF fix=0x14:7\n"
    "seg 0x10 rwy=16\nleg TF fix=0x14:8\n"
    "proc HAWKZ4\n"
    "seg 0x50\nleg DF fix=0x14:9\n";

// A record as a file holds it: header (by group) and packed procedures.
Bytes RecordBytes(const Bytes& packed, int group, std::uint8_t airportType = 0x12)
{
    // Groups 2 and up have one header byte more. Bytes 0-1 hold the length, byte 2 the airport
    // type, bytes 3-4 the airport index and byte 5, where present, the extra byte.
    const std::size_t h = group >= 2 ? 6 : 5;
    Bytes b(h);
    // The stored length includes the header: 40 packed bytes in group 2 give 46. The cast keeps 16
    // bits, so header and packed bytes together must not exceed 65535.
    PutBE16(static_cast<std::uint16_t>(packed.size() + h), b.data());
    b[2] = airportType;
    // The index is 7 whatever airport the description names (kSid has 0x12:0).
    // KeepsTheHeaderAndWritesItBack expects this 7 and the 0x5A below.
    PutBE16(7, b.data() + 3);
    if (h == 6)
        b[5] = 0x5A;
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
}

// badIndex and endOfFile stand for archive exceptions, invalidFile for a file exception.
enum Outcome { wasRead, badIndex, endOfFile, invalidFile };

// Reads one record of a kind in a group from the bytes (into out, owned by
// outOwner, when given).
Outcome ReadRecord(const Bytes& bytes, int group, int kind, CProceduralDataRecord* out = nullptr,
                   CJeppProceduralDB* outOwner = nullptr)
{
    // Locals are destroyed in reverse order, so ar goes before the file it reads and the file
    // before the folder it lies in.
    CTempDir dir;
    WriteAllBytes(dir.File("rec"), bytes);
    CFile file;
    EXPECT_TRUE(file.Open(dir.File("rec"), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    CJeppProceduralDB localOwner;
    // A caller that passes out must pass outOwner too: the record is given its owner by address,
    // and localOwner ends with this call.
    CJeppProceduralDB& owner = outOwner ? *outOwner : localOwner;
    // Group, owner and kind must be set before Serialize, because the group decides the header
    // lengths and the kind decides which route types are accepted.
    owner.SetSystemType(group);
    CProceduralDataRecord local;
    CProceduralDataRecord& rec = out ? *out : local;
    rec.SetOwner(&owner);
    rec.SetProcKind(kind);
    try {
        rec.Serialize(ar);
    } catch (const CArchiveException& e) {
        // An archive cause other than badIndex is also reported as endOfFile, so that outcome does
        // not tell further causes apart.
        return e.m_cause == CArchiveException::badIndex ? badIndex : endOfFile;
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
        return invalidFile;
    }
    return wasRead;
}
}  // namespace

TEST(ProcRecord, ReadsAndRefusesRecords)
{
    const std::string sid = "record airport=0x12:0\nproc A\nseg 0x50\nleg TF fix=0x14:1\nleg IF fix=0x14:2";
    const std::string missed = "record airport=0x12:0\nproc A\nseg 0x70 rwy=24\nleg TF fix=0x14:1";
    const Bytes good0 = RecordBytes(PackDescription(sid, 0), 0);
    const Bytes good2 = RecordBytes(PackDescription(sid, 2), 2);
    Bytes unterminated = good0;
    // The mask clears the top two bits of the byte where the last leg starts. The length field
    // still matches, so the mark is the one thing missing.
    unterminated[good0.size() - 6] &= 0x3F;  // the last leg (IF, 6 bytes) loses its end mark
    Bytes shortLength = good0;
    // A length of 4 is less than the 5-byte header of group 0, which would leave -1 bytes for the
    // procedures.
    PutBE16(4, shortLength.data());
    // Three bytes are cut off while the length field keeps its value, so it promises more than the
    // file holds.
    Bytes truncated(good2.begin(), good2.end() - 3);
    std::string many = "record airport=0x12:0\nproc A\nseg 0x50\n";
    for (int i = 0; i < 256; ++i)
        many += "leg VI crs=1\n";

    // The route type is judged against the kind: 0x70 is refused for kind 0 and read for kind 1,
    // and 0x50 the other way round. Such a mismatch ends in invalidFile, while a wrong airport
    // type, length or end mark ends in badIndex.
    struct Case {
        const char* what;
        Bytes bytes;
        int group;
        int kind;
        Outcome outcome;
    } cases[] = {
        {"SID group 0", good0, 0, CProceduralDataRecord::kindSidStar, wasRead},
        {"SID group 2", good2, 2, CProceduralDataRecord::kindSidStar, wasRead},
        {"route type 0x70 in a SID record", RecordBytes(PackDescription(missed, 0), 0), 0, 0, invalidFile},
        {"route type 0x70 in an approach record", RecordBytes(PackDescription(missed, 0), 0), 0, 1, wasRead},
        {"route type 0x50 in an approach record", good0, 0, 1, invalidFile},
        {"kind not set", good0, 0, CProceduralDataRecord::kindUnset, invalidFile},
        {"airport type 0x12", RecordBytes(PackDescription(sid, 0), 0, 0x12), 0, 0, wasRead},
        {"airport type 0xF6", RecordBytes(PackDescription(sid, 0), 0, 0xF6), 0, 0, wasRead},
        {"airport type 0x13", RecordBytes(PackDescription(sid, 0), 0, 0x13), 0, 0, badIndex},
        {"airport type 0xF4", RecordBytes(PackDescription(sid, 0), 0, 0xF4), 0, 0, badIndex},
        {"record length below the header", shortLength, 0, 0, badIndex},
        {"no end-of-record mark", unterminated, 0, 0, badIndex},
        {"file ends inside the packed bytes", truncated, 2, 0, endOfFile},
        {"file ends inside the header", Bytes(good0.begin(), good0.begin() + 3), 0, 0, endOfFile},
        {"256 legs in a segment", RecordBytes(PackDescription(many, 0), 0), 0, 0, badIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadRecord(c.bytes, c.group, c.kind), c.outcome);
    }
}

TEST(ProcRecord, KeepsTheHeaderAndWritesItBack)
{
    for (int group : {0, 1, 2, 3}) {
        SCOPED_TRACE(group);
        const Bytes bytes = RecordBytes(PackDescription(kSid, group), group);
        CJeppProceduralDB owner;
        CProceduralDataRecord rec;
        // rec and owner are declared out here because the record is used after ReadRecord has
        // returned, and is written back below under the same owner and group.
        ASSERT_EQ(ReadRecord(bytes, group, 0, &rec, &owner), wasRead);
        EXPECT_EQ(rec.GetRecordLength(), bytes.size());
        EXPECT_EQ(rec.GetAirportType(), 0x12);
        EXPECT_EQ(rec.GetAirportIndex(), 7);
        EXPECT_EQ(rec.GetExtraByte(), group >= 2 ? 0x5A : 0);
        EXPECT_EQ(rec.GetProcedureCount(), 2);
        EXPECT_EQ(rec.GetSegmentTotal(), 6);
        EXPECT_EQ(rec.GetLegTotal(), 9);
        EXPECT_EQ(rec.GetProcedure(0)->GetSegmentCount(), 5);
        EXPECT_EQ(rec.GetProcedure(0)->GetSegment(2)->GetLegCount(), 4);
        EXPECT_EQ(rec.GetProcID(1), "HAWKZ4");

        CTempDir dir;
        CFile file;
        ASSERT_TRUE(file.Open(dir.File("out"), CFile::modeCreate | CFile::modeReadWrite));
        {
            CArchive ar(&file, CArchive::store);
            rec.Serialize(ar);
            // The archive is closed, and then destroyed at the end of this scope, before the file
            // under it is closed and its bytes are compared.
            ar.Close();
        }
        file.Close();
        EXPECT_EQ(ReadAllBytes(dir.File("out")), bytes);
    }
}

// Bytes after the end-of-record mark are kept and written back.
TEST(ProcRecord, KeepsBytesAfterTheEndMark)
{
    Bytes packed = PackDescription(kSid, 2);
    packed.insert(packed.end(), {1, 2, 3});
    CJeppProceduralDB db;
    db.SetSystemType(2);
    CProceduralDataRecord rec;
    // Owner and kind come first here as well, since setting the packed bytes replaces the
    // Serialize call that otherwise follows them.
    rec.SetOwner(&db);
    rec.SetProcKind(0);
    rec.SetPackedProcedures(packed.data(), packed.size());
    EXPECT_EQ(rec.PackProcedures(), packed);
    // The packed length counts the 6-byte header of group 2 together with the packed bytes,
    // including the three added at the end.
    EXPECT_EQ(rec.GetPackedLength(), packed.size() + 6);
}

// The same route type needs different lengths by group: 0x60 takes 5 bytes in group 0 and 6 in
// group 3, and 0x70 grows from 2 to 23. The low four bits make no difference in the case tested,
// as 0x74 has the same 23 bytes as 0x70.
TEST(ProcSegment, HeaderLengths)
{
    struct Case {
        std::uint8_t routeType;
        int group;
        int length;
    } cases[] = {
        {0x00, 0, 2}, {0x10, 1, 2}, {0x50, 0, 2},  {0x60, 0, 5},  {0x70, 0, 2}, {0x80, 0, 5}, {0x90, 0, 2},
        {0x00, 2, 3}, {0x60, 3, 6}, {0x70, 2, 23}, {0x74, 3, 23}, {0x80, 2, 6}, {0x90, 2, 6}, {0xA0, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProceduralSegment::GetHeaderLengthForType(c.routeType, c.group), c.length)
            << std::hex << int(c.routeType) << " group " << c.group;
}

TEST(ProcSegment, ApproachBlockAndSuffix)
{
    const std::string text =
        "record airport=0x12:0\nappr type=0x66\n"
        "seg 0x70 rwy=24L flag=0x81 a=01020304 b=0x05 c=5A1112131415161718191A1B1C1D1E\n"
        "leg TF fix=0x14:1\n";
    // The block has 20 bytes: four from a, one from b and fifteen from c. Byte 5 is therefore the
    // first byte of c, 0x5A, which is the letter Z. Route type, code and flag in front of it add
    // up to the 23 bytes that HeaderLengths expects.
    const Bytes written = PackDescription(text, 3);
    // Group 3: block byte 5 is the suffix letter; the block is written back as read.
    auto db3 = BuildProcDB(text, 3, 1);
    CProceduralSegment* seg = db3->pGetPDR(0)->GetProcedure(0)->GetSegment(0);
    EXPECT_EQ(seg->GetApproachSuffix(), 'Z');
    EXPECT_EQ(seg->GetFlagByte(), 0x81);
    EXPECT_EQ(seg->GetBlockB(), 5);
    EXPECT_EQ(db3->pGetPDR(0)->PackProcedures(), written);
    // A suffix set afterwards is what byte 5 holds.
    const std::size_t block = 6 + 3;  // procedure header, route type, code, flag
    // block + 5 is byte 14 of the packed procedures. The comparison covers the whole array, so a
    // change to another byte would fail too.
    seg->SetApproachSuffix('Y');
    Bytes changed = written;
    changed[block + 5] = 'Y';
    EXPECT_EQ(db3->pGetPDR(0)->PackProcedures(), changed);
    // A suffix given without a block goes to byte 5 alone.
    const Bytes lettered = PackDescription(
        "record airport=0x12:0\nappr type=0x66\nseg 0x70 rwy=24L suffix=X\nleg TF fix=0x14:1\n", 3);
    // This has to stop the test if it fails, because the lines below index the array and form
    // iterators up to block + 20, that is 29.
    ASSERT_GT(lettered.size(), block + 20);
    EXPECT_EQ(lettered[block + 5], 'X');
    EXPECT_TRUE(std::all_of(lettered.begin() + block + 6, lettered.begin() + block + 20,
                            [](unsigned char b) { return b == 0; }));
    EXPECT_EQ(BuildProcDB("record airport=0x12:0\nappr type=0x66\nseg 0x70 rwy=24L suffix=X\nleg TF "
                          "fix=0x14:1\n",
                          3, 1)
                  ->pGetPDR(0)
                  ->GetProcedure(0)
                  ->GetSegment(0)
                  ->GetApproachSuffix(),
              'X');
    // Group 2 carries the whole block.
    auto db2 = BuildProcDB(text, 2, 1);
    // The description is the same, with 0x5A in the block, but in group 2 that byte is not taken
    // as a suffix, and the getter gives a blank.
    EXPECT_EQ(db2->pGetPDR(0)->GetProcedure(0)->GetSegment(0)->GetApproachSuffix(), ' ');
    EXPECT_EQ(db2->pGetPDR(0)->PackProcedures(), PackDescription(text, 2));
}

TEST(ProcSegment, NamesInfoAndKeys)
{
    auto db = BuildProcDB(kSid, 0, 0);
    const CPDRProcedure* proc = db->pGetPDR(0)->GetProcedure(0);
    EXPECT_EQ(proc->GetSegment(0)->GetID(), "Runway Trans");
    EXPECT_EQ(proc->GetSegment(0)->GetInfo(), "Runway Trans: \nRunway Transition to single");
    EXPECT_EQ(proc->GetSegment(4)->GetInfo(), "Runway Trans: \nRunway Trans to parallel");
    EXPECT_EQ(proc->GetSegment(3)->GetInfo(), "Enroute Transition: ELMAA");
    EXPECT_EQ(proc->GetSegment(2)->GetInfo(), "Common: ");
    EXPECT_EQ(proc->GetSegment(1)->GetTransitionName(), "24L");
    EXPECT_EQ(proc->GetSegment(3)->GetTransitionName(), "ELMAA");
    EXPECT_EQ(proc->GetSegment(2)->GetTransitionName(), "");

    // Key parts 1 to 4 are record, procedure, segment and leg, and -1 marks a part not given.
    // Asked without a name (std::monostate), the segment answers with its last leg, index 3 of
    // four legs.
    CVkrDatabaseKey key(0, 0, 0, 2, -1, 3);
    proc->GetSegment(2)->FindLegKey(std::monostate(), key);
    EXPECT_EQ(key.m_nPart[4], 3);
    CTestSet set;
    db->SetDatabaseSet(&set);
    // The set is empty, so there is no database for fix 0x14:3 and the key comes back null.
    EXPECT_TRUE(proc->GetSegment(2)->GetFirstFixKey().IsNull(0));

    struct Case {
        std::string id;
        const char* text;
    } groupsOfSegments[] = {
        {"Common to Runway Trans", "0x20"},
        {"Common to single", "0x30"},
        {"Common to parellel", "0x40"},
        {"Approach", "0x70"},
        {"Approach Transition", "0x80"},
        {"Missed Approach", "0x90"},
        {"Unassigned", "0xA0"},
    };
    // A bare segment without owner or legs is enough, since its identifier follows from the route
    // type. Base 16 lets stoi accept the 0x prefix: "0x20" gives 32.
    for (const Case& c : groupsOfSegments) {
        CProceduralSegment seg;
        seg.SetRouteType(static_cast<std::uint8_t>(std::stoi(c.text, nullptr, 16)));
        EXPECT_EQ(seg.GetID(), c.id);
    }
}

TEST(ProcProcedure, ApproachTextsAndNames)
{
    CTestAppState state(3);
    const std::string text =
        "record airport=0x12:0\n"
        "appr type=0x66 flags=0x05 facility=0x1C:1\n"
        "seg 0x70 rwy=24L c=5A0000000000000000000000000000\nleg TF fix=0x14:1\n"
        "appr type=0xAF\nseg 0x70 rwy=24\nleg TF fix=0x14:1\n"
        "appr type=0x01\nseg 0x80 name=TRANS\nleg TF fix=0x14:1\n";
    auto db = BuildProcDB(text, 3, 1);
    const CProceduralDataRecord* rec = db->pGetPDR(0);
    const CPDRProcedure* ils = rec->GetProcedure(0);
    EXPECT_EQ(ils->GetTypeText(), "ILS ");
    // flags=0x05 has bits 0 and 2 set and gives REQ and ADV with a blank DME text. The second
    // approach, which names no flags, gives APR and DME.
    EXPECT_EQ(ils->GetReqAprText(), "REQ");
    EXPECT_EQ(ils->GetDmeText(), "   ");
    EXPECT_EQ(ils->GetAdvText(), "ADV");
    EXPECT_EQ(ils->GetID(), "ILS 24L");
    EXPECT_EQ(ils->GetApproachRunwayCode(), RunwayTextToCode("24L"));
    // GetID follows the system type in force at the call, with no rebuild of the record. Under
    // type 4 the suffix from the block takes the place of the blank, so "ILS 24L" becomes
    // "ILSZ24L".
    state.m_nSystemType = 4;
    EXPECT_EQ(ils->GetID(), "ILSZ24L");
    EXPECT_EQ(ils->GetInfo(), "Approach: ILSZ24L\nRunway: 24L\nType: ILS \nEOA:  Missed Approach Point");

    const CPDRProcedure* dgps = rec->GetProcedure(1);
    EXPECT_EQ(dgps->GetTypeText(), "DGPS ");
    EXPECT_EQ(dgps->GetID(), " 24");
    EXPECT_EQ(dgps->GetDmeText(), "DME");
    EXPECT_EQ(dgps->GetReqAprText(), "APR");
    EXPECT_EQ(dgps->GetInfo(), "Approach:  24\nRunway: 24\nType: DGPS\nEOA:  Runway");

    const CPDRProcedure* noApproach = rec->GetProcedure(2);
    // This approach has a 0x80 segment but no 0x70 segment to take a runway from, so the code is 0
    // and the identifier uses the text for code 0.
    EXPECT_EQ(noApproach->GetApproachRunwayCode(), 0);
    EXPECT_EQ(noApproach->GetID(), "VOR " + RunwayCodeToText(0));

    // With the facility's database in the set the text names the facility.
    CTestSet set;
    // The facility is 0x1C:1 and indexes start at 0, so ISEA is the match. IABC in front of it
    // exposes an index that is off by one.
    set.Add(0x1C)->AddRecord(CTestPointRec("IABC", 0, 0));
    set.GetDatabaseAt(0)->AddRecord(CTestPointRec("ISEA", 0, 0));
    db->SetDatabaseSet(&set);
    EXPECT_EQ(ils->GetInfo(),
              "Approach Facility: ISEA\nRunway: 24L\nType: ILS \nEOA:  Missed Approach Point");
}

TEST(ProcProcedure, SidInfoAndTransitions)
{
    auto db = BuildProcDB(kSid, 2, 0);
    db->SetTypeName("SID");
    CTestSet set;
    set.Add(0x14);
    // WP0 to WP9 cover the fix indexes 1 to 9 used in kSid, so each transition has a fix that
    // resolves and can be listed.
    for (int i = 0; i < 10; ++i)
        set.GetDatabaseAt(0)->AddRecord(CTestPointRec("WP" + std::to_string(i), 0, 0));
    db->SetDatabaseSet(&set);
    const CProceduralDataRecord* rec = db->pGetPDR(0);
    const CPDRProcedure* proc = rec->GetProcedure(0);
    EXPECT_EQ(proc->GetInfo(), "SID: SUMMA2");
    EXPECT_EQ(proc->GetName(), "SUMMA2");
    EXPECT_EQ(proc->GetApproachRunwayText(), "");

    CStringArray names;
    CKeyList keys;
    const CVkrDatabaseKey key(5, 0, 0, -1, -1, 3);
    proc->ListRunwayTransitions(key, names, keys);
    EXPECT_EQ(names, (CStringArray{"24", "24L", "16"}));
    ASSERT_EQ(keys.GetSize(), 3);
    // The third name, 16, comes from segment 4. Key part 3 holds the segment's index in the
    // procedure, not its place in the list, which passes over segments 2 and 3.
    EXPECT_EQ(keys[2]->m_nPart[3], 4);
    names.clear();
    keys.RemoveAll();
    proc->ListEnrouteTransitions(key, names, keys);
    EXPECT_EQ(names, CStringArray{"ELMAA"});
    names.clear();
    rec->ListRunwayTransitionNames(0, names);
    EXPECT_EQ(names.size(), 3u);

    // Segments whose fixes are not loaded are not listed.
    db->SetDatabaseSet(nullptr);
    names.clear();
    keys.RemoveAll();
    proc->ListRunwayTransitions(key, names, keys);
    EXPECT_TRUE(names.empty());
}

TEST(ProcProcedure, FindsSegmentKeys)
{
    auto db = BuildProcDB(kSid, 0, 0);
    const CPDRProcedure* proc = db->pGetPDR(0)->GetProcedure(0);
    struct Case {
        // The last byte of the text is the route type to look for, so "16L" finds segment 4 with
        // 0x10 and nothing with 0x00. A transition name must match in full: "ELMA " does not find
        // ELMAA. Without a name the common segment, 2, is the answer.
        ProcKeyWhat what;
        int part3;
    } cases[] = {
        {std::string("24L") + '\0', 0},  // the runway-24 transition serves 24L and comes first
        {std::string("24R") + '\0', 0},     {std::string("24  ") + '\0', 0},
        {std::string("16L") + '\x10', 4},   {std::string("16L") + '\0', -1},  // route type 0x00 only
        {std::string("ELMAA") + '\x60', 3}, {std::string("ELMA ") + '\x60', -1},
        {std::string("") + '\0', -1},       {std::monostate(), 2},
    };
    for (const Case& c : cases) {
        CVkrDatabaseKey key(1, 0, 0, -1, -1, 3);
        proc->FindSegmentKey(c.what, key);
        EXPECT_EQ(key.m_nPart[3], c.part3);
        if (c.part3 < 0) {
            // A failed search also clears the parts the caller had filled in, so a caller that
            // still needs them must keep a copy.
            EXPECT_TRUE(key.IsNull(0) && key.IsNull(1) && key.IsNull(2));
        }
    }
    CVkrDatabaseKey key(1, 0, 0, -1, -1, 3);
    // An empty string lacks even the route type byte and throws, whereas the one-byte string in
    // the table is accepted and finds nothing.
    EXPECT_THROW(proc->FindSegmentKey(std::string(), key), CInvalidArgException);
    // Key part 3 given: the segment's last leg.
    CVkrDatabaseKey legKey(1, 0, 0, 2, -1, 3);
    proc->FindSegmentKey(std::string("x"), legKey);
    EXPECT_EQ(legKey.m_nPart[4], 3);
}

TEST(ProcDatabase, KeysAndElements)
{
    auto db =
        BuildProcDB(std::string(kSid) + "record airport=0x12:4\nproc OTHER\nseg 0x50\nleg IF fix=0x14:1\n" +
                        "record airport=0x12:4\nproc SECOND\nseg 0x50\nleg IF fix=0x14:1\n",
                    0, 0);
    // Records 1 and 2 share airport 0x12:4, and the search returns the first of them.
    EXPECT_EQ(db->FindRecordIndexByAirport(0x12, 4), 1);
    EXPECT_EQ(db->FindRecordIndexByAirport(0x12, 5), -1);

    const CProceduralDataRecord* rec = db->pGetPDR(0);
    // The deepest part given decides whether a record, procedure, segment or leg comes back. Each
    // part depends on those before it, so a key without a record part gives nullptr even when the
    // later parts are set.
    EXPECT_EQ(db->GetRecord(CVkrDatabaseKey(0, 0, -1, -1, -1, 3)), rec);
    EXPECT_EQ(db->GetRecord(CVkrDatabaseKey(0, 0, 1, -1, -1, 3)), rec->GetProcedure(1));
    EXPECT_EQ(db->GetRecord(CVkrDatabaseKey(0, 0, 0, 2, -1, 3)), rec->GetProcedure(0)->GetSegment(2));
    EXPECT_EQ(db->GetRecord(CVkrDatabaseKey(0, 0, 0, 2, 3, 3)),
              rec->GetProcedure(0)->GetSegment(2)->GetLeg(3));
    EXPECT_EQ(db->GetRecord(CVkrDatabaseKey(0, -1, 0, 2, 3, 3)), nullptr);
    // Keys past the records, procedures, segments or legs name nothing.
    for (const CVkrDatabaseKey& key :
         {CVkrDatabaseKey(0, 3, -1, -1, -1, 3), CVkrDatabaseKey(0, 0, 9, -1, -1, 3),
          CVkrDatabaseKey(0, 0, 0, 9, -1, 3), CVkrDatabaseKey(0, 0, 0, 2, 9, 3),
          CVkrDatabaseKey(0, 0, -5, -1, -1, 3)})
        EXPECT_EQ(db->GetRecord(key), nullptr) << key.m_nPart[1] << key.m_nPart[2] << key.m_nPart[3];
    CVkrDatabaseKey past(0, 3, -1, -1, -1, 3);
    db->GetProceduralKey(std::string("HAWKZ4"), past);
    EXPECT_TRUE(past.IsNull(0));

    // Names resolve one part at a time; case matters.
    CVkrDatabaseKey key(0, 0, -1, -1, -1, 3);
    db->GetProceduralKey(std::string("HAWKZ4"), key);
    EXPECT_EQ(key.m_nPart[2], 1);
    // With the procedure now known, the same call fills in the next part. HAWKZ4 has a single
    // segment, so the result is 0.
    db->GetProceduralKey(std::monostate(), key);
    EXPECT_EQ(key.m_nPart[3], 0);
    CVkrDatabaseKey lower(0, 0, -1, -1, -1, 3);
    db->GetProceduralKey(std::string("hawkz4"), lower);
    // An unknown name clears the whole key, including the record part that was 0 before the call.
    for (int part : lower.m_nPart)
        EXPECT_EQ(part, -1);
}

TEST(ProcDatabase, StoresNoRecordsWithFileLength16)
{
    CTempDir dir;
    const std::string path = WriteProcFile(dir.Path(), "SID.001", "", 2, 0, 0x1A);
    const Bytes bytes = ReadAllBytes(path);
    // An 8-byte file header is followed by 16 bytes that are there even without records. The
    // 32-bit value at offset 12 counts those 16 and leaves out the 8 in front.
    ASSERT_EQ(bytes.size(), 8u + 16u);
    EXPECT_EQ(GetBE32(bytes.data() + 8 + 4), 16u);
    EXPECT_EQ(GetBE16(bytes.data() + 8), 0);
}
