# The native layer's own text calls, which only the native build has.
if(NOT VQ_WINDOWS)
  vq_add_suite(native_text ${CMAKE_CURRENT_SOURCE_DIR}/native_text.cpp)
endif()
