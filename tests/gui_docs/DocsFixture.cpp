/*
 * Supplies the document tests with a frame, templates and a host, and answers modal dialogs from a
 * timer while the command that opened them is still running. DocsTest installs itself as host,
 * folder chooser and media probe in its constructor and takes all three out again in its
 * destructor. Folder choices are queued before the save that asks for them.
 */
#include "DocsFixture.h"

#include <QPushButton>

#include "DATABASE/SETS/ExportDisks.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/PilotDBDoc.h"

CModalScript::CModalScript()
{
    // A modal dialog runs its own event loop, which still delivers this timer; that is how a step
    // gets to run inside a blocking call.
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
}

CModalScript::~CModalScript() = default;

void CModalScript::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<CDialog*>(modal);
    if (!dialog || !dialog->isVisible() || modal == m_last.data())
        return;
    // Noted before the step runs, because a step can process events and so re-enter Poll, which
    // must not answer this dialog again.
    m_last = modal;
    m_seen.push_back(dialog->GetTemplateId());
    if (m_steps.empty() && m_default) {
        m_default(*dialog);
        return;
    }
    if (m_steps.empty()) {
        ADD_FAILURE() << "unexpected dialog " << dialog->GetTemplateId();
        // Closing the dialog ends its event loop, so the test fails instead of hanging.
        dialog->close();
        return;
    }
    // Taken off the queue before it is called: if the step opens another dialog, the nested Poll
    // must find the next step in front.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(*dialog);
}

CModalScript::Step CModalScript::SetTextAndOk(int id, std::string text)
{
    return [id, text](CDialog& dlg) {
        dlg.SetDlgItemPath(id, text);
        dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    };
}

CModalScript::Step CModalScript::Ok()
{
    return [](CDialog& dlg) { dlg.GetDlgItemAs<QPushButton>(IDOK)->click(); };
}

CModalScript::Step CModalScript::Cancel()
{
    return [](CDialog& dlg) { dlg.GetDlgItemAs<QPushButton>(IDCANCEL)->click(); };
}

DocsTest::DocsTest()
{
    m_frame = std::make_unique<CMDIFrameWnd>();
    m_frame->resize(900, 640);
    m_company = MakeCompanyTemplate();
    m_pilot = MakePilotTemplate();
    m_prevHost = SetDocHost(this);
    m_prevChooser = CSelectFolder::SetChooser([this](const CSelectFolder& browser, std::string& folder) {
        m_browserTitles.push_back(browser.GetTitle());
        m_browserStarts.push_back(browser.GetStartFolder());
        // No queued choice and a queued empty string both count as Cancel; the latter is used up.
        if (m_choices.empty())
            return false;
        folder = m_choices.front();
        m_choices.pop_front();
        return !folder.empty();
    });
    m_cfg.SetCompanyDBPath(m_dir.File("company"));
    m_cfg.SetPilotDBPath(m_dir.File("pilot"));
    // Every folder of the test stands for removable media unless it lies in
    // one the test calls fixed.
    SetRemovableMediaProbe([this](const std::string& folder) {
        for (const std::string& fixed : m_fixedDrives)
            if (folder.compare(0, fixed.size(), fixed) == 0)
                return false;
        return true;
    });
}

DocsTest::~DocsTest()
{
    // The templates go while the frame and the host are still in place, and pending events are
    // handled before the frame follows.
    m_company.reset();
    m_pilot.reset();
    Pump();
    m_frame.reset();
    // The chooser and the probe capture this, so they must be gone before the members are
    // destroyed.
    CSelectFolder::SetChooser(m_prevChooser);
    SetRemovableMediaProbe(nullptr);
    SetDocHost(m_prevHost);
}

void DocsTest::Pump()
{
    // Several rounds, so that events posted while handling earlier ones get their turn too.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

CCompanyDBDoc* DocsTest::SavedCompanyDocument(const std::string& folder)
{
    UseSystemType(2);
    m_commands.OnFileNewCompanyDB();
    return SavedIn(GetCompanyDocument(), folder);
}

bool DocsTest::ShowNewCompanyAndPilot()
{
    UseSystemType(3);
    m_frame->show();
    m_frame->activateWindow();
    Pump();
    m_commands.OnFileNewCompanyDB();
    m_commands.OnFileNewPilotDB();
    Pump();
    return GetCompanyDocument() && GetPilotDocument();
}

CPilotDBDoc* DocsTest::SavedPilotDocument(const std::string& folder)
{
    UseSystemType(3);
    m_commands.OnFileNewPilotDB();
    return SavedIn(GetPilotDocument(), folder);
}
