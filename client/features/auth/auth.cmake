# Sign-in and registration: the user entity, the token reader, the user endpoints, the repository and AuthBloc in the
# core library; the two pages, their input controls and the set-password dialog in the widget library.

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
  ${CMAKE_CURRENT_LIST_DIR}/presentation/AuthValidators.h
  ${CMAKE_CURRENT_LIST_DIR}/presentation/AuthValidators.cpp
)

if(BRINDLOW_CLIENT_GUI)
  target_sources(brindlow_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/presentation/AuthPageSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/AuthPageSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/AuthStyle.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/AuthStyle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/AuthIcons.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/AuthIcons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/AuthTextField.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/AuthTextField.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/PasswordField.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/PasswordField.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/CaptchaWidget.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/widgets/CaptchaWidget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/dialogs/SetPasswordDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/dialogs/SetPasswordDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/pages/LoginPage.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/pages/LoginPage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presentation/pages/RegisterPage.h
    ${CMAKE_CURRENT_LIST_DIR}/presentation/pages/RegisterPage.cpp
  )
endif()
