/*
 * Creates documents, views and child windows through three factories and owns the documents in
 * m_documents. OpenDocumentFile initialises or loads a document before storing it; given a frame,
 * MakeFrame then joins view, window and document, and ShowFrame puts the window into the work
 * area. Pointers handed out are good only while the document stays in the list.
 */
#include "platform/qt/MultiDocTemplate.h"

#include <QMdiArea>
#include <algorithm>

#include "platform/qt/Document.h"
#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/MDIFrameWnd.h"

CMultiDocTemplate::CMultiDocTemplate(unsigned resourceId, std::string docString, DocumentFactory newDocument,
                                     ViewFactory newView, FrameFactory newFrame)
    : m_nResourceId(resourceId),
      m_strDocString(std::move(docString)),
      m_newDocument(std::move(newDocument)),
      m_newView(std::move(newView)),
      m_newFrame(std::move(newFrame))
{
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    CloseAllDocuments();
}

std::string CMultiDocTemplate::GetDocString(DocStringIndex index) const
{
    std::size_t begin = 0;
    // Each pass steps over one newline: for "a\nb\nc", index 1 begins at 2 and ends at 3, giving
    // "b". An index past the last field gives an empty string.
    for (int i = 0; i < index; ++i) {
        begin = m_strDocString.find('\n', begin);
        if (begin == std::string::npos)
            return std::string();
        ++begin;
    }
    const std::size_t end = m_strDocString.find('\n', begin);
    return m_strDocString.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(CMDIFrameWnd* frame, const std::string& path, bool visible)
{
    if (!m_newDocument)
        return nullptr;
    std::unique_ptr<CDocument> document = m_newDocument();
    if (!document)
        return nullptr;
    document->m_pTemplate = this;
    if (path.empty()) {
        std::string name = GetDocString(docName);
        if (name.empty())
            name = "Untitled";
        // The number is used up even if OnNewDocument then refuses. A refused document is
        // destroyed on return and never enters the list.
        document->SetTitle(name + std::to_string(++m_nUntitled));
        if (!document->OnNewDocument())
            return nullptr;
    } else {
        if (!document->OnOpenDocument(path))
            return nullptr;
        document->SetPathName(path);
    }
    CDocument* result = document.get();
    m_documents.push_back(std::move(document));
    // Without a frame the document is still owned and returned, but has no window.
    if (frame)
        MakeFrame(frame, *result, visible);
    return result;
}

void CMultiDocTemplate::MakeFrame(CMDIFrameWnd* frame, CDocument& document, bool visible)
{
    CMDIChildWnd* child = m_newFrame ? m_newFrame() : nullptr;
    if (!child)
        child = new CMDIChildWnd;
    if (m_newView)
        child->SetView(m_newView(document));
    child->SetDocument(&document);
    document.m_pFrame = child;
    CMDIFrameWnd::SetChildTemplateId(child, m_nResourceId);
    document.SetTitle(document.GetTitle());  // the window's title
    if (visible)
        ShowFrame(frame, document);
}

void CMultiDocTemplate::ShowFrame(CMDIFrameWnd* frame, CDocument& document)
{
    CMDIChildWnd* child = document.GetFrame();
    if (!frame || !child)
        return;
    // A window made hidden joins the work area only now: until then it is
    // no candidate when the area activates a window again.
    if (!child->mdiArea())
        frame->MdiArea()->addSubWindow(child);
    child->show();
    // Wholly inside the main window's work area, as large as its view asks.
    child->FitView();
    frame->MdiArea()->setActiveSubWindow(child);
}

std::vector<CDocument*> CMultiDocTemplate::GetDocuments() const
{
    std::vector<CDocument*> out;
    out.reserve(m_documents.size());
    for (const auto& d : m_documents)
        out.push_back(d.get());
    return out;
}

void CMultiDocTemplate::CloseAllDocuments()
{
    // Newest first; a document's close removes it from the list (and one
    // that did not is removed here).
    const std::vector<CDocument*> documents = GetDocuments();
    // Walks a copy, because closing changes m_documents. Ownership is asked again before each use,
    // since closing one document may have removed others and left their pointers in the copy
    // dangling.
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        const auto owned = [this](CDocument* d) {
            return std::any_of(m_documents.begin(), m_documents.end(),
                               [d](const auto& p) { return p.get() == d; });
        };
        if (owned(*it))
            (*it)->OnCloseDocument();
        if (owned(*it))
            RemoveDocument(*it);
    }
}

void CMultiDocTemplate::RemoveDocument(CDocument* document)
{
    const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                                 [document](const auto& d) { return d.get() == document; });
    // Erasing the entry destroys the document, so the caller's pointer is dead afterwards; one
    // that is not in the list is ignored.
    if (it != m_documents.end())
        m_documents.erase(it);
}
