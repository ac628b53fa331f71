// What TINCT says: each text is its lines, each ending in a line feed.
#pragma once

extern const char HelpScreen[];
extern const char ErrorMessage[];
