# Entry of a DOS executable in the tiny model: code, data and stack share the
# one segment that DOS loaded the image into, just above the program segment
# prefix. DOS enters with DS = ES = PSP; the compiled code expects
# DS = ES = SS = its own segment and a 32-bit ESP whose upper half is zero.

# The build names the program (DOS_PROGRAM_NAME=TINCT) for the line an older
# processor gets.
#ifndef DOS_PROGRAM_NAME
#define DOS_PROGRAM_NAME This program
#endif
#define TEXT(words) #words
#define TEXT_OF(name) TEXT(name)

        .code16
        .section .text.start, "ax", @progbits
        .globl _start
_start:
        movw    %ds, %bx                # the PSP, kept until the data is cleared
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        # The compiled code needs a 386: up to the test, only 8086 instructions.
        # FLAGS is written with bits 12-14 set and bit 15 clear, read back and
        # put back as it was. An 8086 or 80186 reads bits 12-15 as ones, an
        # 80286 in real mode as zeros; a 386 keeps some of 12-14 (all three,
        # unless a virtual-8086 monitor holds IOPL) and reads 15 as zero.
        # IF stays set throughout.
        pushf
        movw    $0x7200, %cx
        pushw   %cx
        popf
        pushf
        popw    %cx
        popf
        testb   $0xF0, %ch              # sign: bit 15; zero: none of 12-15
        jle     .Lolder_processor
        cli                             # no interrupt may land on a half-set stack
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
        # DOS leaves the memory above the image as it found it. The area is
        # whole paragraphs, so it is cleared a dword at a time.
        movw    $__zero_start, %di
        movw    $__zero_end, %cx
        subw    %di, %cx
        shrw    $2, %cx
        xorl    %eax, %eax
        rep stosl
        movw    %bx, dosProgramSegmentPrefix
        xorl    %ebp, %ebp
        calll   ProgramEntry
        # The program ends through DOS and never comes back here; should it,
        # it still ends with exit code 0 instead of running into the data.
        movw    $0x4C00, %ax
        int     $0x21

.Lolder_processor:
        movb    $0x40, %ah              # DOS: write CX bytes at DS:DX to handle BX
        movw    $1, %bx                 # standard output
        movw    $.Lneeds_386_end - .Lneeds_386, %cx
        movw    $.Lneeds_386, %dx
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

        .section .rodata.start, "a", @progbits
.Lneeds_386:
        .ascii  TEXT_OF(DOS_PROGRAM_NAME), " needs a 386 or later CPU.\r\n"
.Lneeds_386_end:

        .section .note.GNU-stack, "", @progbits
