# tarvelo_test(NAME name SOURCES ... LIBS ... [LABELS ...] [DISPLAY] [FUNCTIONS ...])
# One QTest executable under CTest. Tests labelled "core" also run in the sanitizer build.
# Tests run on the offscreen platform; DISPLAY runs one on a virtual X display (xvfb-run)
# instead, for what needs a real window system (the login dialog's web view).
function(tarvelo_test)
  cmake_parse_arguments(T "DISPLAY" "NAME" "SOURCES;LIBS;LABELS;FUNCTIONS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  # Shared fixtures are included by their path below tests/ ("core/TestHome.h").
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE TARVELO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  set(platform offscreen)
  set(launcher)
  if(T_DISPLAY)
    find_program(XVFB_RUN xvfb-run REQUIRED)
    set(launcher ${XVFB_RUN} -a -s "-screen 0 1280x1024x24")
    set(platform xcb)
  endif()
  # FUNCTIONS: one CTest per listed test function (NAME_function), so long tables run side by side.
  set(names)
  if(T_FUNCTIONS)
    foreach(fn ${T_FUNCTIONS})
      add_test(NAME ${T_NAME}_${fn} COMMAND ${launcher} $<TARGET_FILE:${T_NAME}> ${fn})
      list(APPEND names ${T_NAME}_${fn})
    endforeach()
  else()
    add_test(NAME ${T_NAME} COMMAND ${launcher} $<TARGET_FILE:${T_NAME}>)
    set(names ${T_NAME})
  endif()
  set_tests_properties(${names} PROPERTIES
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};QT_LOGGING_RULES=*.debug=false"
    TIMEOUT 300)
  set(TARVELO_TEST_NAMES ${names} PARENT_SCOPE)
endfunction()
