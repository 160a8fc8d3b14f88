# bench_smack measures the video library stand-in (linked in whole, internal entries included)
# beside FFmpeg's decoder, run as a program; its movie comes from the decoder suites' writer.
if(TARGET bench_smack)
  target_link_libraries(bench_smack PRIVATE SmackStatic)
  target_include_directories(bench_smack PRIVATE ${CMAKE_SOURCE_DIR}/tests/smack ${SMACK_DIR})
endif()
