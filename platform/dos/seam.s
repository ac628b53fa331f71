! The platform seam on real DOS, for code compiled by bcc: arguments on the
! stack, the first nearest, popped by the caller; the result in AX (a byte in
! AL). BP, SI, DI, DS and SS are kept, and ES = DS on return, which the
! compiled code assumes throughout.

        .text

! void CallInterrupt(uint8_t vector, const Registers *in, Registers *out)
! INT takes its vector as an immediate; the programs call the video BIOS and
! DOS only, so one body holds both INTs, and any other vector calls DOS.
! Registers: ax 0, bx 2, cx 4, dx 6, si 8, di 10, ds 12, es 14, flags 16.
! The segment registers and the flags pass through the stack.
        export  _CallInterrupt
_CallInterrupt:
        push    bp
        mov     bp,sp
        push    si
        push    di
        mov     bx,6[bp]
        push    14[bx]
        push    12[bx]
        mov     ax,[bx]
        mov     cx,4[bx]
        mov     dx,6[bx]
        mov     si,8[bx]
        mov     di,10[bx]
        mov     bx,2[bx]
        ! Compared before DS changes; the pops keep the flags.
        cmp     byte 4[bp],#$10
        pop     ds
        pop     es
        push    bp                      ! some BIOSes do not keep it
        jne     dosCall
        int     $10
        jmp     called
dosCall:
        int     $21
called:
        pop     bp
        pushf
        push    es
        push    ds
        push    ss                      ! DS = SS in the tiny model
        pop     ds
        push    bx
        mov     bx,8[bp]
        mov     [bx],ax
        pop     2[bx]
        mov     4[bx],cx
        mov     6[bx],dx
        mov     8[bx],si
        mov     10[bx],di
        pop     12[bx]
        pop     14[bx]
        pop     16[bx]
        push    ds
        pop     es
        pop     di
        pop     si
        pop     bp
        ret

! uint8_t ReadRealByte(uint16_t segment, uint16_t offset)
        export  _ReadRealByte
_ReadRealByte:
        mov     bx,sp
        mov     es,2[bx]
        mov     bx,4[bx]
        seg     es
        mov     al,[bx]
        jmp     restoreEs

! void WriteRealByte(uint16_t segment, uint16_t offset, uint8_t value)
        export  _WriteRealByte
_WriteRealByte:
        mov     bx,sp
        mov     es,2[bx]
        mov     al,6[bx]
        mov     bx,4[bx]
        seg     es
        mov     [bx],al
        jmp     restoreEs

! void WriteRealWord(uint16_t segment, uint16_t offset, uint16_t value)
        export  _WriteRealWord
_WriteRealWord:
        mov     bx,sp
        mov     es,2[bx]
        mov     ax,6[bx]
        mov     bx,4[bx]
        seg     es
        mov     [bx],ax
restoreEs:
        push    ds
        pop     es
        ret

! void FillRealWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count)
        export  _FillRealWords
_FillRealWords:
        mov     bx,sp
        push    di
        mov     es,2[bx]
        mov     di,4[bx]
        mov     ax,6[bx]
        mov     cx,8[bx]
        cld
        rep
        stosw
        pop     di
        jmp     restoreEs

! bool WriteCellInRetrace(uint16_t port, uint16_t segment, uint16_t offset,
!                         uint16_t cell, bool characterOnly, uint16_t reads)
! The store follows the read that sees the retrace begin by as few
! instructions as there can be: the cell is in BX and ES:DI addresses it
! before the wait, and each kind of store has its own loop.
!
! On a 4.77 MHz 8088 with a colour graphics adapter in 80-column text mode,
! from the IN that sees bit 0 at 1 to the end of the word's store: TEST (2
! bytes, 4 clocks), LOOPZ not taken (2 bytes, 6), SEG ES (1 byte, 2) and the
! MOV (2 bytes, 13 + EA 5 + the override). The 8088 is bound by its 8-bit
! bus here: at worst the 7 bytes are fetched after the IN, 4 clocks each (28),
! the two bytes of the word are written in 4 clocks each (8), and the adapter
! holds each access for 3 to 8 clocks (6 to 16): 42 to 52 clocks, with 4 more
! if the DRAM refresh takes the bus, 56 at most, about 11.7 us. The
! display is blanked for 34 of the 114 character times of a line, 34 x
! 0.559 us = 19.0 us, about 90 clocks. The wait loop itself reads the port
! every 30 clocks at worst, so even a bit 0 that turns 1 just after a read
! has its cell stored within 86 clocks of the start of the blanking.
        export  _WriteCellInRetrace
_WriteCellInRetrace:
        push    bp
        mov     bp,sp
        push    di
        mov     dx,4[bp]
        mov     es,6[bp]
        mov     di,8[bp]
        mov     bx,10[bp]
        mov     cx,14[bp]
displayLow:                             ! interrupts stay enabled here
        in      al,dx
        test    al,#1
        loopnz  displayLow
        jnz     noRetrace
        mov     cx,14[bp]
        cmp     byte 12[bp],#0
        jne     characterInRetrace
        cli
waitWord:
        in      al,dx
        test    al,#1
        loopz   waitWord
        seg     es
        mov     [di],bx
        sti
        jmp     waited
characterInRetrace:
        cli
waitCharacter:
        in      al,dx
        test    al,#1
        loopz   waitCharacter
        seg     es
        mov     [di],bl
        sti
waited:                                 ! ZF still tells whether bit 0 stayed 0
        mov     ax,#0
        jz      retraceEnd
        inc     ax
retraceEnd:
        pop     di
        pop     bp
        jmp     restoreEs
noRetrace:                              ! bit 0 never went to 0: written at once
        xor     ax,ax
        cmp     byte 12[bp],#0
        jne     characterAtOnce
        seg     es
        mov     [di],bx
        jmp     retraceEnd
characterAtOnce:
        seg     es
        mov     [di],bl
        jmp     retraceEnd

! uint8_t ReadPort(uint16_t port)
        export  _ReadPort
_ReadPort:
        mov     bx,sp
        mov     dx,2[bx]
        in      al,dx
        ret

        export  _DisableInterrupts
_DisableInterrupts:
        cli
        ret

        export  _EnableInterrupts
_EnableInterrupts:
        sti
        ret

! uint16_t PrefixSegment(void), set by the start-up from what DOS passed
        export  _PrefixSegment
_PrefixSegment:
        mov     ax,[_dosPrefixSegment]
        ret

! uint16_t ResidentParagraphs(void), worked out by the start-up
        export  _ResidentParagraphs
_ResidentParagraphs:
        mov     ax,[_dosResidentParagraphs]
        ret

! void DataAddress(const void *bytes, uint16_t length, FarAddress *address)
! Code and data share one segment, so a near pointer is an offset in DS.
        export  _DataAddress
_DataAddress:
        mov     bx,sp
        mov     ax,2[bx]
        mov     bx,6[bx]
        mov     [bx],ds
        mov     2[bx],ax
        ret
