# The fetch and import library: "vireskal-pack import" and "fetch", and the
# program's command that loads the official tickets, link it; so do the
# importer's tests. The download goes through the internet component loaded
# by name (net/download.h), so nothing here links an HTTP library.
pkg_check_modules(VK_IMPORT_IMAGE REQUIRED IMPORTED_TARGET libturbojpeg libpng libwebp)
# The reference's SVG pictures are rasterised with librsvg (on cairo), its
# GIF pictures decoded with gdk-pixbuf.
pkg_check_modules(VK_IMPORT_SVG REQUIRED IMPORTED_TARGET librsvg-2.0 cairo gdk-pixbuf-2.0)
find_package(nlohmann_json 3 REQUIRED)
find_package(LibArchive REQUIRED)
add_library(vk_pack STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fetch_unpack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/work_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_collection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_reference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_topics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_name.cpp)
target_include_directories(vk_pack PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vk_pack
  PUBLIC vk_net vk_core vk_data vk_platform
  PRIVATE PkgConfig::VK_IMPORT_IMAGE PkgConfig::VK_IMPORT_SVG nlohmann_json::nlohmann_json LibArchive::LibArchive
          Threads::Threads)

# The same library as the program's component "fetch.dll" (fetch.so in the
# program's folder), loaded by name only when the learner fetches the
# official tickets (fetch_component.h). Only its entry point is exported:
# the static libraries inside keep their symbols to themselves.
add_library(vk_fetch MODULE ${CMAKE_CURRENT_LIST_DIR}/fetch_component.cpp)
target_link_libraries(vk_fetch PRIVATE vk_pack)
target_link_options(vk_fetch PRIVATE -Wl,--exclude-libs,ALL)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vk_fetch PRIVATE -fno-gnu-unique)
endif()
set_target_properties(vk_fetch PROPERTIES
  OUTPUT_NAME fetch
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${VK_APP_DIR})
