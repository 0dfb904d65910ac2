# The dashboard's read endpoints (/dashboard/...). Included from service/CMakeLists.txt after
# server.cmake.

target_sources(brindlow_service_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DashboardJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DashboardRoutes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonWriter.cpp)
target_link_libraries(brindlow_service_core PUBLIC brindlow_ledger)

if(BRINDLOW_BUILD_TESTS)
  set(_dashboard_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/dashboard)

  add_executable(brindlow_dashboard_unit_tests ${_dashboard_tests}/DashboardJsonTest.cpp)
  target_link_libraries(brindlow_dashboard_unit_tests PRIVATE brindlow_service_core GTest::gtest_main)
  add_test(NAME dashboard_unit COMMAND brindlow_dashboard_unit_tests)
  set_tests_properties(dashboard_unit PROPERTIES LABELS "service;sqlite")
endif()

if(BRINDLOW_BUILD_TESTS)
  add_executable(brindlow_dashboard_api_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/api/ApiTestSupport.cpp
    ${_dashboard_tests}/DashboardApiTest.cpp)
  target_include_directories(brindlow_dashboard_api_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/api)
  target_link_libraries(brindlow_dashboard_api_tests PRIVATE
    brindlow_test_server brindlow_service_core GTest::gtest_main)

  add_test(NAME dashboard_api_sqlite COMMAND brindlow_dashboard_api_tests)
  set_tests_properties(dashboard_api_sqlite PROPERTIES LABELS "service;sqlite" TIMEOUT 300)

  add_test(NAME dashboard_api_postgresql COMMAND brindlow_dashboard_api_tests)
  set_tests_properties(dashboard_api_postgresql PROPERTIES
    FIXTURES_REQUIRED brindlow_pg
    ENVIRONMENT "BRINDLOW_TEST_PG_URL_FILE=${BRINDLOW_PG_TEST_DIR}/url"
    LABELS "service;postgresql" TIMEOUT 300)
endif()

if(BRINDLOW_BUILD_BENCH)
  # Load, replay and JSON timed apart on a database made by bench/service/ledger_wrk.sh.
  add_executable(brindlow-bench-dashboard-phases ${PROJECT_SOURCE_DIR}/bench/service/ledger/dashboard_phases.cpp)
  target_link_libraries(brindlow-bench-dashboard-phases PRIVATE brindlow_service_core)
endif()
