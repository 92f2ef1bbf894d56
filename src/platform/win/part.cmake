# win: windows, messages and the loop, timers, painting, resources, the
# shell (task bar, menu bar, input panel, boxes, popups, dialogs), components
# loaded by name, replay mode and the single-instance registry.
file(GLOB _vk_win_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND VK_PLATFORM_SOURCES ${_vk_win_sources})
