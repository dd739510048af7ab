; VRAM table services (included by startup.asm): GET_VRAM, PUT_VRAM, INIT_SPR_ORDER and
; WR_SPR_NM_TBL, and the entry geometry of the five tables that the pattern transforms share.
;
; The sprite-order table (header pointer 0x8004) maps sprite numbers to VRAM sprite slots: its
; byte n is the slot (0-31) that sprite n of the program's sprite table (header pointer 0x8002,
; 4 bytes per sprite) is written to. Rotating it changes which sprite the video chip draws
; first, which is how programs share the four sprites a line can show.

; Shape of each table's entries, by table code: kind in the high nibble (0 plain bytes,
; 1 an 8x8 generator, 2 the 8 row colours of a graphics II pattern), log2 of the entry size in
; the low nibble. The colour table has one byte per group of 8 patterns in graphics I and one
; byte per pattern row in graphics II.
table_shapes:
        defb 0x02               ; sprite attributes: 4 bytes
        defb 0x13               ; sprite generators: 8 bytes
        defb 0x00               ; names: 1 byte
        defb 0x13               ; pattern generators: 8 bytes
        defb 0x00               ; colours in graphics I: 1 byte
SHAPE_COLOURS_G2        equ 0x23

; Where an entry of a table lies. A = table code 0-4, DE = entry number -> DE = VRAM address
; (the table's base in VRAM_ADDR_TABLE plus the entry's offset), B = log2 of the entry size,
; C = kind of entry as in table_shapes. A and HL are kept.
table_entry:
        push hl
        push af
        ld hl, table_shapes
        ld c, a
        ld b, 0
        add hl, bc
        ld c, (hl)
        cp TABLE_COLOURS
        jr nz, table_entry_shape
        ld a, (VDP_R0_COPY)
        and 0x02
        jr z, table_entry_shape
        ld c, SHAPE_COLOURS_G2
table_entry_shape:
        ld a, c
        and 0x0F
        ld b, a
        ex de, hl               ; HL = entry number
        jr z, table_entry_base
table_entry_scale:
        add hl, hl
        dec a
        jr nz, table_entry_scale
table_entry_base:
        pop af
        push af
        push hl                 ; offset in the table
        ld hl, VRAM_ADDR_TABLE
        ld e, a
        ld d, 0
        add hl, de
        add hl, de
        ld e, (hl)
        inc hl
        ld d, (hl)
        pop hl
        add hl, de
        ex de, hl
        ld a, c
        rrca
        rrca
        rrca
        rrca
        and 0x0F
        ld c, a
        pop af
        pop hl
        ret

; GET_VRAM: A = table code, DE = first entry, HL = RAM buffer, IY = number of entries.
; Copies the entries from VRAM into the buffer; entry sizes as in table_shapes. IY is kept in
; SAVED_COUNT. Unknown table codes do nothing.
get_vram:
        ld (SAVED_COUNT), iy
        ld ix, read_vram
        jr vram_entries

; PUT_VRAM: A = table code, DE = first entry, HL = RAM buffer, IY = number of entries.
; Writes the buffer's entries to VRAM and keeps IY in SAVED_COUNT. With MUX_SPRITES non-zero,
; sprite attributes go through the sprite-order table instead (put_sprites_ordered).
put_vram:
        ld (SAVED_COUNT), iy
        ld ix, write_vram
        or a
        jr nz, vram_entries
        ld a, (MUX_SPRITES)
        or a
        jr nz, put_sprites_ordered
vram_entries:
        cp TABLE_COLOURS + 1
        ret nc
        call table_entry
        push iy
        ex (sp), hl             ; HL = entries, the buffer on the stack
        inc b
        jr vram_entries_bytes
vram_entries_scale:
        add hl, hl
vram_entries_bytes:
        djnz vram_entries_scale
        ld b, h
        ld c, l
        pop hl
        jp (ix)

; PUT_VRAM of sprite attributes with MUX_SPRITES set: DE = first sprite, HL = buffer, IY =
; number of sprites. Sprite n's 4 bytes go to entry n of the program's sprite table, so that a
; later WR_SPR_NM_TBL writes them again, and at once to the VRAM slot that the order table
; gives for n. Sprites past 31 are not written.
put_sprites_ordered:
        push iy
        pop bc
put_sprites_ordered_next:
        ld a, b
        or c
        ret z
        ld a, d
        or a
        ret nz
        ld a, e
        cp 32
        ret nc
        push bc
        push de
        push hl
        add a, a
        add a, a
        ld c, a
        ld b, 0
        ld hl, (CART_SPRITE_TABLE)
        add hl, bc
        ex de, hl
        pop hl
        push hl
        ld bc, 4
        ldir
        ld hl, (CART_SPRITE_ORDER)
        pop bc                  ; the sprite's bytes
        pop de
        push de
        ld d, 0
        add hl, de
        ld a, (hl)
        ld h, b
        ld l, c
        call put_sprite_slot
        pop de
        inc de
        pop bc
        dec bc
        jr put_sprites_ordered_next

; Writes the 4 attribute bytes at HL to VRAM sprite slot A (0-31, higher bits ignored);
; HL advances by 4.
put_sprite_slot:
        push hl
        and 0x1F
        add a, a
        add a, a
        ld e, a
        ld d, 0
        ld hl, (VRAM_ADDR_TABLE + 2 * TABLE_SPRITE_ATTRIBUTES)
        add hl, de
        ex de, hl
        pop hl
        ld bc, 4
        jp write_vram

