# Account feature tests: the data layer against the loopback stub and the state machine over a scripted repository;
# the pages (GUI) and, when the service is built too, one run against the real service.
brindlow_add_qtest(tst_account_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_data.cpp
                   LIBS brindlow_test_support LABELS core account)
set_target_properties(tst_account_data PROPERTIES AUTOMOC ON)
brindlow_add_qtest(tst_account_bloc SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_bloc.cpp ${CMAKE_CURRENT_LIST_DIR}/AccountTestSupport.h
                   LIBS brindlow_test_support LABELS core account)
set_target_properties(tst_account_bloc PROPERTIES AUTOMOC ON)
brindlow_add_qtest(tst_format_utils SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_format_utils.cpp
                   LIBS brindlow_core LABELS core account)
set_target_properties(tst_format_utils PROPERTIES AUTOMOC ON)

if(BRINDLOW_CLIENT_GUI)
  brindlow_add_qtest(tst_fluent_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fluent_table.cpp
                     LIBS brindlow_gui LABELS gui account)
  set_target_properties(tst_fluent_table PROPERTIES AUTOMOC ON)
endif()

if(BRINDLOW_CLIENT_GUI)
  brindlow_add_qtest(tst_account_edit_page
                     SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_edit_page.cpp ${CMAKE_CURRENT_LIST_DIR}/AccountTestSupport.h
                     LIBS brindlow_gui_test_support LABELS gui account)
  set_target_properties(tst_account_edit_page PROPERTIES AUTOMOC ON)
endif()

if(BRINDLOW_CLIENT_GUI)
  brindlow_add_qtest(tst_account_list_page
                     SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_list_page.cpp ${CMAKE_CURRENT_LIST_DIR}/AccountTestSupport.h
                     LIBS brindlow_gui_test_support LABELS gui account)
  set_target_properties(tst_account_list_page PROPERTIES AUTOMOC ON)
endif()

# Against the real service, started by the service's test helper.
if(BRINDLOW_CLIENT_GUI AND TARGET brindlow_test_server)
  brindlow_add_qtest(tst_account_end_to_end
                     SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_end_to_end.cpp
                     LIBS brindlow_gui_test_support brindlow_test_server LABELS gui account e2e)
  set_target_properties(tst_account_end_to_end PROPERTIES AUTOMOC ON)
endif()
