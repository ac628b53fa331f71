! The memory functions that compiled code calls for block copies and fills,
! with string instructions. ES = DS, so ES:DI addresses the program's data.

        .text

! void *memcpy(void *destination, const void *source, uint16_t count)
        export  _memcpy
_memcpy:
        mov     bx,sp
        push    si
        push    di
        mov     di,2[bx]
        mov     si,4[bx]
        mov     cx,6[bx]
        mov     ax,di
        cld
        rep
        movsb
        pop     di
        pop     si
        ret

! void *memset(void *destination, int value, uint16_t count)
        export  _memset
_memset:
        mov     bx,sp
        push    di
        mov     di,2[bx]
        mov     ax,4[bx]
        mov     cx,6[bx]
        mov     dx,di
        cld
        rep
        stosb
        mov     ax,dx
        pop     di
        ret
