# The journal service executable, its core library, its tests and its benchmark.
# Included from service/CMakeLists.txt.

find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

# SOCI ships neither a CMake config nor a .pc file.
find_path(SOCI_INCLUDE_DIR soci/soci.h REQUIRED)
foreach(_part core sqlite3 postgresql)
  find_library(SOCI_${_part}_LIBRARY NAMES soci_${_part} REQUIRED)
  if(NOT TARGET brindlow_soci_${_part})
    add_library(brindlow_soci_${_part} UNKNOWN IMPORTED)
    set_target_properties(brindlow_soci_${_part} PROPERTIES
      IMPORTED_LOCATION "${SOCI_${_part}_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${SOCI_INCLUDE_DIR}")
  endif()
endforeach()

# Migrations are compiled into the binary so that it runs from any directory.
set(BRINDLOW_MIGRATION_DIR ${CMAKE_CURRENT_SOURCE_DIR}/migrations)
file(GLOB BRINDLOW_MIGRATION_FILES CONFIGURE_DEPENDS
  ${BRINDLOW_MIGRATION_DIR}/sqlite/*.sql ${BRINDLOW_MIGRATION_DIR}/postgresql/*.sql)
set(BRINDLOW_EMBEDDED_MIGRATIONS ${CMAKE_CURRENT_BINARY_DIR}/generated/EmbeddedMigrations.cpp)
add_custom_command(
  OUTPUT ${BRINDLOW_EMBEDDED_MIGRATIONS}
  COMMAND ${CMAKE_COMMAND} -DMIGRATION_DIR=${BRINDLOW_MIGRATION_DIR}
          -DOUTPUT=${BRINDLOW_EMBEDDED_MIGRATIONS}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/src/EmbedMigrations.cmake
  DEPENDS ${BRINDLOW_MIGRATION_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/src/EmbedMigrations.cmake
  COMMENT "Embedding the SQL migrations"
  VERBATIM)

add_library(brindlow_service_core STATIC
  src/ApiError.cpp
  src/Clock.cpp
  src/CodeDelivery.cpp
  src/Database.cpp
  src/JsonBody.cpp
  src/Log.cpp
  src/Passwords.cpp
  src/Router.cpp
  src/Server.cpp
  src/Settings.cpp
  src/Token.cpp
  src/UserStore.cpp
  src/VerificationCodes.cpp
  src/routes/AppRoutes.cpp
  src/routes/UserRoutes.cpp
  ${BRINDLOW_EMBEDDED_MIGRATIONS})
target_include_directories(brindlow_service_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(brindlow_service_core PUBLIC BRINDLOW_SERVICE_VERSION="${PROJECT_VERSION}")
target_link_libraries(brindlow_service_core PUBLIC
  PkgConfig::HTTPLIB nlohmann_json::nlohmann_json
  brindlow_soci_core brindlow_soci_sqlite3 brindlow_soci_postgresql
  SQLite::SQLite3 PostgreSQL::PostgreSQL
  PkgConfig::SODIUM OpenSSL::Crypto OpenSSL::SSL CURL::libcurl Threads::Threads ${CMAKE_DL_LIBS})

add_executable(brindlow-server src/main.cpp)
target_link_libraries(brindlow-server PRIVATE brindlow_service_core)

# Starts the real service for tests (also the client's): plain C++, no test framework.
add_library(brindlow_test_server STATIC tests/support/TestServer.cpp)
target_include_directories(brindlow_test_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
target_compile_definitions(brindlow_test_server PRIVATE
  BRINDLOW_SERVER_BINARY="$<TARGET_FILE:brindlow-server>")
target_link_libraries(brindlow_test_server PUBLIC PkgConfig::HTTPLIB PostgreSQL::PostgreSQL Threads::Threads)
add_dependencies(brindlow_test_server brindlow-server)

if(BRINDLOW_BUILD_TESTS)
  find_package(GTest REQUIRED)

  add_executable(brindlow_service_unit_tests
    tests/unit/TokenTest.cpp
    tests/unit/PasswordsTest.cpp
    tests/unit/VerificationCodesTest.cpp
    tests/unit/JsonBodyTest.cpp
    tests/unit/DatabaseTest.cpp)
  target_link_libraries(brindlow_service_unit_tests PRIVATE brindlow_service_core GTest::gtest_main)
  add_test(NAME service_unit COMMAND brindlow_service_unit_tests)
  set_tests_properties(service_unit PROPERTIES LABELS "service;sqlite")

  add_executable(brindlow_service_api_tests
    tests/api/ApiTestSupport.cpp
    tests/api/UserApiTest.cpp
    tests/api/ServiceBasicsTest.cpp)
  target_link_libraries(brindlow_service_api_tests PRIVATE
    brindlow_test_server brindlow_service_core GTest::gtest_main)

  add_test(NAME service_api_sqlite COMMAND brindlow_service_api_tests)
  set_tests_properties(service_api_sqlite PROPERTIES LABELS "service;sqlite" TIMEOUT 300)

  # The same black-box tests on a private PostgreSQL cluster under the build tree.
  set(BRINDLOW_PG_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/pgtest)
  add_test(NAME service_pg_start
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/pg_cluster.sh start ${BRINDLOW_PG_TEST_DIR})
  add_test(NAME service_pg_stop
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/pg_cluster.sh stop ${BRINDLOW_PG_TEST_DIR})
  set_tests_properties(service_pg_start PROPERTIES FIXTURES_SETUP brindlow_pg LABELS "service;postgresql")
  set_tests_properties(service_pg_stop PROPERTIES FIXTURES_CLEANUP brindlow_pg LABELS "service;postgresql")
  add_test(NAME service_api_postgresql COMMAND brindlow_service_api_tests)
  set_tests_properties(service_api_postgresql PROPERTIES
    FIXTURES_REQUIRED brindlow_pg
    ENVIRONMENT "BRINDLOW_TEST_PG_URL_FILE=${BRINDLOW_PG_TEST_DIR}/url"
    LABELS "service;postgresql" TIMEOUT 300)
endif()

if(BRINDLOW_BUILD_BENCH)
  # A bare cpp-httplib route: the yardstick for the service's own throughput.
  add_executable(brindlow-bench-hello ${PROJECT_SOURCE_DIR}/bench/service/hello.cpp)
  target_link_libraries(brindlow-bench-hello PRIVATE PkgConfig::HTTPLIB Threads::Threads)
endif()
