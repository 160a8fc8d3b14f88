# The soak suite: its platform's way of counting GDI objects and private memory, the sprite
# library's loaders, and a length for each build (a few thousand frames under Wine, where a
# present costs a millisecond or more). VQ_SOAK_MOVIE is the movie it plays: the native build
# makes it; the Windows build finds the native one when it has been built.
target_include_directories(test_soak PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/soak
                           ${CMAKE_CURRENT_SOURCE_DIR}/recording ${CMAKE_SOURCE_DIR}/standins/VqCMP)
target_link_libraries(test_soak PRIVATE ${CMAKE_DL_LIBS})
if(VQ_WINDOWS)
  target_sources(test_soak PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/soak/ProcessCountsWin32.cpp)
  set(VQ_SOAK_FRAMES 4000 CACHE STRING "Frames of the soak's long run")
  set(VQ_SOAK_MOVIE "Z:${CMAKE_SOURCE_DIR}/build/native/movies/demo640.smk" CACHE STRING
      "The movie the soak plays")
else()
  target_sources(test_soak PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/soak/ProcessCountsNative.cpp)
  if(VQ_TSAN)
    # Every access is checked against every thread's history: a frame costs some 15 times more.
    set(VQ_SOAK_FRAMES 2400 CACHE STRING "Frames of the soak's long run")
  elseif(VQ_SANITIZE)
    set(VQ_SOAK_FRAMES 3000 CACHE STRING "Frames of the soak's long run")
  else()
    set(VQ_SOAK_FRAMES 20000 CACHE STRING "Frames of the soak's long run")
  endif()
  set(VQ_SOAK_MOVIE ${CMAKE_BINARY_DIR}/movies/demo640.smk CACHE STRING "The movie the soak plays")
  if(TARGET smk_demo_movie)
    add_dependencies(test_soak smk_demo_movie)
  endif()
endif()
set(VQ_SOAK_ENV VQ_SOAK_FRAMES=${VQ_SOAK_FRAMES} VQ_SOAK_MOVIE=${VQ_SOAK_MOVIE})
# The sanitizers hold freed blocks back on purpose, and report what is never freed themselves.
if(VQ_SANITIZE OR VQ_TSAN)
  list(APPEND VQ_SOAK_ENV VQ_SOAK_MEMORY=off)
endif()
set_tests_properties(test_soak PROPERTIES ENVIRONMENT "${VQ_SOAK_ENV}" TIMEOUT 300)
