# bench_smack measures the video library stand-in (linked in whole, internal entries included)
# beside FFmpeg's decoder, run as a program; its movie comes from the decoder suites' writer.
if(TARGET bench_smack)
  target_link_libraries(bench_smack PRIVATE SmackStatic)
  target_include_directories(bench_smack PRIVATE ${CMAKE_SOURCE_DIR}/tests/smack ${SMACK_DIR})
endif()

# The encoder's own 640 x 480 movie (target smk_demo_movie) is made beside the benchmark, and
# `cmake --build --preset native --target bench_smack_encoded` measures both decoders on it.
if(TARGET bench_smack AND TARGET smk_demo_movie)
  add_dependencies(bench_smack smk_demo_movie)
  add_custom_target(bench_smack_encoded
                    COMMAND ${CMAKE_COMMAND} -E env SMK_BENCH_MOVIE=${CMAKE_BINARY_DIR}/movies/demo640.smk
                            $<TARGET_FILE:bench_smack> --benchmark_repetitions=3
                    DEPENDS bench_smack smk_demo_movie USES_TERMINAL
                    COMMENT "Our decoder and FFmpeg's on the encoder's 640 x 480 movie")
endif()
