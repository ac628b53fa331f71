! Entry of a DOS executable in the tiny model: code, data, string space and
! stack share the one segment that DOS loaded the image into, just above the
! program segment prefix. DOS enters with DS = ES = PSP and SS:SP at the top
! of the stack, as the header asks (make_exe); the compiled code expects
! DS = ES = SS = its own segment.

        .text
        export  start
        entry   start
start:
        mov     bx,ds                   ! the PSP, kept until the data is cleared
        mov     ax,cs
        mov     ds,ax
        mov     es,ax
        cld
        ! DOS leaves the memory above the image as it found it: the
        ! uninitialised data is cleared, the string space after it is not.
        mov     di,#__edata
        mov     cx,#__end
        sub     cx,di
        inc     cx
        shr     cx,#1
        xor     ax,ax
        rep
        stosw
        mov     [_dosPrefixSegment],bx
        ! The program keeps its memory from the PSP to the top of the stack.
        mov     ax,sp
        add     ax,#15
        mov     cl,#4
        shr     ax,cl
        add     ax,#$10
        mov     [_dosResidentParagraphs],ax
        call    _ProgramEntry
        ! The program ends through DOS and never comes back here; should it,
        ! it still ends with exit code 0 instead of running into the data.
        mov     ax,#$4C00
        int     $21

        ! Uninitialised data, which the clearing above covers.
        .comm   _dosPrefixSegment,2
        .comm   _dosResidentParagraphs,2
