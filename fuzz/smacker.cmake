# The video library stand-in's decoder and handle, compiled in; the seeds in
# corpus/fuzz_smacker are movies of the decoder suites' table (tests/smack/Movies.h).
if(TARGET fuzz_smacker)
  target_sources(fuzz_smacker PRIVATE ${SMACK_DECODER_SOURCES})
  target_include_directories(fuzz_smacker PRIVATE ${SMACK_DIR} ${CMAKE_SOURCE_DIR}/extern
                             ${CMAKE_SOURCE_DIR}/native/include)
  target_link_libraries(fuzz_smacker PRIVATE VqWin)
endif()
