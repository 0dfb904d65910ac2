# The ledger's endpoints and the loader the dashboard reads with. Included from
# service/CMakeLists.txt after server.cmake.

target_sources(brindlow_service_core PRIVATE
  src/ledgerapi/LedgerLoader.cpp)
target_link_libraries(brindlow_service_core PUBLIC brindlow_ledger)

if(BRINDLOW_BUILD_TESTS)
  add_executable(brindlow_ledgerapi_unit_tests
    tests/ledgerapi/LedgerLoaderTest.cpp)
  target_include_directories(brindlow_ledgerapi_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit)
  target_link_libraries(brindlow_ledgerapi_unit_tests PRIVATE brindlow_service_core GTest::gtest_main)
  add_test(NAME ledgerapi_unit COMMAND brindlow_ledgerapi_unit_tests)
  set_tests_properties(ledgerapi_unit PROPERTIES LABELS "service;sqlite")
endif()
