#pragma once

#include <QPointer>
#include <string>

#include "platform/qt/MDIChildWnd.h"

class CMultiDocTemplate;

// A document of the multiple-document frame: data with a title, a path, a
// modified flag and one child window in the frame. Its template owns it;
// closing it closes its window and deletes it.
class CDocument {
public:
    CDocument();
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    CMultiDocTemplate* GetDocTemplate() const { return m_pTemplate; }
    // The child window; null when the document has none.
    CMDIChildWnd* GetFrame() const { return m_pFrame; }

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path; the title becomes the path's file name.
    virtual void SetPathName(const std::string& path);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // A new, empty document; false refuses it.
    virtual bool OnNewDocument();
    // Reads the document from a file; false refuses it.
    virtual bool OnOpenDocument(const std::string& path);
    // Asks whether unsaved changes are to be saved (Yes saves through
    // DoFileSave, No drops them). False when the user cancelled or the save
    // failed: the document must stay open.
    virtual bool SaveModified();
    // Writes the document; false when it could not be saved.
    virtual bool DoFileSave();
    // Closes the document's window and deletes the document: nothing of it
    // may be used afterwards.
    virtual void OnCloseDocument();

private:
    friend class CMultiDocTemplate;
    friend class CMDIChildWnd;
    // The window is going away by itself.
    void DetachFrame(CMDIChildWnd* frame);

    CMultiDocTemplate* m_pTemplate = nullptr;
    QPointer<CMDIChildWnd> m_pFrame;
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
};
