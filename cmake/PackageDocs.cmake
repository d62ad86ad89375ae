# The files under share/doc/vellumar: the licence of the program as a Debian copyright file, the
# licences of the npm packages compiled into the page bundle (from the lock file) and the Debian
# changelog made from the releases in the metainfo. The two lists run on Node.js at build time;
# the installed program needs none.
function(vellumar_add_package_docs)
  set(docs_dir "${CMAKE_BINARY_DIR}/doc")
  set(with_node "${CMAKE_SOURCE_DIR}/tools/with-node.sh")
  set(web_dir "${CMAKE_SOURCE_DIR}/web")
  set(metainfo "${VELLUMAR_DATA_DIR}/${VELLUMAR_APP_ID}.metainfo.xml")

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/LICENSE")
  file(READ "${CMAKE_SOURCE_DIR}/LICENSE" license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${license}")
  set(holder "${CMAKE_MATCH_1}")
  # Debian's copyright format indents a licence text by one space and writes empty lines as ".".
  string(STRIP "${license}" license)
  string(REPLACE "\n" "\n " license "${license}")
  string(REPLACE "\n \n" "\n .\n" license "${license}")
  file(WRITE "${docs_dir}/copyright.new"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vellumar
Upstream-Contact: ${VELLUMAR_MAINTAINER}
Comment: The executable holds a page bundle built from npm packages. Each of them, with its
 licence, is listed in /usr/share/doc/vellumar/third-party-licenses.txt.

Files: *
Copyright: ${holder}
License: MIT

License: MIT
 ${license}
")
  file(COPY_FILE "${docs_dir}/copyright.new" "${docs_dir}/copyright" ONLY_IF_DIFFERENT)
  file(REMOVE "${docs_dir}/copyright.new")

  add_custom_command(
    OUTPUT "${docs_dir}/third-party-licenses.txt"
    COMMAND "${with_node}" node "${CMAKE_SOURCE_DIR}/tools/bundled-licenses.mjs" "${web_dir}"
            "${docs_dir}/third-party-licenses.txt"
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/bundled-licenses.mjs" "${web_dir}/package-lock.json"
    COMMENT "Listing the licences of the bundled npm packages"
    VERBATIM)
  add_custom_command(
    OUTPUT "${docs_dir}/changelog.gz"
    COMMAND "${with_node}" node "${CMAKE_SOURCE_DIR}/tools/debian-changelog.mjs" "${metainfo}"
            "${VELLUMAR_MAINTAINER}" "${docs_dir}/changelog.gz"
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/debian-changelog.mjs" "${metainfo}"
    COMMENT "Writing the changelog"
    VERBATIM)
  add_custom_target(package_docs ALL
    DEPENDS "${docs_dir}/third-party-licenses.txt" "${docs_dir}/changelog.gz")

  install(FILES "${docs_dir}/copyright" "${docs_dir}/third-party-licenses.txt"
                "${docs_dir}/changelog.gz"
          DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endfunction()
