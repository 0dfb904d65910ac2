# Sign-in and registration: the user entity, the token reader, the user endpoints, the repository, AuthBloc and the
# field checks in the core library.

target_sources(brindlow_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../domain/entities/User.h
  ${CMAKE_CURRENT_LIST_DIR}/../../domain/entities/User.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../domain/repositories/AuthRepository.h
  ${CMAKE_CURRENT_LIST_DIR}/../../core/utils/JwtUtils.h
  ${CMAKE_CURRENT_LIST_DIR}/../../core/utils/JwtUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../data/datasources/remote/AuthRemoteDatasource.h
  ${CMAKE_CURRENT_LIST_DIR}/../../data/datasources/remote/AuthRemoteDatasource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../data/repositories/AuthRepositoryImpl.h
  ${CMAKE_CURRENT_LIST_DIR}/../../data/repositories/AuthRepositoryImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bloc/AuthEvent.h
  ${CMAKE_CURRENT_LIST_DIR}/bloc/AuthState.h
  ${CMAKE_CURRENT_LIST_DIR}/bloc/AuthBloc.h
  ${CMAKE_CURRENT_LIST_DIR}/bloc/AuthBloc.cpp
)
