# Movie and banner playback.
#
# movie/movie_*.cpp make one suite, movie_doubles, that runs the driver against scripted
# doubles of the video, file and utility libraries (movie/MovieDoubles.h). The doubles are
# built as smackw32 / Oskel / Tuk into bin/movie: on Windows beside copies of the driver and
# the sprite library and the suite's exe (LoadLibrary looks in the exe's folder first);
# natively the suite runs with that folder first on the library path.
#
# test_oskel*.cpp and test_movie*.cpp run against our stand-ins like every host-side suite,
# on pictures ImageMagick writes when the tests start (fixture movie_pictures).
set(VQ_MOVIE_DIR ${CMAKE_BINARY_DIR}/bin/movie)

function(vq_movie_library target output dir)
  add_library(${target} SHARED ${ARGN})
  if(VQ_WINDOWS)
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_link_options(${target} PRIVATE ${VQ_STATIC_RUNTIME})
  else()
    target_link_libraries(${target} PRIVATE VqWin)
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output}
                        RUNTIME_OUTPUT_DIRECTORY ${dir} LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/extern
                             ${CMAKE_SOURCE_DIR}/standins/Tuk ${CMAKE_CURRENT_SOURCE_DIR}/movie)
endfunction()

set(VQ_SMACK_DOUBLE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/movie/SmackDouble.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/movie/MovieLog.cpp)
if(VQ_WINDOWS)
  list(APPEND VQ_SMACK_DOUBLE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/movie/SmackDouble.def)
endif()

# Until the real video library is part of the tree, the driver is built and run beside the
# double with no script, whose every open fails.
if(NOT TARGET smackw32)
  vq_movie_library(smackw32 smackw32 ${CMAKE_BINARY_DIR}/bin ${VQ_SMACK_DOUBLE_SOURCES})
  set_target_properties(smackw32 PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/movie-fallback)
endif()

vq_movie_library(SmackDouble smackw32 ${VQ_MOVIE_DIR} ${VQ_SMACK_DOUBLE_SOURCES})
set_target_properties(SmackDouble PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/movie)
foreach(double Oskel Tuk)
  set(sources ${CMAKE_CURRENT_SOURCE_DIR}/movie/${double}Double.cpp)
  if(VQ_WINDOWS)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/movie/${double}Double.def)
  endif()
  vq_movie_library(${double}Double ${double} ${VQ_MOVIE_DIR} ${sources})
  set_target_properties(${double}Double PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/movie)
  target_link_libraries(${double}Double PRIVATE SmackDouble)
endforeach()

file(GLOB VQ_MOVIE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/movie/movie_*.cpp)
add_executable(movie_doubles ${VQ_MOVIE_SOURCES})
target_link_libraries(movie_doubles PRIVATE VqTestSupport ${CMAKE_DL_LIBS})
target_link_options(movie_doubles PRIVATE ${VQ_TEST_LINK_OPTIONS})
target_include_directories(movie_doubles PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/movie)
add_dependencies(movie_doubles SmackDouble OskelDouble TukDouble ${VQ_RUNTIME_TARGETS})
add_test(NAME movie_doubles COMMAND movie_doubles)
set_tests_properties(movie_doubles PROPERTIES TIMEOUT 600)
if(VQ_WINDOWS)
  set_target_properties(movie_doubles PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VQ_MOVIE_DIR})
  add_custom_command(TARGET movie_doubles POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:VqGdi>
                             $<TARGET_FILE:VqCMP> ${VQ_MOVIE_DIR})
else()
  target_link_libraries(movie_doubles PRIVATE VqGdi)
  set_tests_properties(movie_doubles PROPERTIES ENVIRONMENT LD_LIBRARY_PATH=${VQ_MOVIE_DIR})
endif()

# Pictures written by ImageMagick, with the colours it reads back from them.
set(VQ_PICTURE_DIR ${CMAKE_BINARY_DIR}/pictures)
add_test(NAME movie_pictures
         COMMAND ${CMAKE_COMMAND} -DOUT=${VQ_PICTURE_DIR}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/movie/make_pictures.cmake)
set_tests_properties(movie_pictures PROPERTIES FIXTURES_SETUP movie_pictures)
file(GLOB VQ_PICTURE_SUITES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_oskel*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/test_movie*.cpp)
foreach(src ${VQ_PICTURE_SUITES})
  get_filename_component(name ${src} NAME_WE)
  target_link_libraries(${name} PRIVATE Oskel)
  target_compile_definitions(${name} PRIVATE VQ_PICTURE_DIR="${VQ_PICTURE_DIR}")
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/movie)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED movie_pictures)
endforeach()
