/*
 * Makes a tab page from the template registered under an id, or from a blank 300 by 200 template
 * kept for that id.
 */
#include "ui/docs/PlaceholderPage.h"

#include <map>
#include <memory>

CPlaceholderPage::CPlaceholderPage(unsigned templateId, unsigned captionId)
    : CTabViewPage(TemplateFor(templateId), captionId)
{
}

CPlaceholderPage::~CPlaceholderPage() = default;

const CDialogTemplate& CPlaceholderPage::TemplateFor(unsigned templateId)
{
    if (const CDialogTemplate* registered = FindDialogTemplate(templateId))
        return *registered;
    // Blank pages of the size of the database pages, made once per id.
    static std::map<unsigned, std::unique_ptr<CDialogTemplate>> blanks;
    // The first request for an id inserts a null entry, filled below. The map is static, so
    // returned references outlive the pages built from them.
    auto& blank = blanks[templateId];
    if (!blank)
        blank = std::make_unique<CDialogTemplate>(
            CDialogTemplate{templateId, "", DlgChild | DlgDisabled, "MS Sans Serif", 8, 300, 200, {}});
    return *blank;
}
