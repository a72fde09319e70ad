# Shared compile settings for every project target.
function(tirramund_target_options target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8)
    if(TIRRAMUND_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(TIRRAMUND_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# Records a target this toolchain cannot build so the configure output names it.
# The list starts empty on every configure run, so a re-run does not repeat its entries.
set(TIRRAMUND_SKIPPED_TARGETS "" CACHE INTERNAL "targets not built on this toolchain")
function(tirramund_skip_target target reason)
  set(TIRRAMUND_SKIPPED_TARGETS ${TIRRAMUND_SKIPPED_TARGETS} "${target} (${reason})"
      CACHE INTERNAL "targets not built on this toolchain")
endfunction()

# One concern of a program: the sources of <program>/<folder>/ as the object library
# <program>_<folder>. USES names what the folder may include and link, exactly as its README says:
# concerns of the same program declared earlier (so the folders form no circle), or a project library
# (exchange, platform). LIBRARIES are outside libraries (ENet, Lua). EXCLUDE leaves sources out (a
# program's main). Every build checks the folder's includes against USES, so an include across the
# grain fails the build.
function(tirramund_concern program folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES;LIBRARIES;EXCLUDE")
  set(target ${program}_${folder})
  set(directory ${PROJECT_SOURCE_DIR}/${program}/${folder})
  if(NOT IS_DIRECTORY ${directory})
    message(FATAL_ERROR "${target}: no folder ${program}/${folder}")
  endif()
  if(NOT EXISTS ${directory}/README.md)
    message(FATAL_ERROR "${target}: ${program}/${folder} has no README.md")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${directory}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${directory}/*.hpp)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${directory}/${excluded})
  endforeach()

  get_property(declared GLOBAL PROPERTY TIRRAMUND_CONCERNS_${program})
  set(allowed ${program}/${folder})
  set(link_targets "")
  foreach(use IN LISTS arg_USES)
    if(use IN_LIST declared)
      list(APPEND allowed ${program}/${use})
      list(APPEND link_targets ${program}_${use})
    elseif(TARGET ${use} AND IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${use})
      list(APPEND allowed ${use})
      list(APPEND link_targets ${use})
    else()
      message(FATAL_ERROR "${target} uses '${use}', which is neither a concern of ${program} declared "
                          "before it nor a project library")
    endif()
  endforeach()

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes_checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${program}/${folder} "-DALLOWED=${allowed}"
            -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_concern_includes.cmake
    DEPENDS ${sources} ${headers} ${PROJECT_SOURCE_DIR}/cmake/check_concern_includes.cmake
    COMMENT "Checking the includes of ${program}/${folder}"
    VERBATIM)

  add_library(${target} OBJECT ${sources} ${stamp})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${link_targets} ${arg_LIBRARIES})
  tirramund_target_options(${target})
  set_property(GLOBAL APPEND PROPERTY TIRRAMUND_CONCERNS_${program} ${folder})
endfunction()

# The program's concerns as one library: <aggregate> carries every concern's objects and usage
# requirements, so a module, program or test that links it gets the whole program but its main.
function(tirramund_concern_aggregate aggregate program)
  get_property(declared GLOBAL PROPERTY TIRRAMUND_CONCERNS_${program})
  add_library(${aggregate} INTERFACE)
  foreach(folder IN LISTS declared)
    target_link_libraries(${aggregate} INTERFACE ${program}_${folder})
    target_sources(${aggregate} INTERFACE $<TARGET_OBJECTS:${program}_${folder}>)
  endforeach()
endfunction()

# Applies a target property to every concern of a program (visibility, say).
function(tirramund_concern_properties program)
  get_property(declared GLOBAL PROPERTY TIRRAMUND_CONCERNS_${program})
  foreach(folder IN LISTS declared)
    set_target_properties(${program}_${folder} PROPERTIES ${ARGN})
  endforeach()
endfunction()
