/*
 * Checks the platform layer: creating objects by class name, local and UTC time, the replaceable
 * clock and message boxes answered by a script. Zone, locale, clock and message boxes are
 * process-wide settings, so each test changes them through a scoped object that undoes the change
 * at the end of its block.
 */
#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/Time.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

namespace {
// Abstract, so it is declared without a factory: it can be found by name and serve as a base, but
// not be created.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
public:
    virtual int Sides() const = 0;
};
class CSquare : public CShape {
    DECLARE_DYNCREATE(CSquare)
public:
    int Sides() const override { return 4; }
};
IMPLEMENT_DYNAMIC(CShape, CObject)
IMPLEMENT_DYNCREATE(CSquare, CShape)
}  // namespace

TEST(RuntimeClass, CreateByName)
{
    auto sq = CreateObjectAs<CShape>("CSquare");
    // Stops the test on a null result, which the lines below would dereference.
    ASSERT_TRUE(sq);
    EXPECT_EQ(sq->Sides(), 4);
    EXPECT_TRUE(sq->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_STREQ(sq->GetRuntimeClass()->m_lpszClassName, "CSquare");
    EXPECT_EQ(CreateObjectAs<CShape>("CShape"), nullptr);  // abstract: no factory
    EXPECT_EQ(CreateObjectAs<CShape>("CNothing"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CShape")->m_pBaseClass, &CObject::classCObject);
}

TEST(Time, LocalConversionUnderFixedZone)
{
    CScopedTimeZone tz("America/New_York");
    const CTime summer(2016, 7, 1, 12, 0, 0);
    // New York is four hours behind UTC in July and five in January, so noon becomes 16 and 17.
    EXPECT_EQ(summer.GetGmtTm().tm_hour, 16);
    const CTime winter(2016, 1, 1, 12, 0, 0);
    EXPECT_EQ(winter.GetGmtTm().tm_hour, 17);
    EXPECT_EQ(summer.Format("%Y-%m-%d %H:%M"), "2016-07-01 12:00");
    EXPECT_EQ(CTime(0).FormatGmt("%Y"), "1970");
    // Days count from Sunday as 1, which makes Friday 6.
    EXPECT_EQ(summer.GetDayOfWeek(), 6);  // Friday
    EXPECT_EQ((summer + 60).GetMinute(), 1);
}

TEST(Time, EnglishNamesWhateverTheLocale)
{
    CScopedTimeZone tz("Europe/Berlin");
    const CScopedGlobalLocale german("de_DE.UTF-8");
    const CTime day(2026, 3, 5, 23, 30, 0);  // a Thursday
    // Without this check the test could pass in an English locale and prove nothing.
    ASSERT_NE(day.Format("%B"), "March");    // the locale took
    const struct {
        const char* format;
        const char* text;
    } cases[] = {{"%B %d, %Y", "March 05, 2026"},
                 {"%A, %B %d, %Y.", "Thursday, March 05, 2026."},
                 {"%d %b %Y", "05 Mar 2026"},
                 {"%B %d %Y", "March 05 2026"}};
    for (const auto& c : cases)
        EXPECT_EQ(day.FormatEnglish(c.format), c.text) << c.format;
}

TEST(Time, ClockIsInjectable)
{
    CFixedClock clock(123456789);
    {
        CScopedClock guard(clock);
        EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 123456789);
    }
    EXPECT_NE(CTime::GetCurrentTime().GetTime(), 123456789);
}

TEST(MessageBox, ScriptedAnswersThenDefaults)
{
    CScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(MdnMessageBox("Q?", MB_YESNO | MB_ICONQUESTION, 42), IDNO);
    // The scripted answer is used up by the first box. From here the default button answers: the
    // second button, No, and then OK.
    EXPECT_EQ(MdnMessageBox("Q2?", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MdnMessageBox("Q3?", MB_OKCANCEL), IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].helpId, 42u);
    EXPECT_EQ(boxes.Boxes()[0].flags & MB_ICONMASK, MB_ICONQUESTION);
}
