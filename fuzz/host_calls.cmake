# The host-call fuzzer: loads the driver's shared library as a host does and drives the table.
# A copy of the driver's code is linked in for its plain loops only, which draw into the
# fuzzer's shadow of the back buffer; the library's own symbols stay inside it, so the two
# copies never meet. The libraries it reaches are built for coverage as well, so that the
# fuzzer is guided by the driver's branches and not only by its own.
if(TARGET fuzz_host_calls)
  target_link_libraries(fuzz_host_calls PRIVATE VqGdiStatic VqCMP Tuk VqWin ${CMAKE_DL_LIBS})
  target_include_directories(fuzz_host_calls PRIVATE ${CMAKE_SOURCE_DIR}/Src ${CMAKE_SOURCE_DIR}/tests
                             ${CMAKE_SOURCE_DIR}/extern ${CMAKE_SOURCE_DIR}/standins/VqCMP
                             ${CMAKE_SOURCE_DIR}/standins/Tuk ${CMAKE_SOURCE_DIR}/native/include)
  target_compile_definitions(fuzz_host_calls PRIVATE
                             VQ_DRIVER_LIBRARY="$<TARGET_FILE:VqGdi>"
                             VQ_ASSET_DIR="${CMAKE_SOURCE_DIR}/host/assets")
  add_dependencies(fuzz_host_calls VqGdi)
  foreach(lib VqGdiObjects VqCMP Tuk VqWin)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
endif()
