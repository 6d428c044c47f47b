#pragma once

#include <functional>
#include <string>

class QWidget;

// The folder browser: asks for a folder (opening, saving, importing and
// exporting databases). A plain object; the window exists only while
// DoModal runs.
class CSelectFolder {
public:
    CSelectFolder(std::string startFolder, std::string title, bool allowCreate);

    // True with a chosen folder; false when the user cancelled.
    bool DoModal(QWidget* owner);
    std::string GetFolder() const { return m_strFolder; }

    const std::string& GetStartFolder() const { return m_strStartFolder; }
    const std::string& GetTitle() const { return m_strTitle; }
    bool AllowsCreate() const { return m_bAllowCreate; }
    // The prompt the browser shows.
    std::string GetPrompt() const;

    // Replaces the browser window (tests, scripted runs): the chooser gets
    // the browser and returns the chosen folder, or false for Cancel.
    // Returns the chooser in force before.
    using Chooser = std::function<bool(const CSelectFolder& browser, std::string& folder)>;
    static Chooser SetChooser(Chooser chooser);

private:
    std::string m_strFolder;
    std::string m_strStartFolder;
    std::string m_strTitle;
    bool m_bAllowCreate;
};
