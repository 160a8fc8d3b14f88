# The native layer's own suites (text, handles), which only the native build has.
if(NOT VQ_WINDOWS)
  vq_add_suite(native_text ${CMAKE_CURRENT_SOURCE_DIR}/native_text.cpp)
  vq_add_suite(native_objects ${CMAKE_CURRENT_SOURCE_DIR}/native_objects.cpp)
endif()
