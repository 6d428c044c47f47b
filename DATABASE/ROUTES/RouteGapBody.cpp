/*
 * Shows a gap in a route as a single row of the leg list and stores the element's bytes. Append,
 * replace and insert differ only in how they obtain the row, which one helper then fills.
 */
#include "DATABASE/ROUTES/RouteGapBody.h"

#include "DATABASE/COMMON/RouteElList.h"
#include "platform/core/Archive.h"

IMPLEMENT_DYNCREATE(CRouteGapBody, CRouteElementBody)

namespace {
void FillRow(CRouteElListRec& row)
{
    row.SetIdent("*GAP*");
    // A gap has no coordinates, so its row is marked as having no valid position.
    row.SetPositionValid(0);
}
}  // namespace

void CRouteGapBody::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_bytes, sizeof m_bytes);
    else
        ar.ReadExact(m_bytes, sizeof m_bytes);
}

std::unique_ptr<CRouteElementBody> CRouteGapBody::Clone() const
{
    return std::make_unique<CRouteGapBody>();
}

void CRouteGapBody::AppendToElList(CDatabaseSet*, int, std::uint16_t, const CVkrDatabaseKey&,
                                   CRouteElList& list, int)
{
    FillRow(*list.AddRow(0));
}

int CRouteGapBody::ReplaceInElList(CDatabaseSet*, int, std::uint16_t, const CVkrDatabaseKey&,
                                   CRouteElList& list, int row)
{
    FillRow(*list.ReplaceRow(list.GetAt(row)));
    // The gap fills one row, so the index is returned unchanged.
    return row;
}

int CRouteGapBody::InsertInElList(CDatabaseSet*, int, std::uint16_t, const CVkrDatabaseKey&,
                                  CRouteElList& list, int row)
{
    FillRow(*list.InsertRow(row));
    return row;
}
