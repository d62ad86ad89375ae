# Installs what the build made under PREFIX (with any DESTDIR from the environment in front), the
# program stripped, and records what it wrote for cmake/Uninstall.cmake: each file, and each
# folder it had to create, written with a trailing "/".
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<prefix> -DRECORD=<record file> -P Install.cmake
set(destdir "$ENV{DESTDIR}")
set(manifest "${BUILD_DIR}/install_manifest.txt")

function(install_into destination)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destination}"
            "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Installing into '${destination}${PREFIX}' failed")
  endif()
endfunction()

# Every folder above the installed files, deepest first, up to the root.
function(folders_above files out)
  set(folders "")
  foreach(file IN LISTS files)
    cmake_path(GET file PARENT_PATH folder)
    while(NOT folder STREQUAL "/" AND NOT folder STREQUAL "")
      list(APPEND folders "${folder}")
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders ORDER DESCENDING)
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

# A trial installation into an empty folder names the folders before anything is written.
set(stage "${BUILD_DIR}/install-stage")
file(REMOVE_RECURSE "${stage}")
install_into("${stage}")
file(REMOVE_RECURSE "${stage}")
file(STRINGS "${manifest}" staged_files)
folders_above("${staged_files}" folders)
set(created_folders "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${destdir}${folder}")
    list(APPEND created_folders "${destdir}${folder}/")
  endif()
endforeach()

install_into("${destdir}")
file(STRINGS "${manifest}" installed_files)
list(TRANSFORM installed_files PREPEND "${destdir}")
list(APPEND installed_files ${created_folders})
list(JOIN installed_files "\n" record)
file(WRITE "${RECORD}" "${record}\n")
