#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/MdnApp.h"
#include "settings/UserCfg.h"
#include "support/ScriptedMessageBox.h"

namespace {

// Takes the URLs the desktop would open.
class CUrlSink : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

TEST(ProblemReport, LinkIsPercentEncoded)
{
    EXPECT_EQ(
        CMdnApp::BuildProblemReportLink(4, nullptr),
        "mailto:support@meridane.example?subject=MDN%2025.8%20BUG%20Report&body=FMS%20QDL%3A%20610%2F710-"
        "611%2F711%20Navdata%3A%0ASteps%20to%20replicate%20error%3A");
    // An unknown system type names none.
    EXPECT_EQ(
        CMdnApp::BuildProblemReportLink(9, nullptr),
        "mailto:support@meridane.example?subject=MDN%2025.8%20BUG%20Report&body=%20Navdata%3A%0ASteps%20to%"
        "20replicate%20error%3A");
}

TEST(AlmanacDownload, OnlyWebAddressesAreOpened)
{
    CUrlSink sink;
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &sink, "Open");
    struct Case {
        const char* site;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/almanac", true},
        {"http://example.org/a b", true},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"", false},
    };
    CMdnApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        CScriptedMessageBox boxes;
        sink.urls.clear();
        app.pGetUserCfg()->m_strGpsSite = c.site;
        app.OnDownloadAlmanac();
        EXPECT_EQ(sink.urls.size(), c.opened ? 1u : 0u);
        ASSERT_EQ(boxes.Boxes().size(), c.opened ? 0u : 1u);
        if (!c.opened) {
            EXPECT_EQ(boxes.Boxes()[0].text, "Unable to open GPS Download Site");
        }
    }
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace

#include "AppCommandsTest.moc"
