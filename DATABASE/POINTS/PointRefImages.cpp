/*
 * Carries reference images between the points of a pilot database and their reference file. After
 * loading, the slot number in a link fetches the image into the point; before writing, the points'
 * images go back into the file and the links receive new slot numbers. The images must therefore
 * be resolved before they are stored, as storing overwrites the slots the old links named.
 */
#include "DATABASE/POINTS/PointRefImages.h"

#include <algorithm>
#include <string>

#include "DATABASE/COMMON/SortedPointDB.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/PilotWptRefDB.h"
#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\POINTREFS";

bool LinksFile(const unsigned char* link, const CPilotWptRefDB& refs)
{
    const int slot = GetBE16(link + 2);
    return GetBE16(link) == refs.GetDBType() && slot >= 1 && slot <= refs.GetSlots();
}
}  // namespace

bool ResolvePointRefLinks(CSortedPointDB& db, const CPilotWptRefDB& refs)
{
    // A link into this file that gives no image (the file missing or
    // damaged: a slot out of range, free or blank) has lost its reference:
    // the update report lists the point.
    const auto lost = [&refs](const unsigned char* link, const unsigned char* image) {
        // Of the link, just the type word is compared here, so one with a slot out of range counts
        // as lost as well.
        return GetBE16(link) == refs.GetDBType() && std::all_of(image, image + CUserPointRec::kImageLength,
                                                                [](unsigned char b) { return b == 0; });
    };
    int lostPoints = 0;
    for (int i = 0; i < db.GetRecordCount(); ++i) {
        CUserPointRec* rec = db.GetPointPtr(i);
        const unsigned char* link1 = rec->GetRefLink1();
        const unsigned char* link2 = rec->GetRefLink2();
        if (LinksFile(link1, refs) && refs.IsSlotInUse(GetBE16(link1 + 2)))
            rec->SetRefImage1(refs.GetImage(GetBE16(link1 + 2)));
        if (LinksFile(link2, refs) && refs.IsSlotInUse(GetBE16(link2 + 2)))
            rec->SetRefImage2(refs.GetImage(GetBE16(link2 + 2)));
        // Tested after the copying, so an image still all zero got nothing usable from the file. A
        // point with two lost links counts once.
        if (lost(link1, rec->GetRefImage1()) || lost(link2, rec->GetRefImage2())) {
            rec->SetUpdateStatus(CSortedPointDB::statusReferenceLost);
            ++lostPoints;
        }
    }
    if (lostPoints > 0)
        MDN_LOG(kSrc, "Points whose reference images are missing: " + std::to_string(lostPoints), 1);
    return true;
}

bool StorePointRefImages(CSortedPointDB& db, CPilotWptRefDB& refs)
{
    int needed = 0;
    for (int i = 0; i < db.GetRecordCount(); ++i) {
        const CUserPointRec* rec = db.GetPointPtr(i);
        needed += LinksFile(rec->GetRefLink1(), refs);
        needed += LinksFile(rec->GetRefLink2(), refs);
    }
    // Counted in full first, so that AddImage below cannot run out of slots with half the links
    // rewritten.
    if (needed > refs.GetSlots()) {
        MDN_LOG(kSrc, "More reference images than the reference file holds", 1);
        return false;
    }
    refs.ClearCount();
    const std::uint16_t type = refs.GetDBType();
    for (int i = 0; i < db.GetRecordCount(); ++i) {
        CUserPointRec* rec = db.GetPointPtr(i);
        // If A has two links, B just link 2 and C just link 1, A gets slots 1 and 2, B gets 3 and
        // C gets 4.
        if (LinksFile(rec->GetRefLink1(), refs))
            rec->SetRefLink1(type, static_cast<std::uint16_t>(refs.AddImage(rec->GetRefImage1())));
        if (LinksFile(rec->GetRefLink2(), refs))
            rec->SetRefLink2(type, static_cast<std::uint16_t>(refs.AddImage(rec->GetRefImage2())));
    }
    return true;
}
