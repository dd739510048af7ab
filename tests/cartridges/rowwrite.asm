; Test cartridge: the frame interrupt's handler rewrites a whole row of names slowly, as games
; update their screens in the vertical blank. Graphics I with the display on; every name takes
; colour-table entry 0 (white on dark blue); name 1 is solid (all white), every other name
; empty (all dark blue). Each frame interrupt writes the 32 names of row 0 with the other of
; names 1 and 2, one name about every 306 cycles: some 10,000 cycles from the first name to
; the last. Row 0 is whole on screen when its 32 columns show one name.
; The frame interrupts are counted at RESULTS; RESULTS+1 holds the name last written (1 or 2).
        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        defs 0x8021 - $, 0xC9
        jp frame
start:
        ld (START_SP), sp
        ld bc, 0x0000 + 0x00
        call vdp_register
        ld bc, 0x0100 + 0x80            ; 16 KB, display off while the tables are built
        call vdp_register
        ld bc, 0x0200 + 0x06            ; names at 0x1800
        call vdp_register
        ld bc, 0x0300 + 0x80            ; colours at 0x2000
        call vdp_register
        ld bc, 0x0400 + 0x00            ; patterns at 0x0000
        call vdp_register
        ld bc, 0x0500 + 0x36            ; sprite attributes at 0x1B00
        call vdp_register
        ld bc, 0x0700 + 0x00
        call vdp_register
        ld de, 0x0000                   ; empty patterns, names and colours
        ld bc, 0x2020
        xor a
        call vram_fill
        ld de, 0x0008                   ; name 1: solid
        ld bc, 8
        ld a, 0xFF
        call vram_fill
        ld de, 0x2000                   ; names 0-7: white on dark blue
        ld bc, 1
        ld a, 0xF4
        call vram_fill
        ld de, 0x1B00                   ; no sprites
        ld bc, 1
        ld a, 0xD0
        call vram_fill
        xor a
        ld (RESULTS), a
        ld a, 2
        ld (RESULTS + 1), a
        in a, (VDP_CTRL)
        ld bc, 0x0100 + 0xE0            ; display and frame interrupt on
        call vdp_register
        jp finish

frame:
        push af
        push bc
        push de
        push hl
        in a, (VDP_CTRL)
        ld hl, RESULTS
        inc (hl)
        ld a, (RESULTS + 1)
        xor 3                           ; 1 <-> 2
        ld (RESULTS + 1), a
        ld h, a
        ld de, 0x1800                   ; row 0
        call vram_write_at
        ld c, 32
frame_name:
        ld a, h                         ; 306 cycles a name
        out (VDP_DATA), a
        ld b, 21
frame_wait:
        djnz frame_wait
        dec c
        jr nz, frame_name
        pop hl
        pop de
        pop bc
        pop af
        retn

include "cart_common.asm"
