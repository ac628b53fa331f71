# Entry of a DOS executable in the tiny model: code, data and stack share the
# one segment that DOS loaded the image into, just above the program segment
# prefix. DOS enters with DS = ES = PSP; the compiled code expects
# DS = ES = SS = its own segment and a 32-bit ESP whose upper half is zero.

        .code16
        .section .text.start, "ax", @progbits
        .globl _start
_start:
        movw    %ds, %bx                # the PSP, kept until the data is cleared
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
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

        .section .note.GNU-stack, "", @progbits
