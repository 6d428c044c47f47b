#include "UserSetFixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "NavDbBuilder.h"

bool CUserSetAppState::GetNavExpirationDate(CTime& date) const
{
    const auto* jep = dynamic_cast<const CJeppesenDBSet*>(m_pNav);
    return jep && jep->GetNavExpirationDate(date);
}

int GroupOfSystemType(int systemType)
{
    return systemType <= 1 ? 0 : systemType == 2 ? 2 : 3;
}

int CycleOfSystemType(int systemType)
{
    return systemType <= 1 ? 412 : systemType == 2 ? 650 : 1203;
}

UserSetTest::UserSetTest()
{
    m_prevState = SetAppState(&m_state);
}

UserSetTest::~UserSetTest()
{
    SetAppState(m_prevState);
}

void UserSetTest::UseSystemType(int systemType, int cycle)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "header group=%d cycle=%d region1=\"N AMERICA\" region2=\"EUROPE\" expires=2026-04-16\n"
                  "region USA\n"
                  "vor NAVPT 40.0 -73.0 freq=113.3\n"
                  "ndb NDBX 40.2 -73.1 freq=350\n"
                  "enroute ENRTE 40.3 -73.3\n"
                  "airport KNAV 40.6 -73.8\n"
                  "airport KBTH 41.0 -72.0\n",
                  GroupOfSystemType(systemType), cycle > 0 ? cycle : CycleOfSystemType(systemType));
    CNavDbDescription desc;
    std::string error;
    const std::string description = text + m_extraNav;
    const std::string folder = m_dir.File("nav" + std::to_string(systemType));
    ASSERT_TRUE(ParseNavDbDescription(description, desc, error)) << error;
    ASSERT_TRUE(WriteNavDbFolder(desc, folder, error)) << error;
    int cancel = 0;
    ASSERT_EQ(m_nav.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false), 0);
    m_state.m_nSystemType = systemType;
    m_state.m_pNav = &m_nav;
}

std::vector<std::pair<std::string, std::vector<unsigned char>>> FolderFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.emplace_back(entry.path().filename().string(), ReadAllBytes(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
