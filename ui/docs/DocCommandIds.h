#pragma once

// The menu command ids of the database windows' File commands, bound in
// DocCommands.cpp; app/Resource.h gives the application's ids these values.
namespace DocCommandIds {
enum : unsigned {
    ID_FILE_NEW_COMPANY = 57600,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_EXPORT = 32783,
    ID_FILE_NEW_PILOT = 32803,
    ID_DATABASE_IMPORT_PILOT = 32804,
    ID_FILE_OPEN_COMPANY = 32811,
    ID_FILE_OPEN_PILOT = 32812,
    ID_DATABASE_IMPORT_COMPANY = 32827,
};
}  // namespace DocCommandIds
