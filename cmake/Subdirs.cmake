# Adds every immediate subfolder of the current folder that has a CMakeLists.txt,
# so that each subsystem's tests or tools register themselves without a shared
# list to edit.
macro(lily_add_all_subdirectories)
  file(GLOB _lily_children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _lily_children)
  foreach(_lily_child ${_lily_children})
    if(IS_DIRECTORY "${_lily_child}" AND EXISTS "${_lily_child}/CMakeLists.txt")
      add_subdirectory("${_lily_child}")
    endif()
  endforeach()
endmacro()
