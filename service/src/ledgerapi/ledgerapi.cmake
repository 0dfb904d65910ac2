# The ledger's endpoints: stocks and prices, trade entry and transfers, the trade-record family
# with its export, trading conditions and review diaries, and the loader the dashboard reads with.
# Included from service/CMakeLists.txt after server.cmake.

pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)

# The seed list of stocks is compiled in, like the migrations, so the binary runs from anywhere.
set(BRINDLOW_SEED_STOCKS_CSV ${CMAKE_CURRENT_SOURCE_DIR}/data/stocks.csv)
set(BRINDLOW_EMBEDDED_STOCKS ${CMAKE_CURRENT_BINARY_DIR}/generated/EmbeddedStocks.cpp)
add_custom_command(
  OUTPUT ${BRINDLOW_EMBEDDED_STOCKS}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${BRINDLOW_SEED_STOCKS_CSV} -DOUTPUT=${BRINDLOW_EMBEDDED_STOCKS}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/data/EmbedStocks.cmake
  DEPENDS ${BRINDLOW_SEED_STOCKS_CSV} ${CMAKE_CURRENT_SOURCE_DIR}/data/EmbedStocks.cmake
  COMMENT "Embedding the seed stock list"
  VERBATIM)

target_sources(brindlow_service_core PRIVATE
  src/ledgerapi/BulkRead.cpp
  src/ledgerapi/ConditionRoutes.cpp
  src/ledgerapi/EntryRoutes.cpp
  src/ledgerapi/LedgerCache.cpp
  src/ledgerapi/LedgerCommon.cpp
  src/ledgerapi/LedgerLoader.cpp
  src/ledgerapi/LedgerRoutes.cpp
  src/ledgerapi/RawRoute.cpp
  src/ledgerapi/ReviewRoutes.cpp
  src/ledgerapi/StockImport.cpp
  src/ledgerapi/StockRoutes.cpp
  src/ledgerapi/TradeExport.cpp
  src/ledgerapi/TradeRecordRoutes.cpp
  ${BRINDLOW_EMBEDDED_STOCKS})
target_link_libraries(brindlow_service_core PUBLIC brindlow_ledger PkgConfig::XLSXWRITER)

if(BRINDLOW_BUILD_TESTS)
  add_executable(brindlow_ledgerapi_unit_tests
    tests/ledgerapi/LedgerCacheTest.cpp
    tests/ledgerapi/LedgerLoaderTest.cpp)
  target_include_directories(brindlow_ledgerapi_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit)
  target_link_libraries(brindlow_ledgerapi_unit_tests PRIVATE brindlow_service_core GTest::gtest_main)
  add_test(NAME ledgerapi_unit COMMAND brindlow_ledgerapi_unit_tests)
  set_tests_properties(ledgerapi_unit PROPERTIES LABELS "service;sqlite")

  # Black-box tests of the endpoints, on SQLite and on the private PostgreSQL cluster.
  add_executable(brindlow_ledgerapi_api_tests
    tests/api/ApiTestSupport.cpp
    tests/ledgerapi/LedgerApiTestSupport.cpp
    tests/ledgerapi/EntryApiTest.cpp
    tests/ledgerapi/TradeRecordApiTest.cpp
    tests/ledgerapi/ConditionReviewApiTest.cpp)
  target_include_directories(brindlow_ledgerapi_api_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/api)
  target_link_libraries(brindlow_ledgerapi_api_tests PRIVATE
    brindlow_test_server brindlow_service_core GTest::gtest_main)
  add_test(NAME ledgerapi_api_sqlite COMMAND brindlow_ledgerapi_api_tests)
  set_tests_properties(ledgerapi_api_sqlite PROPERTIES LABELS "service;sqlite" TIMEOUT 300)
  add_test(NAME ledgerapi_api_postgresql COMMAND brindlow_ledgerapi_api_tests)
  set_tests_properties(ledgerapi_api_postgresql PROPERTIES
    FIXTURES_REQUIRED brindlow_pg
    ENVIRONMENT "BRINDLOW_TEST_PG_URL_FILE=${BRINDLOW_PG_TEST_DIR}/url"
    LABELS "service;postgresql" TIMEOUT 300)
endif()
