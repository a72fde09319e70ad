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
