/*
 * Lets objects be created from a class name and tested against a base class without C++ RTTI. Each
 * class that uses the macros has one static description linked to that of its base, and the
 * address of the description is the identity of the class. The IMPLEMENT macros define the
 * description together with a static registrar that enters it in the name table. Creation then
 * goes from name to description to factory function.
 */
#pragma once

#include <memory>
#include <string>

class CObject;

// Run-time class information: every serialisable class registers a factory
// under its class name and can be created from that name.
struct CRuntimeClass {
    const char* m_lpszClassName;
    // Null ends the walk in IsDerivedFrom, as in the description of CObject.
    const CRuntimeClass* m_pBaseClass;
    // Null for classes set up with IMPLEMENT_DYNAMIC, which can be looked up and tested but not
    // created.
    CObject* (*m_pfnCreateObject)();

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // Looks a registered class up by name; null when unknown.
    static const CRuntimeClass* FromName(const std::string& name);
    // Null for an unknown name or a class without a factory; an object made by an
    // IMPLEMENT_DYNCREATE factory comes from new and is the caller's to delete.
    static CObject* CreateObject(const std::string& name);
};

// Registers a class at static initialisation.
struct CRuntimeClassRegistrar {
    explicit CRuntimeClassRegistrar(const CRuntimeClass* cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Opens a public section, so members that follow the macro are public until the next access label.
#define DECLARE_DYNAMIC(class_name)                       \
public:                                                   \
    static const CRuntimeClass class##class_name;         \
    static const CRuntimeClass* GetThisClass()            \
    {                                                     \
        return &class##class_name;                        \
    }                                                     \
    const CRuntimeClass* GetRuntimeClass() const override \
    {                                                     \
        return &class##class_name;                        \
    }

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(class_name, base_class)                                                          \
    const CRuntimeClass class_name::class##class_name = {#class_name, RUNTIME_CLASS(base_class), nullptr}; \
    static const CRuntimeClassRegistrar s_reg##class_name(&class_name::class##class_name);

#define IMPLEMENT_DYNCREATE(class_name, base_class)                                              \
    CObject* class_name::CreateObject()                                                          \
    {                                                                                            \
        return new class_name;                                                                   \
    }                                                                                            \
    const CRuntimeClass class_name::class##class_name = {#class_name, RUNTIME_CLASS(base_class), \
                                                         &class_name::CreateObject};             \
    static const CRuntimeClassRegistrar s_reg##class_name(&class_name::class##class_name);

// Creates an object of a registered class and checks it derives from T.
template <typename T>
std::unique_ptr<T> CreateObjectAs(const std::string& name)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    // Tested before anything is created, so the static_cast below only sees classes registered as
    // derived from T.
    if (!cls || !cls->IsDerivedFrom(T::GetThisClass()))
        return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(cls->CreateObject()));
}
