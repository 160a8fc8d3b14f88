# Plays the demo's game scene and compares the hashes of its captures (text and movie masked)
# with GOLDEN; checks that the pause and the mode changes happened and that the contact sheet
# was written. With VQ_UPDATE_GOLDEN=1 in the environment it writes GOLDEN instead; only a
# person who has looked at the captures (scene-MODE/frames in the test folder) should do that.
#   cmake -DDEMO=exe [-DEMULATOR=wine] -DGOLDEN=file -P check_scene.cmake
# Each run: mode, blend flag, frames, captures, the summary it must print.
set(VQ_RUNS
  "3|1|300|1,45,91,92,106,107,150,151,200,240,241,300|285 frames drawn, 15 skipped while paused, 2 mode changes"
  "0|0|120|1,37,38,44,60,61,96,97,120|114 frames drawn, 6 skipped while paused, 2 mode changes")
set(VQ_ACTUAL "")
foreach(run ${VQ_RUNS})
  string(REPLACE "|" ";" fields "${run}")
  list(GET fields 0 mode)
  list(GET fields 1 blend)
  list(GET fields 2 frames)
  list(GET fields 3 captures)
  list(GET fields 4 summary)
  file(REMOVE_RECURSE scene-${mode})
  execute_process(
    COMMAND ${EMULATOR} ${DEMO} --mode ${mode} --blend ${blend} --frames ${frames}
            --capture ${captures} --out scene-${mode} --assets assets
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo --mode ${mode} failed (${rc}):\n${out}${err}")
  endif()
  string(REPLACE "\r" "" out "${out}")
  if(NOT out MATCHES "summary: ${summary};")
    message(FATAL_ERROR "demo --mode ${mode}: the summary does not say \"${summary}\":\n${out}")
  endif()
  if(NOT EXISTS scene-${mode}/contact-sheet.png OR NOT EXISTS scene-${mode}/summary.txt)
    message(FATAL_ERROR "demo --mode ${mode} left no contact sheet or summary in scene-${mode}")
  endif()
  string(REGEX MATCHALL "capture frame [0-9]+ [0-9]+x[0-9]+ [0-9a-f]+" lines "${out}")
  list(LENGTH lines count)
  string(REPLACE "," ";" wanted "${captures}")
  list(LENGTH wanted count_wanted)
  if(NOT count EQUAL count_wanted)
    message(FATAL_ERROR "demo --mode ${mode}: ${count} captures of ${count_wanted}:\n${out}")
  endif()
  foreach(line ${lines})
    string(APPEND VQ_ACTUAL "mode ${mode} blend ${blend} ${line}\n")
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/../golden/golden_compare.cmake)
vq_golden_compare("${VQ_ACTUAL}" captures
  "the captures are in scene-MODE/frames in the test folder")
