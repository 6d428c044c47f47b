/*
 * Keeps the table from class names to class descriptions that registrars fill, and answers name
 * lookups and base-class tests.
 */
#include "platform/core/RuntimeClass.h"

#include <map>

namespace {
std::map<std::string, const CRuntimeClass*>& Registry()
{
    // Built on first use, so registrars in other source files can run before this file's statics.
    static std::map<std::string, const CRuntimeClass*> registry;
    return registry;
}
}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const std::string& name)
{
    const auto& reg = Registry();
    const auto it = reg.find(name);
    return it == reg.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(const std::string& name)
{
    const CRuntimeClass* cls = FromName(name);
    return cls ? cls->CreateObject() : nullptr;
}

CRuntimeClassRegistrar::CRuntimeClassRegistrar(const CRuntimeClass* cls)
{
    // Keeps the pointer, so cls must stay alive; a repeated name replaces the earlier entry.
    Registry()[cls->m_lpszClassName] = cls;
}
