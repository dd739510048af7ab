; Seasonal cartridge: a winter greeting with falling snow and a little tune.
; 16,896 bytes from CPU 0x8000. It starts at once (header 0x55 0xAA) and uses no service of the
; start-up ROM: only the header's vectors, the video chip, the sound chip and its own RAM.

VDP_DATA        equ 0xBE
VDP_CTRL        equ 0xBF
PSG_PORT        equ 0xFF

NAME_TABLE      equ 0x1800
SPRITE_ATTRS    equ 0x1B00
COLOR_TABLE     equ 0x2000
SPRITE_PATTERNS equ 0x3800
FONT_FIRST      equ 0x1D
FONT_GLYPHS     equ 0x80 - FONT_FIRST

FLAKES          equ 16
BLOCK_TREE      equ 0x01                ; colour group 0: green
BLOCK_TRUNK     equ 0x08                ; colour group 1: dark red
BLOCK_SNOW      equ 0x10                ; colour group 2: white
STAR            equ 0x18                ; colour group 3: yellow

; RAM
flake_y         equ 0x7000              ; FLAKES bytes each
flake_x         equ 0x7010
frame_count     equ 0x7020
note_pointer    equ 0x7022
note_left       equ 0x7024
note_level      equ 0x7025
sprite_buffer   equ 0x7030              ; FLAKES * 4 + 1 bytes

        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0                 ; sprite, order, work buffer and controller tables unused
        defw start
        ret                             ; RST 08h-30h: nothing to do
        nop
        nop
        ret
        nop
        nop
        ret
        nop
        nop
        ret
        nop
        nop
        ret
        nop
        nop
        ret
        nop
        nop
        ei                              ; RST 38h and the maskable interrupt
        reti
        jp frame                        ; NMI: one per frame

start:
        di
        ld sp, 0x73B9
        ld a, 0x9F                      ; silence until the tune starts
        out (PSG_PORT), a
        ld a, 0xBF
        out (PSG_PORT), a
        ld a, 0xDF
        out (PSG_PORT), a
        ld a, 0xFF
        out (PSG_PORT), a
        in a, (VDP_CTRL)
        ld hl, vdp_setup                ; graphics I, display off
        ld b, 8
        ld c, 0x80
setup_registers:
        ld a, (hl)
        out (VDP_CTRL), a
        ld a, c
        out (VDP_CTRL), a
        inc hl
        inc c
        djnz setup_registers

        ld de, 0x0000                   ; clear the whole VRAM
        call vram_write
        ld bc, 0x4000
clear_vram:
        xor a
        out (VDP_DATA), a
        dec bc
        ld a, b
        or c
        jr nz, clear_vram

        ld de, FONT_FIRST * 8           ; the character set
        ld hl, font
        ld bc, FONT_GLYPHS * 8
        call copy_to_vram
        ld de, BLOCK_TREE * 8           ; solid blocks for the trees, trunks and snow
        call solid_block
        ld de, BLOCK_TRUNK * 8
        call solid_block
        ld de, BLOCK_SNOW * 8
        call solid_block
        ld de, STAR * 8
        ld hl, star_glyph
        ld bc, 8
        call copy_to_vram
        ld de, COLOR_TABLE
        ld hl, colors
        ld bc, 32
        call copy_to_vram
        ld de, SPRITE_PATTERNS
        ld hl, flake_glyph
        ld bc, 8
        call copy_to_vram

        ld de, NAME_TABLE               ; the sky
        call vram_write
        ld bc, 32 * 24
fill_sky:
        ld a, ' '
        out (VDP_DATA), a
        dec bc
        ld a, b
        or c
        jr nz, fill_sky

        ld hl, scene_runs               ; runs of (offset, count, character), ended by 0xFFFF
draw_runs:
        call scene_address
        jr z, runs_done
        ld b, (hl)
        inc hl
        ld a, (hl)
        inc hl
draw_run:
        out (VDP_DATA), a
        djnz draw_run
        jr draw_runs
runs_done:
        ld hl, scene_texts              ; texts of (offset, characters, 0), ended by 0xFFFF
draw_texts:
        call scene_address
        jr z, texts_done
draw_text:
        ld a, (hl)
        inc hl
        or a
        jr z, draw_texts
        out (VDP_DATA), a
        jr draw_text
