# An icon theme folder with a cache hides the icons added or removed after the cache was made, so
# a cache that is there gets remade; a folder without one is read directly and needs nothing.
function(vellumar_refresh_icon_cache theme_dir)
  if(NOT EXISTS "${theme_dir}/icon-theme.cache")
    return()
  endif()
  find_program(VELLUMAR_GTK_UPDATE_ICON_CACHE gtk-update-icon-cache)
  if(NOT VELLUMAR_GTK_UPDATE_ICON_CACHE)
    message(WARNING "gtk-update-icon-cache is missing: ${theme_dir}/icon-theme.cache is out of date")
    return()
  endif()
  execute_process(
    COMMAND "${VELLUMAR_GTK_UPDATE_ICON_CACHE}" --quiet --ignore-theme-index --force "${theme_dir}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "Could not update the icon cache in ${theme_dir}")
  endif()
endfunction()
