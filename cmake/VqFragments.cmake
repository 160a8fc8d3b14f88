# vq_include_fragments(): includes every *.cmake file of the calling folder, in name order (the
# fragments that add programs or suites with needs of their own). A macro, so that they see
# and set the folder's own variables.
include_guard(GLOBAL)
macro(vq_include_fragments)
  file(GLOB vq_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(vq_fragment ${vq_fragments})
    include(${vq_fragment})
  endforeach()
endmacro()
