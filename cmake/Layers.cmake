# The program's folders from the bottom up, each with the object library the
# top CMakeLists.txt makes of it ("-": built by the folder's own CMakeLists).
# A file includes headers of its own folder and of folders listed before it,
# never of one listed after it.
set(_mdn_core_layers
  navorix             -                 # the prediction library; its orbit/ part is linked into the program too
  platform/core       mdn_platform      # files, archives, class registry, time, settings store, seams
  foundation          mdn_foundation    # error log, texts, lat/lon, geodesy, magnetic model, folders
  settings            mdn_settings      # the settings model and its data classes
  DATABASE/FRAMEWORK  mdn_db_framework  # codecs, checksums, keys, record, database, set
  DATABASE/COMMON     mdn_db_common     # airport record, point search, leg list: shared by every database
  DATABASE/NAVDB      mdn_navdb         # the navigation database
  DATABASE/POINTS     mdn_points        # user points and their reference databases
  DATABASE/ROUTES     mdn_routes        # routes, route elements and references
  DATABASE/PROCEDURES mdn_procedures    # pilot procedures
  DATABASE/SETS       mdn_usersets      # the company, pilot and flight-plan sets
  DATABASE/UPDATE     mdn_update        # text imports, automatic repair, update report files
  flightplan          mdn_flightplan    # route print layout, pilot log, flight-plan forms and export
  gps                 mdn_gps           # GPS availability prediction engine and almanac
)
# Above the core, with Qt.
set(_mdn_gui_layers
  platform/qt         mdn_platform_qt   # dialogs, message boxes, MDI frame, documents, printing
  ui                  mdn_ui            # shared dialogs, progress, bitmaps, the bus service
  ui/controls         mdn_ui_controls   # entry, list, search and drawing controls
  ui/views            mdn_ui_views      # tabbed view, tab strip, page protocol
  ui/points           mdn_ui_points     # point dialogs and pages
  ui/procedures       mdn_ui_procedures # pilot procedure editors and pages
  ui/print            mdn_ui_print      # route print, pilot log, flight-plan forms and dialogs
  ui/gps              mdn_ui_gps        # prediction views
  ui/routes           mdn_ui_routes     # route editor, leg list, route pages
  ui/update           mdn_ui_update     # update report dialog (check and repair)
  ui/docs             mdn_ui_docs       # company and pilot documents: new, open, import, export
  ui/setup            mdn_ui_setup      # setup and update wizards, preferences
  app                 mdn_app           # application object, main frame, splash
)
# MDN_CORE_LAYERS, MDN_GUI_LAYERS: the folders; MDN_LAYER_TARGET_<folder>:
# a folder's object library, or "-".
foreach(_kind CORE GUI)
  string(TOLOWER ${_kind} _lower)
  set(MDN_${_kind}_LAYERS "")
  set(_pairs ${_mdn_${_lower}_layers})
  while(_pairs)
    list(POP_FRONT _pairs _folder _target)
    list(APPEND MDN_${_kind}_LAYERS ${_folder})
    set(MDN_LAYER_TARGET_${_folder} ${_target})
  endwhile()
endforeach()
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
