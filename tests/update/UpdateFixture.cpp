/*
 * Sets up what the update tests share: the constructor puts m_state in force and the destructor
 * restores the earlier one. LoadNav makes the database it loaded the current one, while the two
 * set makers work against m_nav.
 */
#include "UpdateFixture.h"

#include "NavDbBuilder.h"

UpdateTest::UpdateTest()
{
    m_state.m_nSystemType = 3;
    m_prevState = SetAppState(&m_state);
}

UpdateTest::~UpdateTest()
{
    SetAppState(m_prevState);
}

void UpdateTest::LoadNav(CSizedNavSet& nav, const std::string& description, const std::string& name)
{
    std::string text = description;
    if (text.find("header ") == std::string::npos)
        text =
            "header group=3 cycle=1203 region1=\"N AMERICA\" region2=\"EUROPE\" expires=2026-04-16\n" + text;
    std::string error;
    // A failed assertion leaves this function but not the calling test: m_pNav then keeps its
    // former value, and the caller runs on unless it asks HasFatalFailure.
    ASSERT_TRUE(LoadDescribedNavDb(text, m_dir.File(name), nav, error)) << name << ": " << error;
    m_state.m_pNav = &nav;
}

std::unique_ptr<CCompanyDBSet> UpdateTest::NewCompanySet()
{
    auto set = std::make_unique<CCompanyDBSet>();
    set->SetNavSet(&m_nav);
    set->SetSystemType(3);
    EXPECT_EQ(set->eCreateNew(m_dir.File("company-unused")), 0);
    return set;
}

std::unique_ptr<CPilotDBSet> UpdateTest::NewPilotSet()
{
    auto set = std::make_unique<CPilotDBSet>();
    set->SetNavSet(&m_nav);
    set->SetSystemType(3);
    set->SetSetKind(3);
    EXPECT_EQ(set->CreateEmptySet(m_dir.File("pilot-unused"), 3), 0);
    return set;
}

std::vector<std::string> UpdateTest::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : m_boxes.Boxes())
        texts.push_back(box.text);
    return texts;
}
