# Plug-ins that stand for ones built elsewhere (test and benchmark minds)
# are built without sanitizers even in a sanitized build: the sanitizer
# runtime in a plug-in would need the program that loads it to carry it too.
function(quarvex_unsanitized target)
  foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(opts ${target} ${prop})
    if(opts)
      list(FILTER opts EXCLUDE REGEX "sanitize")
      set_target_properties(${target} PROPERTIES ${prop} "${opts}")
    endif()
  endforeach()
endfunction()
