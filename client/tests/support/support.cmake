# Shared by the core and GUI tests: the loopback HTTP stub and the Result macros.
add_library(brindlow_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HttpStub.h ${CMAKE_CURRENT_LIST_DIR}/HttpStub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultTest.h ${CMAKE_CURRENT_LIST_DIR}/Await.h
  ${CMAKE_CURRENT_LIST_DIR}/LogCapture.h)
target_include_directories(brindlow_test_support PUBLIC ${PROJECT_SOURCE_DIR}/client/tests)
target_link_libraries(brindlow_test_support PUBLIC brindlow_core Qt6::Network Qt6::Test)
set_target_properties(brindlow_test_support PROPERTIES AUTOMOC ON)
