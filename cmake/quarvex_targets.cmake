# How a target of this tree says what it offers and what it is built with.
#
# Every library exports only its own folder's headers, staged under the build
# folder as include/<target>/<folder>/*.h, so that a source names what it
# includes by its folder ("engine/tick.h") and the build alone decides what it
# may reach: a target that does not link quarvex_plugin finds no plugin/
# header at all.

# quarvex_export_headers(TARGET FOLDER [HEADER...]): the headers of FOLDER
# (relative to the source root, e.g. "plugin/guard"), or only those named,
# become TARGET's interface; a program's own headers stay its own.
function(quarvex_export_headers target folder)
  set(stage ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${stage}/${folder})
  file(MAKE_DIRECTORY ${stage}/${folder})
  if(ARGN)
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/${folder}/ OUTPUT_VARIABLE headers)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.inc)
  endif()
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${stage}/${folder}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${stage}>)
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${stage})
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${stage}>)
  endif()
endfunction()

# The options of our own code (the host, its tests, grellox): warnings, and the sanitizers when the
# build asks for them. Minds that stand for ones built elsewhere (test and
# benchmark plug-ins) do not link it: the sanitizer runtime in a plug-in
# would need the program that loads it to carry it too.
add_library(quarvex_own_options INTERFACE)
target_compile_options(quarvex_own_options INTERFACE -Wall -Wextra)
# GCC 12 inlines std::string's insert and assign at -O3 and then warns that
# their memcpy may overlap (-Wrestrict) on any "text" + std::string or
# assignment of a literal, with sizes near 2^63 that no string can have
# (GCC bug 105329, a regression of GCC 12). C keeps the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(quarvex_own_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(QUARVEX_SANITIZE)
  target_compile_options(quarvex_own_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quarvex_own_options INTERFACE -fsanitize=address,undefined)
endif()

# quarvex_own_code(TARGET...): built as our own code.
function(quarvex_own_code)
  foreach(target ${ARGN})
    target_link_libraries(${target} PRIVATE quarvex_own_options)
  endforeach()
endfunction()
