# The shared data tables (widgets), added to the widget library.
target_sources(brindlow_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FluentTable.h ${CMAKE_CURRENT_LIST_DIR}/FluentTable.cpp)
