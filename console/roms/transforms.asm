; Pattern transforms (included by startup.asm): REFLECT_VERTICAL, REFLECT_HORIZONTAL,
; ROTATE_90 and ENLARGE. A = table code, DE = first source entry, HL = first destination
; entry, BC = count; entries are numbered within the table as for PUT_VRAM.
;
; Generators (tables 1 and 3) are transformed as 8x8 pictures, row 0 at the top and bit 7 at
; the left. In graphics II a pattern's 8 colour bytes (table 4) belong to its rows and follow
; them: a top-bottom reflection reverses them, a left-right reflection keeps them, and since
; a rotated pattern's rows mix all the old rows' colours, a rotation keeps them too. Sprite
; attributes, names and the graphics I colour table hold no picture: every transform copies
; their entries one for one.
;
; ENLARGE doubles each generator into 4 at the destination, in the order a 16x16 sprite takes
; its generators: top-left, bottom-left, top-right, bottom-right; graphics II colour rows are
; doubled into the same 4 entries (the top ones take rows 0-3, each twice, the bottom ones
; rows 4-7). The destination advances by 4 entries per source entry.
;
; Each entry is read whole into a buffer on the caller's stack before its result is written,
; so the destination may be the source range itself. ENLARGE works from the last entry back
; for the same reason: in place, entry k's results never reach the entries below k that are
; still to be read.

; Per transform: the generator routine, the graphics II colour routine, the result size.
transform_mirror:
        defw mirror_columns, copy_rows
        defb 8
transform_flip:
        defw flip_rows, flip_rows
        defb 8
transform_rotate:
        defw rotate_right, copy_rows
        defb 8
transform_enlarge:
        defw enlarge_pattern, enlarge_colours
        defb 32

reflect_vertical:
        ld iy, transform_mirror
        jr transform

reflect_horizontal:
        ld iy, transform_flip
        jr transform

rotate_90:
        ld iy, transform_rotate
        jr transform

enlarge:
        ld iy, transform_enlarge

; The stack frame of a transform, at IX.
TF_IN           equ 0       ; the source entry (8 bytes)
TF_OUT          equ 8       ; its result (up to 32 bytes)
TF_SOURCE       equ 40      ; VRAM address of the next source entry
TF_RESULT       equ 42      ; VRAM address of the next result
TF_COUNT        equ 44      ; entries left
TF_ROUTINE      equ 46      ; HL = entry, DE = result
TF_SIZE         equ 48      ; bytes per source entry
TF_RESULT_SIZE  equ 49      ; bytes per result
TF_BACKWARDS    equ 50      ; non-zero: from the last entry back
TF_FRAME        equ 51
TF_DESTINATION  equ TF_FRAME ; the destination entry, pushed first

; A = table code, DE = first source entry, HL = first destination entry, BC = count,
; IY = the transform's routines.
transform:
        cp TABLE_COLOURS + 1
        ret nc
        push hl
        ld hl, -TF_FRAME
        add hl, sp
        ld sp, hl
        push hl
        pop ix
        ld (ix + TF_COUNT), c
        ld (ix + TF_COUNT + 1), b
        call table_entry
        ld (ix + TF_SOURCE), e
        ld (ix + TF_SOURCE + 1), d
        ld e, (ix + TF_DESTINATION)
        ld d, (ix + TF_DESTINATION + 1)
        call table_entry
        ld (ix + TF_RESULT), e
        ld (ix + TF_RESULT + 1), d
        inc b
        ld a, 0x80
transform_size:
        rlca
        djnz transform_size
        ld (ix + TF_SIZE), a
        ld (ix + TF_RESULT_SIZE), a
        ld (ix + TF_BACKWARDS), b
        ld hl, copy_rows        ; plain entries: copied
        dec c
        jp m, transform_ready
        push iy
        pop hl
        jr z, transform_kind
        inc hl                  ; graphics II colours: the second routine
        inc hl
transform_kind:
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ld a, (iy + 4)
        ld (ix + TF_RESULT_SIZE), a
        cp 8
        jr z, transform_ready
        ; Enlarging: start at the last entry, 8 bytes per source and 32 per result.
        ld (ix + TF_BACKWARDS), a
        push hl
        ld l, (ix + TF_COUNT)
        ld h, (ix + TF_COUNT + 1)
        ld a, h
        or l
        jr z, transform_no_entries
        dec hl
        add hl, hl
        add hl, hl
        add hl, hl
        ld e, (ix + TF_SOURCE)
        ld d, (ix + TF_SOURCE + 1)
        ex de, hl
        add hl, de
        ld (ix + TF_SOURCE), l
        ld (ix + TF_SOURCE + 1), h
        ex de, hl
        add hl, hl
        add hl, hl
        ld e, (ix + TF_RESULT)
        ld d, (ix + TF_RESULT + 1)
        add hl, de
        ld (ix + TF_RESULT), l
        ld (ix + TF_RESULT + 1), h
transform_no_entries:
        pop hl
transform_ready:
        ld (ix + TF_ROUTINE), l
        ld (ix + TF_ROUTINE + 1), h
