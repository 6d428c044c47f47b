#pragma once

#include "ui/views/TabViewPage.h"

// A tab of a database window until its page class takes its place: an
// empty page of the page's template when one is registered under the id,
// otherwise of a blank template of the same id and caption.
class CPlaceholderPage : public CTabViewPage {
    Q_OBJECT
public:
    CPlaceholderPage(unsigned templateId, unsigned captionId);
    ~CPlaceholderPage() override;

    // The template a placeholder of the id is built from.
    static const CDialogTemplate& TemplateFor(unsigned templateId);
};
