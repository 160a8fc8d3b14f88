# The sprite and tile suites.
#
# test_sprite*.cpp, test_tile*.cpp run against our VqCMP stand-in like every host-side suite;
# they also reach its named loader exports.
#
# recording/recording_*.cpp make one suite that runs the driver against a recording double of
# the sprite library. The double is built as VqCMP.dll / libVqCMP.so into bin/recording:
# on Windows beside copies of the other DLLs and the suite's exe (LoadLibrary looks in the exe's
# folder first); natively the suite runs with that folder first on the library path.
set(VQ_RECORDING_DIR ${CMAKE_BINARY_DIR}/bin/recording)

file(GLOB VQ_SPRITE_SUITES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_sprite*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/test_tile*.cpp)
foreach(src ${VQ_SPRITE_SUITES})
  get_filename_component(name ${src} NAME_WE)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/recording
                             ${CMAKE_SOURCE_DIR}/standins/VqCMP)
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
endforeach()

if(VQ_WINDOWS)
  add_library(VqCMPRecording SHARED recording/RecordingVqCMP.cpp recording/RecordingVqCMP.def)
  set_target_properties(VqCMPRecording PROPERTIES PREFIX "")
  target_link_options(VqCMPRecording PRIVATE ${VQ_STATIC_RUNTIME})
else()
  add_library(VqCMPRecording SHARED recording/RecordingVqCMP.cpp)
  target_link_libraries(VqCMPRecording PRIVATE VqWin)
endif()
# Built like the library it stands in for.
target_compile_options(VqCMPRecording PRIVATE -fno-exceptions -fno-rtti)
set_target_properties(VqCMPRecording PROPERTIES OUTPUT_NAME VqCMP
                      RUNTIME_OUTPUT_DIRECTORY ${VQ_RECORDING_DIR}
                      LIBRARY_OUTPUT_DIRECTORY ${VQ_RECORDING_DIR}
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/recording)
target_include_directories(VqCMPRecording PRIVATE ${CMAKE_SOURCE_DIR}/extern
                           ${CMAKE_CURRENT_SOURCE_DIR}/recording)

file(GLOB VQ_RECORDING_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/recording/recording_*.cpp)
add_executable(recording_sprite ${VQ_RECORDING_SOURCES})
target_link_libraries(recording_sprite PRIVATE VqTestSupport ${CMAKE_DL_LIBS})
target_link_options(recording_sprite PRIVATE ${VQ_TEST_LINK_OPTIONS})
target_include_directories(recording_sprite PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/recording)
add_dependencies(recording_sprite VqCMPRecording ${VQ_RUNTIME_TARGETS})
add_test(NAME recording_sprite COMMAND recording_sprite)
set_tests_properties(recording_sprite PROPERTIES TIMEOUT 600)
if(VQ_WINDOWS)
  set_target_properties(recording_sprite PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VQ_RECORDING_DIR})
  # Every other DLL the driver loads, beside the double.
  set(VQ_RECORDING_COPIES)
  foreach(target ${VQ_RUNTIME_TARGETS})
    if(NOT target STREQUAL "VqCMP")
      list(APPEND VQ_RECORDING_COPIES $<TARGET_FILE:${target}>)
    endif()
  endforeach()
  add_custom_command(TARGET recording_sprite POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VQ_RECORDING_COPIES}
                             ${VQ_RECORDING_DIR})
else()
  target_link_libraries(recording_sprite PRIVATE VqGdi)
  set_tests_properties(recording_sprite PROPERTIES ENVIRONMENT LD_LIBRARY_PATH=${VQ_RECORDING_DIR})
endif()

# The converter against the demo's assets (native only, where the converter is built).
if(NOT VQ_WINDOWS AND EXISTS ${CMAKE_SOURCE_DIR}/tools/spriteconv)
  add_test(NAME spriteconv_assets
           COMMAND ${CMAKE_COMMAND} -DCONV=$<TARGET_FILE:spriteconv>
                   -DASSETS=${CMAKE_SOURCE_DIR}/host/assets
                   -DOUT=${CMAKE_BINARY_DIR}/spriteconv_assets
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/recording/check_assets.cmake)
endif()
