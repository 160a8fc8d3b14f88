# The reference loops of bench_engine are as fast as their code placement lets them be:
# aligned loop heads keep a plain byte loop from losing a third of its speed by chance.
if(TARGET bench_engine)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/bench_engine.cpp PROPERTIES
                              COMPILE_OPTIONS "-falign-loops=64")
endif()
