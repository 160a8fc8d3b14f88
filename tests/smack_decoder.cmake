# The video library stand-in's suites.
#
# smack_library: movies written by tests/smack/SmkWriter.h played through the six exports
#                (smackw32.dll by its decorated names under Wine, libsmackw32.so natively).
# smack_ffmpeg:  native only: the same movies decoded by FFmpeg and by smkdump --ffmpeg, both
#                compared byte for byte with the pictures and palettes the movies were made from.
if(TARGET smackw32)
  vq_add_suite(smack_library smack_library.cpp)
  target_include_directories(smack_library PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/smack
                             ${CMAKE_SOURCE_DIR}/extern)
  add_dependencies(smack_library smackw32)
  if(NOT VQ_WINDOWS)
    target_link_libraries(smack_library PRIVATE smackw32 VqGdi ${CMAKE_DL_LIBS})
  endif()

  find_program(VQ_FFMPEG ffmpeg)
  if(NOT VQ_WINDOWS AND VQ_FFMPEG AND TARGET smkdump)
    vq_add_suite(smack_ffmpeg smack_ffmpeg.cpp)
    target_include_directories(smack_ffmpeg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/smack)
    add_dependencies(smack_ffmpeg smkdump)
    target_link_libraries(smack_ffmpeg PRIVATE VqGdi)
    target_compile_definitions(smack_ffmpeg PRIVATE VQ_FFMPEG="${VQ_FFMPEG}"
                               VQ_SMKDUMP="$<TARGET_FILE:smkdump>")
  elseif(NOT VQ_WINDOWS)
    message(WARNING "ffmpeg not found: the decoder is not checked against it")
  endif()
endif()
