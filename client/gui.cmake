# brindlow_gui: every widget of the client (application root, routes, shells, pages, shared views), on top of
# brindlow_core; and the executable. Features add their pages with target_sources(brindlow_gui ...) from their own
# fragment (see client/CMakeLists.txt).

add_library(brindlow_gui STATIC
  app/AppBlocs.h app/AppBlocs.cpp
  app/AppRoutes.h app/AppRoutes.cpp
  app/BrindlowApp.h app/BrindlowApp.cpp
  app/ErrorViewHook.h app/ErrorViewHook.cpp
  app/MainWindow.h app/MainWindow.cpp
  app/Navigator.h app/Navigator.cpp
  core/config/AppTheme.h core/config/AppTheme.cpp
  core/config/BuildSettings.h core/config/BuildSettings.cpp
  core/error/ErrorHandlerGui.cpp
  core/utils/PlatformMessageUtils.h core/utils/PlatformMessageUtils.cpp
  core/utils/PlatformUtils.h core/utils/PlatformUtils.cpp
  features/about/AboutPage.h features/about/AboutPage.cpp
  features/splash/SplashDecision.h features/splash/SplashDecision.cpp
  features/splash/SplashScreen.h features/splash/SplashScreen.cpp
  presentation/shells/AdaptiveShell.h presentation/shells/AdaptiveShell.cpp
  presentation/shells/UpgradeDialog.h presentation/shells/UpgradeDialog.cpp
  presentation/shells/VersionCheck.h presentation/shells/VersionCheck.cpp
  presentation/shells/WindowsShell.h presentation/shells/WindowsShell.cpp
  shared/views/AdaptiveDialog.h shared/views/AdaptiveDialog.cpp
  shared/views/AdaptiveSnackbar.h shared/views/AdaptiveSnackbar.cpp
  shared/views/DialogHook.h shared/views/DialogHook.cpp
  shared/views/Icons.h shared/views/Icons.cpp
  shared/views/MessageBar.h shared/views/MessageBar.cpp
  shared/views/OverlayDialog.h shared/views/OverlayDialog.cpp
  shared/views/PlaceholderPage.h shared/views/PlaceholderPage.cpp
  shared/views/PlatformButton.h shared/views/PlatformButton.cpp
  shared/views/ProgressRing.h shared/views/ProgressRing.cpp
  shared/views/SegmentedSwitch.h shared/views/SegmentedSwitch.cpp
  shared/views/UiScheduler.h shared/views/UiScheduler.cpp
)
target_include_directories(brindlow_gui PUBLIC ${PROJECT_SOURCE_DIR}/client)
target_link_libraries(brindlow_gui PUBLIC brindlow_core Qt6::Widgets Qt6::Svg)
# Only BuildSettings.cpp reads these; keeping them private spares a full rebuild when one changes.
set_source_files_properties(core/config/BuildSettings.cpp PROPERTIES COMPILE_DEFINITIONS
  "BRINDLOW_WEBSITE_URL=\"${BRINDLOW_WEBSITE_URL}\";BRINDLOW_SUPPORT_CONTACT=\"${BRINDLOW_SUPPORT_CONTACT}\"")
set_target_properties(brindlow_gui PROPERTIES AUTOMOC ON)

# Never link Qt WebEngine here: it costs tens of megabytes and a tenth of a second at every start even unused.
add_executable(brindlow main.cpp)
target_link_libraries(brindlow PRIVATE brindlow_gui)
set_target_properties(brindlow PROPERTIES WIN32_EXECUTABLE ON)

if(BRINDLOW_BUILD_BENCH)
  add_executable(brindlow_bare_window ${PROJECT_SOURCE_DIR}/bench/client/bare_window.cpp)
  target_link_libraries(brindlow_bare_window PRIVATE Qt6::Widgets)
endif()
