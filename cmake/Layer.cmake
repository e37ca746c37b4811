# One static library per layer, made of every source file below its folders.
# New files are picked up at the next build without editing any list.
function(gulpo_layer name)
  cmake_parse_arguments(ARG "" "" "DIRS;INCLUDES;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()
