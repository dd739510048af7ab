; Test cartridge: plays samples the way speech and drums do, by rewriting an attenuation many
; times a frame. Tone 1 (registers 0 and 1) runs at its highest frequency, period 1; its
; attenuation is written alternately 0 and 15, one write every 200 cycles for good: a pulse
; wave of 400 cycles, high for the first half. The frame interrupt stays off, so nothing
; breaks the rhythm. DONE_FLAG is set just before the first write of 0.
        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        defs 0x8024 - $, 0xC9
start:
        ld (START_SP), sp
        ld bc, 0x0100 + 0x80            ; 16 KB, display and frame interrupt off
        call vdp_register
        ld a, 0x9F                      ; tone 1 silent
        out (PSG_PORT), a
        ld a, 0x80 | 0x01               ; tone 1 period 1
        out (PSG_PORT), a
        xor a
        out (PSG_PORT), a
        ld a, DONE
        ld (DONE_FLAG), a
; From the end of one OUT to the end of the next: 200 cycles each way.
pulse:
        ld a, 0x90                      ;  7
        out (PSG_PORT), a               ; 11   attenuation 0
        ld b, 12                        ;  7
pulse_high:
        djnz pulse_high                 ; 11 x 13 + 8
        nop                             ; 6 x 4
        nop
        nop
        nop
        nop
        nop
        ld a, 0x9F                      ;  7
        out (PSG_PORT), a               ; 11   attenuation 15: 7 + 151 + 24 + 18 = 200
        ld b, 10                        ;  7
pulse_low:
        djnz pulse_low                  ; 9 x 13 + 8
        nop                             ; 10 x 4
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        jp pulse                        ; 10   then 7 + 11: 7 + 125 + 40 + 10 + 18 = 200

include "cart_common.asm"
