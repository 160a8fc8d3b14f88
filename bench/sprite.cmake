# bench_sprite measures the stand-in's sprite loop against SDL2's colour-keyed RLE blit.
find_package(SDL2 REQUIRED)
if(TARGET bench_sprite)
  target_link_libraries(bench_sprite PRIVATE SDL2::SDL2)
  target_include_directories(bench_sprite PRIVATE ${CMAKE_SOURCE_DIR}/standins/VqCMP)
endif()
