; Name-rectangle helpers at fixed addresses (included by startup.asm at 0x080B): PUT_FRAME
; 0x080B, GET_BKGRND 0x0898 and CALC_OFFSET 0x08C0. Each must start exactly at its address.

; PUT_FRAME: HL = names in CPU memory (row after row), D = row, E = column (both signed: a
; rectangle may start above or left of the screen), B = height, C = width. Writes the part of
; the rectangle that lies on the screen into the name table at VRAM_ADDR_TABLE's address;
; parts above row 0, left of column 0, beyond column 31 or below row 23 are not drawn, so
; they never reach the tables around the names.
put_frame:
        ld ix, write_vram

; Moves the visible part of a rectangle of names between HL's buffer and the screen with
; IX = write_vram or read_vram; registers as for PUT_FRAME. The buffer advances by the whole
; width on each row, also where the rectangle leaves the screen. IYH keeps the visible width.
frame_rectangle:
        ld a, c
        or a
        ret z
        ld a, e
        or a
        jp p, frame_rectangle_from_left
        neg                         ; columns left of the screen
        cp c
        ret nc
        ld e, a
        add a, l
        ld l, a
        adc a, h
        sub l
        ld h, a                     ; the first name that shows
        ld a, c
        sub e
        ld e, 0
        jr frame_rectangle_width
frame_rectangle_from_left:
        cp 32
        ret nc
        ld a, 32
        sub e                       ; columns from E to the right edge
        cp c
        jr c, frame_rectangle_width
        ld a, c
frame_rectangle_width:
        cp 33
        jr c, frame_rectangle_rows
        ld a, 32
frame_rectangle_rows:
        push af
        pop iy
frame_rectangle_row:
        ld a, d
        or a
        jp m, frame_rectangle_next  ; above the screen
        cp 24
        ret nc
        push bc
        push de
        push hl
        call name_cell
        ex de, hl
        pop hl
        push hl
        push iy
        pop bc
        ld c, b
        ld b, 0
        call frame_rectangle_move
        pop hl
        pop de
        pop bc
frame_rectangle_next:
        ld a, l
        add a, c
        ld l, a
        adc a, h
        sub l
        ld h, a
        inc d
        djnz frame_rectangle_row
        ret

frame_rectangle_move:
        jp (ix)

        fixed 0x0898
; GET_BKGRND: the same registers as PUT_FRAME; copies the rectangle of names from the screen
; into HL's buffer. Buffer bytes of parts beyond the screen's edges are left as they are.
get_bkgrnd:
        ld ix, read_vram
        jp frame_rectangle

        fixed 0x08C0
; CALC_OFFSET: D = row, E = column -> DE = 32 * row + column, the place's offset in the name
; table. The table's base is not added: kits add the address they keep at VRAM_ADDR_TABLE
; themselves. BC and HL are kept (kits keep values in them across the call).
calc_offset:
        push hl
        ld l, d
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, hl
        ld d, 0
        add hl, de
        ex de, hl
        pop hl
        ret

; HL = the name table address of row D, column E: CALC_OFFSET's offset from the table's base
; at VRAM_ADDR_TABLE. Keeps BC and DE.
name_cell:
        push de
        call calc_offset
        ld hl, (VRAM_ADDR_TABLE + 2 * TABLE_NAMES)
        add hl, de
        pop de
        ret
