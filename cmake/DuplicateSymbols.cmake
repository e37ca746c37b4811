# Every static library is checked as it is archived: two of its objects
# defining one symbol fail the build (cmake/duplicateSymbols), where a program
# would otherwise take one of them by archive order.
foreach(language IN ITEMS C CXX)
  string(APPEND CMAKE_${language}_ARCHIVE_FINISH
         " && \"${PROJECT_SOURCE_DIR}/cmake/duplicateSymbols\" \"${CMAKE_NM}\" <TARGET>")
endforeach()
