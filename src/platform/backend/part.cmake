# backend: the interface to what shows the screen, the headless backend and
# the loader of the desktop module (desktop/, built as desktop.so).
list(APPEND VK_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/desktop_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless.cpp)
