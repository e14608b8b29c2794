// Every rule of modcheck, in the order --help and the man page list them:
// RULE(name in the code, id, usual severity, fix, one-line summary). The enum,
// the table of ids and severities, --help, the man page's table and SARIF's
// rules are all made from this list, so a rule exists only once it is
// declared here. The fix says what its findings' fixes are (fix.h): none;
// safe, which --fix applies, since the fix never adds a finding and removes
// the one it mends; or unsafe, offered but left to the author, since it
// changes what the programs load or name (a mod file read, a node's name),
// whose own findings cannot be known before.
// Ids stay the same from release to release: CI systems and editors keep them.
// The man page's table is drawn from this file by modcheck/manual.cmake: one
// rule per line, the summary a plain C string.
// clang-format off
RULE(listUnreadable, "list-unreadable", error, none, "game/mods is missing or cannot be read: no mod is loaded")
RULE(readStopped, "read-stopped", error, none, "reading a file stopped before its end (an I/O error)")
RULE(unendedLine, "unended-line", error, unsafe, "the last line has no line feed, so it is not read")
RULE(listEmptyLine, "list-empty-line", error, safe, "an empty line of game/mods names no mod")
RULE(modNameRefused, "mod-name-refused", error, none, "a mod name the programs skip: too long, with \"/\", or \".\" or \"..\"")
RULE(modNameCrlf, "mod-name-crlf", error, unsafe, "a mod name ends in a carriage return (CR LF line ends)")
RULE(modNameBlank, "mod-name-blank", warning, unsafe, "a mod name begins or ends with a space or a tab")
RULE(modNameControlBytes, "mod-name-control-bytes", warning, none, "a mod name holds control bytes, which few tools show")
RULE(modMissing, "mod-missing", error, unsafe, "a listed mod's file is missing or cannot be read")
RULE(modEmpty, "mod-empty", error, none, "a listed mod's file has no line, so the mod registers nothing")
RULE(modListedTwice, "mod-listed-twice", warning, safe, "a mod is listed again and registered twice")
RULE(byteOrderMark, "byte-order-mark", error, unsafe, "a file begins with a byte order mark, read as part of a name")
RULE(emptyLine, "empty-line", warning, safe, "an empty line of a mod file registers a node anyway")
RULE(noSpace, "no-space", warning, none, "a line without a space reuses the name of the line before")
RULE(emptyName, "empty-name", warning, unsafe, "a line whose name is empty (a leading space, or two spaces)")
RULE(spaceAfterColour, "space-after-colour", warning, unsafe, "a space after the colour makes it the name")
RULE(tabSeparator, "tab-separator", error, unsafe, "a tab where one space separates name and colour")
RULE(commentLine, "comment-line", warning, safe, "a line meant as a comment registers a node")
RULE(badColour, "bad-colour", error, safe, "a colour that is not a marker and six hexadecimal digits")
RULE(textAfterColour, "text-after-colour", warning, safe, "text after the six digits is ignored")
RULE(longWord, "long-word", warning, none, "a word longer than the programs keep is cut short")
RULE(controlBytes, "control-bytes", warning, none, "a node name holds control bytes")
RULE(nonAsciiName, "non-ascii-name", note, none, "a node name holds bytes that are not ASCII")
RULE(nodeDefinedTwice, "node-defined-twice", warning, none, "a node name is registered again; lookups find the first")
RULE(registryFull, "registry-full", error, none, "the registry is full: later lines register nothing")
RULE(generatorNodeMissing, "generator-node-missing", error, unsafe, "no mod defines a node the world generator places")
RULE(nodesNotPlaced, "nodes-not-placed", note, none, "a mod's nodes are registered, but the world generator places none of them")
// clang-format on