texts_done:

        ld hl, flake_start              ; the snowflakes' first places
        ld de, flake_y
        ld bc, FLAKES * 2
        ldir
        ld hl, tune
        ld (note_pointer), hl
        xor a
        ld (note_left), a
        ld (frame_count), a

        in a, (VDP_CTRL)
        ld a, 0xE0                      ; display on, frame interrupt on
        out (VDP_CTRL), a
        ld a, 0x81
        out (VDP_CTRL), a
idle:
        jr idle

; Reads a name-table offset at HL and sets the write address there; Z set at the 0xFFFF end.
scene_address:
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        ld a, d
        and e
        inc a
        ret z
        ld a, d
        add a, NAME_TABLE >> 8
        ld d, a
        call vram_write
        or 1                            ; clears Z
        ret

; DE = VRAM address for writing.
vram_write:
        ld a, e
        out (VDP_CTRL), a
        ld a, d
        or 0x40
        out (VDP_CTRL), a
        ret

; HL = source, DE = VRAM address, BC = count.
copy_to_vram:
        call vram_write
copy_loop:
        ld a, (hl)
        out (VDP_DATA), a
        inc hl
        dec bc
        ld a, b
        or c
        jr nz, copy_loop
        ret

solid_block:
        call vram_write
        ld b, 8
        ld a, 0xFF
solid_loop:
        out (VDP_DATA), a
        djnz solid_loop
        ret

; The frame interrupt: move the snow, play the tune.
frame:
        push af
        push bc
        push de
        push hl
        in a, (VDP_CTRL)                ; lowers the interrupt output for the next frame
        ld hl, frame_count
        inc (hl)

        ; Each flake falls at its own speed (1 or 2 lines) and sways sideways.
        ld b, FLAKES
        ld hl, flake_y
        ld de, sprite_buffer
move_flakes:
        ld a, b
        and 1
        inc a
        add a, (hl)
        cp 192
        jr c, flake_in_view
        xor a
flake_in_view:
        ld (hl), a
        ld (de), a                      ; sprite Y
        inc de
        push hl
        ld a, (frame_count)
        rrca
        rrca
        rrca
        add a, b
        and 7
        ld c, a
        push bc
        ld b, 0
        ld hl, sway
        add hl, bc
        pop bc
        ld c, (hl)                      ; sway offset
        pop hl
        push hl
        ld a, l
        add a, FLAKES
        ld l, a
        ld a, (hl)                      ; flake X
        add a, c
        pop hl
        ld (de), a                      ; sprite X
        inc de
        xor a
        ld (de), a                      ; pattern 0
        inc de
        ld a, 0x0F
        ld (de), a                      ; white
        inc de
        inc hl
        djnz move_flakes
        ld a, 0xD0
        ld (de), a                      ; end of the sprite list

        ld de, SPRITE_ATTRS
        call vram_write
        ld hl, sprite_buffer
        ld b, FLAKES * 4 + 1
copy_sprites:
        ld a, (hl)
        out (VDP_DATA), a
        inc hl
        djnz copy_sprites

        ; The tune: (period, frames) pairs on tone channel 0, each note fading as it sounds.
        ld a, (note_left)
        or a
        jr nz, note_goes_on
        ld hl, (note_pointer)
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        ld a, d
        or e
        jr nz, note_new
        ld hl, tune                     ; from the top
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
note_new:
        ld a, (hl)
        inc hl
        ld (note_left), a
        ld (note_pointer), hl
        ld a, e
        and 0x0F
        or 0x80
        out (PSG_PORT), a
        ld a, e
        srl d
        rra
        srl d
        rra
        srl d
        rra
        srl d
        rra
        and 0x3F
        out (PSG_PORT), a
        ld a, 1
        ld (note_level), a
note_goes_on:
        ld hl, note_left
        dec (hl)
        ld a, (frame_count)
        and 3
        jr nz, note_volume
        ld a, (note_level)
        cp 15
        jr nc, note_volume
        inc a
        ld (note_level), a
note_volume:
        ld a, (note_level)
        or 0x90
        out (PSG_PORT), a

        pop hl
        pop de
        pop bc
        pop af
        retn

vdp_setup:
        defb 0x00, 0x80, 0x06, 0x80, 0x00, 0x36, 0x07, 0x04

