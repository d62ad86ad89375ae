# Removes the files that the last installation wrote, as its manifest lists them. The manifest
# holds the paths without DESTDIR: an installation into a DESTDIR is removed with the same DESTDIR.
# Usage: [DESTDIR=...] cmake -DMANIFEST=<build>/install_manifest.txt -P Uninstall.cmake
include("${CMAKE_CURRENT_LIST_DIR}/IconCache.cmake")

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing")
endif()

file(STRINGS "${MANIFEST}" installed_files)
set(theme_dirs "")
foreach(listed IN LISTS installed_files)
  set(installed "$ENV{DESTDIR}${listed}")
  if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
    file(REMOVE "${installed}")
    if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
      message(FATAL_ERROR "Could not remove ${installed}")
    endif()
    message(STATUS "Removed ${installed}")
  else()
    message(STATUS "Already gone: ${installed}")
  endif()
  if(installed MATCHES "^(.*/icons/hicolor)/")
    list(APPEND theme_dirs "${CMAKE_MATCH_1}")
  endif()
endforeach()

list(REMOVE_DUPLICATES theme_dirs)
foreach(theme_dir IN LISTS theme_dirs)
  vellumar_refresh_icon_cache("${theme_dir}")
endforeach()
