; The sound engine (included by startup.asm at 0x0295): the channel owners at 0x0295,
; SOUND_INIT, PLAY_IT, PLAY_SONGS and SOUND_MAN. TURN_OFF_SOUND is in services.asm.
;
; The sound table (HL of SOUND_INIT) has one 4-byte entry per song, song n at entry n-1: the
; address of its data, then the address of the data area it plays in. The data areas are one
; block of 10-byte areas starting at the area of the table's first entry; several songs may
; share an area, and starting one replaces the other. The byte after the last area is left
; alone (programs often place their sound table there); the number of areas is kept in
; SOUND_AREAS.
;
; A data area holds the item now playing, in the layout that game kits read and write
; themselves (a kit's music player loads items into areas and stops songs by writing them):
;   +0  bits 7-6 the channel of the item now playing, bits 5-0 the song number;
;       0xFF = inactive (a program stops a song by writing 0xFF here and 0xF0 at +4)
;   +1  address of the next item of the song (word)
;   +3  period bits 7-0 (noise: unused)
;   +4  (attenuation << 4) | period bits 9-8, or | noise control for noise
;   +5  frames left of the item; a frequency-swept note: its frequency steps left
;   +6  frequency sweep: (frames per step << 4) | frames left of this step; 0 = none
;   +7  the signed period step
;   +8  volume sweep: (signed attenuation step << 4) | steps left; no steps left = none
;   +9  (frames per step << 4) | frames left of this step
; All of it is counted down in place. An item sounds from the PLAY_SONGS that loads it (and
; PLAY_IT's song from the next PLAY_SONGS on); when +5 runs out the next item is loaded in
; the same frame (a length of 0 counts as 256). A step counter whose frames left are 1 (or
; 0) steps in this frame and counts again from its frames per step.
;
; Items of a song, byte 0 bits 7-6 = channel (0 noise, 1-3 tone 1-3):
;   bits 5-0 = 1x xxxx        a rest of x frames (the channel is silent)
;            = 01 0000        end: the area becomes inactive, its channel falls silent
;            = 01 1000        repeat from the song's first item
;            = 00 00ss        a note; s bit 0 = frequency sweep, bit 1 = volume sweep
; A tone note: period low 8 bits; (attenuation << 4) | period high 2 bits; length; then the
; frequency sweep pair (+6, +7) and the volume sweep pair (+8, +9), those it has, in that
; order. A simple noise note: a byte the engine does not use (the kits' data carry one),
; then (attenuation << 4) | noise control, then the length. A volume-swept noise note: the
; control byte, the length, then the volume sweep pair. Noise has no frequency sweep.
; A frequency-swept note's length counts its steps: the note ends when they are done. The
; attenuation holds once the volume steps are done; the note lasts its length in frames.
;
; Channels: each channel belongs to the lowest-numbered active area whose item (note or rest)
; is on it, recorded in PTR_TO_S_ON_0..3 (noise, tone 1-3); PLAY_SONGS and the routine at
; 0x0295 give them out. An area that loses its channel keeps playing its song silently and is
; heard again once the channel is free, so sound effects in the first areas play over music
; in later ones. SOUND_MAN writes each owned channel from its area and silences the others.

SA_SONG         equ 0
SA_NEXT         equ 1
SA_FREQ         equ 3
SA_ATN          equ 4
SA_NLEN         equ 5
SA_FPS          equ 6
SA_FSTEP        equ 7
SA_ASTEP        equ 8
SA_ALEN         equ 9
SA_SIZE         equ 10
SA_INACTIVE     equ 0xFF
SA_SILENT       equ 0xF0        ; attenuation 15 in +4

ITEM_REST       equ 5           ; bit of byte 0
ITEM_END        equ 4
ITEM_REPEAT     equ 3

; 0x0295: gives the channels to the areas as they now stand, after a program has started
; songs, loaded items into areas itself or stopped areas. Only the owners change.
set_channel_owners:
        call owners_clear
        ret z
set_channel_owners_area:
        ld a, (hl)
        cp SA_INACTIVE
        call nz, claim
        ld de, -SA_SIZE
        add hl, de
        djnz set_channel_owners_area
        ret

; HL = an active area, A = its byte 0: the area takes its channel. The areas are walked from
; the last to the first, so the lowest-numbered one is the last to claim and keeps it.
; Only A and F change.
claim:
        add a, a
        jr c, claim_high
        jp m, claim_tone1
        ld (PTR_TO_S_ON_0), hl
        ret
claim_tone1:
        ld (PTR_TO_S_ON_1), hl
        ret
claim_high:
        jp m, claim_tone3
        ld (PTR_TO_S_ON_2), hl
        ret
claim_tone3:
        ld (PTR_TO_S_ON_3), hl
        ret

; Frees the four channels. Z when there are no areas; else B = the number of areas and
; HL = the last one. DE changes.
owners_clear:
        ld hl, 0
        ld (PTR_TO_S_ON_0), hl
        ld (PTR_TO_S_ON_1), hl
        ld (PTR_TO_S_ON_2), hl
        ld (PTR_TO_S_ON_3), hl
        ld a, (SOUND_AREAS)
        or a
        ret z
        ld b, a
        ld l, a                     ; HL = 10 * areas (loads and adds keep Z clear)
        add hl, hl
        ld e, l
        ld d, h
        add hl, hl
        add hl, hl
        add hl, de
        ex de, hl
        call first_area
        add hl, de
        ld de, -SA_SIZE
        add hl, de
        ret

; SOUND_INIT: B = number of sound data areas, HL = sound table.
; Stores the table, marks every area inactive, frees the channels and silences the chip.
sound_init:
        ld (PTR_LST_OF_SND_ADDRS), hl
        ld a, b
        ld (SOUND_AREAS), a
        or a
        jr nz, sound_init_areas
        ld h, a                     ; no areas: the engine stays idle
        ld l, a
        ld (PTR_LST_OF_SND_ADDRS), hl
        jr sound_init_block
sound_init_areas:
        call first_area
        ld de, SA_SIZE
sound_init_area:
        ld (hl), SA_INACTIVE
        add hl, de
        djnz sound_init_area
sound_init_block:
        ld hl, PTR_TO_S_ON_0        ; no owners; SAVE_CTRL 0 matches no control byte
        ld b, SAVE_CTRL + 1 - PTR_TO_S_ON_0
sound_init_clear:
        ld (hl), 0
        inc hl
        djnz sound_init_clear
        jp turn_off_sound

; PLAY_IT: B = song number (1-based). Starts the song in its data area: the area holds a
; silent frame whose next item is the song's first, so the first item sounds from the next
; PLAY_SONGS on. The area takes the channel of that item at the next PLAY_SONGS or 0x0295.
play_it:
        ld a, b
        call song_entry
        ld e, (hl)                  ; DE = the song's data
        inc hl
        ld d, (hl)
        inc hl
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ; Inactive while it changes, in case the frame interrupt plays the areas meanwhile.
        ld (hl), SA_INACTIVE
        push hl
        inc hl
        ld (hl), e
        inc hl
        ld (hl), d
        inc hl
        inc hl                      ; +4
        ld c, 1
        call hold_silent
        pop hl
        ld a, (de)
        and 0xC0
        or b
        ld (hl), a
        ret

; PLAY_SONGS: advances every active data area by one frame and gives out the channels.
; Called once per frame interrupt, before SOUND_MAN. The areas are walked from the last to
; the first, each taking its channel as it comes, so the lowest-numbered area keeps it; an
; area that leaves its channel (its song ended, its next item is on another channel) has
; the channels given out again at the end: the routine at 0x0295 is put on the stack to run
; as PLAY_SONGS returns. Each area's bytes are walked from +9 down, the checks ordered so
; that a sweep stepping every frame takes the straight path. When the whole block of areas
; lies in one 256-byte page, a copy of the walk that moves along it by its low byte alone
; takes over (play_songs_areas_in_page, placed where the ROM has room).
play_songs:
        ld hl, 0
        ld (PTR_TO_S_ON_0), hl
        ld (PTR_TO_S_ON_1), hl
        ld (PTR_TO_S_ON_2), hl
        ld (PTR_TO_S_ON_3), hl
        ld a, (SOUND_AREAS)
        or a
        ret z
        ld b, a
        dec a                       ; E = 10 * (areas - 1): the last area's offset
        cp 26
        jr nc, play_songs_many
        ld e, a
        add a, a
        add a, a
        add a, e
        add a, a
        ld e, a
        ld hl, (PTR_LST_OF_SND_ADDRS)
        inc hl
        inc hl
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a                     ; the first area
        add a, e
        jr c, play_songs_over_page
        ld l, a                     ; the last area
        add a, SA_SIZE - 1
        jp nc, play_songs_areas_in_page
        jr play_songs_areas
play_songs_over_page:
        ld d, 0
        add hl, de                  ; the last area
        jr play_songs_areas
play_songs_many:                    ; over 256 bytes of areas: never in one page
        ld l, a
        add hl, hl
        ld e, l
        ld d, h
        add hl, hl
        add hl, hl
        add hl, de
        ex de, hl
        call first_area
        add hl, de                  ; the last area
        jr play_songs_areas

; The walk over the areas from HL = the last one's +0 and B = their number. `in_page` = 1:
; every area lies in the same 256-byte page, and moves change L alone.
play_songs_walk macro in_page
        local w_area, w_high, w_tone3, w_tone1, w_advance, w_volume_done, w_volume_wait, w_no_volume
        local w_frequency_wait, w_length, w_attenuation, w_next, w_skip, w_next_item, w_left, w_regive, w_kept
w_area:                               ; HL = +0
        ld a, (hl)
        add a, a                    ; carry = channel bit 1, sign = channel bit 0
        jr c, w_high
        jp m, w_tone1
        ld (PTR_TO_S_ON_0), hl
        jp w_advance
w_high:
        jp m, w_tone3
        ld (PTR_TO_S_ON_2), hl
        jp w_advance
w_tone3:
        cp SA_INACTIVE * 2 & 0xFF
        jp z, w_skip
        ld (PTR_TO_S_ON_3), hl
        jp w_advance
w_tone1:
        ld (PTR_TO_S_ON_1), hl
w_advance:
        if in_page
        ld a, l
        add a, SA_ASTEP
        ld l, a                     ; +8
        else
        ld de, SA_ASTEP
        add hl, de                  ; +8
        endif
        ld a, (hl)
        and 0x0F
        jr z, w_no_volume             ; no volume steps left
        if in_page
        inc l                       ; +9
        else
        inc hl                      ; +9
        endif
        ld a, (hl)
        and 0x0E
        jr nz, w_volume_wait
        or (hl)
        rld                         ; A = the frames per step in both nibbles
        ld (hl), a
        if in_page
        dec l                       ; +8
        else
        dec hl                      ; +8
        endif
        ld a, (hl)
        dec (hl)                    ; one step fewer (the steps left are not 0)
        and 0xF0
        ld c, a                     ; C = this frame's attenuation step (high nibble)
w_volume_done:                        ; HL = +8
        if in_page
        dec l                       ; +7
        ld e, (hl)                  ; the period step, in case this frame takes it
        dec l                       ; +6
        else
        dec hl                      ; +7
        ld e, (hl)                  ; the period step, in case this frame takes it
        dec hl                      ; +6
        endif
        ld a, (hl)
        and 0x0E
        jr nz, w_frequency_wait
        or (hl)
        jr z, w_length                ; no frequency sweep
        rld
        ld (hl), a
        if in_page
        dec l                       ; +5
        else
        dec hl                      ; +5
        endif
        dec (hl)                    ; the note ends with its frequency steps
        jr z, w_next_item
        if in_page
        dec l
        dec l                       ; +3
        else
        dec hl
        dec hl                      ; +3
        endif
        ld a, e
        rla
        sbc a, a
        ld d, a                     ; DE = the signed period step
        ld a, (hl)
        add a, e
        ld (hl), a
        if in_page
        inc l                       ; +4
        else
        inc hl                      ; +4
        endif
        ld e, (hl)
        ld a, e
        adc a, d
        xor e
        and 3
        xor e                       ; the period's high bits changed, the rest kept
        add a, c                    ; and the attenuation stepped
        ld (hl), a
        if in_page
        ld a, l
        sub SA_SIZE + SA_ATN
        ld l, a
        else
        ld de, -(SA_SIZE + SA_ATN)
        add hl, de
        endif
        djnz w_area
        ret
w_volume_wait:                        ; HL = +9
        dec (hl)
        dec hl                      ; +8
w_no_volume:
        ld c, 0
        jp w_volume_done
w_frequency_wait:                     ; HL = +6
        dec (hl)
        dec hl
        dec hl                      ; +4
        jr w_attenuation
w_length:                             ; HL = +6
        dec hl                      ; +5
        dec (hl)
        jr z, w_next_item
        dec hl                      ; +4
w_attenuation:
        ld a, c
        or a
        jr z, w_next
        add a, (hl)                 ; the low nibble is untouched
        ld (hl), a
w_next:                               ; HL = +4
        ld de, -(SA_SIZE + SA_ATN)
        add hl, de
        dec b
        jp nz, w_area
        ret
w_skip:                               ; HL = +0 of an inactive area
        ld de, -SA_SIZE
        add hl, de
        dec b
        jp nz, w_area
        ret
w_next_item:                          ; HL = +5
        ld de, -SA_NLEN
        add hl, de
        ld c, (hl)                  ; the area's byte 0 before
        push bc
        call load_item
        pop bc
        ld a, (hl)
        cp SA_INACTIVE
        jr z, w_left
        xor c
        and 0xC0
        jr z, w_kept
; The area left its channel: the channels are given out again as PLAY_SONGS returns, once.
w_left:
        pop de                      ; where PLAY_SONGS returns to
        push de
        ld a, e
        cp set_channel_owners and 0xFF
        jr nz, w_regive
        ld a, d
        cp set_channel_owners / 256
        jr z, w_kept
w_regive:
        ld de, set_channel_owners
        push de
w_kept:
        ld de, SA_ATN
        add hl, de
        jr w_next
        endm

play_songs_areas:
        play_songs_walk 0

; Writes one tone's period and attenuation from the area at (owner); without an owner the
; tone is silenced at `off`, which comes back at the next tone. D = the page of nibble_swaps.
sound_man_tone  macro owner, latch, off
        ld hl, (owner)
        ld a, h
        or l
        jp z, off
        inc hl
        inc hl
        inc hl                      ; +3
        ld a, (hl)
        ld e, a
        and 0x0F
        or latch
        out (PSG_PORT), a           ; period bits 3-0
        ld a, (de)
        and 0x0F
        ld c, a                     ; period bits 7-4, as bits 3-0
        inc hl                      ; +4
        ld e, (hl)
        ld a, (de)                  ; the attenuation in bits 3-0, period bits 9-8 in 5-4
        ld b, a
        and 0x30
        or c
        out (PSG_PORT), a           ; period bits 9-4
        ld a, b
        and 0x0F
        or latch | 0x10
        out (PSG_PORT), a
        endm

; SOUND_MAN: writes the state of the areas that own the channels to the sound chip; a channel
; without an owner is silenced. Called once per frame interrupt, after PLAY_SONGS.
sound_man:
        ld d, nibble_swaps / 256
        ld hl, (PTR_TO_S_ON_0)
        ld a, h
        or l
        jp z, sound_man_noise_off
        ld bc, SA_ATN
        add hl, bc
        ld a, (hl)
        cp SA_SILENT
        jp nc, sound_man_noise_off  ; silent: its control does not matter
        ld e, a
        and 7
        or 0xE0
        ld hl, SAVE_CTRL
        cp (hl)
        jr z, sound_man_noise_level ; each write restarts the noise: only when it changes
        ld (hl), a
        out (PSG_PORT), a
sound_man_noise_level:
        ld a, (de)                  ; the attenuation, in bits 3-0
        or 0xF0
        out (PSG_PORT), a
sound_man_tone1:
        sound_man_tone PTR_TO_S_ON_1, 0x80, sound_man_tone1_off
sound_man_tone2:
        sound_man_tone PTR_TO_S_ON_2, 0xA0, sound_man_tone2_off
sound_man_tone3:
        sound_man_tone PTR_TO_S_ON_3, 0xC0, sound_man_tone3_off
        ret
sound_man_noise_off:
        ld a, 0xFF
        out (PSG_PORT), a
        jp sound_man_tone1
sound_man_tone1_off:
        ld a, 0x9F
        out (PSG_PORT), a
        jp sound_man_tone2
sound_man_tone2_off:
        ld a, 0xBF
        out (PSG_PORT), a
        jp sound_man_tone3
sound_man_tone3_off:
        ld a, 0xDF
        out (PSG_PORT), a
        ret

; HL = the first data area (the area of the sound table's first entry).
first_area:
        ld hl, (PTR_LST_OF_SND_ADDRS)
        inc hl
        inc hl
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ret

; A = song number (1-based) -> HL = its sound table entry. DE changes.
song_entry:
        dec a
        ld l, a
        ld h, 0
        add hl, hl
        add hl, hl
        ld de, (PTR_LST_OF_SND_ADDRS)
        add hl, de
        ret

; HL = an area's +4, C = frames: the area holds a silence of C frames without sweeps (the
; period and noise control stay). A and HL change.
hold_silent:
        ld a, (hl)
        or SA_SILENT
        ld (hl), a
        inc hl
        ld (hl), c
        xor a
        inc hl
        ld (hl), a
        inc hl
        ld (hl), a
        inc hl
        ld (hl), a
        inc hl
        ld (hl), a
        ret

; HL = an active area: loads the item at its next-item address into it, as the kits do (the
; item's bytes after byte 0 from +3 on, a volume-swept noise note from +4 on, the sweep
; pairs it lacks cleared); end and repeat take effect at once. HL is kept; A, BC and DE
; change.
load_item:
        ld b, 2                     ; a song that only repeats cannot hold up the frame
load_item_at:
        push hl
        inc hl
        ld e, (hl)
        inc hl
        ld d, (hl)                  ; DE = the item
        dec hl
        dec hl
        ld a, (de)
        ld c, a                     ; C = its byte 0
        xor (hl)
        and 0xC0
        xor (hl)                    ; A = its channel with the song number
        bit ITEM_REST, c
        jr nz, load_rest
        bit ITEM_END, c
        jr nz, load_end
        ld (hl), a
        inc hl
        inc hl
        inc hl                      ; +3
        ex de, hl                   ; DE = +3, HL = the item
        inc hl
        ld a, c
        and 0xC0
        jr z, load_noise
        ld a, c
        and 3
        jr z, load_plain
        dec a
        jr z, load_frequency
        dec a
        jr z, load_volume
        ldi                         ; both sweeps
        ldi
        ldi
        ldi
        ldi
        ldi
        ldi
        jr load_done
load_frequency:
        ldi
        ldi
        ldi
        ldi
        ldi
        xor a
        ld (de), a
        inc de
        ld (de), a
        jr load_done
load_noise:
        bit 1, c                    ; noise has no frequency sweep
        jr z, load_plain
        inc de                      ; a volume-swept noise note has no spare byte
        ldi
        ldi
        jr load_volume_pair
load_volume:
        ldi
        ldi
        ldi
load_volume_pair:
        xor a
        ld (de), a
        inc de
        ld (de), a
        inc de
        ldi
        ldi
        jr load_done
load_plain:
        ldi
        ldi
        ldi
        xor a
        ld (de), a
        inc de
        ld (de), a
        inc de
        ld (de), a
        inc de
        ld (de), a
load_done:                          ; HL = the next item
        ex de, hl
        pop hl
load_next:                          ; HL = the area, DE = its next item
        inc hl
        ld (hl), e
        inc hl
        ld (hl), d
        dec hl
        dec hl
        ret
load_rest:
        ld (hl), a
        push hl
        ld a, c
        and 0x1F                    ; all five length bits: rests last up to 31 frames
        ld c, a
        ld a, l
        add a, SA_ATN
        ld l, a
        jr nc, load_rest_silent
        inc h
load_rest_silent:
        call hold_silent
        pop hl
        pop af                      ; (the area again)
        inc de
        jr load_next
load_end:
        bit ITEM_REPEAT, c
        jr z, load_stop
        ld a, (hl)
        and 0x3F
        call song_entry
        ld e, (hl)
        inc hl
        ld d, (hl)
        pop hl
        inc hl
        ld (hl), e
        inc hl
        ld (hl), d
        dec hl
        dec hl
        dec b
        jp nz, load_item_at
        push hl                     ; nothing but repeats: a silent frame, then again
        ld de, SA_ATN
        add hl, de
        ld c, 1
        call hold_silent
        pop hl
        ret
load_stop:
        ld (hl), SA_INACTIVE
        pop hl
        ret
