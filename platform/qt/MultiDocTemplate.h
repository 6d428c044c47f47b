#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocument;
class CMDIChildWnd;
class CMDIFrameWnd;
class QWidget;

// One kind of document of the multiple-document frame: its resource id
// (which also names the menu shown while one of its windows is active), its
// document string, how a document and its view are made, and the documents
// of that kind now open, which it owns.
class CMultiDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    // Makes the view of a document; the child window takes it over.
    using ViewFactory = std::function<QWidget*(CDocument&)>;
    // Makes the child window of a kind of its own; null: a plain one.
    using FrameFactory = std::function<CMDIChildWnd*()>;

    // Parts of the document string, separated by '\n'.
    enum DocStringIndex {
        windowTitle = 0,
        docName = 1,
        fileNewName = 2,
        filterName = 3,
        filterExt = 4,
        regFileTypeId = 5,
        regFileTypeName = 6,
    };

    CMultiDocTemplate(unsigned resourceId, std::string docString, DocumentFactory newDocument,
                      ViewFactory newView, FrameFactory newFrame = nullptr);
    // Closes every document without asking.
    ~CMultiDocTemplate();
    CMultiDocTemplate(const CMultiDocTemplate&) = delete;
    CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;

    unsigned GetResourceId() const { return m_nResourceId; }
    std::string GetDocString(DocStringIndex index) const;

    // A new document (empty path) or one read from the path, with its
    // window in the frame (no window without a frame). Null when the
    // document refused to be made or read. A window made hidden is shown
    // with ShowFrame once the document holds what it is to show; until then
    // it is outside the frame's work area, so that its close leaves the
    // window order of the others as it was.
    CDocument* OpenDocumentFile(CMDIFrameWnd* frame, const std::string& path, bool visible = true);
    // Shows the document's window, fitted into the frame's work area, and
    // makes it the active one.
    static void ShowFrame(CMDIFrameWnd* frame, CDocument& document);

    // The open documents, in the order they were opened.
    std::vector<CDocument*> GetDocuments() const;
    int GetDocumentCount() const { return static_cast<int>(m_documents.size()); }
    // Closes every document without asking about unsaved changes.
    void CloseAllDocuments();

private:
    friend class CDocument;
    // Deletes a document the template owns.
    void RemoveDocument(CDocument* document);
    void MakeFrame(CMDIFrameWnd* frame, CDocument& document, bool visible);

    unsigned m_nResourceId;
    std::string m_strDocString;
    DocumentFactory m_newDocument;
    ViewFactory m_newView;
    FrameFactory m_newFrame;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    int m_nUntitled = 0;
};