transform_next:
        ld a, (ix + TF_COUNT)
        or (ix + TF_COUNT + 1)
        jr z, transform_done
        push ix
        pop hl                  ; TF_IN
        ld e, (ix + TF_SOURCE)
        ld d, (ix + TF_SOURCE + 1)
        ld c, (ix + TF_SIZE)
        ld b, 0
        call read_vram
        push ix
        pop hl
        ld de, TF_OUT
        add hl, de
        ex de, hl               ; DE = TF_OUT
        push ix
        pop hl                  ; HL = TF_IN
        call transform_call
        push ix
        pop hl
        ld de, TF_OUT
        add hl, de
        ld e, (ix + TF_RESULT)
        ld d, (ix + TF_RESULT + 1)
        ld c, (ix + TF_RESULT_SIZE)
        ld b, 0
        call write_vram
        ld a, (ix + TF_BACKWARDS)
        ld l, (ix + TF_SOURCE)
        ld h, (ix + TF_SOURCE + 1)
        ld e, (ix + TF_SIZE)
        call transform_step
        ld (ix + TF_SOURCE), l
        ld (ix + TF_SOURCE + 1), h
        ld l, (ix + TF_RESULT)
        ld h, (ix + TF_RESULT + 1)
        ld e, (ix + TF_RESULT_SIZE)
        call transform_step
        ld (ix + TF_RESULT), l
        ld (ix + TF_RESULT + 1), h
        ld l, (ix + TF_COUNT)
        ld h, (ix + TF_COUNT + 1)
        dec hl
        ld (ix + TF_COUNT), l
        ld (ix + TF_COUNT + 1), h
        jr transform_next
transform_done:
        ld hl, TF_FRAME + 2
        add hl, sp
        ld sp, hl
        ret

; Runs the entry's routine (HL = entry, DE = result).
transform_call:
        ld c, (ix + TF_ROUTINE)
        ld b, (ix + TF_ROUTINE + 1)
        push bc
        ret

; HL += E, or HL -= E when A is non-zero; A is kept.
transform_step:
        ld d, 0
        or a
        jr nz, transform_step_back
        add hl, de
        ret
transform_step_back:
        sbc hl, de              ; carry is clear after the OR
        ret

; The 8 bytes at HL copied to DE.
copy_rows:
        ld bc, 8
        ldir
        ret

; Left-right mirror: each row's bits reversed.
mirror_columns:
        ld b, 8
mirror_columns_row:
        ld c, (hl)
        ld a, 1                 ; a marker bit that leaves through carry after 8 bits
mirror_columns_bit:
        rr c
        rla
        jr nc, mirror_columns_bit
        ld (de), a
        inc hl
        inc de
        djnz mirror_columns_row
        ret

; Top-bottom: the rows in reverse order.
flip_rows:
        ld bc, 7
        add hl, bc
        ld b, 8
flip_rows_next:
        ld a, (hl)
        ld (de), a
        dec hl
        inc de
        djnz flip_rows_next
        ret

; A quarter turn clockwise: result row r is the source's column r read from the bottom row
; up, so the left column becomes the top row.
rotate_right:
        ld bc, 7
        add hl, bc              ; the bottom row gives each result row's leftmost pixel
        ld c, 8
rotate_right_row:
        ld a, (hl)
        push de
        ld b, 8
rotate_right_bit:
        rla                     ; source column 0 (bit 7) to result row 0 first
        ex de, hl
        rl (hl)
        ex de, hl
        inc de
        djnz rotate_right_bit
        pop de
        dec hl
        dec c
        jr nz, rotate_right_row
        ret

; Doubles a generator: each source pixel becomes 2x2. Row r's left half goes to result rows
; 2r and 2r+1 of the left column (bytes 0-15: top-left, then bottom-left), its right half to
; the same rows of the right column (bytes 16-31).
enlarge_pattern:
        ld b, 8
enlarge_pattern_row:
        push bc
        ld c, (hl)
        inc hl
        push hl
        ld b, 8
enlarge_pattern_bit:
        sla c
        push af
        adc hl, hl              ; each bit twice into HL: H = left half, L = right half
        pop af
        adc hl, hl
        djnz enlarge_pattern_bit
        call enlarge_store
        pop hl
        pop bc
        djnz enlarge_pattern_row
        ret

; Doubles a graphics II pattern's colour rows into the 4 results' rows.
enlarge_colours:
        ld b, 8
enlarge_colours_row:
        ld a, (hl)
        inc hl
        push hl
        ld h, a
        ld l, a
        call enlarge_store
        pop hl
        djnz enlarge_colours_row
        ret

; H twice at DE (left column), L twice at DE + 16 (right column); DE advances by 2 and BC is
; kept.
enlarge_store:
        push bc
        ex de, hl
        ld (hl), d
        inc hl
        ld (hl), d
        push hl
        ld bc, 15
        add hl, bc
        ld (hl), e
        inc hl
        ld (hl), e
        pop hl
        inc hl
        ex de, hl
        pop bc
        ret
