# The visual part of the app: the QML module "Tarvelo" (static library tarvelo-ui with its
# plugin tarvelo-uiplugin) and the executable tarvelo. QML files, C++ sources and assets are
# globbed so screens, list items and skins can be added without editing this file.
#
# Resource layout (RESOURCE_PREFIX "/"): every file lives under qrc:/Tarvelo/<path below app/>,
# e.g. qrc:/Tarvelo/Main.qml, qrc:/Tarvelo/views/About.qml, qrc:/Tarvelo/assets/splash.png.

file(GLOB TARVELO_UI_QML CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/Main.qml
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/*.qml
  ${CMAKE_CURRENT_SOURCE_DIR}/views/*.qml
  ${CMAKE_CURRENT_SOURCE_DIR}/components/*.qml
  ${CMAKE_CURRENT_SOURCE_DIR}/skins/*.qml)
file(GLOB TARVELO_UI_CPP CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/shell/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/views/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/views/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/components/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/components/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/skins/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/skins/*.h)
file(GLOB_RECURSE TARVELO_UI_ASSETS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.svg ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.png
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.jpg ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.ttf
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.otf ${CMAKE_CURRENT_SOURCE_DIR}/assets/maps/*.json)

# qt_add_qml_module wants paths relative to this folder.
foreach(list TARVELO_UI_QML TARVELO_UI_CPP TARVELO_UI_ASSETS)
  set(rel)
  foreach(f ${${list}})
    file(RELATIVE_PATH r ${CMAKE_CURRENT_SOURCE_DIR} ${f})
    list(APPEND rel ${r})
  endforeach()
  set(${list} ${rel})
endforeach()

# Singletons declared in QML files.
foreach(f ${TARVELO_UI_QML})
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${f} singleton_line REGEX "^pragma Singleton")
  if(singleton_line)
    set_source_files_properties(${f} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endif()
endforeach()

add_library(tarvelo-ui STATIC)
set(TARVELO_UI_MODULE_DIR ${CMAKE_CURRENT_BINARY_DIR}/Tarvelo)
qt_add_qml_module(tarvelo-ui
  URI Tarvelo
  VERSION 1.0
  RESOURCE_PREFIX /
  PLUGIN_TARGET tarvelo-uiplugin
  # qmllint finds the module by its folder, which must end in the module's URI.
  OUTPUT_DIRECTORY ${TARVELO_UI_MODULE_DIR}
  # The C++ types build on Qt Quick's (colours, sizes, items); the QML files import these.
  DEPENDENCIES QtQuick
  IMPORTS QtQuick QtQuick.Controls QtQuick.Layouts
  QML_FILES ${TARVELO_UI_QML}
  SOURCES ${TARVELO_UI_CPP}
  RESOURCES ${TARVELO_UI_ASSETS})
# The generated type registration includes the headers by file name.
target_include_directories(tarvelo-ui PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}
  ${CMAKE_CURRENT_SOURCE_DIR}/shell ${CMAKE_CURRENT_SOURCE_DIR}/views
  ${CMAKE_CURRENT_SOURCE_DIR}/components ${CMAKE_CURRENT_SOURCE_DIR}/skins)
target_link_libraries(tarvelo-ui PUBLIC tarvelo-core Qt6::Gui Qt6::Quick Qt6::QuickControls2 Qt6::Svg Qt6::WebView)

# Qt 6.4 looks for modules in qrc:/qt-project.org/imports but not in qrc:/, so a copy of the
# module's qmldir there (its "prefer :/Tarvelo/" line points back at the files) lets any
# engine resolve `import Tarvelo`, QML types included, without extra import paths.
set_source_files_properties(${TARVELO_UI_MODULE_DIR}/qmldir PROPERTIES QT_RESOURCE_ALIAS qmldir GENERATED TRUE)
qt_add_resources(tarvelo-ui tarvelo_import_alias
  PREFIX /qt-project.org/imports/Tarvelo
  BASE ${TARVELO_UI_MODULE_DIR}
  FILES ${TARVELO_UI_MODULE_DIR}/qmldir)

# One source that imports the static plugin, for the app and for every UI test.
set(TARVELO_UI_IMPORT ${CMAKE_CURRENT_BINARY_DIR}/generated/TarveloQmlImport.cpp)
file(WRITE ${TARVELO_UI_IMPORT}.in
  "// Generated: links the static QML module \"Tarvelo\" into this executable.\n"
  "#include <QtQml/qqmlextensionplugin.h>\n"
  "Q_IMPORT_QML_PLUGIN(TarveloPlugin)\n")
configure_file(${TARVELO_UI_IMPORT}.in ${TARVELO_UI_IMPORT} COPYONLY)
set(TARVELO_UI_IMPORT ${TARVELO_UI_IMPORT} CACHE INTERNAL "")

qt_add_executable(tarvelo main.cpp ${TARVELO_UI_IMPORT})
# Qt WebView: the social network's login dialog; its back-end is set up before the app object.
target_link_libraries(tarvelo PRIVATE tarvelo-ui tarvelo-uiplugin Qt6::WebView)
# The default build lints the module's QML: qmllint fails on unqualified access, unknown types
# and properties.
add_dependencies(tarvelo tarvelo-ui_qmllint)

# tarvelo_ui_test(NAME n SOURCES ... [LIBS ...] [LABELS ...] [DISPLAY] [FUNCTIONS ...]): a QTest that drives the real
# QML offscreen with the Tarvelo module linked in.
# DISPLAY: on a virtual X display instead of offscreen (see tarvelo_test).
function(tarvelo_ui_test)
  cmake_parse_arguments(T "DISPLAY" "NAME" "SOURCES;LIBS;LABELS;FUNCTIONS" ${ARGN})
  set(display)
  if(T_DISPLAY)
    set(display DISPLAY)
  endif()
  set(functions)
  if(T_FUNCTIONS)
    set(functions FUNCTIONS ${T_FUNCTIONS})
  endif()
  tarvelo_test(NAME ${T_NAME} SOURCES ${T_SOURCES} ${TARVELO_UI_IMPORT} ${display} ${functions}
    LIBS tarvelo-ui tarvelo-uiplugin Qt6::QuickTest Qt6::WebView ${T_LIBS} LABELS ui ${T_LABELS})
  # Shared test fixtures are included as "core/TestHome.h", "core/HttpFixture.h".
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The login screen's web view runs Chromium, which refuses to start as root with its sandbox;
  # the tests' pages all come from 127.0.0.1.
  set_property(TEST ${TARVELO_TEST_NAMES} APPEND PROPERTY ENVIRONMENT "QT_QUICK_CONTROLS_STYLE=Basic;QTWEBENGINE_DISABLE_SANDBOX=1")
endfunction()
