# One outside library's stand-in, built from the sources given: NAME.dll with the exports of
# NAME.def beside them and no runtime DLL of its own on Windows, libNAME.so over the native
# layer elsewhere. Nothing may unwind into the host, and nothing asks for the type of an object.
include_guard(GLOBAL)

function(vq_add_standin name)
  if(VQ_WINDOWS)
    add_library(${name} SHARED ${ARGN} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.def)
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
    target_link_options(${name} PRIVATE ${VQ_STATIC_RUNTIME})
  else()
    add_library(${name} SHARED ${ARGN})
    target_link_libraries(${name} PRIVATE VqWin)
  endif()
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/extern)
endfunction()
