/*
 * Holds a document's title, path and modified flag in step with its child window, and takes both
 * down in order. A close request asks SaveModified first, and only a true result leads to
 * OnCloseDocument, which parts from the window before the template removes the document.
 */
#include "platform/qt/Document.h"

#include "platform/core/MessageBox.h"
#include "platform/qt/MultiDocTemplate.h"
#include "platform/qt/QtText.h"

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    if (m_pFrame) {
        // The link is cut first, as the window is deleted later and its destructor would otherwise
        // call DetachFrame on a document already gone.
        m_pFrame->SetDocument(nullptr);
        m_pFrame->hide();
        m_pFrame->deleteLater();
    }
}

void CDocument::DetachFrame(CMDIChildWnd* frame)
{
    if (m_pFrame == frame)
        m_pFrame = nullptr;
}

void CDocument::SetTitle(const std::string& title)
{
    m_strTitle = title;
    if (m_pFrame)
        m_pFrame->setWindowTitle(FromUtf8(title));
}

void CDocument::SetPathName(const std::string& path)
{
    m_strPathName = path;
    // "/data/a.txt" is titled "a.txt"; a path without a slash is the title as it stands.
    const std::size_t slash = path.find_last_of('/');
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool CDocument::OnNewDocument()
{
    m_bModified = false;
    return true;
}

bool CDocument::OnOpenDocument(const std::string&)
{
    m_bModified = false;
    return true;
}

bool CDocument::SaveModified()
{
    if (!m_bModified)
        return true;
    switch (MdnMessageBox("Save changes to " + m_strTitle + "?", MB_YESNOCANCEL | MB_ICONWARNING)) {
        case IDYES:
            return DoFileSave();
        case IDNO:
            return true;
        default:
            return false;
    }
}

bool CDocument::DoFileSave()
{
    // The base class writes nothing, so answering Yes keeps the document open unless a derived
    // class overrides this.
    return false;
}

void CDocument::OnCloseDocument()
{
    if (m_pFrame) {
        // The window goes once control is back in the event loop: this may
        // run inside the window's own close request.
        m_pFrame->SetDocument(nullptr);
        m_pFrame->hide();
        m_pFrame->deleteLater();
        m_pFrame = nullptr;
    }
    // Must stay the last step: no member may be touched after it.
    if (m_pTemplate)
        m_pTemplate->RemoveDocument(this);  // deletes this
}
