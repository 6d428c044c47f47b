/*
 * Lets the route pages of both database windows work on the document behind their own view. A
 * small template adapter turns each route call into the same call on the company or pilot
 * document, looked up afresh every time, and answers with a neutral value while there is none.
 * Each page owns its adapter and hands the page base a plain pointer to it.
 */
#include "ui/docs/DocRoutePages.h"

#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DocHost.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/routes/RouteDocument.h"

namespace {
// The route calls of a page's document (null while the page has no view
// or the view no document of that kind).
template <class Doc>
class TDocRoutes final : public IRouteDocument {
public:
    // Runs while the page is still being constructed, so it only keeps the reference and asks the
    // page for nothing yet.
    explicit TDocRoutes(const CTabViewPage& page) : m_page(page) {}

    void GetRouteSummaries(CStringArray* ids, CStringArray* origins,
                           CStringArray* destinations) const override
    {
        if (Doc* doc = Document())
            doc->GetRouteSummaries(ids, origins, destinations);
    }
    int GetRoute(int index, CBaseDBRec** rec) const override
    {
        Doc* doc = Document();
        // -1 stands for no document, and rec is then left untouched.
        return doc ? doc->GetRoute(index, rec) : -1;
    }
    bool ReplaceRoute(int index, const CBaseDBRec& rec) override
    {
        Doc* doc = Document();
        return doc && doc->ReplaceRoute(index, rec);
    }
    bool DeleteRoute(int index) override
    {
        Doc* doc = Document();
        return doc && doc->DeleteRoute(index);
    }
    int AddRoute(const CBaseDBRec& rec) override
    {
        Doc* doc = Document();
        return doc ? doc->AddRoute(rec) : -1;
    }
    void NewRouteRecord(std::unique_ptr<CBaseDBRec>& rec) override
    {
        // Emptied first so that without a document the caller gets null, not the record it passed
        // in.
        rec.reset();
        if (Doc* doc = Document())
            doc->NewRouteRecord(rec);
    }
    int GetRouteCount() const override
    {
        Doc* doc = Document();
        return doc ? doc->GetRouteCount() : 0;
    }
    int GetMaxRoutes() const override
    {
        Doc* doc = Document();
        return doc ? doc->GetMaxRoutes() : 0;
    }
    CUserDBSet* GetRouteDatabaseSet() const override
    {
        Doc* doc = Document();
        return doc ? doc->GetDatabaseSet() : nullptr;
    }
    void RouteDataChanged() override
    {
        if (Doc* doc = Document()) {
            // Marked before the views are refreshed, so they redraw with the document already
            // counted as modified.
            doc->MarkChanged();
            doc->UpdateAllViews();
        }
    }
    void SaveDatabase() override
    {
        if (Doc* doc = Document())
            doc->SaveDatabase();
    }
    void ExportDatabase() override
    {
        if (Doc* doc = Document())
            doc->ExportDatabase();
    }

private:
    // Looked up on each call, as the page may gain its view and document after construction.
    Doc* Document() const { return dynamic_cast<Doc*>(m_page.GetDocument()); }

    const CTabViewPage& m_page;
};

CUserCfg* HostUserCfg()
{
    IDocHost* host = GetDocHost();
    return host ? host->GetUserCfg() : nullptr;
}
}  // namespace

CCompanyDocRoutePage::CCompanyDocRoutePage() : m_pRoutes(std::make_unique<TDocRoutes<CCompanyDBDoc>>(*this))
{
    SetRouteDocument(m_pRoutes.get());
    SetUserCfg(HostUserCfg());
}

CCompanyDocRoutePage::~CCompanyDocRoutePage() = default;

bool CCompanyDocRoutePage::OnInitDialog()
{
    // A second try for a page made before the host or its settings were there. Settings already
    // set are kept.
    if (!m_pUserCfg)
        SetUserCfg(HostUserCfg());
    return CCompRouteViewPage::OnInitDialog();
}

CPilotDocRoutePage::CPilotDocRoutePage() : m_pRoutes(std::make_unique<TDocRoutes<CPilotDBDoc>>(*this))
{
    SetRouteDocument(m_pRoutes.get());
    SetUserCfg(HostUserCfg());
}

CPilotDocRoutePage::~CPilotDocRoutePage() = default;

bool CPilotDocRoutePage::OnInitDialog()
{
    // As on the company page, settings are fetched here only when construction found none.
    if (!m_pUserCfg)
        SetUserCfg(HostUserCfg());
    return CPilotRouteViewPage::OnInitDialog();
}
