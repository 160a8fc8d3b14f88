# The capture and line timer for the 32-bit build, run under Wine by hand (see its source);
# the native build has the benchmarks instead. Not a test: it checks nothing.
if(VQ_WINDOWS)
  add_executable(time_capture_lines ${CMAKE_CURRENT_SOURCE_DIR}/time_capture_lines.cpp)
  target_include_directories(time_capture_lines PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(time_capture_lines PRIVATE VqGdiStatic)
  target_link_options(time_capture_lines PRIVATE -static)
  add_dependencies(time_capture_lines ${VQ_RUNTIME_TARGETS})
endif()
