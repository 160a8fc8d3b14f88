# Converts the demo's pictures afresh and compares the result with the files kept beside them.
#   cmake -DCONV=<spriteconv> -DASSETS=<host/assets> -DOUT=<folder> -P check_assets.cmake
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CONV} sprite -o ${OUT}/hero.vqs ${ASSETS}/hero_0.png ${ASSETS}/hero_1.png
                RESULT_VARIABLE rc1)
execute_process(COMMAND ${CONV} tiles -o ${OUT}/ground.vqt ${ASSETS}/ground.png RESULT_VARIABLE rc2)
if(rc1 OR rc2)
  message(FATAL_ERROR "spriteconv failed")
endif()
foreach(f hero.vqs ground.vqt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${f} ${ASSETS}/${f}
                  RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "${f} differs from its fresh conversion: regenerate host/assets")
  endif()
endforeach()
