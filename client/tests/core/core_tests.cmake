# Unit tests of the widget-free core; they link brindlow_core and the test support only.
set(BRINDLOW_CORE_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
brindlow_add_qtest(tst_failure_mapping SOURCES ${BRINDLOW_CORE_TEST_DIR}/tst_failure_mapping.cpp
                   LIBS brindlow_test_support LABELS core)
brindlow_add_qtest(tst_api_client SOURCES ${BRINDLOW_CORE_TEST_DIR}/tst_api_client.cpp
                   LIBS brindlow_test_support LABELS core)
brindlow_add_qtest(tst_storage SOURCES ${BRINDLOW_CORE_TEST_DIR}/tst_storage.cpp
                   LIBS brindlow_test_support LABELS core)
brindlow_add_qtest(tst_utils SOURCES ${BRINDLOW_CORE_TEST_DIR}/tst_utils.cpp
                   LIBS brindlow_test_support LABELS core)
brindlow_add_qtest(tst_bloc SOURCES ${BRINDLOW_CORE_TEST_DIR}/tst_bloc.cpp
                   LIBS brindlow_test_support LABELS core)
