# Account feature tests: the data layer against the loopback stub and the state machine over a scripted repository;
# the pages (GUI) and, when the service is built too, one run against the real service.
brindlow_add_qtest(tst_account_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_data.cpp
                   LIBS brindlow_test_support LABELS core account)
set_target_properties(tst_account_data PROPERTIES AUTOMOC ON)
brindlow_add_qtest(tst_account_bloc SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_bloc.cpp
                   LIBS brindlow_test_support LABELS core account)
set_target_properties(tst_account_bloc PROPERTIES AUTOMOC ON)
brindlow_add_qtest(tst_format_utils SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_format_utils.cpp
                   LIBS brindlow_core LABELS core account)
set_target_properties(tst_format_utils PROPERTIES AUTOMOC ON)
