# Writes the 8-bit test pictures with ImageMagick, each with the colours ImageMagick itself
# reads back from it (NAME.rgb: red, green, blue per pixel, rows top-down).
find_program(CONVERT convert REQUIRED)
file(MAKE_DIRECTORY ${OUT})

function(picture name)
  execute_process(COMMAND ${CONVERT} ${ARGN} BMP3:${OUT}/${name}.bmp RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert failed for ${name}")
  endif()
  execute_process(COMMAND ${CONVERT} ${OUT}/${name}.bmp rgb:${OUT}/${name}.rgb RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert could not read back ${name}")
  endif()
endfunction()

# Odd width (row padding), many colours, mostly literal runs when compressed.
picture(plasma -seed 7 -size 37x23 plasma:fractal -colors 200 -type palette -compress None)
picture(plasma_rle -seed 7 -size 37x23 plasma:fractal -colors 200 -type palette -compress RLE)
# Flat areas: long runs beside short literals.
set(shapes -size 61x17 gradient:navy-white -fill yellow -draw "rectangle 5,3 40,9" -fill red
    -draw "point 2,2" -draw "line 0,16 60,0" -type palette)
picture(shapes ${shapes} -compress None)
picture(shapes_rle ${shapes} -compress RLE)
# The banner the driver shows.
picture(banner -seed 3 -size 468x60 plasma:fractal -colors 256 -type palette -compress None)
picture(banner_rle -seed 3 -size 468x60 plasma:fractal -colors 256 -type palette -compress RLE)
# Right depth, wrong size for a banner; and a picture that is not 8-bit.
picture(wide -seed 5 -size 469x60 plasma:fractal -colors 64 -type palette -compress None)
picture(truecolour -seed 5 -size 20x10 plasma:fractal -type truecolor)
