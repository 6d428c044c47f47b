/*
 * Prints routes through CRoutePrint and checks what comes out: page counts, words in the PDF and
 * ink at the laid-out positions. A scripted UI answers the report choice and the form, so that a
 * job runs from Prepare to OnEndPrinting with nobody at the screen. The fixture fixes the time
 * zone, clock, settings store and configuration before a test body starts. The text checks depend
 * on pdftotext being installed; without it the PDF tests still check page counts.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "Artefacts.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "FlightPlanTestUtil.h"
#include "flightplan/PilotInfo.h"
#include "flightplan/PilotLogLayout.h"
#include "flightplan/PlaneInfo.h"
#include "platform/core/Clock.h"
#include "platform/core/SettingsStore.h"
#include "settings/UserCfg.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "ui/print/PrintJob.h"
#include "ui/print/PrintRender.h"
#include "ui/print/RoutePrint.h"

// The printouts of a route: rendered to PDF (and PNG pages for a person to
// look at) and to images whose pixels are checked where texts stand.
namespace {
// Answers the printer's questions without a dialog: the kind given to the constructor, and one
// fixed set of form entries. Tests look for some of these values in the output, N123AB on the FAA
// form and ORANGE on the ICAO form, so changing them here breaks those checks.
class CFilledFormsUi : public IRoutePrintUi {
public:
    explicit CFilledFormsUi(int kind) : m_nKind(kind) {}
    bool ChooseReport(int& kind) override
    {
        kind = m_nKind;
        return true;
    }
    // Fills the fields of both forms whatever kind was chosen, so one script serves both. The
    // pilot and plane records are left as they came.
    bool RunPlanDialog(int, CFlightPlanInfo& plan, CPilotInfo&, CPlaneInfo&) override
    {
        plan.m_strVfr = "X";
        plan.m_strAircraftId = "N123AB";
        plan.m_strAircraftType = "C172/U";
        plan.m_strAirspeed = "110";
        plan.m_strDepartureTime = "1400";
        plan.m_strAltitude = "8500";
        plan.m_strRemarks = "PRACTICE-FLIGHT-WITH-STUDENT";
        plan.m_strPilotName = "JOHN SMITH";
        plan.m_strPilotAddress1 = "1 MAIN STREET";
        plan.m_strPilotPhone = "555 0100";
        plan.m_strFuelHours = "4";
        plan.m_strFuelMins = "30";
        plan.m_strPassengers = "2";
        plan.m_strAircraftColor = "WHITE/BLUE";
        plan.m_strFlightRules = "V";
        plan.m_strFlightType = "G";
        plan.m_strNumAircraft = "1";
        plan.m_strIcaoAircraftType = "C172";
        plan.m_strWakeTurbulence = "L";
        plan.m_strEquipment = "S";
        plan.m_strSsrEquipment = "C";
        plan.m_strSpeedPrefix = "N";
        plan.m_strLevelPrefix = "A";
        plan.m_strOtherInfo = "RMK/TRAINING FLIGHT";
        plan.m_ExtraInfo.m_anFlags[CFlightPlanExtraInfo::kRadioElba] = 1;
        plan.m_ExtraInfo.m_strDinghyNum = "1";
        plan.m_ExtraInfo.m_strDinghyColour = "ORANGE";
        return true;
    }

private:
    int m_nKind;
};

class PrintOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok()) << world.Error();
        cfg.m_nFlightSpeed = 400;
        cfg.m_nFuelRate = 100;
        cfg.m_nFuelReserves = 1;
        cfg.m_bFuelInLbs = 1;
    }
    // The store is a member and dies with the fixture after this call, so the earlier one must be
    // put back here; otherwise the installed pointer would outlive what it points to.
    void TearDown() override { SetProfileStore(prevStore); }

    // Prints the routes as a report kind into a PDF; the page count.
    int PrintToPdf(int kind, std::vector<std::unique_ptr<CCompRouteDBRec>> routes, const std::string& name)
    {
        CRoutePrint printer(cfg);
        CFilledFormsUi ui(kind);
        printer.SetUi(&ui);
        CPrintHooks hooks;
        int pages = 0;
        hooks.prepare = [&](CPrintInfo* info) { return printer.Prepare(info, std::move(routes)); };
        hooks.begin = [&](QPainter* dc, CPrintInfo* info) { printer.OnBeginPrinting(dc, info); };
        hooks.print = [&](QPainter* dc, CPrintInfo* info) {
            // Counts the calls that paint a page, so the result is what the job really drew and
            // not a figure the printer reported.
            ++pages;
            printer.OnPrint(dc, info);
        };
        hooks.end = [&](QPainter* dc, CPrintInfo* info) { printer.OnEndPrinting(dc, info); };
        const QString pdf = QString::fromStdString(dir.File(name + ".pdf"));
        EXPECT_TRUE(RunPrintJob(hooks, EPrintMode::pdf, nullptr, nullptr, pdf));
        EXPECT_EQ(printer.Job().GetRouteCount(), 0);  // freed at the end
        SavePdfPages(pdf, name);
        return pages;
    }

    // PNG pages of a PDF beside the other artefacts (when poppler is there).
    static void SavePdfPages(const QString& pdf, const std::string& name)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (tool.isEmpty())
            return;
        const QString out = QStringLiteral(MDN_ARTEFACT_DIR);
        QDir().mkpath(out);
        // QFile::copy does not overwrite, so the copy left by an earlier run has to go first.
        QFile::remove(out + "/" + QString::fromStdString(name) + ".pdf");
        QFile::copy(pdf, out + "/" + QString::fromStdString(name) + ".pdf");
        // Waits for the tool to end. pdftoppm adds the page number and .png to the last argument,
        // so that is a prefix and not a file name.
        QProcess::execute(tool, {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdf,
                                 out + "/" + QString::fromStdString(name)});
    }

    // The PDF's text without blanks (its layout collapses runs of them),
    // when poppler is there; empty otherwise.
    std::string PdfText(const std::string& name)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            return {};
        QProcess p;
        // The final dash sends the text to standard output, where it is read once the process has
        // ended or 30 seconds are over.
        p.start(tool, {QStringLiteral("-layout"), QString::fromStdString(dir.File(name + ".pdf")), "-"});
        p.waitForFinished(30000);
        return Squeezed(p.readAllStandardOutput().toStdString());
    }
    static std::string Squeezed(std::string text)
    {
        // Drops spaces only; line breaks stay, so a text that runs over two lines of the PDF is
        // not found. "Page:  3" becomes "Page:3".
        std::erase_if(text, [](char c) { return c == ' '; });
        return text;
    }
    // Whether the PDF's text holds the text, blanks aside.
    static bool Holds(const std::string& pdfText, const std::string& text)
    {
        return pdfText.find(Squeezed(text)) != std::string::npos;
    }

    // Members are built in this order and destroyed in reverse, and several lean on that: the zone
    // is set before the CTime below turns its calendar fields into seconds, the store exists
    // before it is installed, and app takes the navigation set of a world already built.
    CScopedTimeZone tz{"UTC"};
    CFixedClock clock{CTime(2026, 12, 13, 11, 15, 0).GetTime()};
    CScopedClock scopedClock{clock};
    CSettingsStore store;
    CSettingsStore* prevStore = SetProfileStore(&store);
    CRouteWorld world;
    CSystemTypeState app{2, &world.Nav(), true};
    CUserCfg cfg;
    CTempDir dir;
};

// Dark pixels in a rectangle of the image.
int DarkPixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    // Clipping keeps pixel() within the image; what lies outside counts as no ink. QRect's right
    // and bottom are the last pixel inside, hence the <= in the loops, and an empty overlap runs
    // them zero times.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}
}  // namespace

TEST_F(PrintOutput, PilotLogOfThreePages)
{
    std::vector<std::unique_ptr<CCompRouteDBRec>> routes;
    routes.push_back(world.Route(WaypointTokens(70), "LONG ROUTE"));
    ASSERT_NE(routes.back(), nullptr);
    EXPECT_EQ(PrintToPdf(CFlightPlanInfo::kPilotLog, std::move(routes), "pilot_log"), 3);
    const std::string text = PdfText("pilot_log");
    if (!text.empty()) {
        EXPECT_TRUE(Holds(text, "Pilot Log Report   Route: LONG ROUTE"))
            << "Pilot Log Report   Route: LONG ROUTE";
        EXPECT_TRUE(Holds(text, "Nav Database: January 28, 2030")) << "Nav Database: January 28, 2030";
        EXPECT_TRUE(Holds(text, "Page:  3")) << "Page:  3";
        EXPECT_TRUE(Holds(text, "W070")) << "W070";
    }
}

TEST_F(PrintOutput, FaaAndIcaoFormsOfABuiltRoute)
{
    std::vector<std::unique_ptr<CCompRouteDBRec>> routes;
    routes.push_back(world.Route("KJFK ABC J60.XYZ KLAX"));
    EXPECT_EQ(PrintToPdf(CFlightPlanInfo::kFaaPlan, std::move(routes), "faa_form"), 1);
    std::string text = PdfText("faa_form");
    if (!text.empty()) {
        EXPECT_TRUE(Holds(text, "KJFK-ABC-J60.XYZ-KLAX")) << "KJFK-ABC-J60.XYZ-KLAX";
        EXPECT_TRUE(Holds(text, "N123AB")) << "N123AB";
        EXPECT_TRUE(Holds(text, "14. PILOT'S NAME, ADDRESS, PHONE AND AIRCRAFT HOME BASE"))
            << "14. PILOT'S NAME, ADDRESS, PHONE AND AIRCRAFT HOME BASE";
    }
    // The vector was moved from, so it is cleared to a known empty state before it is filled
    // again.
    routes.clear();
    routes.push_back(world.Route("KJFK ABC J60.XYZ KLAX"));
    EXPECT_EQ(PrintToPdf(CFlightPlanInfo::kIcaoPlan, std::move(routes), "icao_form"), 1);
    text = PdfText("icao_form");
    if (!text.empty()) {
        EXPECT_TRUE(Holds(text, "FLIGHT PLAN    PLAN DE VOL")) << "FLIGHT PLAN    PLAN DE VOL";
        // Blanks are dropped on both sides, so this compares KJFKABCJ60.XYZKLAX and says nothing
        // about the double spacing.
        EXPECT_TRUE(Holds(text, "KJFK  ABC  J60.XYZ  KLAX")) << "KJFK  ABC  J60.XYZ  KLAX";
        EXPECT_TRUE(Holds(text, "ORANGE")) << "ORANGE";
    }
}

TEST_F(PrintOutput, TextsArePaintedWhereTheLayoutPutsThem)
{
    // A 150-dpi letter page.
    QImage image(1275, 1650, QImage::Format_RGB32);
    // Qt takes the resolution in dots per metre: 150 / 0.0254 is 5905.5, rounded up to 5906. At
    // 150 dpi a page of 8.5 by 11 inches is 1275 by 1650 pixels.
    image.setDotsPerMeterX(5906);
    image.setDotsPerMeterY(5906);
    image.fill(Qt::white);
    CFlightPlanInfo rec;
    rec.m_strRouteName = "NYC LA";
    for (int i = 0; i < 30; ++i)
        rec.m_astrLegLines.push_back("W" + std::to_string(100 + i) + "      090\xC2\xB0   10.00 nm");
    QPainter painter(&image);
    const CPageGeometry g = PageGeometryOf(painter);
    EXPECT_EQ(g.dpiX, 150);
    EXPECT_EQ(g.width, 1275);
    const CQtPrintMetrics metrics(&image);
    CPrintPage page;
    // This fills page with positioned texts; the ink comes from PaintPrintPage. That split lets
    // the test ask page where a text should stand and then look at the pixels there.
    LayoutPilotLogPage(rec, 1, g, metrics, "January 28, 2030", "13 Dec 2026", page);
    PaintPrintPage(painter, page);
    painter.end();
    SaveArtefact(image, "pilot_log_page_150dpi.png");
    for (const char* text : {"Pilot Log Report   Route: NYC LA", "13 Dec 2026", "Time In:  __________"}) {
        const CPrintOp* op = page.FindText(text);
        ASSERT_NE(op, nullptr) << text;
        const CPrintFont& font = page.Font(op->font);
        const int w = metrics.TextWidth(font, text), h = metrics.LineHeight(font);
        // Ink inside the text's cell, none in the strip just left of it.
        EXPECT_GT(DarkPixels(image, QRect(op->x, op->y, w, h)), w / 4) << text;
        // Ten columns, from x - 12 to x - 3, so the two beside the text are left out; at x = 100
        // that is 88 to 97. The strip above works alike, with rows y - 6 to y - 2.
        EXPECT_EQ(DarkPixels(image, QRect(op->x - 12, op->y, 10, h)), 0) << text;
        EXPECT_EQ(DarkPixels(image, QRect(op->x, op->y - 6, w, 5)), 0) << text;
    }
    // The date ends at the right margin: W - 2e.
    const CPrintOp* date = page.FindText("13 Dec 2026");
    // The margin is counted in line heights of the date's own font: with e = 20 the text would
    // have to end at 1275 - 40 = 1235.
    const int e = metrics.LineHeight(page.Font(date->font));
    EXPECT_EQ(date->x + metrics.TextWidth(page.Font(date->font), "13 Dec 2026"), 1275 - 2 * e);
}

// Each report kind has its own page printer; OnPrint draws the settings'
// kind through it, and the same job drawn as another kind differs.
TEST_F(PrintOutput, EachReportKindHasItsPagePrinter)
{
    using Printer = void (CRoutePrint::*)(QPainter*, CPrintInfo*);
    const struct {
        int kind;
        Printer print;
    } kinds[] = {{CFlightPlanInfo::kPilotLog, &CRoutePrint::PrintPilotLogPage},
                 {CFlightPlanInfo::kFaaPlan, &CRoutePrint::PrintFaaForm},
                 {CFlightPlanInfo::kIcaoPlan, &CRoutePrint::PrintIcaoForm}};
    const auto draw = [](CRoutePrint& printer, CPrintInfo& info, auto print) {
        QImage image(425, 550, QImage::Format_RGB32);
        // 1969 dots per metre is 50 dpi, which makes 425 by 550 pixels a letter page.
        image.setDotsPerMeterX(1969);
        image.setDotsPerMeterY(1969);
        image.fill(Qt::white);
        QPainter painter(&image);
        print(printer, &painter, &info);
        return image;
    };
    std::vector<QImage> pages;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        CRoutePrint printer(cfg);
        CFilledFormsUi ui(k.kind);
        printer.SetUi(&ui);
        std::vector<std::unique_ptr<CCompRouteDBRec>> routes;
        routes.push_back(world.Route("KJFK ABC J60.XYZ KLAX"));
        CPrintInfo info;
        // Prepare is enough for drawing single pages here; the begin and end hooks of a whole job
        // are not called.
        ASSERT_TRUE(printer.Prepare(&info, std::move(routes)));
        const QImage named =
            draw(printer, info, [&](CRoutePrint& p, QPainter* dc, CPrintInfo* i) { (p.*k.print)(dc, i); });
        const QImage dispatched =
            draw(printer, info, [](CRoutePrint& p, QPainter* dc, CPrintInfo* i) { p.OnPrint(dc, i); });
        // Guards the comparison below: two blank pages would be equal too.
        EXPECT_GT(DarkPixels(named, named.rect()), 500);
        EXPECT_EQ(named, dispatched);
        pages.push_back(named);
    }
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    EXPECT_NE(pages[0], pages[2]);
}
