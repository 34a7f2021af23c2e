# Targets that run inside a mind worker (the worker itself and the plug-ins
# it loads) are built without sanitizers even in a sanitized build: the
# address sanitizer reserves terabytes of shadow memory, which the worker's
# address-space limit forbids, and its runtime makes system calls the
# worker's sandbox refuses.
function(quarvex_unsanitized target)
  foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(opts ${target} ${prop})
    if(opts)
      list(FILTER opts EXCLUDE REGEX "sanitize")
      set_target_properties(${target} PROPERTIES ${prop} "${opts}")
    endif()
  endforeach()
endfunction()
