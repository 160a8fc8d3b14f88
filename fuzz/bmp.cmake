# The file library's BMP decoder, compiled in.
if(TARGET fuzz_bmp)
  target_sources(fuzz_bmp PRIVATE ${OSKEL_BMP_SOURCE})
  target_include_directories(fuzz_bmp PRIVATE ${CMAKE_SOURCE_DIR}/extern
                             ${CMAKE_SOURCE_DIR}/native/include)
endif()
