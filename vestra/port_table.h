#ifndef VESTRA_PORT_TABLE_H
#define VESTRA_PORT_TABLE_H

/* The main flow of VESTRA: adds COM1 to COM4 to, or removes them from, the
   BIOS serial port table as the command tail asks, one line for each change. */
void PortTableMain(void);

#endif
