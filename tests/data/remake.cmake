# Re-encodes each committed movie from its script and compares the two byte for byte.
#   cmake -DSMKENC=... -DDATA=tests/data -DOUT=dir -P remake.cmake
file(MAKE_DIRECTORY ${OUT})
foreach(pair "play_movie.py;play64.smk")
  list(GET pair 0 script)
  list(GET pair 1 movie)
  execute_process(COMMAND python3 ${DATA}/${script} ${SMKENC} ${OUT}/${movie}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} failed (${rc})")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DATA}/${movie} ${OUT}/${movie}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tests/data/${movie} is not what ${script} makes now: run "
                        "python3 tests/data/${script} SMKENC tests/data/${movie}")
  endif()
endforeach()
