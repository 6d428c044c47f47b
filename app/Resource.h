#pragma once

#include "ui/docs/DocCommandIds.h"

// Command, string and resource ids of the application shell.
enum : unsigned {
    // Menus, accelerator tables and document templates.
    IDR_MAINFRAME = 2,
    IDR_GPSRPTTYPE = 3,
    IDR_COMPDBTYPE = 4,
    IDR_GPSDEFTYPE = 6,
    IDR_PILOTDBTYPE = 7,

    // Strings.
    IDS_MAINFRAME_TITLE = 2,  // "Meridane 25.8"
    IDS_APP_NAME = 57344,     // "Meridane 25"
    IDS_GPS_PANE = 59144,     // "GPS: "
    IDS_NAVDB_PANE = 59145,   // "Nav Database: "
    IDS_RESUME_SETUP = 2344,
    IDS_DATABASE_MISSING = 2292,
    IDS_INVALID_PATH = 2293,
    IDS_INCOMPATIBLE_NAVDB = 2294,
    IDS_UNABLE_TO_LOAD_NAVDB = 2296,

    // Bitmaps and icons.
    IDB_PRODUCT = 134,
    IDB_LOGO = 576,
    IDB_TOOLBAR = 588,
    IDI_MAINFRAME = 2,

    // Status bar panes.
    ID_INDICATOR_NAVDB = 59143,
    ID_INDICATOR_GPS = 59151,
    ID_INDICATOR_CYCLE = 59152,

    // Commands (those of the database windows' File menu: DocCommandIds.h).
    ID_FILE_OPEN_GPS = 57601,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_CONTEXT_HELP = 57669,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_HELP_TOOLBAR = 61240,
    ID_DATABASE_SELECT_ALMANAC = 32774,
    ID_DATABASE_UPDATE_JEPP = 32784,
    ID_DATABASE_SETUP = 32805,
    ID_UPDATE_NAV_COMPANY = 32813,
    ID_UPDATE_NAV_PILOT = 32815,
    ID_DATABASE_NAV_INFO = 32819,
    ID_DATABASE_DOWNLOAD_ALMANAC = 32824,
    ID_PRINT_ROUTES_COMPANY = 32830,
    ID_PRINT_ROUTES_PILOT = 32833,
    ID_HELP_MANUAL = 32834,
    ID_HELP_REPORT_BUG = 32836,
    ID_OPTIONS_PREFERENCES = 32787,
    ID_SATELLITES_EXCLUDE = 32790,
    ID_OPTIONS_FLIGHT = 32794,
};
