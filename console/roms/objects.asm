; The object system (included by startup.asm): ACTIVATE and PUTOBJ for semi-mobile, mobile,
; sprite and complex objects.
;
; Records (words little-endian; positions in pixels, signed 16-bit):
;   object        +0 graphics (word), +2 status (word), then by type:
;                 semi-mobile -; mobile +4 OLD_SCREEN (word), +6 first generator name;
;                 sprite +4 sprite index; complex +4 one object address per component
;   status (RAM)  +0 frame number, +1 X, +3 Y, +5 next-generator pointer (not used here)
;   graphics      +0 type: bits 3-0 = 0 semi-mobile, 1 mobile, 3 sprite, 4 complex
;     semi-mobile +1 first generator name, +2 number of generators, +3 generators, +5 one
;                 frame address per frame; a frame is {width, height in names, the names row
;                 by row}; type bits: 0x10 one colour byte per generator in graphics II,
;                 0x80 / 0x40 / 0x20 load into the top / middle / bottom third (none: all)
;     mobile      +1 number of generators, +2 NEWGEN (72 bytes of RAM), +4 generators, +6 one
;                 frame address per frame; a frame is {4 names: top left, bottom left, top
;                 right, bottom right (the order of a 16x16 sprite's quarters), colour}
;     sprite      +1 first generator, +2 generators, +4 number of generators, +5 frame table:
;                 2 bytes per frame {colour, generator name}
;     complex     type bits 7-4 = number of components; then per component: the address of
;                 a byte per frame (the component's frame) and the address of 4 bytes per
;                 frame (the component's X and Y offset from the complex object)
;   OLD_SCREEN    +0 column, +1 row (signed) of the 3x3 names saved, then the 9 names row by
;                 row; column 0x80 = nothing saved
;
; ACTIVATE with carry set moves generators to VRAM: a sprite's into the sprite generators at
; its first generator, a semi-mobile's patterns to the pattern table at its first generator
; and the colours that follow them in the generator list (graphics I: one byte per generator,
; written to its group of 8 names; graphics II: 8 bytes per generator, or 1 with type bit
; 0x10). A mobile object's figure stays in its generator list and is composed at each PUTOBJ.
;
; PUTOBJ draws the object's current frame at its status position:
; - semi-mobile: the frame's names at column X/8, row Y/8; names off the screen are skipped.
; - mobile: the 2x2-name figure at any pixel position over a 3x3-name area. The names saved in
;   OLD_SCREEN are kept aside and the 9 names of the new area saved there (where it overlaps
;   the old area, the names saved under the object); the 9 area generators are built in NEWGEN
;   (row by row) and written to the pattern table at the first generator name; only then do
;   the old names go back and the area's names become first .. first + 8, so the figure is off
;   the screen only briefly. The frame's colour goes to their colour entries (graphics I: the
;   groups of 8 names they fall in). B = 0: the figure's pixels are added over the
;   background's generators; B non-zero: the figure alone. Frame names from first to first +
;   number of generators - 1 are the generators in that order (the names ACTIVATE would give
;   them); other names index the generator list directly. Other background names inside
;   first .. first + 8 count as blank.
; - sprite: attribute bytes Y - 1 (the chip draws a sprite one line below its Y byte), X, the
;   frame's generator and its colour, staged in the first 4 bytes of WORK_BUFFER and written by
;   PUT_VRAM as the object's sprite index (so through the sprite order with MUX_SPRITES set).
;   X from -32 to -1 sets the early clock bit with X + 32. A sprite wholly outside X -32..255
;   or Y -32..191 gets Y byte 0xC0 (below the screen), so the 0xD0 end mark is never written.
; - complex: each component's status gets its frame and the complex position plus its offset
;   for the complex object's frame, then the component is drawn with the same B.
; Whatever is off the screen is clipped.

OBJ_GRAPHICS    equ 0
OBJ_STATUS      equ 2
OBJ_SPRITE      equ 4
OBJ_OLD_SCREEN  equ 4
OBJ_FIRST_GEN   equ 6
OBJ_COMPONENTS  equ 4

OLD_NONE        equ 0x80
HIDDEN_Y        equ 0xC0
MOBILE_GENS     equ 9

; ACTIVATE: HL = object; carry set also moves its generators to VRAM.
activate:
        sbc a, a
        ld c, a                     ; 0xFF: move generators
        push hl
        pop ix
        ld l, (ix + OBJ_GRAPHICS)
        ld h, (ix + OBJ_GRAPHICS + 1)
        ld a, (hl)
        and 0x0F
        jr z, activate_semi
        dec a
        jr z, activate_mobile
        sub 2
        jr z, activate_sprite
        dec a
        ret nz
; Complex: each component in turn, with the same carry.
        ld a, (hl)
        rrca
        rrca
        rrca
        rrca
        and 0x0F
        ret z
        ld b, a
        push ix
        pop hl
        ld de, OBJ_COMPONENTS
        add hl, de
activate_complex_loop:
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        push bc
        push hl
        ex de, hl
        ld a, c
        rra
        call activate
        pop hl
        pop bc
        djnz activate_complex_loop
        ret

; Mobile: nothing saved yet, so the first PUTOBJ puts nothing back.
activate_mobile:
        ld l, (ix + OBJ_OLD_SCREEN)
        ld h, (ix + OBJ_OLD_SCREEN + 1)
        ld (hl), OLD_NONE
        ret

; Sprite: its generators to the sprite generator table at its first generator.
activate_sprite:
        inc c
        ret nz
        push hl
        pop iy
        ld l, (iy + 1)
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        ld de, (VRAM_ADDR_TABLE + 2 * TABLE_SPRITE_GENERATORS)
        add hl, de
        ex de, hl
        ld l, (iy + 4)
        call times_8                ; BC = generators * 8
        ld l, (iy + 2)
        ld h, (iy + 3)
        jp write_vram

; Semi-mobile: patterns and colours to the pattern and colour tables.
activate_semi:
        inc c
        ret nz
        push hl
        pop iy
        ld l, (iy + 2)
        call times_8                ; BC = pattern bytes
        ld a, (VDP_R0_COPY)
        and 0x02
        jr nz, activate_semi_g2
        ld e, 0
        call semi_patterns          ; HL = the colour bytes after the patterns
        ld b, (iy + 2)
        ld c, (iy + 1)
activate_semi_g1:
        ld a, c
        rrca
        rrca
        rrca
        and 0x1F
        push hl
        ld hl, (VRAM_ADDR_TABLE + 2 * TABLE_COLOURS)
        add a, l
        ld l, a
        adc a, h
        sub l
        ld h, a
        ex (sp), hl
        ld a, (hl)
        inc hl
        ex (sp), hl
        call vram_poke
        pop hl
        inc c
        djnz activate_semi_g1
        ret
activate_semi_g2:
        ld a, (iy + 0)
        and 0xE0
        jr nz, activate_semi_thirds
        ld a, 0xE0
activate_semi_thirds:
        ld d, a                     ; bit 7 top, 6 middle, 5 bottom
        ld e, 0                     ; the third's offset / 256: 0, 8, 16
activate_semi_third:
        sla d
        jr nc, activate_semi_next
        push de
        push bc
        call semi_patterns
        pop bc
        pop de
        push de
        push bc
        call semi_colours_g2
        pop bc
        pop de
activate_semi_next:
        ld a, e
        add a, 8
        ld e, a
        cp 24
        jr nz, activate_semi_third
        ret

; BC = L * 8.
times_8:
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        ld b, h
        ld c, l
        ret

; HL = 8 * first generator of graphics IY + the table address at HL, with E * 256 added.
semi_place:
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ld a, h
        add a, e
        ld h, a
        push de
        ld e, (iy + 1)
        ld d, 0
        ex de, hl
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, de
        pop de
        ret

; Writes the BC pattern bytes of graphics IY to the pattern table (third E * 256); HL = the
; colour bytes after them.
semi_patterns:
        push bc
        ld hl, VRAM_ADDR_TABLE + 2 * TABLE_PATTERNS
        call semi_place
        ex de, hl
        ld l, (iy + 3)
        ld h, (iy + 4)
        push hl
        call write_vram
        pop hl
        pop bc
        add hl, bc
        ret

; Graphics II colours of graphics IY (after its BC pattern bytes at HL) to the colour table
; (third E * 256): 8 bytes per generator, or one repeated 8 times with type bit 0x10.
semi_colours_g2:
        push hl
        ld hl, VRAM_ADDR_TABLE + 2 * TABLE_COLOURS
        call semi_place
        ex de, hl
        pop hl
        bit 4, (iy + 0)
        jp z, write_vram
        ld b, (iy + 2)
semi_colours_one:
        push bc
        push de
        push hl
        ld a, (hl)
        ex de, hl
        ld de, 8
        call fill_vram
        pop hl
        pop de
        inc hl
        ex de, hl
        ld bc, 8
        add hl, bc
        ex de, hl
        pop bc
        djnz semi_colours_one
        ret

; Draws object IX with combination B now.
draw_object:
        ld l, (ix + OBJ_GRAPHICS)
        ld h, (ix + OBJ_GRAPHICS + 1)
        ld a, (hl)
        and 0x0F
        jr z, draw_semi
        dec a
        jp z, draw_mobile
        sub 2
        jp z, draw_sprite
        dec a
        jp z, draw_complex
        ret

; C = frame, DE = X, HL = Y of object IX.
object_status:
        ld l, (ix + OBJ_STATUS)
        ld h, (ix + OBJ_STATUS + 1)
        ld c, (hl)
        inc hl
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ret

; A = HL / 8 rounded down (HL signed), as a signed byte; 0x80 when it does not fit one.
cell_of:
        sra h
        rr l
        sra h
        rr l
        sra h
        rr l
        ld a, l
        rla
        ld a, h
        adc a, 0                    ; zero when H is L's sign extended
        ld a, l
        ret z
        ld a, OLD_NONE
        ret

; A = the VRAM byte at HL.
vram_peek:
        ld a, l
        out (VDP_CTRL), a
        ld a, h
        and 0x3F
        out (VDP_CTRL), a
        in a, (VDP_DATA)
        ret

; Writes A to VRAM at HL. Keeps every register but F.
vram_poke:
        push af
        call vram_write_hl
        pop af
        out (VDP_DATA), a
        ret

; HL = HL + A.
add_hl_a:
        add a, l
        ld l, a
        adc a, h
        sub l
        ld h, a
        ret

; HL = the frame address at the frame table IY + 5 for frame C.
frame_address:
        push iy
        pop hl
        ld a, 5
        call add_hl_a
        ld b, 0
        add hl, bc
        add hl, bc
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ret

; Semi-mobile (HL = graphics): the frame's names at column X/8, row Y/8.
draw_semi:
        push hl
        pop iy
        call object_status
        push hl
        ex de, hl
        call cell_of
        ld e, a
        pop hl
        call cell_of
        ld d, a
        call frame_address
        ld c, (hl)                  ; width
        inc hl
        ld b, (hl)                  ; height
        inc hl
        ld a, b
        or a
        ret z
        ld a, c
        or a
        ret z
draw_semi_row:
        push bc
        push de
        ld b, c
draw_semi_name:
        ld a, d
        cp 24
        jr nc, draw_semi_skip
        ld a, e
        cp 32
        jr nc, draw_semi_skip
        push hl
        call name_cell
        ex (sp), hl
        ld a, (hl)
        ex (sp), hl
        call vram_poke
        pop hl
draw_semi_skip:
        inc hl
        inc e
        djnz draw_semi_name
        pop de
        pop bc
        inc d
        djnz draw_semi_row
        ret

; Sprite (HL = graphics): the 4 attribute bytes through WORK_BUFFER to the attribute table.
draw_sprite:
        push hl
        pop iy
        call object_status          ; C = frame, DE = X, HL = Y
        push de
        ld de, 32
        add hl, de                  ; Y + 32: shown from 0 to 223
        ld b, HIDDEN_Y
        ld a, h
        or a
        jr nz, draw_sprite_x
        ld a, l
        cp 224
        jr nc, draw_sprite_x
        sub 33
        ld b, a                     ; Y - 1
draw_sprite_x:
        pop hl
        add hl, de                  ; X + 32: early clock below 32, plain up to 287
        ld e, 0
        ld a, h
        or a
        jr nz, draw_sprite_x_high
        ld a, l
        cp 32
        jr nc, draw_sprite_x_plain
        ld e, 0x80
        jr draw_sprite_x_done
draw_sprite_x_high:
        dec a
        jr nz, draw_sprite_hide
        ld a, l
        cp 32
        jr c, draw_sprite_x_plain
draw_sprite_hide:
        ld b, HIDDEN_Y
draw_sprite_x_plain:
        ld a, l
        sub 32
draw_sprite_x_done:
        ld d, a                     ; X byte
        ld l, (iy + 5)
        ld h, (iy + 6)
        ld a, c
        add a, a
        call add_hl_a
        ld a, (hl)                  ; colour
        or e
        ld c, a
        inc hl
        ld e, (hl)                  ; generator
        ld hl, (CART_WORK_BUFFER)
        ld (hl), b
        inc hl
        ld (hl), d
        inc hl
        ld (hl), e
        inc hl
        ld (hl), c
        ld e, (ix + OBJ_SPRITE)
        ld d, 0
        ld hl, (CART_WORK_BUFFER)
        ld iy, 1
        xor a
        jp put_vram                 ; through the sprite order with MUX_SPRITES

; Complex (HL = graphics): each component placed and drawn.
C_OBJECT        equ 0               ; the complex object
C_PAIR          equ 2               ; the component's (frames, offsets) pair in the graphics
C_NEXT          equ 4               ; the component's address in the object
C_COUNT         equ 6
C_COMB          equ 7
C_SIZE          equ 8

draw_complex:
        ld a, (hl)
        rrca
        rrca
        rrca
        rrca
        and 0x0F
        ret z
        inc hl
        ex de, hl
        ld hl, -C_SIZE
        add hl, sp
        ld sp, hl
        push ix
        push hl
        pop ix
        pop hl
        ld (ix + C_OBJECT), l
        ld (ix + C_OBJECT + 1), h
        ld (ix + C_PAIR), e
        ld (ix + C_PAIR + 1), d
        ld de, OBJ_COMPONENTS
        add hl, de
        ld (ix + C_NEXT), l
        ld (ix + C_NEXT + 1), h
        ld (ix + C_COUNT), a
        ld (ix + C_COMB), b
draw_complex_loop:
        ld l, (ix + C_NEXT)
        ld h, (ix + C_NEXT + 1)
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        ld (ix + C_NEXT), l
        ld (ix + C_NEXT + 1), h
        push de                     ; the component
        ex de, hl
        inc hl
        inc hl
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        push hl
        pop iy                      ; IY = the component's status
        ld l, (ix + C_OBJECT)
        ld h, (ix + C_OBJECT + 1)
        inc hl
        inc hl
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ld c, (hl)                  ; the complex frame
        ld b, 0
        inc hl
        push hl                     ; the complex X, Y
        ld l, (ix + C_PAIR)
        ld h, (ix + C_PAIR + 1)
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a                     ; HL = offsets, DE = frames
        ex de, hl
        add hl, bc
        ld a, (hl)
        ld (iy + 0), a
        ex de, hl
        add hl, bc
        add hl, bc
        add hl, bc
        add hl, bc
        ex de, hl                   ; DE = this frame's offsets
        pop hl
        ld a, (de)
        add a, (hl)
        ld (iy + 1), a
        inc de
        inc hl
        ld a, (de)
        adc a, (hl)
        ld (iy + 2), a
        inc de
        inc hl
        ld a, (de)
        add a, (hl)
        ld (iy + 3), a
        inc de
        inc hl
        ld a, (de)
        adc a, (hl)
        ld (iy + 4), a
        ld a, (ix + C_PAIR)
        add a, 4
        ld (ix + C_PAIR), a
        jr nc, draw_complex_draw
        inc (ix + C_PAIR + 1)
draw_complex_draw:
        ld b, (ix + C_COMB)
        pop hl
        push ix
        push hl
        pop ix
        call draw_object
        pop ix
        dec (ix + C_COUNT)
        jp nz, draw_complex_loop
        ld hl, C_SIZE
        add hl, sp
        ld sp, hl
        ret

; Mobile (HL = graphics, IX = object, B = combination).
M_OLD           equ 0               ; OLD_SCREEN
M_NEWGEN        equ 2
M_GENS          equ 4               ; the generator list
M_FRAME         equ 6               ; the frame: 4 names, colour
M_FIRST         equ 8               ; first generator name
M_NUMGEN        equ 9
M_COMB          equ 10
M_PX            equ 11              ; X and Y within the top-left cell
M_PY            equ 12
M_COL           equ 13              ; the new area's column and row
M_ROW           equ 14
M_AR            equ 15              ; composing: the area row of a figure row
M_FC8           equ 16              ; composing: 8 * the figure column
M_PREV          equ 17              ; the OLD_SCREEN area as it was: column, row, 9 names
M_SIZE          equ M_PREV + 2 + MOBILE_GENS

draw_mobile:
        push hl
        pop iy                      ; IY = graphics
        ld c, b
        ld hl, -M_SIZE
        add hl, sp
        ld sp, hl
        push ix
        push hl
        pop ix                      ; IX = the frame on the stack
        pop hl                      ; HL = the object
        ld (ix + M_COMB), c
        inc hl
        inc hl
        ld e, (hl)
        inc hl
        ld d, (hl)                  ; DE = status
        inc hl
        ld a, (hl)
        ld (ix + M_OLD), a
        inc hl
        ld a, (hl)
        ld (ix + M_OLD + 1), a
        inc hl
        ld a, (hl)
        ld (ix + M_FIRST), a
        ex de, hl
        ld c, (hl)                  ; frame number
        inc hl
        ld e, (hl)
        inc hl
        ld d, (hl)                  ; DE = X
        inc hl
        ld a, e
        and 7
        ld (ix + M_PX), a
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a                     ; HL = Y
        and 7
        ld (ix + M_PY), a
        call cell_of
        ld (ix + M_ROW), a
        ex de, hl
        call cell_of
        ld (ix + M_COL), a
        ld a, (iy + 1)
        ld (ix + M_NUMGEN), a
        ld a, (iy + 2)
        ld (ix + M_NEWGEN), a
        ld a, (iy + 3)
        ld (ix + M_NEWGEN + 1), a
        ld a, (iy + 4)
        ld (ix + M_GENS), a
        ld a, (iy + 5)
        ld (ix + M_GENS + 1), a
        inc iy                      ; the frame table starts at +6
        call frame_address
        ld (ix + M_FRAME), l
        ld (ix + M_FRAME + 1), h
        ; The saved area aside: the new one is saved over it, and the old names go back only
        ; just before the new ones are written, so the figure is off the screen briefly.
        push ix
        pop hl
        ld de, M_PREV
        add hl, de
        ex de, hl
        ld l, (ix + M_OLD)
        ld h, (ix + M_OLD + 1)
        ld bc, 2 + MOBILE_GENS
        ldir
        ; The new area: saved, its background generators into NEWGEN.
        ld l, (ix + M_NEWGEN)
        ld h, (ix + M_NEWGEN + 1)
        ld b, MOBILE_GENS * 8
draw_mobile_clear:
        ld (hl), 0
        inc hl
        djnz draw_mobile_clear
        ld l, (ix + M_OLD)
        ld h, (ix + M_OLD + 1)
        ld e, (ix + M_COL)
        ld (hl), e
        inc hl
        ld d, (ix + M_ROW)
        ld (hl), d
        ld iy, mobile_save
        call mobile_cells
        call mobile_compose
        call mobile_generators
        ld e, (ix + M_PREV)
        ld d, (ix + M_PREV + 1)
        ld iy, mobile_restore
        call mobile_cells
        ld e, (ix + M_COL)
        ld d, (ix + M_ROW)
        ld iy, mobile_name
        call mobile_cells
        ld hl, M_SIZE
        add hl, sp
        ld sp, hl
        ret

; Calls IY for each cell of the 3x3 area at row D, column E that lies on the screen, with
; HL = its name address and C = its number (3 * row + column); IY keeps BC, DE, IX and IY.
mobile_cells:
        ld c, 0
        ld b, 3
mobile_cells_row:
        push de
        push bc
        ld b, 3
mobile_cells_cell:
        ld a, d
        cp 24
        jr nc, mobile_cells_skip
        ld a, e
        cp 32
        jr nc, mobile_cells_skip
        call name_cell
        call mobile_call
mobile_cells_skip:
        inc c
        inc e
        djnz mobile_cells_cell
        ld a, c
        pop bc
        ld c, a
        pop de
        inc d
        djnz mobile_cells_row
        ret
mobile_call:
        jp (iy)

; HL = the address of saved name C in OLD_SCREEN.
mobile_saved:
        ld l, (ix + M_OLD)
        ld h, (ix + M_OLD + 1)
        ld a, c
        add a, 2
        jp add_hl_a

mobile_restore:
        push hl
        ld a, c
        call mobile_prev
        ld a, (hl)
        pop hl
        jp vram_poke

; HL = the address of name A in the area saved before (M_PREV).
mobile_prev:
        push ix
        pop hl
        add a, M_PREV + 2
        jp add_hl_a

mobile_name:
        ld a, (ix + M_FIRST)
        add a, c
        jp vram_poke

; Saves the name at HL as saved name C (where the object itself stands, the name saved under
; it) and copies its generator into NEWGEN cell C, unless the figure goes alone or the name is
; one of the object's own.
mobile_save:
        push bc
        push de
        push hl
        call vram_peek
        ld b, a
        sub (ix + M_FIRST)
        cp MOBILE_GENS
        jr nc, mobile_save_name
        call mobile_prev
        ld b, (hl)                  ; one of the object's own names: the name saved under it
mobile_save_name:
        call mobile_saved
        ld (hl), b
        pop hl
        ld a, (ix + M_COMB)
        or a
        jr nz, mobile_save_done
        ld a, b
        sub (ix + M_FIRST)
        cp MOBILE_GENS
        jr c, mobile_save_done
        ; The generator's third in graphics II: the name's offset / 256.
        ld de, (VRAM_ADDR_TABLE + 2 * TABLE_NAMES)
        or a
        sbc hl, de
        ld a, (VDP_R0_COPY)
        and 0x02
        jr z, mobile_save_third
        ld a, h
        add a, a
        add a, a
        add a, a
mobile_save_third:
        ld l, b
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        add a, h
        ld h, a
        ld de, (VRAM_ADDR_TABLE + 2 * TABLE_PATTERNS)
        add hl, de
        ex de, hl                   ; DE = the background generator
        ld l, c
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        ld c, (ix + M_NEWGEN)
        ld b, (ix + M_NEWGEN + 1)
        add hl, bc
        ld bc, 8
        call read_vram
mobile_save_done:
        pop de
        pop bc
        ret

; Adds the frame's 4 figure generators into NEWGEN, shifted by the pixel offsets.
mobile_compose:
        ld c, 0                     ; quarter: top left, bottom left, top right, bottom right
mobile_compose_quarter:
        ld l, (ix + M_FRAME)
        ld h, (ix + M_FRAME + 1)
        ld a, c
        call add_hl_a
        ld a, (hl)
        sub (ix + M_FIRST)
        cp (ix + M_NUMGEN)
        jr c, mobile_compose_index
        add a, (ix + M_FIRST)
mobile_compose_index:
        ld l, a
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl
        ld e, (ix + M_GENS)
        ld d, (ix + M_GENS + 1)
        add hl, de                  ; HL = the figure generator
        ld a, c
        and 1
        rlca
        rlca
        rlca
        add a, (ix + M_PY)
        ld (ix + M_AR), a
        ld a, c
        and 2
        rlca
        rlca
        ld (ix + M_FC8), a
        push bc
        ld b, 8
mobile_compose_row:
        push bc
        ld d, (hl)
        inc hl
        push hl
        ld e, 0
        ld b, (ix + M_PX)
        inc b
        jr mobile_compose_shifted
mobile_compose_shift:
        srl d
        rr e
mobile_compose_shifted:
        djnz mobile_compose_shift
        ld a, (ix + M_AR)
        inc (ix + M_AR)
        ld c, a
        and 0x18                    ; area row / 8 * 8
        ld b, a
        add a, a
        add a, b                    ; * 24: the cell row's first generator
        ld b, a
        ld a, c
        and 7
        add a, b
        add a, (ix + M_FC8)
        ld l, (ix + M_NEWGEN)
        ld h, (ix + M_NEWGEN + 1)
        call add_hl_a
        ld a, (hl)
        or d
        ld (hl), a
        ld a, 8
        call add_hl_a
        ld a, (hl)
        or e
        ld (hl), a
        pop hl
        pop bc
        djnz mobile_compose_row
        pop bc
        inc c
        ld a, c
        cp 4
        jr nz, mobile_compose_quarter
        ret

; NEWGEN to the pattern table at the first generator name (each third in graphics II) and the
; frame's colour to their colour entries.
mobile_generators:
        ld l, (ix + M_FRAME)
        ld h, (ix + M_FRAME + 1)
        ld a, 4
        call add_hl_a
        ld c, (hl)                  ; colour
        ld l, (ix + M_FIRST)
        ld h, 0
        add hl, hl
        add hl, hl
        add hl, hl                  ; 8 * first
        ld a, (VDP_R0_COPY)
        and 0x02
        jr nz, mobile_generators_g2
        push bc
        ld de, (VRAM_ADDR_TABLE + 2 * TABLE_PATTERNS)
        add hl, de
        ex de, hl
        ld l, (ix + M_NEWGEN)
        ld h, (ix + M_NEWGEN + 1)
        ld bc, MOBILE_GENS * 8
        call write_vram
        pop bc
        ; Graphics I: 9 names from first always span two groups of 8.
        ld a, (ix + M_FIRST)
        rrca
        rrca
        rrca
        and 0x1F
        ld hl, (VRAM_ADDR_TABLE + 2 * TABLE_COLOURS)
        call add_hl_a
        ld de, 2
        ld a, c
        jp fill_vram
mobile_generators_g2:
        ld b, 3
mobile_generators_third:
        push bc
        push hl
        ld de, (VRAM_ADDR_TABLE + 2 * TABLE_PATTERNS)
        add hl, de
        ex de, hl
        ld l, (ix + M_NEWGEN)
        ld h, (ix + M_NEWGEN + 1)
        ld bc, MOBILE_GENS * 8
        call write_vram
        pop hl
        pop bc
        push bc
        push hl
        ld de, (VRAM_ADDR_TABLE + 2 * TABLE_COLOURS)
        add hl, de
        ld de, MOBILE_GENS * 8
        ld a, c
        call fill_vram
        pop hl
        ld de, 0x0800
        add hl, de
        pop bc
        djnz mobile_generators_third
        ret
