# cmake -DSOURCE=<source folder> -DWORK=<scratch folder> -P CheckLayersTest.cmake
# The layer check over small made-up trees: each include that points the
# wrong way is named, and a tree without one passes.
cmake_minimum_required(VERSION 3.25)

# A tree with the check's scripts and the given files (path, text, path, ...);
# the check's output and whether it failed.
function(check_tree name out_text out_failed)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  file(COPY ${SOURCE}/cmake/Layers.cmake ${SOURCE}/cmake/CheckLayers.cmake DESTINATION ${root}/cmake)
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files path text)
    file(WRITE ${root}/${path} "${text}\n")
  endwhile()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${root}/cmake/CheckLayers.cmake
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  set(${out_text} "${output}" PARENT_SCOPE)
  if(result EQUAL 0)
    set(${out_failed} FALSE PARENT_SCOPE)
  else()
    set(${out_failed} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
# The check's message comes wrapped: compared with spaces and line breaks as one.
function(expect_line text line)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    set(failures "${failures}missing: ${line}\n" PARENT_SCOPE)
  endif()
endfunction()

# What each kind of file may include.
check_tree(clean text failed
  foundation/Geo.h "#include \"platform/core/File.h\""
  ui/gps/GpsView.h "#include <QWidget>\n#include \"ui/print/Print.h\""
  ui/routes/RouteView.cpp "#include \"ui/gps/GpsView.h\""
  tools/navdbbuild/NavDbBuilder.cpp "#include <vector>\n#include \"DATABASE/NAVDB/Set.h\"\n#include \"NavDbRecords.h\""
  tests/support/TempDir.cpp "#include \"support/TempDir.h\"\n#include \"foundation/Geo.h\""
  tests/core/GeoTest.cpp "#include \"../gps/AlmanacBuilder.h\"\n#include \"support/TempDir.h\"\n#include \"NavDbBuilder.h\""
  tests/gui_gps/GpsTest.cpp "#include <QApplication>\n#include \"ui/gps/GpsView.h\"\n#include \"../gui/GuiTestMain.h\""
  tests/readme/InstallTest.cpp "#include <QProcess>\n#include \"app/MainFrame.h\""
)
if(failed)
  set(failures "${failures}a clean tree fails:\n${text}\n")
endif()

check_tree(wrong text failed
  ui/print/Print.cpp "#include \"ui/gps/GpsView.h\""
  gps/Engine.cpp "#include <QString>"
  tools/navdbbuild/Builder.cpp "#include \"ui/Progress.h\""
  tools/routebuild/Routes.cpp "#include \"../../tests/routes/RouteTestUtil.h\""
  tests/support/Bus.cpp "#include <QDBusConnection>"
  tests/support/Fixture.cpp "#include \"tests/routes/RouteTestUtil.h\""
  tests/core/CoreTest.cpp "#include \"platform/qt/QtText.h\""
  tests/routes/RouteTest.cpp "#include \"../gui_layout/ExpectLaidOut.h\""
  tests/bench/NavBench.cpp "#include <QCoreApplication>"
)
if(NOT failed)
  set(failures "${failures}a tree with wrong includes passes\n")
endif()
expect_line("${text}" "ui/print/Print.cpp: includes ui/gps/GpsView.h (ui/gps is above ui/print)")
expect_line("${text}" "gps/Engine.cpp: includes Qt (<QString>) below the GUI layers")
expect_line("${text}" "tools/navdbbuild/Builder.cpp: includes ui/Progress.h (ui is a GUI layer, in a tool)")
expect_line("${text}" "tools/routebuild/Routes.cpp: includes ../../tests/routes/RouteTestUtil.h (a test area's file, in a tool)")
expect_line("${text}" "tests/support/Bus.cpp: includes Qt (<QDBusConnection>) in a shared test helper")
expect_line("${text}" "tests/support/Fixture.cpp: includes tests/routes/RouteTestUtil.h (a test area's file, in a shared test helper)")
expect_line("${text}" "tests/core/CoreTest.cpp: includes platform/qt/QtText.h (platform/qt is a GUI layer, in a core test)")
expect_line("${text}" "tests/routes/RouteTest.cpp: includes ../gui_layout/ExpectLaidOut.h (a GUI test's file, in a core test)")
expect_line("${text}" "tests/bench/NavBench.cpp: includes Qt (<QCoreApplication>) in a core test")

file(REMOVE_RECURSE ${WORK}/clean ${WORK}/wrong)
if(failures)
  message(FATAL_ERROR "${failures}\noutput of the check:\n${text}")
endif()
