/* What TINCT says: each text is its lines, each ending in a line feed. */
#ifndef TINCT_TEXTS_H
#define TINCT_TEXTS_H

#include "platform/subset.h"

extern const char HelpScreen[];
extern const char ErrorMessage[];

#endif
