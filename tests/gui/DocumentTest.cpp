/*
 * Runs a CMultiDocTemplate against a real MDI frame: splitting its description string, creating
 * and opening documents, and closing them through the template or through their window. The
 * documents come from a factory whose class can refuse a path, and their views are plain labels.
 * Closing is finished by posted events, so the tests pump the event loop before they count what is
 * left. Answers to message boxes are queued before the close that raises them.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <gtest/gtest.h>

#include "platform/qt/Document.h"
#include "platform/qt/MDIFrameWnd.h"
#include "platform/qt/MultiDocTemplate.h"
#include "support/ScriptedMessageBox.h"

namespace {
// A document whose file can be refused.
class CFileDocument : public CDocument {
public:
    bool OnOpenDocument(const std::string& path) override
    {
        // The path is looked at first, so a refused file does not reach the base class. "bad"
        // counts anywhere in the path, as in the folder of "/data/bad/HDRUSRDB.000".
        return path.find("bad") == std::string::npos && CDocument::OnOpenDocument(path);
    }
};

CMultiDocTemplate MakeTemplate()
{
    // The text begins with a newline, so its first part, the window title, is empty and "CompDB"
    // is the second.
    return CMultiDocTemplate(
        4, "\nCompDB\nCompDBDocument\nCompDB Files (*.000)\n.000\nCompDBDocument\nCompDBDocument",
        [] { return std::make_unique<CFileDocument>(); }, [](CDocument&) { return new QLabel("view"); });
}

void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // processEvents() alone does not deliver deferred deletes posted outside a running event
        // loop, so they are sent by hand. Repeating covers events that a deletion posts in turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
}  // namespace

TEST(DocTemplate, DocumentStringParts)
{
    const CMultiDocTemplate t = MakeTemplate();
    EXPECT_EQ(t.GetDocString(CMultiDocTemplate::windowTitle), "");
    EXPECT_EQ(t.GetDocString(CMultiDocTemplate::docName), "CompDB");
    EXPECT_EQ(t.GetDocString(CMultiDocTemplate::filterName), "CompDB Files (*.000)");
    EXPECT_EQ(t.GetDocString(CMultiDocTemplate::regFileTypeName), "CompDBDocument");
    // Null factories will do here, since no document is made. The string ends after its second
    // part, and asking for a later one gives an empty text.
    const CMultiDocTemplate shortString(7, "\nMdn", nullptr, nullptr);
    EXPECT_EQ(shortString.GetDocString(CMultiDocTemplate::docName), "Mdn");
    EXPECT_EQ(shortString.GetDocString(CMultiDocTemplate::filterExt), "");
}

TEST(DocTemplate, OpensDocumentsInChildWindowsOfTheirMenu)
{
    CMDIFrameWnd frame;
    frame.show();
    CMultiDocTemplate t = MakeTemplate();
    CDocument* created = t.OpenDocumentFile(&frame, "");
    ASSERT_NE(created, nullptr);
    // An empty path makes a new document, titled with the template's document name and a number.
    EXPECT_EQ(created->GetTitle(), "CompDB1");
    CDocument* opened = t.OpenDocumentFile(&frame, "/data/My Company/HDRUSRDB.000");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetTitle(), "HDRUSRDB.000");
    EXPECT_EQ(opened->GetPathName(), "/data/My Company/HDRUSRDB.000");
    ASSERT_NE(opened->GetFrame(), nullptr);
    EXPECT_EQ(opened->GetFrame()->windowTitle(), "HDRUSRDB.000");
    EXPECT_EQ(CMDIFrameWnd::GetChildTemplateId(opened->GetFrame()), 4u);
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 2);
    // A document that refuses its file is not kept and gets no window.
    EXPECT_EQ(t.OpenDocumentFile(&frame, "/data/bad/HDRUSRDB.000"), nullptr);
    EXPECT_EQ(t.GetDocuments(), std::vector<CDocument*>({created, opened}));

    t.CloseAllDocuments();
    Pump();
    EXPECT_EQ(t.GetDocumentCount(), 0);
    EXPECT_TRUE(frame.MdiArea()->subWindowList().empty());
}

TEST(DocTemplate, ClosingTheWindowAsksAboutUnsavedChanges)
{
    CScriptedMessageBox boxes;
    CMDIFrameWnd frame;
    frame.show();
    CMultiDocTemplate t = MakeTemplate();
    CDocument* doc = t.OpenDocumentFile(&frame, "");
    doc->SetModifiedFlag();

    // Cancel, and Yes when the document cannot be saved, keep it open.
    boxes.Answer(IDCANCEL);
    // The answers are used in order: Cancel in the first pass of the loop, Yes in the second.
    boxes.Answer(IDYES);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(doc->GetFrame()->close());
        Pump();
        EXPECT_EQ(t.GetDocumentCount(), 1);
        EXPECT_TRUE(doc->GetFrame()->isVisible());
    }
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save changes to CompDB1?");
    // The flags also hold bits other than the button set, so they are masked before the
    // comparison.
    EXPECT_EQ(boxes.Boxes()[0].flags & MB_TYPEMASK, unsigned{MB_YESNOCANCEL});

    // No drops the changes and closes the document with its window.
    boxes.Answer(IDNO);
    doc->GetFrame()->close();
    Pump();
    EXPECT_EQ(t.GetDocumentCount(), 0);
    EXPECT_TRUE(frame.MdiArea()->subWindowList().empty());
}
