; Title screen and no-cartridge screen of the start-up ROM (included by startup.asm).
; Both draw in graphics I with the ROM's own character set, white on dark blue.

SCREEN_COLORS   equ 0xF4                    ; white on dark blue
BACKDROP        equ 0x04                    ; dark blue
SHADE           equ 0x7F                    ; the shade glyph of the font
COPYRIGHT       equ 0x1D

; Graphics I, the character set loaded, an empty screen, sprites hidden, display still off.
screen_setup:
        call mode_1
        ld hl, 0x0000               ; the glyphs below the character set are blank
        ld de, FONT_FIRST * 8
        xor a
        call fill_vram
        call load_ascii
        ld hl, NAME_TABLE
        ld de, 32 * 24
        ld a, ' '
        call fill_vram
        ld hl, COLOR_TABLE
        ld de, 32
        ld a, SCREEN_COLORS
        call fill_vram
        ld hl, 0x1B00               ; first sprite's Y = 0xD0 ends the sprite list
        ld de, 1
        ld a, 0xD0
        call fill_vram
        ld bc, 0x0700 + BACKDROP
        call write_register
        ; Two bands of shade glyphs frame the text.
        ld hl, NAME_TABLE + 1 * 32
        ld de, 32
        ld a, SHADE
        call fill_vram
        ld hl, NAME_TABLE + 22 * 32
        ld de, 32
        ld a, SHADE
        jp fill_vram

; Sets the VRAM write address to row D, column A of the name table. Keeps every register
; but A and F.
name_address:
        push hl
        push de
        ld e, a
        call name_cell
        call vram_write_hl
        pop de
        pop hl
        ret

; Prints the text at HL centred on row D: at most B characters, ending early at the byte in E.
; Returns HL past the text and past its terminator when one was found.
print_centered:
        push hl
        ld c, 0
print_count:
        ld a, c
        cp b
        jr z, print_counted
        ld a, (hl)
        cp e
        jr z, print_counted
        inc hl
        inc c
        jr print_count
print_counted:
        pop hl
        ld a, 32
        sub c
        srl a
        call name_address
        ld a, c
        or a
        jr z, print_end
        ld b, c
print_out:
        ld a, (hl)
        out (VDP_DATA), a
        inc hl
        djnz print_out
print_end:
        ld a, (hl)
        cp e
        ret nz
        inc hl
        ret

; Prints a zero-terminated text of this ROM centred on row D.
print_rom_text:
        ld b, 32
        ld e, 0
        jp print_centered

display_on:
        ld bc, 0x0100 + R1_DISPLAY
        jp write_register

; 0xAA 0x55: the cartridge's name and second line, its year, for about 12 seconds.
title_screen:
        call screen_setup
        ld hl, text_banner
        ld d, 4
        call print_rom_text
        ld hl, text_console
        ld d, 6
        call print_rom_text
        ld hl, CART_TITLE
        ld d, 10
        ld b, 32
        ld e, '/'
        call print_centered
        ld d, 12
        ld b, 32
        ld e, '/'
        call print_centered
        ld d, 16                    ; the year: four characters, no terminator
        ld b, 4
        ld e, 0xFF
        call print_centered
        ld a, 12
        call name_address
        ld a, COPYRIGHT
        out (VDP_DATA), a
        ld hl, text_ready
        ld d, 19
        call print_rom_text
        call display_on
        ; The cartridge's NMI handler may not be ready, so frames are counted from the status.
        ld bc, TITLE_FRAMES
title_wait:
        in a, (VDP_CTRL)
        rla
        jr nc, title_wait
        dec bc
        ld a, b
        or c
        jr nz, title_wait
        ld bc, 0x0100 + R1_BLANK
        call write_register
        in a, (VDP_CTRL)
        jp start_cartridge

; No valid header: a message, the frame interrupt off, and the CPU waits here for good.
no_cartridge:
        ld sp, STACK
        call screen_setup
        ld hl, text_banner
        ld d, 4
        call print_rom_text
        ld hl, text_empty
        ld d, 9
        call print_rom_text
        ld hl, text_insert
        ld d, 12
        call print_rom_text
        ld hl, text_reset
        ld d, 14
        call print_rom_text
        call display_on
no_cartridge_wait:
        jr no_cartridge_wait

text_banner:    defb "O M B R E L", 0
text_console:   defb "HOME GAME CONSOLE", 0
text_ready:     defb "THE GAME STARTS SHORTLY", 0
text_empty:     defb "THE CARTRIDGE SLOT IS EMPTY", 0
text_insert:    defb "PLEASE INSERT A CARTRIDGE", 0
text_reset:     defb "AND PRESS RESET", 0
