#ifndef TINCT_COLOUR_CLEAR_H
#define TINCT_COLOUR_CLEAR_H

/* The main flow of TINCT: clears the screen, paints rows 1 to 23 solid in the
   colour the command tail names, and beeps as many times as it asks. */
void ColourClearMain(void);

#endif
