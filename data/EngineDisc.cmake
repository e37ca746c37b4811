# Copies the built packages of the demo disc from PACKAGES into OUT, all but
# those of the game's own worlds (the worlds named in GAME_WORLDS, in lower
# case, in either form).
file(REMOVE_RECURSE ${OUT})
file(GLOB_RECURSE built RELATIVE ${PACKAGES} ${PACKAGES}/*.gcp)
string(REPLACE ";" "|" names "${GAME_WORLDS}")
foreach(package IN LISTS built)
  if(NOT package MATCHES "^(${names})(text)?_")
    configure_file(${PACKAGES}/${package} ${OUT}/${package} COPYONLY)
  endif()
endforeach()
