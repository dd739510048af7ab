; Test cartridge: starts at once (0x55 0xAA) and draws a fixed graphics I picture.
; Top half: pattern 1 (left half of each tile set), bottom half: pattern 2 (top half set), both
; light red on dark green; backdrop cyan. It records SP at its start.
        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        defs 0x8024 - $, 0xC9           ; every vector returns
start:
        ld (START_SP), sp
        ld bc, 0x0000 + 0x00            ; R0: graphics I
        call vdp_register
        ld bc, 0x0100 + 0x80            ; R1: display off while drawing
        call vdp_register
        ld bc, 0x0200 + 0x06            ; names 0x1800
        call vdp_register
        ld bc, 0x0300 + 0x80            ; colours 0x2000
        call vdp_register
        ld bc, 0x0400 + 0x00            ; patterns 0x0000
        call vdp_register
        ld bc, 0x0500 + 0x36            ; sprite attributes 0x1B00
        call vdp_register
        ld bc, 0x0600 + 0x07            ; sprite patterns 0x3800
        call vdp_register
        ld bc, 0x0700 + 0x07            ; backdrop cyan
        call vdp_register
        ld hl, patterns
        ld de, 0x0008
        ld bc, 16
        call vram_copy
        ld de, 0x1800                   ; top half: pattern 1
        ld bc, 384
        ld a, 1
        call vram_fill
        ld de, 0x1800 + 384             ; bottom half: pattern 2
        ld bc, 384
        ld a, 2
        call vram_fill
        ld de, 0x2000                   ; group 0 (patterns 0-7): light red on dark green
        ld bc, 1
        ld a, 0x9C
        call vram_fill
        ld de, 0x1B00                   ; no sprites
        ld bc, 1
        ld a, 0xD0
        call vram_fill
        ld bc, 0x0100 + 0xC0            ; display on
        call vdp_register
        jp finish

patterns:
        defb 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0   ; pattern 1
        defb 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00   ; pattern 2

include "cart_common.asm"
