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
