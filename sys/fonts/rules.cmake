# The bitmap fonts of the system directory, rendered at build time from
# DejaVu Sans (Debian package fonts-dejavu-core) and renamed Pictra Sans, as
# the font's licence asks of modified fonts (see sys/fontlic.txt).
# default.bmp is the one start-up loads.
set(BMPFONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
foreach(font IN ITEMS "default.bmp:12" "sans16.bmp:16" "sans24.bmp:24")
  string(REPLACE ":" ";" parts ${font})
  list(GET parts 0 file)
  list(GET parts 1 height)
  add_custom_command(OUTPUT ${SYS_OUT}/${file}
    COMMAND bmpfontgen ${BMPFONT_SOURCE} ${height} "Pictra Sans ${height}" ${SYS_OUT}/${file}
    DEPENDS bmpfontgen ${BMPFONT_SOURCE} VERBATIM)
  list(APPEND SYS_OUTPUTS ${SYS_OUT}/${file})
endforeach()

# The outline font libraries, converted at build time from DejaVu
# (fonts-dejavu-core) and renamed Pictra, with the characters of codes.txt.
# USERFONT.FLB is the empty library the user-font writer adds letters to.
set(FLB_CODES ${CMAKE_CURRENT_LIST_DIR}/codes.txt)
set(DEJAVU_DIR /usr/share/fonts/truetype/dejavu)
foreach(font IN ITEMS "SANS.FLB:DejaVuSans.ttf:Pictra Sans" "SANSBOLD.FLB:DejaVuSans-Bold.ttf:Pictra Sans Bold"
                      "SERIF.FLB:DejaVuSerif.ttf:Pictra Serif" "SANSMONO.FLB:DejaVuSansMono.ttf:Pictra Sans Mono")
  string(REPLACE ":" ";" parts ${font})
  list(GET parts 0 file)
  list(GET parts 1 source)
  list(GET parts 2 name)
  add_custom_command(OUTPUT ${SYS_OUT}/${file}
    COMMAND flbgen font ${DEJAVU_DIR}/${source} ${name} ${FLB_CODES} ${SYS_OUT}/${file}
    DEPENDS flbgen ${DEJAVU_DIR}/${source} ${FLB_CODES} VERBATIM)
  list(APPEND SYS_OUTPUTS ${SYS_OUT}/${file})
endforeach()
# A two-byte library: the Cyrillic capitals and small letters, codes
# 0x0410-0x044F, all in the file for high byte 4 (CYRIL4).
add_custom_command(OUTPUT ${SYS_OUT}/CYRIL4
  COMMAND flbgen kji ${DEJAVU_DIR}/DejaVuSans.ttf "Pictra Sans Cyrillic" 0410 044F ${SYS_OUT}/CYRIL
  DEPENDS flbgen ${DEJAVU_DIR}/DejaVuSans.ttf VERBATIM)
list(APPEND SYS_OUTPUTS ${SYS_OUT}/CYRIL4)
add_custom_command(OUTPUT ${SYS_OUT}/USERFONT.FLB
  COMMAND flbgen template ${SYS_OUT}/USERFONT.FLB
  DEPENDS flbgen VERBATIM)
list(APPEND SYS_OUTPUTS ${SYS_OUT}/USERFONT.FLB)
