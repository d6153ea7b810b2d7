# The message files and the help files, built by msggen from the readable
# sources: sys/console/*.txt make prtstrng.err, sys/messages/*.txt make
# prompt.err, and each sys/help/NAME.doc.txt or NAME.dox.txt makes the help
# file NAME.DOC or NAME.DOX.
function(pictra_msggen kind out)
  add_custom_command(OUTPUT ${out}
    COMMAND msggen ${kind} ${out} ${ARGN}
    DEPENDS msggen ${ARGN}
    COMMENT "Building ${out}" VERBATIM)
endfunction()

file(GLOB CONSOLE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sys/console/*.txt)
file(GLOB PROMPT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sys/messages/*.txt)
list(SORT CONSOLE_SOURCES)
list(SORT PROMPT_SOURCES)
pictra_msggen(console ${SYS_OUT}/prtstrng.err ${CONSOLE_SOURCES})
pictra_msggen(prompt ${SYS_OUT}/prompt.err ${PROMPT_SOURCES})
list(APPEND SYS_OUTPUTS ${SYS_OUT}/prtstrng.err ${SYS_OUT}/prompt.err)

file(GLOB HELP_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/sys/help/*.doc.txt ${CMAKE_SOURCE_DIR}/sys/help/*.dox.txt)
list(SORT HELP_SOURCES)
foreach(src IN LISTS HELP_SOURCES)
  get_filename_component(file_name ${src} NAME)
  string(REGEX REPLACE "\\.txt$" "" help_name ${file_name})
  string(TOUPPER ${help_name} help_name)
  pictra_msggen(help ${SYS_OUT}/${help_name} ${src})
  list(APPEND SYS_OUTPUTS ${SYS_OUT}/${help_name})
endforeach()
