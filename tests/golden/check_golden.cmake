# Runs the demo in every display mode (and once without blend effects) and compares the hashes
# of its frames with GOLDEN. With VQ_UPDATE_GOLDEN=1 in the environment it writes GOLDEN
# instead; only a person who has looked at the new frames should do that.
#   cmake -DDEMO=exe [-DEMULATOR=wine] -DGOLDEN=file -P check_golden.cmake
set(VQ_RUNS "0 1" "1 1" "3 1" "1 0")
set(VQ_FRAMES 1,5,12)
set(VQ_ACTUAL "")
foreach(run ${VQ_RUNS})
  separate_arguments(args UNIX_COMMAND "${run}")
  list(GET args 0 mode)
  list(GET args 1 blend)
  execute_process(
    COMMAND ${EMULATOR} ${DEMO} --mode ${mode} --blend ${blend} --frames 12
            --hashes ${VQ_FRAMES} --out golden-${mode}-${blend}.png --assets assets
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo --mode ${mode} --blend ${blend} failed (${rc}):\n${out}${err}")
  endif()
  string(REPLACE "\r" "" out "${out}")
  string(REGEX MATCHALL "mode [0-9]+ blend [0-9]+ frame [0-9]+ [0-9a-f]+" lines "${out}")
  foreach(line ${lines})
    string(APPEND VQ_ACTUAL "${line}\n")
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/golden_compare.cmake)
vq_golden_compare("${VQ_ACTUAL}" frames
  "the PNGs of the last frames are golden-MODE-BLEND.png in the test folder")
