#include "app/DesktopHandler.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/qt/MDIFrameWnd.h"

// A minute is far beyond what a loaded machine needs.
int g_desktopHungMs = 60000;

namespace {

bool NamesHandler(QProcess& query)
{
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

// The waiting texts of the open questions, oldest first, and what the
// status bar showed before the first of them.
std::vector<std::string> g_waiting;
std::string g_messageBefore;

// Runs the answer from the event loop: as a command of the frame, or
// queued when there is none (a frame gone meanwhile takes it with it).
void Deliver(QPointer<CMDIFrameWnd> frame, bool hadFrame, std::function<void(bool)> answer, bool has)
{
    if (frame)
        frame->PostCall([answer = std::move(answer), has] { answer(has); });
    else if (!hadFrame)
        QMetaObject::invokeMethod(
            qApp, [answer = std::move(answer), has] { answer(has); }, Qt::QueuedConnection);
}

// One open question: the busy cursor and the status text while it is
// open, put back once, when answered or when its process goes first.
class COpenQuestion {
public:
    COpenQuestion(CMDIFrameWnd* frame, std::string waiting) : m_frame(frame), m_strWaiting(std::move(waiting))
    {
        if (m_frame) {
            if (g_waiting.empty())
                g_messageBefore = m_frame->GetMessageText();
            m_frame->SetMessageText(m_strWaiting);
        }
        g_waiting.push_back(m_strWaiting);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~COpenQuestion() { End(); }
    COpenQuestion(const COpenQuestion&) = delete;
    COpenQuestion& operator=(const COpenQuestion&) = delete;

    // frameGone: the frame is being destroyed, its status bar not touched.
    void End(bool frameGone = false)
    {
        if (m_bEnded)
            return;
        m_bEnded = true;
        if (frameGone)
            m_frame = nullptr;
        if (!QCoreApplication::closingDown())
            QApplication::restoreOverrideCursor();
        g_waiting.erase(std::find(g_waiting.begin(), g_waiting.end(), m_strWaiting));
        if (m_frame && m_frame->GetMessageText() == m_strWaiting)
            m_frame->SetMessageText(g_waiting.empty() ? g_messageBefore : g_waiting.back());
    }
    bool Ended() const { return m_bEnded; }

private:
    QPointer<CMDIFrameWnd> m_frame;
    std::string m_strWaiting;
    bool m_bEnded = false;
};

}  // namespace

void AskDesktopHandler(CMDIFrameWnd* frame, const std::string& mimeType, const std::string& waiting,
                       std::function<void(bool)> answer)
{
    if (std::find(g_waiting.begin(), g_waiting.end(), waiting) != g_waiting.end())
        return;  // asked already; the status bar says so
    auto* query = new QProcess(qApp);
    auto* hung = new QTimer(query);
    hung->setSingleShot(true);
    auto open = std::make_shared<COpenQuestion>(frame, waiting);
    const QPointer<CMDIFrameWnd> owner(frame);
    const bool hadFrame = frame != nullptr;
    const auto finish = [open, owner, hadFrame, answer = std::move(answer)](bool has) {
        if (open->Ended())
            return;
        open->End();
        Deliver(owner, hadFrame, answer, has);
    };
    QObject::connect(query, &QProcess::finished, query, [query, hung, finish] {
        hung->stop();
        finish(NamesHandler(*query));
        query->deleteLater();
    });
    QObject::connect(query, &QProcess::errorOccurred, query, [query, finish](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;    // a crash ends in finished
        finish(true);  // no way to ask: let the desktop try
        query->deleteLater();
    });
    // Given up as hung: the answer now, the process deleted once it ended.
    QObject::connect(hung, &QTimer::timeout, query, [query, finish] {
        finish(false);
        query->kill();
    });
    // A frame closed meanwhile ends the question unanswered.
    if (frame)
        QObject::connect(frame, &QObject::destroyed, query, [query, open] {
            open->End(true);
            query->kill();
            query->waitForFinished(1000);  // killed: at once
        });
    // Gone unanswered at the program's end: the cursor put back.
    QObject::connect(query, &QObject::destroyed, [open] { open->End(); });
    hung->start(g_desktopHungMs);
    query->start(QStringLiteral("xdg-mime"),
                 {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(mimeType)});
}

int OpenDesktopQuestions()
{
    return static_cast<int>(g_waiting.size());
}

bool BrowserCanRun(const std::string& browser)
{
    for (const QString& entry : QString::fromStdString(browser).split(QLatin1Char(':'))) {
        // An entry is a command, "%s" standing for the address.
        const QString program = entry.trimmed().section(QLatin1Char(' '), 0, 0);
        if (program.isEmpty())
            continue;
        const QString found = program.contains(QLatin1Char('/'))
                                  ? (QFileInfo(program).isAbsolute() ? program : QString())
                                  : QStandardPaths::findExecutable(program);
        const QFileInfo file(found);
        // The launcher itself runs only what a handler would.
        if (found.isEmpty() || !file.isFile() || !file.isExecutable() ||
            file.fileName() == QStringLiteral("xdg-open"))
            continue;
        return true;
    }
    return false;
}

namespace {

bool BrowserOpens(const std::string& scheme)
{
    const char* browser = std::getenv("BROWSER");
    return (scheme == "http" || scheme == "https") && browser && BrowserCanRun(browser);
}

}  // namespace

void AskDesktopCanOpenLink(CMDIFrameWnd* frame, const std::string& scheme, const std::string& waiting,
                           std::function<void(bool)> answer)
{
    if (BrowserOpens(scheme))
        Deliver(frame, frame != nullptr, std::move(answer), true);
    else
        AskDesktopHandler(frame, "x-scheme-handler/" + scheme, waiting, std::move(answer));
}
