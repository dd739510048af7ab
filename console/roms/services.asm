; Services of the start-up ROM reached through the jump table (included by startup.asm).
; Register conventions are those game kits use; registers not named as results may change.

; WRITE_REGISTER: B = register 0-7, C = value. Keeps copies of R0 and R1.
write_register:
        ld a, c
        out (VDP_CTRL), a
        ld a, b
        or 0x80
        out (VDP_CTRL), a
        ld a, b
        or a
        jr nz, write_register_r1
        ld a, c
        ld (VDP_R0_COPY), a
        ret
write_register_r1:
        cp 1
        ret nz
        ld a, c
        ld (VDP_R1_COPY), a
        ret

; READ_REGISTER: A = status; the read clears the frame flag.
read_register:
        in a, (VDP_CTRL)
        ret

; Sets the VRAM address DE for writing.
vram_write_address:
        ex de, hl
        call vram_write_hl
        ex de, hl
        ret

; Sets the VRAM address HL for writing. Keeps every register but A and F.
vram_write_hl:
        ld a, l
        out (VDP_CTRL), a
        ld a, h
        and 0x3F
        or 0x40
        out (VDP_CTRL), a
        ret

; WRITE_VRAM: HL = source in CPU memory, DE = VRAM address, BC = count.
write_vram:
        call vram_write_address
write_vram_loop:
        ld a, b
        or c
        ret z
        ld a, (hl)
        out (VDP_DATA), a
        inc hl
        dec bc
        jr write_vram_loop

; READ_VRAM: HL = destination in CPU memory, DE = VRAM address, BC = count.
read_vram:
        ld a, e
        out (VDP_CTRL), a
        ld a, d
        and 0x3F
        out (VDP_CTRL), a
read_vram_loop:
        ld a, b
        or c
        ret z
        in a, (VDP_DATA)
        ld (hl), a
        inc hl
        dec bc
        jr read_vram_loop

; FILL_VRAM: HL = VRAM address, DE = count, A = value.
fill_vram:
        ld c, a
        call vram_write_hl
fill_vram_loop:
        ld a, d
        or e
        ret z
        ld a, c
        out (VDP_DATA), a
        dec de
        jr fill_vram_loop

; INIT_TABLE: A = table (0 sprite attributes, 1 sprite patterns, 2 names, 3 patterns,
; 4 colours), HL = VRAM address. Sets the table's base register and keeps HL at 0x73F2 + 2A.
; In graphics II the pattern and colour registers get their full index masks.
; Other table numbers are ignored.
init_table:
        cp 5
        ret nc
        ex de, hl
        ld hl, VRAM_ADDR_TABLE
        ld c, a
        ld b, 0
        add hl, bc
        add hl, bc
        ld (hl), e
        inc hl
        ld (hl), d
        or a
        jr z, init_sprite_attributes
        dec a
        jr z, init_sprite_patterns
        dec a
        jr z, init_names
        dec a
        jr z, init_patterns
init_colors:
        ld a, (VDP_R0_COPY)
        and 0x02
        jr z, init_colors_g1
        ld a, d                     ; graphics II: 0x7F or 0xFF
        and 0x20
        rlca
        rlca
        or 0x7F
        ld c, a
        ld b, 3
        jp write_register
init_colors_g1:
        ld a, e                     ; address >> 6
        rla
        ld c, d
        rl c
        rla
        rl c
        ld b, 3
        jp write_register
init_sprite_attributes:
        ld a, e                     ; address >> 7
        rla
        ld a, d
        rla
        and 0x7F
        ld c, a
        ld b, 5
        jp write_register
init_sprite_patterns:
        ld a, d                     ; address >> 11
        rrca
        rrca
        rrca
        and 0x07
        ld c, a
        ld b, 6
        jp write_register
init_names:
        ld a, d                     ; address >> 10
        rrca
        rrca
        and 0x0F
        ld c, a
        ld b, 2
        jp write_register
init_patterns:
        ld a, d                     ; address >> 11, graphics II with both mask bits
        rrca
        rrca
        rrca
        and 0x07
        ld c, a
        ld a, (VDP_R0_COPY)
        and 0x02
        jr z, init_patterns_write
        ld a, c
        and 0x04
        or 0x03
        ld c, a
init_patterns_write:
        ld b, 4
        jp write_register

; MODE_1: graphics I with patterns at 0x0000, names at 0x1800, sprite attributes at 0x1B00,
; colours at 0x2000 and sprite patterns at 0x3800; the display stays off.
mode_1:
        ld bc, 0x0000
        call write_register
        ld bc, 0x0100 + R1_BLANK
        call write_register
        ld a, 3
        ld hl, 0x0000
        call init_table
        ld a, 2
        ld hl, NAME_TABLE
        call init_table
        ld a, 0
        ld hl, 0x1B00
        call init_table
        ld a, 4
        ld hl, COLOR_TABLE
        call init_table
        ld a, 1
        ld hl, 0x3800
        jp init_table

; LOAD_ASCII: copies the character set 0x1D-0x7F to its places in the pattern table.
load_ascii:
        ld hl, (VRAM_ADDR_TABLE + 6)
        ld de, FONT_FIRST * 8
        add hl, de
        ex de, hl
        ld hl, FONT_ADDRESS
        ld bc, FONT_GLYPHS * 8
        jp write_vram

; TURN_OFF_SOUND: the three tones and the noise to full attenuation.
turn_off_sound:
        ld a, 0x9F
        out (PSG_PORT), a
        ld a, 0xBF
        out (PSG_PORT), a
        ld a, 0xDF
        out (PSG_PORT), a
        ld a, 0xFF
        out (PSG_PORT), a
        ret

; RAND_GEN: HL = the next value of a 16-bit xorshift generator seeded at 0x73C8, A = L.
; The generator runs through all 65,535 non-zero states; a state of 0 (a program may seed
; it so) would stay 0, so it steps on from 1 instead.
rand_gen:
        ld hl, (RAND_NUM)
        ld a, h
        or l
        jr nz, rand_gen_step
        inc l
rand_gen_step:
        ld a, h
        rra
        ld a, l
        rra
        xor h
        ld h, a
        ld a, l
        rra
        ld a, h
        rra
        xor l
        ld l, a
        xor h
        ld h, a
        ld (RAND_NUM), hl
        ld a, l
        ret
