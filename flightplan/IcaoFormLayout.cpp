/*
 * Draws the bilingual ICAO flight plan form as page operations, mostly from tables. Positions are
 * on a grid: rows of u, a sixth of an inch, and columns of c, the label font's character width,
 * counted from a base. The CIcaoForm constructor adds the fonts and derives that grid; Draw then
 * walks the tables for captions, values and pictures and ends with Rules and Letters for the
 * frames and the item-19 boxes. A value and its frame are given in different places, so moving one
 * means moving the other.
 */
#include "flightplan/IcaoFormLayout.h"

#include <algorithm>
#include <string>

#include "flightplan/PrintText.h"
#include "settings/FlightPlanInfo.h"

// The product is cut, not rounded: u = 33 and f = 15.7 give 518. Rows count from the page's edge,
// not from the form's frame, whose top lies at about row 2.
int IcaoRowY(int u, double f)
{
    return static_cast<int>(u * f);
}

namespace {
enum EBase { kLeft, kIndent, kCentre };
// The values index CIcaoForm::fonts, so a new kind needs a larger array and its own AddFont.
enum EFontKind { kLabel, kValue, kMark };

// A text of the form: row (in u), column base and count (in c), font.
struct CFormText {
    double row;
    EBase base;
    int col;
    EFontKind font;
    const char* text;
};

// Captions come in pairs, English above French, mostly 0.6 rows apart: 0.6 of a sixth of an inch
// is a tenth, the size of the label font. The face is fixed, so blanks inside a string place its
// later words. A text based on kCentre has minus half its length as column: 65 characters give
// -32, so a changed wording needs a new column.
const CFormText kTexts[] = {
    {6.2, kIndent, 0, kLabel, "   PRIORITY              ADDRESSEE(S)"},
    {6.8, kIndent, 0, kLabel, "   Priorite              Destinataire(s)"},
    {7.5, kIndent, 10, kMark, "FF"},
    {10.5, kIndent, 0, kLabel, "      FILING TIME                 ORIGIONATOR"},
    {11.2, kIndent, 0, kLabel, "      Heure de depot              Expediteur"},
    {13.2, kLeft, 4, kLabel, "SPECIFIC IDENTIFICATION OF ADDRESSEE(S) AND/OR ORIGINATOR"},
    {13.8, kLeft, 4, kLabel, "Identification precise du(des) destinataire(s) et/ou de l'expediteur"},
    {15.7, kLeft, 4, kLabel, "3 MESSAGE TYPE"},
    {16.3, kLeft, 4, kLabel, "  Type de message"},
    {15.7, kLeft, 37, kLabel, "7 AIRCRAFT IDENTIFICATION"},
    {16.3, kLeft, 37, kLabel, "  Identification de l'aeronef"},
    {15.7, kLeft, 80, kLabel, "8 FLIGHT RULES"},
    {16.3, kLeft, 80, kLabel, "  Regles de vol"},
    {15.7, kLeft, 110, kLabel, "TYPE OF FLIGHT"},
    {16.3, kLeft, 110, kLabel, "Type de vol"},
    {17, kIndent, 9, kMark, "(FPL"},
    {17, kLeft, 36, kMark, "-"},
    {17, kLeft, 85, kMark, "-"},
    {18, kLeft, 4, kLabel, "9 NUMBER"},
    {18.6, kLeft, 4, kLabel, "  Nombre"},
    {18, kLeft, 25, kLabel, "TYPE OF AIRCRAFT"},
    {18.6, kLeft, 25, kLabel, "Type de l'aeronef"},
    {18, kLeft, 55, kLabel, "WAKE TURBULENCE CAT"},
    {18.6, kLeft, 55, kLabel, "Cat. de turbulence de sillage"},
    {18, kLeft, 100, kLabel, "10 EQUIPMENT"},
    {18.6, kLeft, 100, kLabel, "   Equipement"},
    {19.3, kLeft, 3, kMark, "-"},
    {19.3, kLeft, 62, kMark, "/"},
    {19.3, kLeft, 98, kMark, "-"},
    {19.3, kLeft, 115, kMark, "/"},
    {20.3, kLeft, 12, kLabel, "13 DEPARTURE AERODROME"},
    {20.9, kLeft, 12, kLabel, "   Aerodrome de depart"},
    {20.3, kLeft, 43, kLabel, "TIME(EOBT/ETO)"},
    {20.9, kLeft, 43, kLabel, "Heure"},
    {21.5, kLeft, 12, kMark, "-"},
    {22.7, kLeft, 4, kLabel, "15 CRUISING SPEED"},
    {23.3, kLeft, 4, kLabel, "   Vitesse croisiere"},
    {22.7, kLeft, 26, kLabel, "LEVEL"},
    {23.3, kLeft, 26, kLabel, "Niveau"},
    {22.7, kLeft, 43, kLabel, "ROUTE"},
    {23.3, kLeft, 43, kLabel, "Route"},
    {24, kLeft, 2, kMark, "-"},
    {29.6, kLeft, 43, kLabel, "TOTAL EET"},
    {30.2, kLeft, 43, kLabel, "Duree totale estimee"},
    {30.8, kLeft, 14, kLabel, "16 DESTINATION AERODROME"},
    {31.4, kLeft, 14, kLabel, "   Aerodrome de Destination"},
    {31.4, kLeft, 43, kLabel, "  HR. MIN."},
    {30.8, kLeft, 69, kLabel, "ALTN AERODROME"},
    {31.4, kLeft, 69, kLabel, "Aerodrome de degagement"},
    {30.8, kLeft, 97, kLabel, "2ND. ALTN AERODROME"},
    {31.4, kLeft, 97, kLabel, "2eme aerodrome de degagement"},
    {32, kLeft, 15, kMark, "-"},
    {33.6, kLeft, 4, kLabel, "18 OTHER INFORMATION"},
    {34.2, kIndent, 4, kLabel, "   Renseignements divers"},
    {34.8, kIndent, 1, kMark, "-"},
    {37.8, kLeft, 126, kMark, ")"},
    {39.4, kCentre, -32, kLabel, "SUPPLEMENTARY INFORMATION (NOT TO BE TRANSMITTED IN FPL MESSAGES)"},
    {40, kCentre, -46, kLabel,
     "Renseignements complementaires (A NE PAS TRANSMETTRE DANS LES MESSAGES DE PLAN DE VOL DEPOSE)"},
    {40.6, kLeft, 4, kLabel, "19     ENDURANCE"},
    {40.6, kLeft, 97, kLabel, "EMERGENCY RADIO"},
    {41.2, kLeft, 4, kLabel, "       Autonomie"},
    {41.2, kLeft, 40, kLabel, "PERSONS ON BOARD"},
    {41.2, kLeft, 97, kLabel, "Radio de secours"},
    {41.8, kLeft, 4, kLabel, "          HR.  MIN."},
    {41.8, kLeft, 40, kLabel, "Personnes a bord"},
    {41.8, kLeft, 97, kLabel, "UHF        VHF        ELBA"},
    {42.8, kLeft, 4, kMark, "-E/"},
    {42.8, kLeft, 35, kMark, "P/"},
    {42.8, kLeft, 92, kMark, "R/"},
    {44.4, kLeft, 13, kLabel, "SURVIVAL EQUIPMENT / Equipment de survie"},
    {44.4, kLeft, 75, kLabel, "JACKETS / Gilets de sauvetage"},
    {45, kLeft, 23, kLabel, "POLAR"},
    {45, kLeft, 35, kLabel, "DESSERT"},
    {45, kLeft, 45, kLabel, "MARITIME"},
    {45, kLeft, 56, kLabel, "JUNGLE"},
    {45, kLeft, 85, kLabel, "LIGHT"},
    {45, kLeft, 96, kLabel, "FLUORES"},
    {45.6, kLeft, 23, kLabel, "Polaire"},
    {45.6, kLeft, 35, kLabel, "Desert"},
    {45.6, kLeft, 45, kLabel, "Maritime"},
    {45.6, kLeft, 56, kLabel, "Jungle"},
    {45.6, kLeft, 85, kLabel, "Lampes"},
    {45.6, kLeft, 96, kLabel, "Fluores"},
    {45.6, kLeft, 107, kLabel, "UHF"},
    {45.6, kLeft, 118, kLabel, "VHF"},
    {48.2, kLeft, 13, kLabel, "DINGHIES/Canots"},
    {48.8, kLeft, 13, kLabel, "NUMBER"},
    {49.4, kLeft, 13, kLabel, "Nombre"},
    {48.8, kLeft, 24, kLabel, "CAPACITY"},
    {49.4, kLeft, 24, kLabel, "Capacite"},
    {48.8, kLeft, 38, kLabel, "COVER"},
    {49.4, kLeft, 38, kLabel, "Couverture"},
    {48.8, kLeft, 59, kLabel, "COLOUR"},
    {49.4, kLeft, 59, kLabel, "Couleur"},
    {51.6, kLeft, 13, kLabel, "AIRCRAFT COLOUR AND MARKINGS / Couleur et marques de l'aeronef"},
    {52.2, kLeft, 6, kMark, "A  /"},
    {53.8, kLeft, 13, kLabel, "REMARKS / Remarques"},
    {54.4, kLeft, 11, kMark, "/"},
    {56, kLeft, 13, kLabel, "PILOT-IN-COMMAND / Pilote commandant de bord"},
    {56.6, kLeft, 6, kMark, "C  /"},
    {56.6, kLeft, 80, kMark, ")"},
    {58.2, kLeft, 13, kLabel, "FILED BY / Depose par"},
    {58.2, kLeft, 115, kLabel, "CHECKED / Controle"},
    {59, kLeft, 40, kLabel, "SPACE RESERVED FOR ADDITIONAL REQUIREMENTS"},
    {59.6, kLeft, 40, kLabel, "Espace reserve a des fins supplemenatires"},
};

// A value of the record: row, column from left, member.
struct CFormValue {
    double row;
    EBase base;
    int col;
    // A pointer to member, applied in Draw as rec.*v.member, so a plain field needs only a new
    // table row and no code.
    std::string CFlightPlanInfoFields::*member;
};

// Where a field has a frame, its column is one to the right of the frame's: the frame from 43 to
// 60 in row 32 holds the hours at 44 and the minutes at 49. Speed, level, route and other
// information are not listed because Draw joins or wraps them.
const CFormValue kValues[] = {
    {17, kLeft, 40, &CFlightPlanInfoFields::m_strAircraftId},
    {17, kLeft, 88, &CFlightPlanInfoFields::m_strFlightRules},
    {17, kLeft, 117, &CFlightPlanInfoFields::m_strFlightType},
    {19.3, kLeft, 6, &CFlightPlanInfoFields::m_strNumAircraft},
    {19.3, kLeft, 27, &CFlightPlanInfoFields::m_strIcaoAircraftType},
    {19.3, kLeft, 66, &CFlightPlanInfoFields::m_strWakeTurbulence},
    {19.3, kLeft, 101, &CFlightPlanInfoFields::m_strEquipment},
    {19.3, kLeft, 117, &CFlightPlanInfoFields::m_strSsrEquipment},
    {21.5, kLeft, 15, &CFlightPlanInfoFields::m_strDeparturePoint},
    {21.5, kLeft, 44, &CFlightPlanInfoFields::m_strDepartureTime},
    {32, kLeft, 19, &CFlightPlanInfoFields::m_strDestination},
    {32, kLeft, 44, &CFlightPlanInfoFields::m_strEnrouteHours},
    {32, kLeft, 49, &CFlightPlanInfoFields::m_strEnrouteMins},
    {32, kLeft, 72, &CFlightPlanInfoFields::m_strAltDestination},
    {32, kLeft, 103, &CFlightPlanInfoFields::m_strAlt2Destination},
    {42.8, kLeft, 14, &CFlightPlanInfoFields::m_strFuelHours},
    {42.8, kLeft, 19, &CFlightPlanInfoFields::m_strFuelMins},
    {42.8, kLeft, 41, &CFlightPlanInfoFields::m_strPassengers},
    {52.2, kLeft, 14, &CFlightPlanInfoFields::m_strAircraftColor},
    {54.4, kLeft, 14, &CFlightPlanInfoFields::m_strRemarks},
    {56.6, kLeft, 14, &CFlightPlanInfoFields::m_strPilotName},
};

// Item markers: row, pictures and columns from indent.
struct CMarker {
    double row;
    int id;
    int col;
};

// The extra 0.03 in the rows lowers a picture by 3 pixels at 600 dpi, where u is 100. Each chevron
// has its bars three columns to the right, so the two move as a pair.
const CMarker kMarkers[] = {
    {7.53, kBitmapChevron, 3},    {7.53, kBitmapBars, 6},       {7.53, kBitmapArrow, 13},
    {9.53, kBitmapChevron, 126},  {9.53, kBitmapBars, 129},     {12.03, kBitmapArrow, 24},
    {12.03, kBitmapChevron, 65},  {12.03, kBitmapBars, 68},     {17.03, kBitmapChevron, 3},
    {17.03, kBitmapBars, 6},      {17.03, kBitmapChevron, 126}, {17.03, kBitmapBars, 129},
    {19.33, kBitmapChevron, 126}, {19.33, kBitmapBars, 129},    {21.53, kBitmapChevron, 55},
    {21.53, kBitmapBars, 58},     {24.03, kBitmapArrow, 38},    {28.03, kBitmapChevron, 126},
    {28.03, kBitmapBars, 129},    {32.03, kBitmapArrow, 63},    {32.03, kBitmapArrow, 94},
    {32.03, kBitmapChevron, 126}, {32.03, kBitmapBars, 129},    {37.83, kBitmapChevron, 126},
    {37.83, kBitmapBars, 129},    {42.83, kBitmapArrow, 30},    {42.83, kBitmapArrow, 87},
    {46.63, kBitmapArrow, 7},     {46.63, kBitmapArrow, 69},    {50.03, kBitmapArrow, 0},
    {50.03, kBitmapArrow, 18},    {50.03, kBitmapArrow, 33},    {50.03, kBitmapArrow, 42},
    {50.03, kBitmapChevron, 80},  {50.03, kBitmapBars, 83},     {54.43, kBitmapChevron, 126},
    {54.43, kBitmapBars, 129},    {56.63, kBitmapChevron, 80},  {56.63, kBitmapBars, 83},
};

// An item-19 letter: row, box column from left, letter, flag, optional "/" column.
struct CLetter {
    double row;
    int col;
    const char* letter;
    int flag;
    // 0 means no slash, so a slash cannot be placed at column 0.
    int slash;
};

// The flag numbers index m_anFlags and run from 0 to 15. Letters repeat (J is 7 and 8), so the
// number alone ties a box to the record: rows may change places but must keep their numbers.
const CLetter kLetters[] = {
    {42.8, 97, "U", 0, 0},   {42.8, 108, "V", 1, 0}, {42.8, 119, "E", 2, 0}, {46.6, 13, "S", 3, 19},
    {46.6, 24, "P", 4, 0},   {46.6, 35, "D", 5, 0},  {46.6, 46, "M", 6, 0},  {46.6, 57, "J", 7, 0},
    {46.6, 75, "J", 8, 81},  {46.6, 86, "L", 9, 0},  {46.6, 97, "F", 10, 0}, {46.6, 108, "U", 11, 0},
    {46.6, 119, "V", 12, 0}, {50, 5, "D", 13, 11},   {50, 38, "C", 14, 0},   {54.4, 5, "N", 15, 0},
};

class CIcaoForm {
public:
    CIcaoForm(const CFlightPlanInfo& record, const CPageGeometry& geometry, const IPrintMetrics& m,
              CPrintPage& out)
        : rec(record), g(geometry), page(out)
    {
        fonts[kLabel] = page.AddFont({EPrintFace::fixed, g.dpiY / 10, 400});
        fonts[kValue] = page.AddFont({EPrintFace::fixed, g.dpiY / 6, 400});
        fonts[kMark] = page.AddFont({EPrintFace::fixed, g.dpiY / 6, 700});
        const CPrintFont titleFont{EPrintFace::fixed, static_cast<int>(g.dpiY / 2.5), 700};
        title = page.AddFont(titleFont);
        titleChar = m.AveCharWidth(titleFont);
        // u is also the size of the value and mark fonts, so such a text takes about one row.
        u = g.dpiY / 6;
        // c is kept at 1 or more so that columns do not collapse onto their base when the metrics
        // give no width.
        c = std::max(1, m.AveCharWidth(page.Font(fonts[kLabel])));
        left = g.dpiX / 3;
        indent = left + g.dpiX / 15;
        right = g.width - left;
        top = g.dpiY / 3;
        // Two thirds of an inch short of 11 inches: 6600 - 400 = 6200 at 600 dpi. A known page
        // height can only pull it up: 6000 gives min(6200, 5800) = 5800. A height of 0 or less
        // leaves the 11-inch value.
        bottom = 11 * g.dpiY - 2 * (g.dpiY / 3);
        pen = std::max(1, g.dpiX / 300);
        if (g.height > 0)
            bottom = std::min(bottom, g.height - top);
    }

