// What VESTRA says. The help pages are their lines, each ending in a line feed.
#pragma once

extern const char Banner[];  // one line, without a line feed
extern const char HelpPageOne[];
extern const char HelpPageTwo[];
