# Headers that most files of a kind include (the standard library's,
# GoogleTest's, Qt's widgets), parsed once a tree instead of once a file:
# a GUI file spends most of its compile in them. Each kind's header is made
# by a target of its own and taken by every target of that kind, whose
# flags must match its maker's: the same optimisation level, sanitizers,
# debug information and position-independence.
#
# Clang's alone (the sanitizer tree's): it saves a third of that tree's
# compile. GCC's header of Qt's widgets is 170 MB, which each file maps and
# ccache reads whole for each file: the normal tree took as long with them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(MDN_PRECOMPILED_HEADERS ON)
else()
  set(MDN_PRECOMPILED_HEADERS OFF)
endif()

# mdn_precompiled_header(maker [PROGRAMS] LIBS ... HEADERS ... [OPTIONS ...]):
# the target that makes a kind's header, with the libraries (their include
# folders and definitions) and the options of the targets that take it;
# PROGRAMS: they are programs (position-independent as programs are).
function(mdn_precompiled_header maker)
  if(NOT MDN_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(P "PROGRAMS" "" "LIBS;HEADERS;OPTIONS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${maker}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Makes the precompiled header of its kind.\n")
  endif()
  add_library(${maker} OBJECT ${source})
  set_target_properties(${maker} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${maker} PRIVATE ${P_LIBS})
  target_compile_options(${maker} PRIVATE ${P_OPTIONS})
  if(P_PROGRAMS)
    set_target_properties(${maker} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${maker} PRIVATE -fPIE)
  endif()
  mdn_set_warnings(${maker})
  target_precompile_headers(${maker} PRIVATE ${P_HEADERS})
  # The header's bytes do not carry the time it was made, so that ccache
  # finds the objects compiled with it again.
  target_compile_options(${maker} PRIVATE -Xclang -fno-pch-timestamp)
endfunction()

# mdn_use_precompiled_header(target maker)
function(mdn_use_precompiled_header target maker)
  if(MDN_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${maker})
  endif()
endfunction()

set(MDN_STD_HEADERS <algorithm> <cmath> <cstdio> <cstring> <filesystem> <fstream> <functional> <map> <memory>
  <set> <sstream> <string> <vector>)
set(MDN_QT_HEADERS <QAbstractButton> <QApplication> <QComboBox> <QEvent> <QHeaderView> <QImage> <QKeyEvent>
  <QLabel> <QLineEdit> <QListWidget> <QMdiArea> <QPainter> <QPushButton> <QTimer> <QTreeWidget> <QWidget>)