colors:
        defb 0x24, 0x64, 0xF4, 0xA4     ; trees, trunks, snow, star
        defb 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4
        defb 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4
        defb 0xF4, 0xF4, 0xF4, 0xF4

flake_glyph:
        defb 0x10, 0x54, 0x38, 0xFE, 0x38, 0x54, 0x10, 0x00
star_glyph:
        defb 0x10, 0x10, 0x38, 0xFE, 0x7C, 0x38, 0x6C, 0x44

sway:
        defb 0, 1, 2, 2, 1, 0, 0xFF, 0xFF

flake_start:                            ; Y then X of each flake
        defb 0, 24, 48, 72, 96, 120, 144, 168, 12, 36, 60, 84, 108, 132, 156, 180
        defb 20, 200, 90, 140, 60, 236, 110, 30, 170, 10, 220, 75, 125, 190, 45, 250

; The scene: runs of one character, name-table offset first.
scene_runs:
        defw 10 * 32 + 5
        defb 1, STAR
        defw 11 * 32 + 5
        defb 1, BLOCK_TREE
        defw 12 * 32 + 4
        defb 3, BLOCK_TREE
        defw 13 * 32 + 3
        defb 5, BLOCK_TREE
        defw 14 * 32 + 4
        defb 3, BLOCK_TREE
        defw 15 * 32 + 3
        defb 5, BLOCK_TREE
        defw 16 * 32 + 2
        defb 7, BLOCK_TREE
        defw 17 * 32 + 1
        defb 9, BLOCK_TREE
        defw 18 * 32 + 5
        defb 1, BLOCK_TRUNK
        defw 19 * 32 + 5
        defb 1, BLOCK_TRUNK
        defw 10 * 32 + 26
        defb 1, STAR
        defw 11 * 32 + 26
        defb 1, BLOCK_TREE
        defw 12 * 32 + 25
        defb 3, BLOCK_TREE
        defw 13 * 32 + 24
        defb 5, BLOCK_TREE
        defw 14 * 32 + 25
        defb 3, BLOCK_TREE
        defw 15 * 32 + 24
        defb 5, BLOCK_TREE
        defw 16 * 32 + 23
        defb 7, BLOCK_TREE
        defw 17 * 32 + 22
        defb 9, BLOCK_TREE
        defw 18 * 32 + 26
        defb 1, BLOCK_TRUNK
        defw 19 * 32 + 26
        defb 1, BLOCK_TRUNK
        defw 20 * 32 + 0
        defb 128, BLOCK_SNOW
        defw 0xFFFF

; The greeting.
scene_texts:
        defw 4 * 32 + 7
        defb "SEASON'S GREETINGS", 0
        defw 6 * 32 + 6
        defb "AND A HAPPY NEW YEAR", 0
        defw 9 * 32 + 10
        defb "FROM OMBREL", 0
        defw 0xFFFF

; The tune: tone period (3,579,545 Hz / 32 / frequency), then frames; period 0 ends it.
tune:
        defw  170
        defb 15                  ; E5
        defw  143
        defb 15                  ; G5
        defw  107
        defb 30                  ; C6
        defw  143
        defb 15                  ; G5
        defw  170
        defb 15                  ; E5
        defw  190
        defb 30                  ; D5
        defw  214
        defb 15                  ; C5
        defw  190
        defb 15                  ; D5
        defw  170
        defb 15                  ; E5
        defw  143
        defb 15                  ; G5
        defw  127
        defb 30                  ; A5
        defw  143
        defb 30                  ; G5
        defw  170
        defb 15                  ; E5
        defw  143
        defb 15                  ; G5
        defw  107
        defb 30                  ; C6
        defw  127
        defb 15                  ; A5
        defw  143
        defb 15                  ; G5
        defw  170
        defb 30                  ; E5
        defw  190
        defb 15                  ; D5
        defw  170
        defb 15                  ; E5
        defw  190
        defb 15                  ; D5
        defw  226
        defb 15                  ; B4
        defw  214
        defb 60                  ; C5
        defw 1023
        defb 30                  ; -
        defw 0

include "font.asm"

; Padding up to the image's fixed size.
        defs 0x8000 + 16896 - $, 0xFF
