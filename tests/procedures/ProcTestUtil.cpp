/*
 * Turns record descriptions into the databases, files and raw bytes that the procedure tests work
 * on. Failures are reported with EXPECT, so a helper still returns its result after one.
 */
#include "ProcTestUtil.h"

#include <gtest/gtest.h>
#include <sstream>

#include "ProcSection.h"

std::unique_ptr<CJeppProceduralDB> BuildProcDB(const std::string& text, int group, int kind)
{
    CProcSection section;
    std::string error;
    EXPECT_TRUE(section.Parse(text, error)) << error;
    auto db = std::make_unique<CJeppProceduralDB>();
    // Set before Fill, so that the records are built for this group.
    db->SetSystemType(group);
    db->SetMaxRecords(1000);
    EXPECT_TRUE(section.Fill(*db, kind, error)) << error;
    return db;
}

std::string WriteProcFile(const std::string& folder, const std::string& name, const std::string& text,
                          int group, int kind, std::uint16_t typeCode)
{
    auto db = BuildProcDB(text, group, kind);
    db->SetDBType(typeCode);
    // Matches the file header size that the group's layout uses, 16 or 8 bytes.
    db->SetHeaderSize(group == 3 ? 16 : 8);
    db->SetFileName(name);
    db->SetMaxRecords(db->GetRecordCount());
    EXPECT_EQ(db->SaveFile(folder, 0), 0);
    return folder + "/" + name;
}

std::vector<unsigned char> PackDescription(const std::string& text, int group)
{
    // Line by line, without the structure check: tests pack records the
    // reader must refuse.
    CProcSection section;
    std::string error;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        EXPECT_TRUE(section.ParseLine(line, error)) << error;
    // Left empty; it only tells PackRecord the group.
    CJeppProceduralDB db;
    db.SetSystemType(group);
    return section.PackRecord(0, db);
}

CProceduralLegRecord* FirstLeg(const CJeppProceduralDB& db)
{
    // Nothing is checked on the way, so the description needs at least one leg.
    return db.pGetPDR(0)->GetProcedure(0)->GetSegment(0)->GetLeg(0);
}
