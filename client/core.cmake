# brindlow_core: everything of the client that needs no widgets (failures, the
# HTTP client, local storage, state machines, form checks). Unit tests link it alone.

add_library(brindlow_core STATIC
  core/bloc/Bloc.h core/bloc/Bloc.cpp
  core/error/AppException.h
  core/error/ErrorHandler.h core/error/ErrorHandler.cpp
  core/error/Failure.h
  core/error/Result.h
  core/network/ApiClient.h core/network/ApiClient.cpp
  core/network/ApiConfig.h core/network/ApiConfig.cpp
  core/network/ApiTypes.h
  core/network/BaseResponse.h
  core/network/LogInterceptor.h core/network/LogInterceptor.cpp
  core/network/OrderedJsonObject.h core/network/OrderedJsonObject.cpp
  core/network/PlainRequest.h core/network/PlainRequest.cpp
  core/network/RetryInterceptor.h core/network/RetryInterceptor.cpp
  core/network/TokenInterceptor.h core/network/TokenInterceptor.cpp
  core/network/TransportError.h core/network/TransportError.cpp
  core/utils/DateUtils.h core/utils/DateUtils.cpp
  core/utils/StorageUtils.h core/utils/StorageUtils.cpp
  core/utils/TaskUtils.h
  core/utils/TokenCrypto.h core/utils/TokenCrypto.cpp
  core/utils/TokenPayload.h core/utils/TokenPayload.cpp
  data/datasources/local/AuthLocalDatasource.h data/datasources/local/AuthLocalDatasource.cpp
  shared/mixins/FormValidationMixin.h shared/mixins/FormValidationMixin.cpp
)
target_include_directories(brindlow_core PUBLIC ${PROJECT_SOURCE_DIR}/client)
target_link_libraries(brindlow_core PUBLIC
  Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network qt6keychain PkgConfig::SODIUM)
target_compile_definitions(brindlow_core PUBLIC
  BRINDLOW_API_BASE_URL="${BRINDLOW_API_BASE_URL}"
  BRINDLOW_VERSION="1.0.7")
set_target_properties(brindlow_core PROPERTIES AUTOMOC ON)