    void Draw();

private:
    int Row(double f) const { return IcaoRowY(u, f); }
    // With left 200, indent 240, c 30 and a page 5100 wide, column 10 is 500 from kLeft and 540
    // from kIndent, and column -32 from kCentre is 2550 - 960 = 1590.
    int Col(EBase base, int n) const
    {
        switch (base) {
            case kIndent:
                return indent + n * c;
            case kCentre:
                return g.width / 2 + n * c;
            default:
                return left + n * c;
        }
    }
    int L(int n) const { return left + n * c; }
    // Skips empty texts, so blank fields of the record need no test at the callers. Letters passes
    // transparent for texts put on boxes and frames drawn just before.
    void T(EFontKind font, int x, int y, const std::string& s, bool transparent = false)
    {
        if (!s.empty())
            page.Text(fonts[font], x, y, s, transparent);
    }
    // A wrapped text: first line at (x1, y1), the others at indent on the next rows.
    void Wrapped(const std::string& s, std::size_t firstMax, int x1, double row1);
    void Rules();
    void Letters();

    const CFlightPlanInfo& rec;
    const CPageGeometry& g;
    CPrintPage& page;
    int fonts[3] = {};
    int title = 0, titleChar = 0;
    int u = 0, c = 1, left = 0, indent = 0, right = 0, top = 0, bottom = 0;
    int pen = 1;  // the default pen: a 300th of an inch
};

// The pieces are ranges into s. Only the first is placed at x1; the rest begin at indent, a full
// row apart: from row 24 they go to 25, 26 and so on.
void CIcaoForm::Wrapped(const std::string& s, std::size_t firstMax, int x1, double row1)
{
    const std::vector<CTextPiece> pieces = WrapIcaoText(s, firstMax);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        T(kValue, i == 0 ? x1 : indent, Row(row1 + static_cast<double>(i)),
          s.substr(pieces[i].start, pieces[i].length));
}

void CIcaoForm::Rules()
{
    // Rules between the blocks.
    for (double f : {10.0, 13.0, 14.5, 15.5, 39.2, 44.2, 51.4, 58.8})
        page.Line(left, Row(f), right, Row(f), pen);
    page.Line(L(38), Row(58.8), L(38), bottom, pen);
    page.Line(L(113), Row(58.8), L(113), bottom, pen);
    // Character cells of the fixed-length fields: addressees, filing time,
    // originator.
    auto cells = [&](int fromCol, int toCol, double row) {
        // A cell is four columns wide and one row high; a rest of fewer than four columns gets no
        // cell. The calls below divide evenly: 17 to 125 makes 27 cells, 1 to 125 makes 31, 6 to
        // 22 makes 4 and 30 to 62 makes 8. Columns count from indent here, but from left in the
        // frames further down.
        for (int col = fromCol; col + 4 <= toCol; col += 4)
            page.Rect(indent + col * c, Row(row), indent + (col + 4) * c, Row(row) + u, pen);
    };
    cells(17, 125, 7.5);
    cells(1, 125, 8.5);
    cells(6, 22, 12.0);
    cells(30, 62, 12.0);
    // Frames of the value fields.
    page.Rect(L(39), Row(17), L(75), Row(18), pen);
    page.Rect(L(14), Row(21.5), L(41), Row(22.5), pen);
    page.Rect(L(43), Row(21.5), L(60), Row(22.5), pen);
    page.Rect(L(18), Row(32), L(41), Row(33), pen);
    page.Rect(L(43), Row(32), L(60), Row(33), pen);
    page.Rect(L(71), Row(32), L(92), Row(33), pen);
    page.Rect(L(102), Row(32), L(124), Row(33), pen);
    page.Rect(L(13), Row(42.8), L(30), Row(43.8), pen);
    page.Rect(L(40), Row(42.8), L(52), Row(43.8), pen);
}

void CIcaoForm::Letters()
{
    const CFlightPlanExtraInfo extra = rec.m_ExtraInfo;
    const int cross = std::max(1, 4 * g.dpiX / 600);
    for (const CLetter& l : kLetters) {
        const int x = L(l.col), y = Row(l.row);
        page.Box(x, y, x + 4 * c, y + u);
        // A set flag strikes the letter out with both diagonals of its box. They are drawn before
        // the letter, which is then put on top with transparent set.
        if (extra.m_anFlags[l.flag]) {
            page.Line(x, y, x + 4 * c, y + u, cross);
            page.Line(x, y + u, x + 4 * c, y, cross);
        }
        T(kMark, x + c, y, l.letter, true);
        if (l.slash)
            T(kMark, L(l.slash), y, "/", true);
    }
    const int y = Row(50);
    // The three dinghy frames appear only with a value, unlike the three at the end of this
    // method, which are drawn for an empty field as well.
    if (!extra.m_strDinghyNum.empty()) {
        page.Rect(L(13), y, L(18), y + u, pen);
        T(kValue, L(14), y, extra.m_strDinghyNum, true);
    }
    if (!extra.m_strDinghyCapacity.empty()) {
        page.Rect(L(24), y, L(32), y + u, pen);
        T(kValue, L(25), y, extra.m_strDinghyCapacity, true);
    }
    if (!extra.m_strDinghyColour.empty()) {
        page.Rect(L(48), y, L(80), y + u, pen);
        T(kValue, L(49), y, extra.m_strDinghyColour, true);
    }
    page.Rect(L(13), Row(54.4), L(119), Row(54.4) + u, pen);
    page.Rect(L(13), Row(52.2), right, Row(53.2), pen);
    page.Rect(L(13), Row(56.6), L(79), Row(57.6), pen);
}

void CIcaoForm::Draw()
{
    page.Rect(left, top, right, bottom, pen);
    const std::string titleText = "FLIGHT PLAN    PLAN DE VOL";
    page.Text(title, g.width / 2 - titleChar * 27 / 2, top + u, titleText);
    page.Line(left, Row(6), right, Row(6), pen);

    for (const CFormText& t : kTexts)
        T(t.font, Col(t.base, t.col), Row(t.row), t.text);
    for (const CFormValue& v : kValues)
        T(kValue, Col(v.base, v.col), Row(v.row), rec.*v.member);
    // Prefix and number are joined without a blank, so each pair prints as one word. Both empty
    // gives an empty text, which T skips.
    T(kValue, L(5), Row(24), rec.m_strSpeedPrefix + rec.m_strAirspeed);
    T(kValue, L(27), Row(24), rec.m_strLevelPrefix + rec.m_strAltitude);
    // The first line starts at column 44 under the ROUTE caption; later lines go back to indent
    // and run below speed and level.
    Wrapped(rec.m_strRoute, kIcaoRouteFirst, L(44), 24);
    Wrapped(rec.m_strOtherInfo, kIcaoOtherFirst, indent + 4 * c, 34.8);

    // The emblem: 1.5 title characters square at a fixed 600-dpi place.
    const int emblem = titleChar * 3 / 2;
    // The subtraction fixes the right edge, not the left: at 600 dpi with titleChar 144 the emblem
    // is 216 wide and runs from 2227 to 2443, half an inch from the top.
    const int ex = 2443 * g.dpiX / 600 - emblem, ey = 300 * g.dpiY / 600;
    page.Bitmap(kBitmapEmblem, ex, ey, ex + emblem, ey + emblem);
    for (const CMarker& mk : kMarkers) {
        const int x = indent + mk.col * c, y = Row(mk.row);
        page.Bitmap(mk.id, x, y, x + u, y + u);
    }
    Rules();
    Letters();
}
}  // namespace

void LayoutIcaoForm(const CFlightPlanInfo& record, const CPageGeometry& geometry,
                    const IPrintMetrics& metrics, CPrintPage& page)
{
    // The metrics are used only by the constructor, which turns them into c and titleChar; drawing
    // then needs the grid alone.
    CIcaoForm(record, geometry, metrics, page).Draw();
}
