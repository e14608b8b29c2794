# Draws the mod author's guide from the README: an introduction of its own,
# then the README's sections on writing and checking mods and on the files,
# word for word, so that the two never disagree.
# Usage: cmake -DREADME=FILE -DINTRODUCTION=FILE -DOUTPUT=FILE -P mod_guide.cmake
file(READ "${INTRODUCTION}" guide)
file(READ "${README}" readme)
foreach(title "Writing a mod" "Checking a mod" "File formats")
  string(FIND "${readme}" "\n## ${title}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${README} has no section \"## ${title}\" for the mod author's guide")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${readme}" ${start} -1 section)
  # The section ends where the next one starts.
  string(FIND "${section}" "\n## " end)
  if(NOT end EQUAL -1)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${section}" 0 ${end} section)
  endif()
  string(APPEND guide "\n${section}")
endforeach()
file(WRITE "${OUTPUT}" "${guide}")
