/* Painting a rectangle of the text screen straight into video memory. */
#ifndef TINCT_BOX_FILL_H
#define TINCT_BOX_FILL_H

#include "platform/subset.h"

/* The text attribute for a foreground (16 to 31: blinking 0 to 15) and a background colour. */
int16_t MakeAttribute(const int16_t *foreground, const int16_t *background);

/* The attribute that writes characters only, keeping the attributes on the screen. */
enum { KeepAttributes = 0xFF };

/* Fills rows `top` to `bottom`, columns `left` to `right` (1-based) of page 0
   with `character` in `attribute`. Only the low byte of each argument counts. */
void FillBox(const int16_t *top, const int16_t *left, const int16_t *bottom, const int16_t *right,
             const int16_t *attribute, const int16_t *character);

/* Reads of the status port after which a wait for a retrace gives up. The
   first wait that gives up ends the waiting for the rest of the run, so an
   adapter whose status bit never changes costs one such wait, not one a cell. */
enum { RetraceWaitReads = 65535 };

#endif
