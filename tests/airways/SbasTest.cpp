/*
 * Tests records whose length depends on their own flags byte: ten fixed bytes are followed by an
 * optional block, a number of typed sub-records and an optional closing word. A builder fills what
 * the flags call for, and a comparison packs two records and checks bytes and slots. The file
 * tests save and load through a temporary folder or feed hand-made bytes to the reader, covering
 * repeated types, short files and cancelling.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppSbasDB.h"
#include "NavFileUtil.h"
#include "support/TestEnv.h"

namespace {
CJeppSbasRec MakeSbas(std::uint8_t flags, std::initializer_list<std::uint8_t> types, int seed)
{
    CJeppSbasRec rec;
    rec.m_nByteA = static_cast<std::uint8_t>(seed);
    rec.m_nWordA = static_cast<std::uint16_t>(0xA000 + seed);
    rec.m_nLongA = 0xDEADBEEFu - static_cast<std::uint32_t>(seed);
    rec.m_nFlags = flags;
    rec.m_nByteB = 0xB0;
    rec.m_nByteC = 0xC0;
    // The flags must be set before this point, because they decide whether the block and the
    // closing word exist.
    if (rec.HasBlock()) {
        rec.m_nBlockByte1 = 1;
        rec.m_nBlockLong1 = 0x01020304;
        rec.m_nBlockByte2 = 2;
        rec.m_nBlockByte3 = 3;
        rec.m_nBlockByte4 = 4;
        rec.m_nBlockLong2 = 0x11121314;
        rec.m_nBlockLong3 = 0x21222324;
        rec.m_nBlockLong4 = 0x31323334;
        rec.m_nBlockWord1 = 0x4142;
        rec.m_nBlockValue1 = 0x515253;
        rec.m_nBlockValue2 = 0xFFFFFE;
        rec.m_nBlockWord2 = 0x6162;
        rec.m_nBlockWord3 = 0x7172;
        for (int i = 0; i < 8; ++i)
            rec.m_aBlockBytes[i] = static_cast<unsigned char>(0x80 + i);
    }
    int position = 0;
    // The position gives the order in the file, the type selects the slot. The data depends on
    // seed, type and offset, so bytes that land in the wrong slot or record show up.
    for (const std::uint8_t type : types) {
        unsigned char data[10];
        for (int i = 0; i < 10; ++i)
            data[i] = static_cast<unsigned char>(seed + type * 16 + i);
        rec.SetSubRecord(position++, type, data);
    }
    if (rec.HasClosingWord())
        rec.m_nClosingWord = 0xC1C2;
    return rec;
}

void ExpectSameSbas(const CJeppSbasRec& a, const CJeppSbasRec& b)
{
    Bytes pa(a.GetPackedLength()), pb(b.GetPackedLength());
    a.PackRecord(pa.data());
    b.PackRecord(pb.data());
    EXPECT_EQ(pa, pb);
    // The file keeps three bytes of this value. For 0xFFFFFE a sign-extended copy would pack to
    // the same bytes, so the field itself is compared too.
    EXPECT_EQ(a.m_nBlockValue2, b.m_nBlockValue2);
    for (int s = 0; s < CJeppSbasRec::kSlots; ++s) {
        // The tag is 4 in filled and unfilled slots alike, so it does not tell whether a slot has
        // data.
        EXPECT_EQ(a.m_slots[s].m_nTag, 4);
        EXPECT_EQ(0, std::memcmp(a.m_slots[s].m_aData, b.m_slots[s].m_aData, 10)) << s;
    }
}
}  // namespace

TEST(SbasRecord, LengthByFlags)
{
    struct Case {
        std::uint8_t flags;
        std::initializer_list<std::uint8_t> types;
        std::size_t length;
    };
    // The block (0x80) takes 40 bytes, the closing word (0x20) 2, and a sub-record of type 0 to 3
    // takes 11: its type byte and ten of data. So 0x82 gives 10 + 40 + 2 * 11 = 72, and 0xA1 gives
    // 10 + 40 + 11 + 2 = 63. The low bits of the flags hold the number of sub-records, which has
    // to equal the length of the type list.
    const Case cases[] = {
        {0x00, {}, 10}, {0x82, {0, 3}, 72}, {0xA1, {2}, 63},
        {0x20, {}, 12}, {0x02, {7, 1}, 22},  // a type above 3 carries no data
    };
    for (const Case& c : cases) {
        const CJeppSbasRec rec = MakeSbas(c.flags, c.types, 1);
        EXPECT_EQ(rec.GetPackedLength(), c.length) << int(c.flags);
    }
    const CJeppSbasRec empty;
    EXPECT_EQ(empty.GetInfo(), "");
    EXPECT_EQ(empty.m_slots[3].m_nTag, 4);
    EXPECT_EQ(empty.m_nClosingWord, 0);
}

class SbasFile : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
};

TEST_F(SbasFile, RoundTripEveryGroup)
{
    const std::vector<CJeppSbasRec> recs = {
        MakeSbas(0x00, {}, 1),
        MakeSbas(0x82, {0, 3}, 2),
        MakeSbas(0xA1, {2}, 3),
        MakeSbas(0x24, {1, 9, 0, 3}, 4),
    };
    for (const int group : {0, 2, 3}) {
        CJeppSbasDB db;
        db.SetSystemType(group);
        db.SetHeaderSize(group == 3 ? 16 : 8);
        db.SetDBType(0x0107);
        db.SetMaxRecords(10);
        db.SetFileName("SBAS.DAT");
        for (const CJeppSbasRec& rec : recs)
            ASSERT_GE(db.AddRecord(rec), 0);
        ASSERT_EQ(db.SaveFile(dir.Path(), 23), 0);
        const std::string path = dir.File("SBAS.023");
        const std::size_t h = group == 3 ? 16 : 8;
        // One sum serves the three groups, because the record layout stays the same and just the
        // file header grows. In the last record type 9 adds a single byte.
        const std::size_t records = 10 + 72 + 63 + (10 + 2 + 11 + 1 + 11 + 11);
        EXPECT_EQ(ReadAllBytes(path).size(), h + 16 + records);
        CDatabaseSet set;
        set.SetSystemType(group);
        EXPECT_EQ(set.CheckFileLength(path), 0) << group;

        CJeppSbasDB back;
        back.SetSystemType(group);
        ASSERT_EQ(back.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0) << group;
        ASSERT_EQ(back.GetRecordCount(), 4);
        for (int i = 0; i < 4; ++i) {
            const auto* rec =
                dynamic_cast<const CJeppSbasRec*>(back.GetRecord(CVkrDatabaseKey(0, i, -1, -1, -1, 3)));
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->GetOwner(), &back);
            ExpectSameSbas(*rec, recs[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(back.GetRecord(CVkrDatabaseKey(0, -1, -1, -1, -1, 3)), nullptr);
        std::unique_ptr<CBaseDBRec> copy;
        ASSERT_TRUE(back.GetRecordCopy(1, copy));
        ExpectSameSbas(dynamic_cast<CJeppSbasRec&>(*copy), recs[1]);
    }
}

TEST_F(SbasFile, LaterSubRecordOfATypeReplacesTheEarlier)
{
    // Flags 0x02 announce two sub-records, and both are of type 1. The slot shows the later data,
    // but the record has to keep both in file order, or writing it back would change the earlier
    // one.
    Bytes rec = {1, 0, 2, 0, 0, 0, 3, 0x02, 0, 0};
    for (const int fill : {0x11, 0x22}) {
        rec.push_back(1);
        rec.insert(rec.end(), 10, static_cast<unsigned char>(fill));
    }
    WriteAllBytes(dir.File("SBAS.001"), RawMemberFile(0, 0x0107, 1, 16 + 32, rec));
    CJeppSbasDB db;
    db.SetSystemType(0);
    SerializeFromFile(db, dir.File("SBAS.001"));
    ASSERT_EQ(db.GetRecordCount(), 1);
    const auto* sbas = static_cast<const CJeppSbasRec*>(db.GetRecordPtr(0));
    EXPECT_EQ(sbas->m_slots[1].m_aData[0], 0x22);
    EXPECT_EQ(sbas->m_slots[1].m_aData[9], 0x22);
    EXPECT_EQ(sbas->m_slots[0].m_aData[0], 0);
    EXPECT_EQ(sbas->m_nWordA, 2);
    EXPECT_EQ(sbas->m_nLongA, 3u);
    // Written back as read: the earlier sub-record keeps its own bytes in the
    // file, in a copy too.
    const CJeppSbasRec copy(*sbas);
    for (const CJeppSbasRec* r : {sbas, &copy}) {
        Bytes packed(r->GetPackedLength());
        r->PackRecord(packed.data());
        EXPECT_EQ(packed, rec);
    }
}

TEST_F(SbasFile, TruncatedOrOvercountedFilesFail)
{
    // Flags 0xA1 call for 63 bytes and 10 are there. In the second case the 20 bytes hold two
    // whole records, yet the load fails and keeps nothing, unlike the airway reader, which keeps
    // complete records.
    const Bytes full = {0, 0, 0, 0, 0, 0, 0, 0xA1, 0, 0};  // claims a block, a sub-record and a closing word
    struct Case {
        const char* what;
        std::uint16_t count;
        Bytes records;
    };
    const Case cases[] = {
        {"record runs past the end", 1, full},
        {"count beyond the file", 60000, Bytes(20, 0)},
    };
    for (const Case& c : cases) {
        WriteAllBytes(
            dir.File("SBAS.001"),
            RawMemberFile(0, 0x0107, c.count, static_cast<std::uint32_t>(16 + c.records.size()), c.records));
        CJeppSbasDB db;
        db.SetSystemType(0);
        EXPECT_EQ(db.LoadFile(dir.File("SBAS.001"), nullptr, nullptr, nullptr, nullptr), 3) << c.what;
        EXPECT_EQ(db.GetRecordCount(), 0) << c.what;
    }
}

TEST_F(SbasFile, CancelLeavesNoRecords)
{
    CJeppSbasDB db;
    db.SetSystemType(0);
    db.SetMaxRecords(10);
    db.SetFileName("SBAS.DAT");
    db.AddRecord(MakeSbas(0x00, {}, 1));
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    // Already set when the load starts. The status is still 0, so the empty database is the sign
    // of the cancel.
    int cancel = 1;
    CJeppSbasDB back;
    back.SetSystemType(0);
    EXPECT_EQ(back.LoadFile(dir.File("SBAS.001"), nullptr, nullptr, nullptr, &cancel), 0);
    EXPECT_EQ(back.GetRecordCount(), 0);
}
