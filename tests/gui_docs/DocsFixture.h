#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "UserSetFixture.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MDIFrameWnd.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"
#include "support/ScriptedMessageBox.h"
#include "ui/SelectFolder.h"
#include "ui/docs/DBCommands.h"
#include "ui/docs/DocHost.h"

// Answers the modal dialogs a command opens, one step per dialog, in order.
class CModalScript {
public:
    using Step = std::function<void(CDialog&)>;
    CModalScript();
    ~CModalScript();
    void Add(Step step) { m_steps.push_back(std::move(step)); }
    // The step for every dialog once the list is used up.
    void SetDefault(Step step) { m_default = std::move(step); }
    // Dialogs answered so far, by template id.
    const std::vector<unsigned>& Seen() const { return m_seen; }
    bool Done() const { return m_steps.empty(); }

    // Common steps.
    static Step SetTextAndOk(int id, std::string text);
    static Step Ok();
    static Step Cancel();

private:
    void Poll();
    QTimer m_timer;
    QPointer<QWidget> m_last;
    std::deque<Step> m_steps;
    Step m_default;
    std::vector<unsigned> m_seen;
};

// The application as the database documents see it: a main frame, the two
// templates, settings, the system type and a loaded navigation set; the
// folder browser answers from a list.
class DocsTest : public UserSetTest, public IDocHost {
protected:
    DocsTest();
    ~DocsTest() override;

    CMDIFrameWnd* GetFrame() const override { return m_frame.get(); }
    CUserCfg* GetUserCfg() const override { return &m_cfg; }
    int GetSystemType() const override { return m_state.m_nSystemType; }
    CMultiDocTemplate* GetCompanyTemplate() const override { return m_company.get(); }
    CMultiDocTemplate* GetPilotTemplate() const override { return m_pilot.get(); }
    bool RequireNavDatabase() override { return m_state.m_pNav != nullptr; }

    // The next folder the browser chooses (empty: Cancel).
    void ChooseFolder(const std::string& folder) { m_choices.push_back(folder); }
    static void Pump();
    // A new company document of system type 2 saved in folder; null when
    // none opened.
    CCompanyDBDoc* SavedCompanyDocument(const std::string& folder);
    // The same for a new pilot document of system type 3.
    CPilotDBDoc* SavedPilotDocument(const std::string& folder);
    // The frame shown and active, with a new company and a new pilot
    // document in it (system type 3); false when either did not open.
    bool ShowNewCompanyAndPilot();
    // A new document saved in folder (its first save, through Save As).
    template <class Doc>
    Doc* SavedIn(Doc* doc, const std::string& folder)
    {
        if (doc) {
            ChooseFolder(folder);
            doc->SaveDatabase();
        }
        return doc;
    }

    CScopedEnv m_dataHome{"XDG_DATA_HOME", m_dir.File("data")};
    CScriptedMessageBox m_boxes;
    mutable CUserCfg m_cfg;
    std::unique_ptr<CMDIFrameWnd> m_frame;
    std::unique_ptr<CMultiDocTemplate> m_company;
    std::unique_ptr<CMultiDocTemplate> m_pilot;
    CDBCommands m_commands;
    std::deque<std::string> m_choices;
    // Folders on media that are not removable (an export refuses them).
    std::vector<std::string> m_fixedDrives;
    std::vector<std::string> m_browserTitles;
    std::vector<std::string> m_browserStarts;  // where each browser started
    IDocHost* m_prevHost = nullptr;
    CSelectFolder::Chooser m_prevChooser;
};
