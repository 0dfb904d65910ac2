# The account family of the journal service: /account/ and /api-account/.
# Included from service/CMakeLists.txt after server.cmake.

target_sources(brindlow_service_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccountFigures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccountJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccountRoutes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccountStore.cpp)
target_link_libraries(brindlow_service_core PUBLIC brindlow_ledger)

if(BRINDLOW_BUILD_TESTS)
  set(_accounts_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/accounts)

  add_executable(brindlow_account_unit_tests ${_accounts_tests}/AccountJsonTest.cpp)
  target_link_libraries(brindlow_account_unit_tests PRIVATE brindlow_service_core GTest::gtest_main)
  add_test(NAME account_unit COMMAND brindlow_account_unit_tests)
  set_tests_properties(account_unit PROPERTIES LABELS "service;sqlite")

  add_executable(brindlow_account_api_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/api/ApiTestSupport.cpp
    ${_accounts_tests}/AccountApiTest.cpp)
  target_include_directories(brindlow_account_api_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/api)
  target_link_libraries(brindlow_account_api_tests PRIVATE
    brindlow_test_server brindlow_service_core GTest::gtest_main)

  add_test(NAME account_api_sqlite COMMAND brindlow_account_api_tests)
  set_tests_properties(account_api_sqlite PROPERTIES LABELS "service;sqlite" TIMEOUT 300)

  add_test(NAME account_api_postgresql COMMAND brindlow_account_api_tests)
  set_tests_properties(account_api_postgresql PROPERTIES
    FIXTURES_REQUIRED brindlow_pg
    ENVIRONMENT "BRINDLOW_TEST_PG_URL_FILE=${BRINDLOW_PG_TEST_DIR}/url"
    LABELS "service;postgresql" TIMEOUT 300)
endif()
