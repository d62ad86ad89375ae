# Removes the files that `make install` wrote, as it recorded them (with any DESTDIR in front),
# and then the record itself.
# Usage: cmake -DINSTALLED_FILES=<build>/installed_files.txt -P Uninstall.cmake
include("${CMAKE_CURRENT_LIST_DIR}/IconCache.cmake")

if(NOT EXISTS "${INSTALLED_FILES}")
  message(FATAL_ERROR "Nothing to uninstall: ${INSTALLED_FILES} is missing")
endif()

file(STRINGS "${INSTALLED_FILES}" installed_files)
set(theme_dirs "")
foreach(installed IN LISTS installed_files)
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
file(REMOVE "${INSTALLED_FILES}")
