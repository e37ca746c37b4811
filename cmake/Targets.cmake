# gulpo_each_target(DIR FUNCTION): calls FUNCTION with each target defined in
# DIR and the folders below it, once all of them are defined.
function(gulpo_each_target dir function)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    cmake_language(CALL ${function} ${target})
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    gulpo_each_target(${subdirectory} ${function})
  endforeach()
endfunction()
