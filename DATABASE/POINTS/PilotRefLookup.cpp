/*
 * Leads from a key or a reference slot to the point behind it, in whichever of the pilot, company
 * and navigation sets holds it. The functions keep no state: the caller supplies the pilot set,
 * and the application is asked for the others at the time of the call. One direction copies a
 * keyed point into a reference; the other finds the point again from the reference's identifier
 * and type byte.
 */
#include "DATABASE/POINTS/PilotRefLookup.h"

#include <memory>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "platform/core/AppState.h"

const CDatabaseSet* SetOfKeyKind(const CDatabaseSet* pilotSet, const CVkrDatabaseKey& key)
{
    const IAppState& app = GetAppState();
    const CDatabaseSet* set = nullptr;
    if (key.m_nKind == CVkrDatabaseKey::kindNavigation)
        set = app.GetNavDatabaseSet();
    else if (key.m_nKind == CVkrDatabaseKey::kindCompany)
        set = app.GetCurrentCompanySet();
    return set ? set : pilotSet;
}

std::uint16_t KeyTypeOf(const CDatabaseSet* pilotSet, const CVkrDatabaseKey& key)
{
    const CDatabaseSet* set = SetOfKeyKind(pilotSet, key);
    return set ? set->GetKeyType(key) : 0;
}

bool FillReferenceFromKey(const CDatabaseSet* pilotSet, const CVkrDatabaseKey& key, CPilotRefDBRec& ref)
{
    const CDatabaseSet* set = SetOfKeyKind(pilotSet, key);
    if (!set || key.IsNull(0) || key.IsNull(1))
        return false;
    CBaseDatabase* db = set->GetDatabase(key.m_nPart[0]);
    if (!db)
        return false;
    // CopyFromRecord leaves the type byte to its caller, so it is set here. A lookup that fails
    // further down still leaves the new type byte in the reference, beside its old identifier and
    // position.
    ref.SetTypeByte(static_cast<std::uint8_t>(set->GetKeyType(key)));
    if (!key.IsNull(2)) {
        const CBaseDBRec* runway = db->GetRecord(key);
        if (!runway)
            return false;
        ref.CopyFromRecord(runway);
        return true;
    }
    std::unique_ptr<CBaseDBRec> copy;
    if (!db->GetRecordCopy(key.m_nPart[1], copy) || !copy)
        return false;
    ref.CopyFromRecord(copy.get());
    return true;
}

CPilotRefDB* FindReferenceDB(const CDatabaseSet* set, std::uint16_t type)
{
    CBaseDatabase* db = nullptr;
    if (!set || !set->FindDatabase(type, db))
        return nullptr;
    return dynamic_cast<CPilotRefDB*>(db);
}

CPilotRefDBRec* FindReferenceSlot(const CDatabaseSet* set, std::uint16_t type, int slot)
{
    const CPilotRefDB* db = FindReferenceDB(set, type);
    return db ? db->GetSlot(slot) : nullptr;
}

// The bit is 1 shifted left by the low four bits less one: type 0x12 has 2 there and gives 0x2,
// while 12 gives 0x800.
std::uint32_t CategoryBitOfType(std::uint8_t type)
{
    switch (type & 0x0F) {
        case 1:
            return 0x1;
        case 2:
            return 0x2;
        case 3:
            return 0x4;
        case 4:
            return 0x8;
        case 5:
            return 0x10;
        case 12:
            return 0x800;
        default:
            return 0;
    }
}

const CDatabaseSet* SearchSetOfType(const CDatabaseSet* pilotSet, std::uint8_t type)
{
    const CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    if (nav && nav->IndexOfType(type) >= 0)
        return nav;
    if (pilotSet && pilotSet->IndexOfType(type) >= 0)
        return pilotSet;
    return nullptr;
}

CVkrDatabaseKey FindPointKeyOfReference(const CDatabaseSet* pilotSet, const CPilotRefDBRec& ref,
                                        std::uint32_t mask, std::uint32_t pilotMask, bool addCategory)
{
    CVkrDatabaseKey none;
    none.SetNull();
    const std::uint8_t type = ref.GetTypeByte();
    const CDatabaseSet* set = SearchSetOfType(pilotSet, type);
    if (!set)
        return none;
    // A pilot set that is itself the navigation set counts as navigation; the second test keeps
    // pilotMask out of that case.
    if (set != pilotSet || set == GetAppState().GetNavDatabaseSet()) {
        if (addCategory)
            mask |= CategoryBitOfType(type);
    } else if (pilotMask != 0) {
        mask = pilotMask;
    }
    CStringArray texts;
    CKeyList keys;
    set->ListMatchingKeys(ref.GetID(), mask, texts, keys);
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CVkrDatabaseKey& key = *keys.GetAt(i);
        // One identifier can match in several databases, so keys of another type are passed over
        // and the first of the right type wins.
        if (!key.IsNull(0) && set->GetDatabaseType(key.m_nPart[0]) == type)
            return key;
    }
    return none;
}
