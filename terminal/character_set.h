// The character set of the user's terminal, as the locale names it.
#pragma once

namespace terminal {

// UTF-8 shows every glyph of the PC's character set; any other (the C
// locale's ASCII, ISO 8859-1, ...) is taken for ASCII, the part that every
// character set shares with the PC's.
enum class CharacterSet { Utf8, Ascii };

// Sets the process's LC_CTYPE from the environment (LC_ALL, LC_CTYPE, LANG),
// as a Unix command does at its start, and answers its character set.
CharacterSet CharacterSetOfLocale();

// The character set of a codeset as nl_langinfo(CODESET) names it.
CharacterSet CharacterSetNamed(const char* codeset);

}  // namespace terminal
