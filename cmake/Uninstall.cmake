# Removes the files that `make install` wrote, as it recorded them (with any DESTDIR in front),
# then the folders it created once they are empty, and then the record itself. Without a record
# there is nothing to do.
# Usage: cmake -DRECORD=<build>/installed_files.txt -P Uninstall.cmake
include("${CMAKE_CURRENT_LIST_DIR}/IconCache.cmake")

if(NOT EXISTS "${RECORD}")
  message(NOTICE "Nothing to uninstall: no installation is recorded in ${RECORD}")
  return()
endif()

file(STRINGS "${RECORD}" recorded)
set(theme_dirs "")
set(created_folders "")
foreach(installed IN LISTS recorded)
  if(installed MATCHES "/$")
    list(APPEND created_folders "${installed}")
    continue()
  endif()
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

# Deepest first, so a folder's own created subfolders are gone before it is looked at. A folder
# that holds anything else (an icon cache, another program's files) stays.
list(SORT created_folders ORDER DESCENDING)
foreach(folder IN LISTS created_folders)
  file(GLOB left "${folder}*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    file(REMOVE_RECURSE "${folder}")
    message(STATUS "Removed the folder ${folder}")
  endif()
endforeach()
file(REMOVE "${RECORD}")
