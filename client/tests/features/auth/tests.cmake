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
