# The Windows programs' resources: the show's icon (drawn from its picture
# by dramor-make-icon, run under Wine, in four sizes), a version and the
# manifest, compiled in by windres.
enable_language(RC)
set(icon_dir ${PROJECT_BINARY_DIR}/windows-icon)
set(icon_pngs)
foreach(size 16 32 48 256)
  list(APPEND icon_pngs ${icon_dir}/${size}.png)
  add_custom_command(OUTPUT ${icon_dir}/${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND dramor-make-icon ${PROJECT_SOURCE_DIR}/data/pic.dat ${size} ${icon_dir}/${size}.png
    DEPENDS dramor-make-icon ${PROJECT_SOURCE_DIR}/data/pic.dat VERBATIM)
endforeach()
set(ICON ${icon_dir}/dramor.ico)
add_custom_command(OUTPUT ${ICON}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/make-ico.sh ${ICON} ${icon_pngs}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make-ico.sh ${icon_pngs} VERBATIM)
add_custom_target(dramor_windows_icon DEPENDS ${ICON})
set(MANIFEST ${CMAKE_CURRENT_LIST_DIR}/program.manifest)

# dramor_windows_resources(TARGET DESCRIPTION)
function(dramor_windows_resources target description)
  set(NAME ${target})
  set(DESCRIPTION ${description})
  set(rc ${PROJECT_BINARY_DIR}/windows-resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/tools/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ICON};${MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} dramor_windows_icon)
endfunction()

dramor_windows_resources(dramor "dramor, a 1999 PC demo")
dramor_windows_resources(dramor-record "dramor-record, the show recorded to files")
dramor_windows_resources(dramor-pack "dramor-pack, the show's pictures packed into its program")
dramor_windows_resources(dramor-compose "dramor-compose, the show's songs made from their scores")
