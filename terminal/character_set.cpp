/*
 * Asks for the codeset only after setlocale, because nl_langinfo answers for the locale in force;
 * a null or unrecognised name becomes Ascii.
 */
#include "terminal/character_set.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>

namespace terminal {

CharacterSet CharacterSetOfLocale() {
  std::setlocale(LC_CTYPE, "");
  return CharacterSetNamed(nl_langinfo(CODESET));
}

CharacterSet CharacterSetNamed(const char* codeset) {
  bool utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  return utf8 ? CharacterSet::Utf8 : CharacterSet::Ascii;
}

}  // namespace terminal
