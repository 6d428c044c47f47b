/*
 * Provides scripted versions of the two interfaces the procedure dialogs depend on, the pilot
 * document and the application state. Points added to the document serve both its identifier
 * search and its lookup, so a waypoint created by a dialog can be found at once. Tests steer it by
 * setting choices and createAnswer beforehand and read the recorded captions, names and counters
 * afterwards. The state object installs itself for as long as it lives.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/AppState.h"
#include "ui/procedures/ProcEditDoc.h"

// A pilot document for the editors' tests: points by identifier with
// positions, scripted choices and waypoint creation.
class CScriptedDoc : public IProcEditDoc {
public:
    struct Point {
        std::string id;
        CVkrDatabaseKey key;
        // In radians, with north positive.
        double lat, lon;
    };

    // One counter numbers the points of all kinds and databases, so adding a point of one kind
    // also moves on the index the next one of another kind will get.
    CVkrDatabaseKey AddPoint(const std::string& id, double lat, double lon,
                             int kind = CVkrDatabaseKey::kindNavigation, int db = 2)
    {
        CVkrDatabaseKey key(db, m_nNext++, -1, -1, -1, kind);
        m_points.push_back({id, key, lat, lon});
        return key;
    }

    const CDatabaseSet* GetSet() const override { return nullptr; }
    CBaseDBRec* GetRecord(const CVkrDatabaseKey&) const override { return nullptr; }
    // Matches the identifier exactly, case included, in the order of adding, and ignores the mask.
    // Texts and keys grow together, so one row number picks the same point in both.
    void ListMatchingKeys(const std::string& id, std::uint32_t, CStringArray& texts,
                          CKeyList& keys) const override
    {
        for (const Point& p : m_points)
            if (p.id == id) {
                texts.push_back(p.id + " " + std::to_string(p.key.m_nPart[1]));
                keys.Add(p.key);
            }
    }
    bool IsIdentifierFree(const std::string& id) const override
    {
        for (const Point& p : m_points)
            if (p.id == id)
                return false;
        return true;
    }
    bool CreateWaypoint(std::string& id, CVkrDatabaseKey& key) override
    {
        // Counted before the answer is looked at, so a refused creation shows up as well.
        ++createCalls;
        if (!createAnswer)
            return false;
        key = AddPoint(id, 0.0, 0.0, CVkrDatabaseKey::kindPilot, 7);
        return true;
    }
    bool CreateAirport(std::string& id, CVkrDatabaseKey& key) override { return CreateWaypoint(id, key); }
    int ChooseFromList(const std::string& caption, const CStringArray& texts, const CStringArray&) override
    {
        captions.push_back(caption);
        lastTexts = texts;
        // An empty queue plays a user who cancels, so a test has to queue one row for each list it
        // wants accepted.
        if (choices.empty())
            return -1;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }
    bool ChooseNearby(const std::string& title, const std::vector<const SPointList*>& sources,
                      const std::vector<std::string>& names, int& source, int& row) override
    {
        nearbyTitle = title;
        nearbySources = names;
        nearbyCalls++;
        (void)sources;
        // Reports a cancel with both indexes at -1; a test can check just what was offered.
        source = row = -1;
        return false;
    }
    const IPointLookup& Points() const override { return m_lookup; }

    std::deque<int> choices;
    std::vector<std::string> captions;
    CStringArray lastTexts;
    bool createAnswer = true;
    int createCalls = 0;
    std::string nearbyTitle;
    std::vector<std::string> nearbySources;
    int nearbyCalls = 0;

private:
    class CLookup : public IPointLookup {
    public:
        explicit CLookup(const CScriptedDoc& doc) : m_doc(doc) {}
        // The result points into m_points and is good only until the next AddPoint, which may move
        // the elements.
        const Point* Find(const CVkrDatabaseKey& key) const
        {
            // The kind is compared separately, so a navigation point and a pilot point with the
            // same numbers are not confused.
            for (const Point& p : m_doc.m_points)
                if (p.key == key && p.key.m_nKind == key.m_nKind)
                    return &p;
            return nullptr;
        }
        bool GetPosition(const CVkrDatabaseKey& key, double& lat, double& lon) const override
        {
            const Point* p = Find(key);
            // For an unknown key the caller's lat and lon are left as they were.
            if (p) {
                lat = p->lat;
                lon = p->lon;
            }
            return p != nullptr;
        }
        bool GetMagVar(const CVkrDatabaseKey&, double&) const override { return false; }
        bool GetElevation(const CVkrDatabaseKey&, std::int32_t& feet) const override
        {
            feet = 0;
            return false;
        }
        std::string GetIdent(const CVkrDatabaseKey& key) const override
        {
            const Point* p = Find(key);
            return p ? p->id : std::string();
        }

    private:
        const CScriptedDoc& m_doc;
    };
    std::vector<Point> m_points;
    int m_nNext = 0;
    // Holds a reference to this very object, so a document has to be used in place; a copied
    // lookup would still read the points of the first one.
    CLookup m_lookup{*this};
};

// The application's state with a chosen system type and Magnetic setting.
class CTestAppState : public IAppState {
public:
    CTestAppState(int systemType, bool magnetic) : m_nType(systemType), m_bMagnetic(magnetic)
    {
        // Keeping the previous state lets these objects nest. They have to be destroyed in the
        // reverse order of their creation, as locals and members are, or the wrong state is put
        // back.
        m_pPrev = SetAppState(this);
    }
    ~CTestAppState() override { SetAppState(m_pPrev); }
    bool GetNavExpirationDate(CTime&) const override { return false; }
    int GetSystemType() const override { return m_nType; }
    bool IsMagnetic() const override { return m_bMagnetic; }

private:
    int m_nType;
    bool m_bMagnetic;
    const IAppState* m_pPrev;
};
