# The visual part of the app: the QML module "Tarvelo" (static library tarvelo-ui with its
# plugin tarvelo-uiplugin) and the executable tarvelo. QML files, C++ sources and assets are
# listed by hand, paths below app/: a new screen, list item, skin or picture gets its line here.
#
# Resource layout (RESOURCE_PREFIX "/"): every file lives under qrc:/Tarvelo/<path below app/>,
# e.g. qrc:/Tarvelo/Main.qml, qrc:/Tarvelo/views/About.qml, qrc:/Tarvelo/assets/splash.png.

set(TARVELO_UI_QML
  Main.qml
  shell/BackButton.qml
  shell/NotSharedNotice.qml
  shell/TabBarRow.qml
  views/About.qml
  views/AddInfo.qml
  views/AddSite.qml
  views/Countries.qml
  views/ExtraInfo.qml
  views/FBLogin.qml
  views/LatestInfo.qml
  views/MapPin.qml
  views/MapPinLayer.qml
  views/Maps.qml
  views/Settings.qml
  views/Sites.qml
  views/Store.qml
  components/AccessibleButton.qml
  components/AccessibleList.qml
  components/ActionBarButton.qml
  components/ArtBackdrop.qml
  components/BoardButton.qml
  components/CountriesItem.qml
  components/CustomCheckBox.qml
  components/DiscardButton.qml
  components/FocusRing.qml
  components/FormField.qml
  components/FormPanel.qml
  components/FormStack.qml
  components/InfoText.qml
  components/InputBackground.qml
  components/LatestInfoItem.qml
  components/ListRow.qml
  components/LoginChoiceButton.qml
  components/LoginWebView.qml
  components/NavigationSlot.qml
  components/NearMe.qml
  components/SitePositionField.qml
  components/SiteSearch.qml
  components/SitesItem.qml
  components/StoreItem.qml
  components/StoreList.qml
  skins/AddSiteBtn160Skin.qml
  skins/AddSiteBtn240Skin.qml
  skins/AddSiteBtn320Skin.qml
  skins/AddSiteBtnSkin.qml
)
set(TARVELO_UI_CPP
  shell/App.cpp
  shell/App.h
  shell/AppStart.cpp
  shell/AppStart.h
  shell/BackButtonManager.cpp
  shell/BackButtonManager.h
  shell/LaunchOptions.cpp
  shell/LaunchOptions.h
  shell/NavigationHost.h
  shell/ShareNotice.cpp
  shell/ShareNotice.h
  shell/StartupSync.cpp
  shell/StartupSync.h
  shell/Style.cpp
  shell/Style.h
  shell/TabShell.cpp
  shell/TabShell.h
  shell/Typefaces.cpp
  shell/Typefaces.h
  views/AboutController.cpp
  views/AboutController.h
  views/AddInfoController.cpp
  views/AddInfoController.h
  views/AddSiteController.cpp
  views/AddSiteController.h
  views/CommentsListModel.cpp
  views/CommentsListModel.h
  views/CountriesController.cpp
  views/CountriesController.h
  views/CountriesListModel.cpp
  views/CountriesListModel.h
  views/DisplayProfile.cpp
  views/DisplayProfile.h
  views/ExtraInfoController.cpp
  views/ExtraInfoController.h
  views/FBLoginController.cpp
  views/FBLoginController.h
  views/FillTimer.cpp
  views/FillTimer.h
  views/FormController.cpp
  views/FormController.h
  views/ItemLayout.h
  views/LatestInfoController.cpp
  views/LatestInfoController.h
  views/LinkOpener.cpp
  views/LinkOpener.h
  views/MapPinsModel.cpp
  views/MapPinsModel.h
  views/MapTransform.cpp
  views/MapTransform.h
  views/MapsController.cpp
  views/MapsController.h
  views/NearMeController.cpp
  views/NearMeController.h
  views/NearbySitesModel.cpp
  views/NearbySitesModel.h
  views/PendingRows.cpp
  views/PendingRows.h
  views/PictureFileRule.cpp
  views/PictureFileRule.h
  views/PreparedScreen.cpp
  views/PreparedScreen.h
  views/RecordListModel.cpp
  views/RecordListModel.h
  views/ScreenController.cpp
  views/ScreenController.h
  views/ScreenLayouts.cpp
  views/ScreenLayouts.h
  views/SettingsController.cpp
  views/SettingsController.h
  views/SiteScan.cpp
  views/SiteScan.h
  views/SiteSearchController.cpp
  views/SiteSearchController.h
  views/SiteSearchListModel.cpp
  views/SiteSearchListModel.h
  views/SitesController.cpp
  views/SitesController.h
  views/SitesListModel.cpp
  views/SitesListModel.h
  views/StoreController.cpp
  views/StoreController.h
  views/StoreItemRule.cpp
  views/StoreItemRule.h
  views/StoreListModel.cpp
  views/StoreListModel.h
  views/TreeLookup.cpp
  views/TreeLookup.h
)
set(TARVELO_UI_ASSETS
  assets/Tarvelo_About_Content.svg
  assets/Tarvelo_About_NoContent.svg
  assets/Tarvelo_AddNewSite.svg
  assets/Tarvelo_Add_info.svg
  assets/Tarvelo_Countries.svg
  assets/Tarvelo_EStore.svg
  assets/Tarvelo_Extra_Info.svg
  assets/Tarvelo_Latest_info.svg
  assets/Tarvelo_Settings_Edit.svg
  assets/Tarvelo_Sites.svg
  assets/addBtn.svg
  assets/checkboxSelected.svg
  assets/checkboxUnselected.svg
  assets/extraInfoBtn.svg
  assets/fonts/DancingScript-Regular.otf
  assets/fonts/OpenSans-Regular.ttf
  assets/icons/about-128.png
  assets/icons/about-64.png
  assets/icons/countries-128.png
  assets/icons/countries-64.png
  assets/icons/settings-128.png
  assets/icons/settings-64.png
  assets/icons/store-128.png
  assets/icons/store-64.png
  assets/latestInfoBtnRaster.svg
  assets/maps/australia.json
  assets/maps/australia.png
  assets/maps/costa-rica.json
  assets/maps/costa-rica.png
  assets/maps/kenya.json
  assets/maps/kenya.png
  assets/maps/netherlands.json
  assets/maps/netherlands.png
  assets/maps/poland.json
  assets/maps/poland.png
  assets/maps/spain.json
  assets/maps/spain.png
  assets/maps/united-kingdom.json
  assets/maps/united-kingdom.png
  assets/skinImages/addSiteBtnDown160.svg
  assets/skinImages/addSiteBtnDown240.svg
  assets/skinImages/addSiteBtnDown320.svg
  assets/skinImages/addSiteBtnUp160.svg
  assets/skinImages/addSiteBtnUp240.svg
  assets/skinImages/addSiteBtnUp320.svg
  assets/splash.png
  assets/storeImages/cloud-forest-pack-contents.jpg
  assets/storeImages/cloud-forest-pack.jpg
  assets/storeImages/kenyan-rift.jpg
  assets/storeImages/seabird-cliffs.jpg
  assets/storeImages/wetland-starter-pack.jpg
  assets/storeImages/where-to-watch-europe-inside.jpg
  assets/storeImages/where-to-watch-europe.jpg
  assets/storeImages/wings-over-the-marismas-back.jpg
  assets/storeImages/wings-over-the-marismas.jpg
  assets/woodBackground.jpg
)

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
