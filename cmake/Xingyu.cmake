# Helpers shared by every package folder.

# xingyu_add_package(<name> [DEPS <targets...>])
# One static library of a package's logic: every .cpp/.h below src/<name> except views/ (QML).
function(xingyu_add_package name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources EXCLUDE REGEX "/views/")
  add_library(xingyu_${name} STATIC ${sources})
  target_include_directories(xingyu_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(xingyu_${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(xingyu_${name} PUBLIC
    XINGYU_APP_NAME="${XINGYU_APP_NAME}" XINGYU_VERSION="${PROJECT_VERSION}"
    XINGYU_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# xingyu_add_tests(<package library> [LIBS <extra targets...>])
# Every tst_*.cpp in the calling folder becomes its own Qt Test executable and ctest entry.
function(xingyu_add_tests lib)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  foreach(src ${tests})
    get_filename_component(name "${src}" NAME_WE)
    set(target "${folder}_${name}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${lib} xingyu_test_support Qt6::Test ${ARG_LIBS})
    add_test(NAME "${folder}/${name}" COMMAND ${target})
    # No session bus: the app under test never writes into the keyring of the person running the
    # tests; the keychain tests start a bus and keyring of their own.
    set_tests_properties("${folder}/${name}" PROPERTIES TIMEOUT 300 LABELS "${folder}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FORCE_STDERR_LOGGING=1;LC_ALL=C.UTF-8;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/xingyu-test-bus")
  endforeach()
endfunction()

# xingyu_add_views(<package> URI <uri> [DEPS <targets...>] [QML_DEPS <modules...>])
# Called from a package's views/ folder: its .qml files and the thin C++ adaptors beside them become
# the static QML module <uri> (library xingyu_<package>_views, plugin xingyu_<package>_viewsplugin).
# A QML file that starts with `pragma Singleton` is registered as a singleton.
function(xingyu_add_views pkg)
  cmake_parse_arguments(ARG "" "URI" "DEPS;QML_DEPS" ${ARGN})
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*.qml")
  file(GLOB cpp_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/assets/*")
  foreach(f ${qml_files})
    file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/${f}" singleton REGEX "^pragma Singleton")
    if(singleton)
      set_source_files_properties(${f} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
  endforeach()
  qt_add_library(xingyu_${pkg}_views STATIC)
  # QtQuick as a dependency: the adaptors' types derive from and use its types, so qmllint (which
  # reads the module's typeinfo) knows QColor, QUrl, QQuickPaintedItem and the models.
  qt_add_qml_module(xingyu_${pkg}_views URI ${ARG_URI} VERSION 1.0 DEPENDENCIES QtQuick ${ARG_QML_DEPS}
    QML_FILES ${qml_files} SOURCES ${cpp_files} RESOURCES ${assets})
  # tests/qml_lint lints every module recorded here.
  list(TRANSFORM qml_files PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE qml_paths)
  set_property(GLOBAL APPEND PROPERTY XINGYU_QML_MODULES ${ARG_URI})
  set_property(GLOBAL PROPERTY XINGYU_QML_FILES_${ARG_URI} ${qml_paths})
  target_include_directories(xingyu_${pkg}_views PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(xingyu_${pkg}_views PUBLIC xingyu_${pkg} Qt6::Quick Qt6::QuickControls2 ${ARG_DEPS})
endfunction()
