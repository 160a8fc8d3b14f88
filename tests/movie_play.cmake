# Movies played end to end through the driver: test_movie_play runs the encoder's movies in
# tests/data against our video library. The Windows build makes no tools, so the movies are
# committed; natively movie_data re-encodes them from their scripts and checks that the
# committed files are still what the encoder makes.
if(TARGET test_movie_play)
  target_compile_definitions(test_movie_play PRIVATE
                             VQ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  target_include_directories(test_movie_play PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/smack
                             ${CMAKE_SOURCE_DIR}/extern)
  if(NOT VQ_WINDOWS)
    target_link_libraries(test_movie_play PRIVATE smackw32 ${CMAKE_DL_LIBS})
  endif()
endif()

if(TARGET smkenc)
  set(VQ_DATA_REMADE ${CMAKE_CURRENT_BINARY_DIR}/data)
  add_test(NAME movie_data
           COMMAND ${CMAKE_COMMAND} -DSMKENC=$<TARGET_FILE:smkenc>
                   -DDATA=${CMAKE_CURRENT_SOURCE_DIR}/data -DOUT=${VQ_DATA_REMADE}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/data/remake.cmake)
  set_tests_properties(movie_data PROPERTIES TIMEOUT 60)
endif()
