# Brokerage accounts: entities, data layer and state machine in the core library; the shared money formatting and
# the pages (with the generic table they are built on) in the widget library.
set(BRINDLOW_ACCOUNT_CLIENT_DIR ${CMAKE_CURRENT_LIST_DIR}/../..)
target_sources(brindlow_core PRIVATE
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/core/utils/FormatUtils.h ${BRINDLOW_ACCOUNT_CLIENT_DIR}/core/utils/FormatUtils.cpp
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/domain/entities/Account.h ${BRINDLOW_ACCOUNT_CLIENT_DIR}/domain/entities/Account.cpp
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/domain/entities/FeeComparisonResult.h
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/domain/entities/FeeComparisonResult.cpp
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/domain/repositories/AccountRepository.h
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/data/models/AccountModel.h ${BRINDLOW_ACCOUNT_CLIENT_DIR}/data/models/AccountModel.cpp
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/data/datasources/remote/AccountRemoteDatasource.h
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/data/datasources/remote/AccountRemoteDatasource.cpp
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/data/repositories/AccountRepositoryImpl.h
  ${BRINDLOW_ACCOUNT_CLIENT_DIR}/data/repositories/AccountRepositoryImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bloc/AccountEvent.h
  ${CMAKE_CURRENT_LIST_DIR}/bloc/AccountState.h
  ${CMAKE_CURRENT_LIST_DIR}/bloc/AccountBloc.h ${CMAKE_CURRENT_LIST_DIR}/bloc/AccountBloc.cpp
)

if(BRINDLOW_CLIENT_GUI)
  include(${BRINDLOW_ACCOUNT_CLIENT_DIR}/shared/table/table.cmake)
endif()

if(BRINDLOW_CLIENT_GUI)
  target_sources(brindlow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/presentation/pages/AccountEditPage.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/pages/AccountEditPage.cpp
  )
endif()

if(BRINDLOW_CLIENT_GUI)
  target_sources(brindlow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/presentation/pages/AccountListPage.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/pages/AccountListPage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/FeeComparisonTable.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/FeeComparisonTable.cpp
  )
endif()
