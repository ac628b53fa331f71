/* What VESTRA says. The help pages are their lines, each ending in a line feed. */
#ifndef VESTRA_TEXTS_H
#define VESTRA_TEXTS_H

#include "platform/subset.h"

extern const char Banner[]; /* one line, without a line feed */
extern const char HelpPageOne[];
extern const char HelpPageTwo[];

#endif
