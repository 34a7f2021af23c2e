// Names that come from outside the program (a plug-in's file name, a kind,
// a symbol of a library) as they may be shown: on a terminal, in a table, in
// a message box or as part of a file name. Their bytes are someone else's to
// choose, so a newline could start a forged line of output and an escape
// sequence could redraw the terminal.
#pragma once

#include <string>
#include <string_view>

namespace quarvex {

// name with every byte that could act rather than show written as \xHH:
// control characters (C0, DEL and the C1 range U+0080..U+009F), bytes that
// are not part of valid UTF-8, and the backslash itself, so that no name
// can pass for another's escape. Printable ASCII, the space and valid
// UTF-8 characters outside the C1 range are kept as they are.
std::string shownName(std::string_view name);

// A line a library printed, shown as a name is but for the backslash, which
// is kept: the text is read as the library's words, never as a name that
// another could be mistaken for.
std::string shownLine(std::string_view line);

}  // namespace quarvex
