/* A DOS executable in the tiny model: one segment, offsets from 0, holding the
   code, the initialised data, the zero-initialised data (the program state and
   its string space included) and a stack of 1,024 bytes at the top. Only the
   code and initialised data are in the file; the rest is the minimum
   allocation of the MZ header. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0;
  .text : {
    *(.text.start)
    *(.text .text.*)
  }
  .rodata : {
    *(.rodata .rodata.*)
  }
  .data : {
    *(.data .data.*)
    /* The file image ends on a paragraph, so the memory after it is counted
       in whole paragraphs. */
    . = ALIGN(16);
  }
  __image_end = .;

  /* Constructors would never run: the start-up calls none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "global objects with dynamic initialisation are not supported")

  .zero (NOLOAD) : {
    __zero_start = .;
    *(.bss .bss.*)
    *(COMMON)
    *(program_state)
    . = ALIGN(16);
    __zero_end = .;
  }
  /* Memory the program writes before it reads: not cleared at start-up. */
  .scratch (NOLOAD) : {
    *(program_scratch)
    . = ALIGN(16);
  }
  .stack (NOLOAD) : {
    . += 1024;
    __stack_top = .;
  }
  ASSERT(__stack_top < 0x10000, "code, data and stack do not fit in one 64 KiB segment")

  /* The PSP's 10h paragraphs, then everything up to the top of the stack. */
  __resident_paragraphs = 0x10 + __stack_top / 16;

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*)
  }
}
