# Widget tests: each starts real widgets offscreen; none blocks on a dialog or waits on a real timer.

add_library(brindlow_gui_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GuiTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/GuiTestSupport.cpp)
target_link_libraries(brindlow_gui_test_support PUBLIC brindlow_gui brindlow_test_support Qt6::Test)
target_include_directories(brindlow_gui_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/client/tests)

foreach(name shared_views segmented_switch navigation startup about_page)
  brindlow_add_qtest(gui_${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp
    LIBS brindlow_gui_test_support
    LABELS gui)
  set_target_properties(gui_${name} PROPERTIES AUTOMOC ON)
endforeach()

# The start-up test also runs the real executable (a storage failure must stop it before any window).
target_compile_definitions(gui_startup PRIVATE BRINDLOW_CLIENT_EXECUTABLE="$<TARGET_FILE:brindlow>")
add_dependencies(gui_startup brindlow)
