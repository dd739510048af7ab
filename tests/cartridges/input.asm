; Test cartridge: the picture follows controller 1. Every frame interrupt reads controller 1's
; joystick side and keypad side and shows them: the whole screen (empty patterns, so the
; background colour of colour-table entry 0) becomes colour 4 (dark blue) with nothing
; pressed, 8 (medium red) with Fire 1, 2 (medium green) with Up, 11 (light yellow) with keypad
; key code 0x5.
; The last raw reads are kept at RESULTS (joystick) and RESULTS+1 (keypad); the frame
; interrupts are counted at RESULTS+2.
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
        ld bc, 0x0100 + 0x80
        call vdp_register
        ld bc, 0x0200 + 0x06
        call vdp_register
        ld bc, 0x0300 + 0x80
        call vdp_register
        ld bc, 0x0400 + 0x00
        call vdp_register
        ld bc, 0x0500 + 0x36
        call vdp_register
        ld de, 0x0000                   ; empty patterns, names and colours
        ld bc, 0x2020
        xor a
        call vram_fill
        ld de, 0x1B00
        ld bc, 1
        ld a, 0xD0
        call vram_fill
        xor a
        ld (RESULTS + 2), a
        in a, (VDP_CTRL)
        ld bc, 0x0100 + 0xE0            ; display and frame interrupt on
        call vdp_register
        jp finish

frame:
        push af
        push bc
        push hl
        in a, (VDP_CTRL)
        ld hl, RESULTS + 2
        inc (hl)
        out (0xC0), a                   ; joystick side
        in a, (0xFC)
        ld (RESULTS), a
        out (0x80), a                   ; keypad side
        in a, (0xFC)
        ld (RESULTS + 1), a
        ld c, 0x04
        and 0x0F
        cp 0x0A                         ; key code 0x5, read inverted
        jr nz, frame_not_key
        ld c, 0x0B
frame_not_key:
        ld a, (RESULTS)
        bit 0, a
        jr nz, frame_not_up
        ld c, 0x02
frame_not_up:
        bit 6, a
        jr nz, frame_not_fire
        ld c, 0x08
frame_not_fire:
        ld a, 0x00                      ; colour-table entry 0: background colour C
        out (VDP_CTRL), a
        ld a, 0x20 | 0x40
        out (VDP_CTRL), a
        ld a, c
        out (VDP_DATA), a
        pop hl
        pop bc
        pop af
        retn

include "cart_common.asm"
