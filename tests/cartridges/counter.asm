; Test cartridge: the frame count as large blocks, for counting from outside the program how
; often the picture changes and by how much. The upper half of the screen is eight blocks side
; by side, each 32 pixels wide and 96 high: bit 7 of the count at the left to bit 0 at the
; right, white (colour 15) for a set bit and black (1) for a clear one. The lower half is one
; block of colour 8 (medium red), 2 (medium green) while controller 1's Up is held.
; Every frame interrupt adds one to the count (kept at RESULTS) and rewrites the colour table's
; first nine entries; each block is made of solid patterns from its own group of eight, so the
; names are written once at the start.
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
        ld bc, 0x0200 + 0x06            ; names at 0x1800
        call vdp_register
        ld bc, 0x0300 + 0x80            ; colours at 0x2000
        call vdp_register
        ld bc, 0x0400 + 0x00            ; patterns at 0x0000
        call vdp_register
        ld bc, 0x0500 + 0x36
        call vdp_register
        ld bc, 0x0700 + 0x01            ; black backdrop
        call vdp_register
        ld de, 0x0000                   ; every pattern solid
        ld bc, 0x0800
        ld a, 0xFF
        call vram_fill
        ld de, 0x1B00                   ; no sprites
        ld bc, 1
        ld a, 0xD0
        call vram_fill
        xor a
        ld (RESULTS), a
        call colours
        ; Names: rows 0-11 take pattern 8 × (column / 4), rows 12-23 pattern 64.
        ld de, 0x1800
        call vram_write_at
        ld d, 12
names_upper_row:
        ld c, 0
names_upper_column:
        ld a, c
        and 0x1C
        add a, a
        out (VDP_DATA), a
        inc c
        ld a, c
        cp 32
        jr nz, names_upper_column
        dec d
        jr nz, names_upper_row
        ld bc, 12 * 32
names_lower:
        ld a, 64
        out (VDP_DATA), a
        dec bc
        ld a, b
        or c
        jr nz, names_lower
        in a, (VDP_CTRL)
        ld bc, 0x0100 + 0xE0            ; display and frame interrupt on
        call vdp_register
        jp finish

; The colour table's entries 0-7 from the count's bits 7-0, entry 8 from controller 1's Up.
colours:
        ld de, 0x2000
        call vram_write_at
        ld a, (RESULTS)
        ld h, a
        ld b, 8
colours_bit:
        ld a, 0x11                      ; black on black
        sla h
        jr nc, colours_out
        ld a, 0xF1                      ; white on black
colours_out:
        out (VDP_DATA), a
        djnz colours_bit
        out (0xC0), a                   ; joystick side
        in a, (0xFC)
        bit 0, a                        ; Up, read inverted
        ld a, 0x81
        jr nz, colours_lower
        ld a, 0x21
colours_lower:
        out (VDP_DATA), a
        ret

frame:
        push af
        push bc
        push de
        push hl
        in a, (VDP_CTRL)
        ld hl, RESULTS
        inc (hl)
        call colours
        pop hl
        pop de
        pop bc
        pop af
        retn

include "cart_common.asm"
