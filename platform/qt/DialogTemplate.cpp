/*
 * Keeps one process-wide map from template id to template, filled by registration objects and read
 * by the lookups. It holds addresses, so a registered template must outlive every use of it.
 */
#include "platform/qt/DialogTemplate.h"

#include <algorithm>
#include <unordered_map>

namespace {
std::unordered_map<unsigned, const CDialogTemplate*>& Templates()
{
    // Made on first call, so static registrations in other source files may run before this file's
    // own statics.
    static std::unordered_map<unsigned, const CDialogTemplate*> s_templates;
    return s_templates;
}
}  // namespace

CDialogTemplateRegistration::CDialogTemplateRegistration(const CDialogTemplate& dialogTemplate)
{
    // The first template of an id stays; emplace ignores a later one.
    Templates().emplace(dialogTemplate.id, &dialogTemplate);
}

const CDialogTemplate* FindDialogTemplate(unsigned id)
{
    const auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : it->second;
}

std::vector<const CDialogTemplate*> AllDialogTemplates()
{
    std::vector<const CDialogTemplate*> all;
    all.reserve(Templates().size());
    for (const auto& [id, t] : Templates())
        all.push_back(t);
    std::sort(all.begin(), all.end(),
              [](const CDialogTemplate* a, const CDialogTemplate* b) { return a->id < b->id; });
    return all;
}
