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
# A target with the property VK_STATIC_FREETYPE (the program) links FreeType
# and what it uses (libpng, zlib, brotli) from their archives, where they
# are installed: it then maps and relocates five shared objects fewer at
# start. Everything else links the shared library. The program exports none
# of these symbols, so the libpng that a screenshot loads stays separate.
set(_vk_ft_archives "")
foreach(lib freetype png16 z brotlidec brotlicommon)
  find_library(VK_ARCHIVE_${lib} NAMES lib${lib}.a)
  if(VK_ARCHIVE_${lib})
    list(APPEND _vk_ft_archives ${VK_ARCHIVE_${lib}})
  else()
    set(_vk_ft_archives "")
    break()
  endif()
endforeach()
if(_vk_ft_archives)
  set(_vk_ft_static "$<BOOL:$<TARGET_PROPERTY:VK_STATIC_FREETYPE>>")
  list(APPEND VK_PLATFORM_LIBS "$<$<NOT:${_vk_ft_static}>:PkgConfig::VK_GDI_DEPS>")
  foreach(archive ${_vk_ft_archives} m)
    list(APPEND VK_PLATFORM_LIBS "$<${_vk_ft_static}:${archive}>")
  endforeach()
else()
  list(APPEND VK_PLATFORM_LIBS PkgConfig::VK_GDI_DEPS)
endif()

