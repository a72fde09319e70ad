# The stand-in keeps its own books: no file of sim/ may include anything of the native module. Every
# quoted include names a header of sim/, platform/ or exchange/ from the repository root, so a bare
# name cannot resolve into native/ either.
#   cmake -DSIM_DIR=<repository>/sim -P own_books_check.cmake
file(GLOB_RECURSE sources "${SIM_DIR}/*.cpp" "${SIM_DIR}/*.hpp" "${SIM_DIR}/*.h")
set(failures "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "native/")
      list(APPEND failures "${source}: ${line}")
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "^(sim|platform|exchange)/")
        list(APPEND failures "${source}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "sim/ must keep its own books; these includes break the rule:\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of sim/ include nothing of native/")
