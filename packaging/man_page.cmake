# A man page as installed: the page's source names the game in its title
# line, and the installed page names the version too.
# Usage: cmake -DPAGE=FILE -DVERSION=X.Y.Z -DOUTPUT=FILE -P man_page.cmake
file(READ "${PAGE}" page)
string(REGEX MATCH "^\\.TH [^\n]* Fernwickvale " title "${page}")
if(NOT title)
  message(FATAL_ERROR "${PAGE}: its first line is no \".TH NAME 6 DATE Fernwickvale ...\" to put the version in")
endif()
string(LENGTH "${title}" length)
string(SUBSTRING "${page}" ${length} -1 rest)
string(REGEX REPLACE " Fernwickvale $" " \"Fernwickvale ${VERSION}\" " title "${title}")
file(WRITE "${OUTPUT}" "${title}${rest}")
