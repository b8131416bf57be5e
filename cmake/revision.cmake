# Writes the 12-digit source revision into a header, touching it only when it changes.
execute_process(COMMAND git rev-parse --short=12 HEAD
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE rev OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0 OR NOT rev MATCHES "^[0-9a-f]+$")
  set(rev "000000000000")
endif()
# --short may give more digits when 12 would be ambiguous.
string(SUBSTRING "${rev}" 0 12 rev)
string(LENGTH "${rev}" len)
while(len LESS 12)
  set(rev "0${rev}")
  string(LENGTH "${rev}" len)
endwhile()
set(text "#define BRONTAL_REVISION \"${rev}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
