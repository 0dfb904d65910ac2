# Auth: the data layer and AuthBloc against the loopback stub; the pages with real widgets offscreen.
set(BRINDLOW_AUTH_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

brindlow_add_qtest(tst_auth_repository SOURCES ${BRINDLOW_AUTH_TEST_DIR}/tst_auth_repository.cpp
                   ${BRINDLOW_AUTH_TEST_DIR}/AuthTestSupport.h
                   LIBS brindlow_test_support LABELS core auth)
set_target_properties(tst_auth_repository PROPERTIES AUTOMOC ON)
brindlow_add_qtest(tst_auth_bloc SOURCES ${BRINDLOW_AUTH_TEST_DIR}/tst_auth_bloc.cpp
                   ${BRINDLOW_AUTH_TEST_DIR}/AuthTestSupport.h
                   LIBS brindlow_test_support LABELS core auth)
set_target_properties(tst_auth_bloc PROPERTIES AUTOMOC ON)

if(BRINDLOW_CLIENT_GUI)
  foreach(name login_page register_page)
    brindlow_add_qtest(gui_auth_${name}
      SOURCES ${BRINDLOW_AUTH_TEST_DIR}/tst_${name}.cpp ${BRINDLOW_AUTH_TEST_DIR}/AuthTestSupport.h
              ${BRINDLOW_AUTH_TEST_DIR}/AuthGuiSupport.h
      LIBS brindlow_gui_test_support
      LABELS gui auth)
    set_target_properties(gui_auth_${name} PROPERTIES AUTOMOC ON)
  endforeach()
endif()

# Against the real service, started by the service's test helper.
if(BRINDLOW_CLIENT_GUI AND TARGET brindlow_test_server)
  brindlow_add_qtest(gui_auth_end_to_end
    SOURCES ${BRINDLOW_AUTH_TEST_DIR}/tst_auth_end_to_end.cpp ${BRINDLOW_AUTH_TEST_DIR}/AuthTestSupport.h
            ${BRINDLOW_AUTH_TEST_DIR}/AuthGuiSupport.h
    LIBS brindlow_gui_test_support brindlow_test_server
    LABELS gui auth e2e)
  set_target_properties(gui_auth_end_to_end PROPERTIES AUTOMOC ON)
endif()
