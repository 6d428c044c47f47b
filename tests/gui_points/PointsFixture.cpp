/*
 * Builds the surroundings that the point dialog tests run in: an application state on a small
 * navigation set, with an empty pilot set and an empty company set linked to it. The constructor
 * puts the fixture's state and a recording result chooser in place, and the destructor restores
 * the earlier ones. The free functions send key events straight to a widget, run posted events and
 * save pictures.
 */
#include "PointsFixture.h"

#include <QApplication>

#include "Artefacts.h"
#include "ExpectLaidOut.h"
#include "NavDbBuilder.h"
#include "ui/points/PointForms.h"

bool CPointsAppState::GetNavExpirationDate(CTime& date) const
{
    // With no navigation set, or one of another class, the cast gives null; the answer is then
    // false and date stays untouched.
    const auto* jep = dynamic_cast<const CJeppesenDBSet*>(m_pNav);
    return jep && jep->GetNavExpirationDate(date);
}

int PointsTest::s_nChoice = 0;
std::vector<std::string> PointsTest::s_offered;
std::string PointsTest::s_offerTitle;

PointsTest::PointsTest()
{
    m_prevState = SetAppState(&m_state);
    // The chooser is a plain function pointer, so its lambda cannot capture and works through
    // these statics; they outlive a test and must be reset for each one.
    s_nChoice = 0;
    s_offered.clear();
    s_offerTitle.clear();
    m_prevChooser = PointForms::ChooseResult;
    PointForms::ChooseResult = [](QWidget*, const CStringArray& names, const CStringArray&,
                                  const std::string& title) {
        s_offered = names;
        s_offerTitle = title;
        return s_nChoice;
    };
    const char* text =
        "header group=2 cycle=650 region1=\"N AMERICA\" region2=\"EUROPE\" expires=2026-04-16\n"
        "region USA\n"
        "vor NAVPT 40.0 -73.0 freq=113.3 decl=-13\n"
        "vor FARVR 44.2 -73.0 freq=112.1\n"
        "ndb NDBX 40.2 -73.1 freq=350\n"
        "ndb DUPNB 41.2 -73.1 freq=351\n"
        "enroute ENRTE 40.3 -73.3\n"
        "airport KNAV 40.6 -73.8\n"
        "airport KBTH 41.0 -72.0\n"
        "plainname NAVPT \"NAVPOINT MUNICIPAL\" kind=NAV\n"
        "plainname KNAV \"KNAV MUNICIPAL\" kind=AIR\n"
        "plainname KBTH \"BATH FIELD\" kind=AIR\n"
        "region CAN\n"
        "ndb DUPNB 49.2 -123.0 freq=350\n";
    std::string error;
    EXPECT_TRUE(LoadDescribedNavDb(text, m_dir.File("nav"), m_nav, error)) << error;
    m_state.m_pNav = &m_nav;

    m_pilot = std::make_unique<CPilotDBSet>();
    m_pilot->SetNavSet(&m_nav);
    m_pilot->SetSystemType(2);
    m_pilot->SetSetKind(2);
    EXPECT_EQ(m_pilot->CreateEmptySet(m_dir.File("pilot"), 2), 0);
    m_state.m_pPilot = m_pilot.get();

    m_company = std::make_unique<CCompanyDBSet>();
    m_company->SetNavSet(&m_nav);
    m_company->SetSystemType(2);
    EXPECT_EQ(m_company->eCreateNew(m_dir.File("company")), 0);
    m_state.m_pCompany = m_company.get();
}

PointsTest::~PointsTest()
{
    PointForms::ChooseResult = m_prevChooser;
    // m_state is destroyed after this body, so the application must have its earlier state back by
    // now.
    SetAppState(m_prevState);
}

void PressKey(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void TypeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // Upper case gives the Qt key code of a letter: 'a' becomes 0x41, Qt::Key_A, while the
        // text sent stays 'a'.
        int key = c.toUpper().unicode();
        PressKey(w, key, QString(c));
    }
}

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void SaveShot(QWidget* w, const std::string& name)
{
    SaveArtefact(w->grab().toImage(), name);
    ExpectLaidOut(*w, name);
}
