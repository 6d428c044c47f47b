/*
 * Sets up and takes down what the route dialog tests share. SetUp turns the text of kRouteNav into
 * a loaded navigation database, installs an application state that points at it, then adds an
 * empty company set; TearDown puts the earlier state back. FolderBytes stands apart and reads a
 * folder into a list that can be compared.
 */
#include "RouteGuiFixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "NavDbBuilder.h"

const char* const kRouteNav = R"(
header group=%d expires=2030-01-28
region USA
airport KJFK 40.64 -73.78
runway KJFK 04L 40.62 -73.79 heading=040
airport KLAX 33.94 -118.41
runway KLAX 25L 33.95 -118.40 heading=250
vor DQO 39.68 -75.61 freq=114.0
vor DQX 45.0 -60.0 freq=115.0
vor LAX 33.93 -118.43 freq=113.6
enroute ABC 38.0 -90.0
enroute XYZ 36.0 -105.0
airway J80 class=high fixes=DQO,ABC,XYZ
airway A5 class=low fixes=XYZ,DQX
sid KJFK
proc DEEZZ
seg 0x10 rwy=04L
leg VA crs=040 alt2=2000
seg 0x60 name=DQO
leg TF fix=NAV:DQO
star KLAX
proc SADDE
seg 0x60 name=XYZ
leg IF fix=ENR:XYZ
seg 0x20
leg TF fix=NAV:LAX
approach KLAX
appr type=0x66 facility=NAV:LAX
seg 0x70 rwy=25L
leg IF fix=NAV:LAX role=FACF
leg TF fix=RWY:KLAX/25L role=EOA
)";

void RouteGuiTest::SetUp()
{
    std::vector<char> text(8192);
    // kRouteNav is a printf format: its %d becomes 2, giving "group=2". A literal percent sign
    // added to that text must be doubled, and text beyond 8191 characters would be cut off.
    std::snprintf(text.data(), text.size(), kRouteNav, 2);
    std::string error;
    ASSERT_TRUE(LoadDescribedNavDb(text.data(), m_dir.File("nav"), m_nav, error)) << error;
    m_state.m_pNav = &m_nav;
    m_prev = SetAppState(&m_state);
    m_company = std::make_unique<CCompanyDBSet>();
    m_company->SetSystemType(2);
    ASSERT_EQ(m_company->eCreateNew(m_dir.File("unused")), 0);
    m_state.m_pCompany = m_company.get();
}

void RouteGuiTest::TearDown()
{
    // The installed state is a member of this fixture, so it has to be replaced before the fixture
    // is destroyed.
    SetAppState(m_prev);
}

std::vector<std::pair<std::string, std::vector<unsigned char>>> FolderBytes(const std::string& folder)
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.emplace_back(entry.path().filename().string(), ReadAllBytes(entry.path().string()));
    // directory_iterator promises no order, so sorting is what lets two results be compared with
    // ==.
    std::sort(files.begin(), files.end());
    return files;
}
