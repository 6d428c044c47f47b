/*
 * Gives the user set tests an application state installed for the fixture's lifetime, a navigation
 * database built and loaded on request, and sorted views of a folder's content. The constructor
 * keeps the state it replaces and the destructor puts it back.
 */
#include "UserSetFixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "NavDbBuilder.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderLock.h"

bool CUserSetAppState::GetNavExpirationDate(CTime& date) const
{
    // The cast gives null for no set as well as for a set of another class; the answer is then
    // false and date stays untouched.
    const auto* jep = dynamic_cast<const CJeppesenDBSet*>(m_pNav);
    return jep && jep->GetNavExpirationDate(date);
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
    std::string error;
    const std::string description =
        UserSetNavHeader(systemType, cycle, "2026-04-16") + kUserSetNavPoints + m_extraNav;
    const std::string folder = m_dir.File("nav" + std::to_string(systemType));
    // A failed load ends only this method, before the state changes; the calling test goes on
    // unless it checks for a fatal failure.
    ASSERT_TRUE(LoadDescribedNavDb(description, folder, m_nav, error)) << error;
    m_state.m_nSystemType = systemType;
    m_state.m_pNav = &m_nav;
}

std::vector<std::pair<std::string, std::vector<unsigned char>>> FolderFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != kLockFileName &&
            entry.path().filename() != kOwnFolderMark)
            files.emplace_back(entry.path().filename().string(), ReadAllBytes(entry.path().string()));
    // Directory order is unspecified, so sorting makes two folders comparable.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != kLockFileName && entry.path().filename() != kOwnFolderMark)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
