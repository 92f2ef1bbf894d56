# gdi: drawing into 32-bit surfaces, text with FreeType, bitmaps, PNG output
# and the loader of the imaging module.
pkg_check_modules(VK_GDI_DEPS REQUIRED IMPORTED_TARGET GLOBAL freetype2)
# libpng only for its header: the library is loaded at run time, on the
# first screenshot.
pkg_check_modules(VK_GDI_PNG REQUIRED libpng)
list(APPEND VK_PLATFORM_INCLUDES ${VK_GDI_PNG_INCLUDE_DIRS})
# fontconfig only for its header: the library is loaded at run time, and only
# when the font is not at its known path.
pkg_check_modules(VK_GDI_FONTCONFIG REQUIRED fontconfig)
list(APPEND VK_PLATFORM_INCLUDES ${VK_GDI_FONTCONFIG_INCLUDE_DIRS})
file(GLOB _vk_gdi_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND VK_PLATFORM_SOURCES ${_vk_gdi_sources})
list(APPEND VK_PLATFORM_LIBS PkgConfig::VK_GDI_DEPS)

