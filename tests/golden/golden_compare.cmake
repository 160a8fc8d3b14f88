# Shared end of the golden checks: with VQ_UPDATE_GOLDEN=1 in the environment writes ACTUAL to
# GOLDEN (only after a person has looked at the WHAT named by LOOK), otherwise fails unless
# GOLDEN holds exactly ACTUAL.
#   vq_golden_compare(<actual text> <what: frames|captures> <where to look>)
function(vq_golden_compare actual what look)
  if("$ENV{VQ_UPDATE_GOLDEN}" STREQUAL "1")
    file(WRITE ${GOLDEN} "${actual}")
    message(STATUS "wrote ${GOLDEN}")
    return()
  endif()
  if(NOT EXISTS ${GOLDEN})
    message(FATAL_ERROR "no ${GOLDEN}: run once with VQ_UPDATE_GOLDEN=1 and look at the ${what}")
  endif()
  file(READ ${GOLDEN} expected)
  if(NOT expected STREQUAL actual)
    message(FATAL_ERROR "${what} differ from ${GOLDEN}\nexpected:\n${expected}actual:\n${actual}"
                        "(${look})")
  endif()
  message(STATUS "all ${what} match ${GOLDEN}")
endfunction()
