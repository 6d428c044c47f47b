#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"

class CBaseDBRec;
class CDatabaseSet;
class CPilotRefDB;
class CPilotRefDBRec;

// How pilot records reach the points behind their reference slots and the
// sets the keys of those points name.

// The set a key's kind names: pilot (1) the pilot set, company (2) the
// current company set, navigation (3) the loaded navigation set; the pilot
// set stands in where the application has none.
const CDatabaseSet* SetOfKeyKind(const CDatabaseSet* pilotSet, const CVkrDatabaseKey& key);
// The member type code of a key, asked of the set its kind names.
std::uint16_t KeyTypeOf(const CDatabaseSet* pilotSet, const CVkrDatabaseKey& key);
// Fills a reference from the point a key names (a runway when part 2 is
// set), with the type byte of the key's database. False when the key is
// null or names nothing.
bool FillReferenceFromKey(const CDatabaseSet* pilotSet, const CVkrDatabaseKey& key, CPilotRefDBRec& ref);
// The reference database of that type code in a set, or null.
CPilotRefDB* FindReferenceDB(const CDatabaseSet* set, std::uint16_t type);
// The slot of a reference database of the set; null when it does not resolve.
CPilotRefDBRec* FindReferenceSlot(const CDatabaseSet* set, std::uint16_t type, int slot);
// The category bit of a navigation data kind (type & 0x0F: 1, 2, 3, 4, 5,
// 12), 0 for the others.
std::uint32_t CategoryBitOfType(std::uint8_t type);
// The key of the point a reference stands for: the first key, among the
// matches of its identifier in the navigation set (when it has a member of
// the reference's type) or else the pilot set, whose database has that
// type. pilotMask replaces the mask for a search in the pilot set
// (0: the mask is kept); the navigation search adds the category bit of
// the type when addCategory. Null key when none.
CVkrDatabaseKey FindPointKeyOfReference(const CDatabaseSet* pilotSet, const CPilotRefDBRec& ref,
                                        std::uint32_t mask, std::uint32_t pilotMask, bool addCategory);
// The set a reference of type byte T is checked or searched in: the
// navigation set when it has a member of type T, else the pilot set when it
// has one, else null.
const CDatabaseSet* SearchSetOfType(const CDatabaseSet* pilotSet, std::uint8_t type);
