#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "foundation/LatOrLon.h"
#include "platform/core/RuntimeClass.h"

class CRouteElList;

// One row of the expanded leg list: an element row (level 0) or a leg, fix
// or note below it. Rows are made only by their list.
class CRouteElListRec : public CObject {
    DECLARE_DYNAMIC(CRouteElListRec)
public:
    ~CRouteElListRec() override = default;
    CRouteElListRec(const CRouteElListRec&) = delete;
    CRouteElListRec& operator=(const CRouteElListRec&) = delete;

    // A new row one level deeper, after the last row of this row's subtree.
    CRouteElListRec* AddChildRow();
    // A child row saying that the previous leg does not link to the next.
    CRouteElListRec* AddNoLinkRow();

    // Tree navigation (null when there is no such row).
    CRouteElListRec* GetFirstChild() const;
    CRouteElListRec* GetNextSibling() const;
    CRouteElListRec* GetPrevSibling() const;
    CRouteElListRec* GetLastChild() const;
    CRouteElListRec* GetLastDescendant() const;

    CRouteElList* GetOwner() const { return m_pOwner; }
    int GetLevel() const { return m_nLevel; }
    int GetIndex() const { return m_nIndex; }
    void SetIndex(int index) { m_nIndex = index; }

    const CVkrDatabaseKey& GetKey() const { return m_key; }
    void SetKey(const CVkrDatabaseKey& key) { m_key = key; }
    std::uint16_t GetNavType() const { return m_nNavType; }
    void SetNavType(std::uint16_t type) { m_nNavType = type; }

    const std::string& GetIdent() const { return m_strIdent; }
    void SetIdent(const std::string& ident) { m_strIdent = ident; }
    // The identifier padded with blanks to 20 characters (longer ones stay whole).
    std::string GetPaddedIdent() const;
    const std::string& GetInfoText() const { return m_strInfo; }
    void SetInfoText(const std::string& text) { m_strInfo = text; }
    // Third column: a navaid's frequency.
    const std::string& GetFrequencyText() const { return m_strFrequency; }
    void SetFrequencyText(const std::string& text) { m_strFrequency = text; }

    // Setting a latitude or longitude marks the position as known.
    const CLat& GetLat() const { return m_lat; }
    const CLon& GetLon() const { return m_lon; }
    void SetLat(const CLatOrLon& lat)
    {
        m_lat = lat;
        m_bPositionValid = 1;
    }
    void SetLon(const CLatOrLon& lon)
    {
        m_lon = lon;
        m_bPositionValid = 1;
    }
    int HasPosition() const { return m_bPositionValid; }
    void SetPositionValid(int valid) { m_bPositionValid = valid; }

    // Set on the row at which the measured route ends (end of an approach).
    int IsEndMarker() const { return m_bEndMarker; }
    void SetEndMarker(int marker) { m_bEndMarker = marker; }
    int GetShowCourse() const { return m_bShowCourse; }
    void SetShowCourse(int show) { m_bShowCourse = show; }
    int GetShowDistance() const { return m_bShowDistance; }
    void SetShowDistance(int show) { m_bShowDistance = show; }
    // Overfly mark (a procedure leg copies its leg mark here).
    std::uint8_t GetOverfly() const { return m_nOverfly; }
    void SetOverfly(std::uint8_t overfly) { m_nOverfly = overfly; }
    int IsUnavailable() const { return m_bUnavailable; }
    void SetUnavailable(int unavailable) { m_bUnavailable = unavailable; }

    int IsExpanded() const { return m_bExpanded; }
    void ToggleExpanded() { m_bExpanded = m_bExpanded ? 0 : 1; }
    void Expand() { m_bExpanded = 1; }
    void Collapse() { m_bExpanded = 0; }
    int GetChildLimit() const { return m_nChildLimit; }
    void SetChildLimit(int limit) { m_nChildLimit = limit; }
    std::uint8_t HasChildren() const { return m_bHasChildren; }
    int GetChildCount() const { return m_nChildCount; }

    // Leg measures and texts. Positions in radians, distances in metres;
    // prevLat/prevLon carry the previous position from row to row.
    // The distance from the previous position (0 without a position); the
    // row becomes the previous position and an end marker sets the stop flag.
    double GetLegDistance(CLatOrLon& prevLat, CLatOrLon& prevLon) const;
    // "%05.2f" course with 'T' or the degree sign (magnetic), a tab and the distance.
    std::string GetCourseDistanceText(const CLatOrLon& prevLat, const CLatOrLon& prevLon, double course,
                                      double distance) const;
    // Remaining distance, elapsed time and fuel; cumulative grows by legDistance.
    std::string GetRemainingText(double legDistance, double totalDistance, double& cumulative) const;
    // The row's line of the pilot log.
    std::string BuildTextLine(CLatOrLon& prevLat, CLatOrLon& prevLon, int& started, double totalDistance,
                              double& cumulative) const;

private:
    friend class CRouteElList;
    CRouteElListRec(CRouteElList* owner, int level, int index);

    // Where the row stands in its list now (the index field is a hint).
    int Position() const;

    CRouteElList* m_pOwner;
    int m_nLevel;
    int m_nIndex;
    CVkrDatabaseKey m_key;
    std::uint16_t m_nNavType = 0;
    std::string m_strIdent;
    std::string m_strInfo;
    std::string m_strFrequency;
    int m_bPositionValid = 0;
    int m_bEndMarker = 0;
    int m_bShowCourse = 1;
    int m_bShowDistance = 1;
    std::uint8_t m_nOverfly = 0;
    int m_bUnavailable = 0;
    int m_bExpanded = 0;
    int m_nChildLimit = -1;
    std::uint8_t m_bHasChildren = 0;
    int m_nChildCount = 0;
    CLat m_lat;
    CLon m_lon;
};
