#include "platform/qt/DialogTemplate.h"

#include <unordered_map>

namespace {
std::unordered_map<unsigned, const CDialogTemplate*>& Templates()
{
    static std::unordered_map<unsigned, const CDialogTemplate*> s_templates;
    return s_templates;
}
}  // namespace

CDialogTemplateRegistration::CDialogTemplateRegistration(const CDialogTemplate& dialogTemplate)
{
    Templates().emplace(dialogTemplate.id, &dialogTemplate);
}

const CDialogTemplate* FindDialogTemplate(unsigned id)
{
    const auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : it->second;
}
