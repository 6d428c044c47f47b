// A first-time user's way through the program, one screenshot a step (in
// the build folder's artefacts/tour): the setup wizard installs the example
// navigation database, a company and a pilot database are created, Help
// opens the manual.
#include <QApplication>
#include <QDesktopServices>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "Artefacts.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "settings/UserCfg.h"
#include "tools/navdbbuild/NavDbBuilder.h"
#include "tools/navdbbuild/NavDbDescription.h"
#include "ui/setup/PropertySheet.h"
#include "ui/setup/SetupIntroPage.h"
#include "ui/setup/SetupLoadJepPage.h"

namespace fs = std::filesystem;

namespace {

// Takes the URLs the desktop would open.
class CUrlSink : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

void WhenModalUp(std::function<bool(QWidget&)> script)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, script] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !script(*modal))
            return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

class NewUserTour : public AppFixture {
protected:
    void Shot(CMdnApp& app, const char* name)
    {
        Pump();
        SaveArtefact(app.GetMainFrame()->grab().toImage(), name);
    }
    std::string ExampleDisk()
    {
        CNavDbDescription desc;
        std::string error;
        const std::string folder = data.Path() + "/example disk/";
        EXPECT_TRUE(ReadNavDbDescriptionFile(MDN_SOURCE_DIR "/tools/navdbbuild/example.nav", desc, error)) << error;
        EXPECT_TRUE(WriteNavDbFolder(desc, folder, error)) << error;
        return folder;
    }
};

TEST_F(NewUserTour, WizardDatabasesAndHelp)
{
    const std::string disk = ExampleDisk();
    WhenModalUp([&](QWidget& modal) {
        auto* sheet = qobject_cast<CPropertySheet*>(&modal);
        if (!sheet)
            return false;
        SaveArtefact(sheet->grab().toImage(), "01-wizard-fms-version.png");
        sheet->GetActivePage()->GetDlgItemAs<QRadioButton>(CSetupIntroPage::IDC_TYPE2)->click();
        sheet->PressButton(QWizard::NextButton);
        SaveArtefact(sheet->grab().toImage(), "02-wizard-receiver.png");
        sheet->PressButton(QWizard::NextButton);
        sheet->GetActivePage()->SetDlgItemPath(CSetupLoadJepPage::IDC_SOURCE, disk);
        SaveArtefact(sheet->grab().toImage(), "03-wizard-nav-database.png");
        sheet->PressButton(QWizard::FinishButton);
        if (QApplication::activeModalWidget() == sheet) {  // refused: say why and give up
            for (const auto& box : boxes.Boxes())
                ADD_FAILURE() << box.text;
            sheet->PressButton(QWizard::CancelButton);
        }
        return true;
    });
    CTestMdnApp app;
    app.m_bRunWizard = true;
    ASSERT_TRUE(app.InitInstance({}));
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.text;
    ASSERT_TRUE(app.m_bNavDbLoaded);
    EXPECT_EQ(app.m_nSystemType, 2);
    EXPECT_EQ(app.GetMainFrame()->GetPaneText(ID_INDICATOR_CYCLE), "Cycle: 0801");
    Shot(app, "04-main-window-database-loaded.png");

    CMainFrame* frame = app.GetMainFrame();
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_NEW_COMPANY));
    Shot(app, "05-company-database.png");
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_NEW_PILOT));
    Shot(app, "06-pilot-database.png");

    // Help opens the manual (the root folder's copy) through the desktop.
    fs::copy_file(MDN_SOURCE_DIR "/docs/manual/" + std::string(CMainFrame::kManualName),
                  root + CMainFrame::kManualName);
    CUrlSink sink;
    QDesktopServices::setUrlHandler("file", &sink, "Open");
    EXPECT_TRUE(frame->ExecuteCommand(ID_HELP_MANUAL));
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(sink.urls.size(), 1u);
    EXPECT_EQ(sink.urls[0].toLocalFile().toStdString(), root + CMainFrame::kManualName);

    app.OnExit();
    Pump();
    app.ExitInstance();
}

}  // namespace

#include "NewUserTourTest.moc"
