# bench_movie measures the movie copy beside SDL2's mapped 8-bit blit.
if(TARGET bench_movie)
  find_package(SDL2 REQUIRED)
  target_link_libraries(bench_movie PRIVATE SDL2::SDL2)
endif()
