# The importer of JSON ticket collections ("vireskal-pack import"): a library
# that the container tool links and the importer's tests use directly.
pkg_check_modules(VK_IMPORT_IMAGE REQUIRED IMPORTED_TARGET libturbojpeg libpng libwebp)
# The reference's SVG pictures are rasterised with librsvg (on cairo), its
# GIF pictures decoded with gdk-pixbuf.
pkg_check_modules(VK_IMPORT_SVG REQUIRED IMPORTED_TARGET librsvg-2.0 cairo gdk-pixbuf-2.0)
find_package(nlohmann_json 3 REQUIRED)
add_library(vk_pack_import STATIC
  ${CMAKE_CURRENT_LIST_DIR}/import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_collection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_reference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_topics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_name.cpp)
target_include_directories(vk_pack_import PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vk_pack_import
  PUBLIC vk_core vk_data vk_platform
  PRIVATE PkgConfig::VK_IMPORT_IMAGE PkgConfig::VK_IMPORT_SVG nlohmann_json::nlohmann_json
          Threads::Threads)
