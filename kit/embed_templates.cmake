# Writes OUTPUT, a C++ file that holds each file of TEMPLATES (a ;-list of
# paths) as a string, named kTemplate_ and the file name with dots and dashes
# as underscores. Run with cmake -P at build time, so an edited template is
# picked up by the next build.
set(text "// Generated from kit/templates by kit/embed_templates.cmake.\n#include \"kit/templates.h\"\n\nnamespace quarvex {\n\n")
foreach(template ${TEMPLATES})
  get_filename_component(name ${template} NAME)
  string(MAKE_C_IDENTIFIER ${name} id)
  file(READ ${template} content HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
  string(APPEND text "const unsigned char kTemplate_${id}[] = {${bytes} 0};\n")
endforeach()
string(APPEND text "\n}  // namespace quarvex\n")
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
