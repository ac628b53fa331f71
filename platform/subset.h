/* The part of C++ that Debian's 8086 compiler bcc also takes as C: every file
   of the program code includes this first. Under bcc it supplies what that
   compiler lacks; under g++ it brings in the standard headers. The rules of
   the subset are listed in docs/subset.md. */
#ifndef PLATFORM_SUBSET_H
#define PLATFORM_SUBSET_H

#ifdef __BCC__

/* bcc knows neither qualifier; the code keeps them for g++. */
#define const
#define volatile

typedef unsigned char uint8_t;
typedef signed char int8_t;
typedef unsigned int uint16_t;
typedef int int16_t;
typedef unsigned long uint32_t;
typedef long int32_t;
typedef uint16_t uintptr_t;

typedef uint8_t bool;
#define true 1
#define false 0

#define NULL 0

/* Never returns; bcc has no way to say so. */
#define NORETURN

void *memcpy(void *destination, const void *source, uint16_t count);
void *memset(void *destination, int value, uint16_t count);

#else

#include <stdint.h>
#include <string.h>

#define NORETURN [[noreturn]]

#endif

/* Program-wide variables that must start zeroed on every run. The DOS
   start-up clears all uninitialised data; a native build that runs several
   programs in one process clears this section before each run. */
#ifdef __BCC__
#define PROGRAM_STATE
#else
#define PROGRAM_STATE __attribute__((section("program_state")))
#endif

#endif
