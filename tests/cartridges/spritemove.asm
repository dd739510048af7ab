; Test cartridge: sprites changed and the status read while the screen is drawn, at known
; lines. Graphics I, display on, frame interrupt off, 16 x 16 magnified sprites (32 x 32),
; backdrop dark blue, every name blank. The program waits for the frame flag by polling the
; status (it is seen just after line 191), then counts cycles into the next frame:
;   - in line 100 it moves sprite 0 (white, lines 85-116) between X = 40 and X = 120;
;   - in line 120 it reads the status into RESULTS+1;
;   - in line 180 it reads the status into RESULTS+2.
; The move lands about half a line from either end of line 100 (its delay can change by three
; passes either way and the move stays in that line); the reads are far from the lines that
; set the flags they read. Sprites 3-7 stand on lines 10-41 (sprite 7 is a fifth sprite
; there); sprites 1 and 2 overlap on lines 140-171; entry 8 ends the table. So the read in
; line 120 gives 0x47 (fifth sprite 7) and the read in line 180 gives 0x28 (collision, no
; fifth sprite since the last read, 8 sprites walked).
; RESULTS counts frames; RESULTS+3 holds the X last written.
        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        defs 0x8021 - $, 0xC9
        retn
start:
        ld (START_SP), sp
        ld bc, 0x0000 + 0x00
        call vdp_register
        ld bc, 0x0100 + 0x83            ; 16 KB, display off, 16 x 16 magnified sprites
        call vdp_register
        ld bc, 0x0200 + 0x06            ; names at 0x1800
        call vdp_register
        ld bc, 0x0300 + 0x80            ; colours at 0x2000
        call vdp_register
        ld bc, 0x0400 + 0x00            ; patterns at 0x0000
        call vdp_register
        ld bc, 0x0500 + 0x36            ; sprite attributes at 0x1B00
        call vdp_register
        ld bc, 0x0600 + 0x07            ; sprite patterns at 0x3800
        call vdp_register
        ld bc, 0x0700 + 0x04            ; backdrop dark blue
        call vdp_register
        ld de, 0x3800                   ; sprite 0-3: solid 16 x 16
        ld bc, 32
        ld a, 0xFF
        call vram_fill
        ld hl, sprites
        ld de, 0x1B00
        ld bc, sprites_end - sprites
        call vram_copy
        xor a
        ld (RESULTS), a
        ld (RESULTS + 1), a
        ld (RESULTS + 2), a
        ld a, 40
        ld (RESULTS + 3), a
        ld bc, 0x0100 + 0xC3            ; display on
        call vdp_register
        ld a, DONE
        ld (DONE_FLAG), a

frame_loop:
        in a, (VDP_CTRL)                ; wait for the frame flag
        and 0x80
        jr z, frame_loop
        ld hl, RESULTS
        inc (hl)
        ld bc, DELAY_LINE_100
        call delay
        ld a, 0x01                      ; sprite 0's X
        out (VDP_CTRL), a
        ld a, 0x1B + 0x40
        out (VDP_CTRL), a
        ld a, (RESULTS + 3)
        xor 0x50                        ; 40 <-> 120
        ld (RESULTS + 3), a
        out (VDP_DATA), a
        ld bc, DELAY_LINE_120
        call delay
        in a, (VDP_CTRL)
        ld (RESULTS + 1), a
        ld bc, DELAY_LINE_180
        call delay
        in a, (VDP_CTRL)
        ld (RESULTS + 2), a
        jr frame_loop

; Waits BC passes of 26 cycles.
delay:
        dec bc
        ld a, b
        or c
        jr nz, delay
        ret

; From the frame flag (just after line 191) to the middle of the next frame's line 100, then
; about 20 and 60 lines on (228 cycles a line).
DELAY_LINE_100  equ 1489
DELAY_LINE_120  equ 175
DELAY_LINE_180  equ 525

sprites:
        defb 84, 40, 0, 15              ; 0: the one that moves, white
        defb 139, 160, 0, 8             ; 1, 2: overlap on columns 176-191
        defb 139, 176, 0, 9
        defb 9, 0, 0, 2                 ; 3-7: five on lines 10-41
        defb 9, 40, 0, 2
        defb 9, 80, 0, 2
        defb 9, 120, 0, 2
        defb 9, 160, 0, 2
        defb 0xD0
sprites_end:

include "cart_common.asm"