; INIT_SPR_ORDER: A = number of sprites. Sets the order table's first A bytes to 0, 1, 2 ...:
; every sprite in its own slot.
init_spr_order:
        or a
        ret z
        ld b, a
        ld hl, (CART_SPRITE_ORDER)
        xor a
init_spr_order_next:
        ld (hl), a
        inc hl
        inc a
        djnz init_spr_order_next
        ret

; WR_SPR_NM_TBL: A = number of sprites. Writes sprites 0 to A-1 of the program's sprite table
; to VRAM, sprite n to the slot in byte n of the order table (its low 5 bits). Called in the
; frame interrupt, so it is written for speed: sprites that go to consecutive slots (the order
; INIT_SPR_ORDER leaves, or that order rotated) form a run that takes one VRAM address and
; then its bytes back to back. A run is found by comparing the order bytes that follow its
; first one with the slots after the first; the comparison may read up to 31 bytes past the
; order table's last sprite, and what it finds there is cut back to the sprites asked for and
; to slot 31. Sprite bytes are written by the alternate registers (HL' the next sprite's
; bytes, C' the data port), which are given back as they were; the main ones keep the order
; pointer, the count and the table's base. IY jumps into the unrolled writes.
SPR_SCAN_HALF   equ 15                  ; comparisons that reach the scan's relay
SPR_PAD         equ 9                   ; bytes that put the writes' end where they must be

        defs SPR_PAD, 0xFF

; A run of one sprite (the next one's slot does not follow on): its 4 bytes at once.
; HL = the next sprite's order byte, B = sprites left, this one included. The sprites after
; it are taken one by one while their slots do not follow on (spr_singles), where the base
; lets the slot's address be had without a carry into its high byte.
spr_single:
        exx
        outi
        outi
        outi
        outi
        exx
        dec b
        jp z, spr_done
        ld a, e
        cp 0x100 - 31 * 4
        jp nc, spr_run              ; a slot's offset may carry into the high byte
        ld a, d                     ; the high byte as the chip takes it, from now on
        and 0x3F
        or 0x40
        ld d, a
; HL = a sprite's order byte, B = sprites left (1 or more), D = the address's high byte.
spr_singles:
        ld a, (hl)
        and 0x1F
        ld c, a
        add a, a
        add a, a
        add a, e
        out (VDP_CTRL), a
        ld a, d
        out (VDP_CTRL), a
        ld a, c
        inc hl
        inc a
        cp (hl)
        jr z, spr_singles_run
        exx
        outi
        outi
        outi
        outi
        exx
        dec b
        jp nz, spr_singles
        jp spr_done
spr_singles_run:                    ; the next sprite follows on: a run from this one
        ld c, l
        dec c
        jp spr_run_joined

; The first comparisons' way out of the scan, out of a relative jump's reach otherwise: the
; start of spr_scan_stop.
spr_scan_relay:
        cp 33
        jp c, spr_run_length
        jp spr_scan_trim

wr_spr_nm_tbl:
        or a
        ret z
        ld b, a
        exx                         ; the alternate registers are the caller's: kept
        push bc
        push hl
        ld hl, (CART_SPRITE_TABLE)
        ld c, VDP_DATA
        exx
        ld iyh, spr_writes / 256    ; the page of every entry into the writes
        ld hl, (CART_SPRITE_ORDER)
        ld de, (VRAM_ADDR_TABLE + 2 * TABLE_SPRITE_ATTRIBUTES)
; HL = the order byte of a run's first sprite, B = sprites left (1 or more), DE = the base.
spr_run:
        ld a, (hl)
        and 0x1F
        ld c, a
        add a, a
        add a, a
        add a, e
        out (VDP_CTRL), a
        ld a, d
        adc a, 0
        and 0x3F
        or 0x40
        out (VDP_CTRL), a
        ld a, c                     ; the slot the next sprite must have to join the run
        ld c, l
        inc hl
        inc a
        cp (hl)
        jr nz, spr_single
spr_run_joined:
        rept SPR_SCAN_HALF - 1
        inc hl
        inc a
        cp (hl)
        jr nz, spr_scan_relay
        endm
        rept 31 - SPR_SCAN_HALF
        inc hl
        inc a
        cp (hl)
        jr nz, spr_scan_stop
        endm
        inc hl
        inc a
; HL = the order byte after the run, A = the first slot plus the run's length, C = the low
; byte of the run's start. A run that passed slot 31 (order bytes over 31 that happened to
; follow on) ends at 31; one that holds more sprites than are left, with the last of them.
spr_scan_stop:
        cp 33
        jp c, spr_run_length
spr_scan_trim:
        sub 32
        push de
        ld e, a
        ld d, 0
        or a
        sbc hl, de
        pop de
spr_run_length:
        ld a, c
        sub l
        ld c, a                     ; minus the sprites in the run
        add a, b
        ld b, a                     ; sprites after the run; carry unless fewer are left
        jr c, spr_run_write
        push de
        ld e, a
        ld d, 0xFF
        add hl, de
        pop de
        ld a, c
        sub b
        ld c, a                     ; minus the sprites left
        ld b, 0
; -C sprites (1-32) from HL' to the VRAM address set: the entry into the unrolled writes is
; 8 bytes of code per sprite before their end, which is the start of a page.
spr_run_write:
        ld a, c
        add a, a
        add a, a
        add a, a
        ld iyl, a
        exx
        jp (iy)
spr_writes:
        rept 128
        outi
        endm
spr_writes_end:
        if (spr_writes_end and 0xFF) != 0
        .error the unrolled writes must end at the start of a page: change SPR_PAD
        endif
        exx
        inc b
        dec b
        jp nz, spr_run
spr_done:
        exx
        pop hl
        pop bc
        exx
        ret
