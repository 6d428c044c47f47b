# The program's folders from the bottom up. A file includes headers of its own
# folder and of folders listed before it, never of one listed after it.
set(MDN_CORE_LAYERS
  navorix                # the prediction library; its orbit/ part is linked into the program too
  platform/core          # files, archives, class registry, time, settings store, seams
  foundation             # error log, texts, lat/lon, geodesy, magnetic model, folders
  settings               # the settings model and its data classes
  DATABASE/FRAMEWORK     # codecs, checksums, keys, record, database, set
  DATABASE/COMMON        # airport record, point search, leg list: shared by every database
  DATABASE/NAVDB         # the navigation database
  DATABASE/POINTS        # user points and their reference databases
  DATABASE/ROUTES        # routes, route elements and references
  DATABASE/PROCEDURES    # pilot procedures
  DATABASE/SETS          # the company, pilot and flight-plan sets
  DATABASE/UPDATE        # text imports, automatic repair, update report files
  flightplan             # route print layout, pilot log, flight-plan forms and export
  gps                    # GPS availability prediction engine and almanac
)
# Above the core, with Qt.
set(MDN_GUI_LAYERS
  platform/qt            # dialogs, message boxes, MDI frame, documents, printing
  ui                     # shared dialogs, progress, bitmaps, the bus service
  ui/controls            # entry, list, search and drawing controls
  ui/views               # tabbed view, tab strip, page protocol
  ui/points              # point dialogs and pages
  ui/procedures          # pilot procedure editors and pages
  ui/print               # route print, pilot log, flight-plan forms and dialogs
  ui/gps                 # prediction views
  ui/routes              # route editor, leg list, route pages
  ui/update              # update report dialog (check and repair)
  ui/docs                # company and pilot documents: new, open, import, export
  ui/setup               # setup and update wizards, preferences
  app                    # application object, main frame, splash
)
set(MDN_LAYERS ${MDN_CORE_LAYERS} ${MDN_GUI_LAYERS})

# Outside the layers: the tools (data builders) and tests/support, shared by
# every test, sit on the core; a test folder named gui* and the files below
# are GUI tests and may use every layer and Qt; every other test is a core
# test and may use neither. No tool or shared helper includes a test of an
# area, and no core test a GUI test's files.
set(MDN_GUI_TEST_FILES
  tests/bench/StartupBench.cpp     # the application object's start-up
  tests/readme/InstallTest.cpp     # the installed program, started
)

# The layer folder a path lies in (the longest that matches), or "".
function(mdn_layer_of path out)
  set(best "")
  foreach(layer ${MDN_LAYERS})
    string(LENGTH "${layer}" n)
    string(LENGTH "${best}" m)
    if(path MATCHES "^${layer}/" AND n GREATER m)
      set(best ${layer})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()
