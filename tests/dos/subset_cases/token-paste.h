/* Token pasting. */
#ifndef TOKEN_PASTE_H
#define TOKEN_PASTE_H

#define JOIN(first, second) first##second

#endif
