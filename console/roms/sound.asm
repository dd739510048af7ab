; The sound engine (included by startup.asm): SOUND_INIT, PLAY_IT, PLAY_SONGS and SOUND_MAN.
; TURN_OFF_SOUND is in services.asm.
;
; The sound table (HL of SOUND_INIT) has one 4-byte entry per song, song n at entry n-1: the
; address of its data, then the address of the data area it plays in. The data areas are one
; block of 10-byte areas starting at the area of the table's first entry; several songs may
; share an area, and starting one replaces the other. The byte after the last area is left
; alone (programs often place their sound table there).
;
; A data area:
;   +0  song number (1-63), 0xFF when the area is inactive; a program stops a song by
;       writing 0xFF here
;   +1  address of the item now playing (word)
;   +3  period of the note (word, 10 bits); for noise the control bits are in +4
;   +5  (volume steps left << 4) | attenuation now (a rest: 0x0F)
;   +6  frames left of the item, or for a frequency-swept note its frequency steps left;
;       0 = the item at +1 is to be loaded by the next PLAY_SONGS
;   +7  frequency sweep: (frames per step << 4) | frames left in this step; 0 = none
;   +8  volume sweep: (frames per step << 4) | frames left in this step
;   +9  bit 7: last area of the block (set by SOUND_INIT; the other bits stay 0)
; The steps themselves (signed frequency and attenuation steps) are read from the item.
;
; Items of a song, byte 0 bits 7-6 = channel (0 noise, 1-3 tone 1-3):
;   bits 5-0 = 1x xxxx        a rest of x frames (the channel is silent)
;            = 01 0000        end: the area becomes inactive, its channel falls silent
;            = 01 1000        repeat from the song's first item
;            = 00 00ss        a note; s bit 0 = frequency sweep, bit 1 = volume sweep
; A tone note: period low 8 bits; (attenuation << 4) | period high 2 bits; length; then the
; frequency sweep pair and the volume sweep pair, those it has, in that order.
; A simple noise note: a byte the engine skips (the kits' data carry one), then
; (attenuation << 4) | noise control, then the length. A volume-swept noise note: the control
; byte, the length, then the volume sweep pair. Noise has no frequency sweep.
; Frequency sweep pair: (frames per step << 4) | frames of the first step; signed period step.
; The note's length byte then counts its steps: the first step lasts its own frames, each
; later one the frames per step, and the note ends when the steps are done.
; Volume sweep pair: (signed attenuation step << 4) | number of steps; (frames per step << 4)
; | frames before the first step. The attenuation holds once the steps are done; the note
; lasts its length in frames, or its frequency steps when it also has a frequency sweep.
;
; Channels: every PLAY_SONGS gives each channel to the lowest-numbered active area whose item
; (note or rest) is on it, recorded in PTR_TO_S_ON_0..3 (noise, tone 1-3). An area that
; loses its channel keeps playing its song silently and is heard again once the channel is
; free, so sound effects in the first areas play over music in later ones. SOUND_MAN writes
; each owned channel from its area and silences the channels nobody owns.

AREA_SONG       equ 0
AREA_ITEM       equ 1
AREA_FREQ       equ 3
AREA_ATTEN      equ 5
AREA_LENGTH     equ 6
AREA_FSWEEP     equ 7
AREA_VSWEEP     equ 8
AREA_FLAGS      equ 9
AREA_SIZE       equ 10
AREA_LAST       equ 0x80

ITEM_REST       equ 5       ; bit of byte 0
ITEM_END        equ 4
ITEM_REPEAT     equ 3

; SOUND_INIT: B = number of sound data areas, HL = sound table.
; Stores the table, marks every area inactive, frees the channels and silences the chip.
sound_init:
        ld (PTR_LST_OF_SND_ADDRS), hl
        ld a, b
        or a
        jr nz, sound_init_areas
        ld h, a                     ; no areas: the engine stays idle
        ld l, a
        ld (PTR_LST_OF_SND_ADDRS), hl
        jr sound_init_block
sound_init_areas:
        call first_area
        push hl
        pop ix
        ld de, AREA_SIZE
sound_init_area:
        ld (ix + AREA_SONG), 0xFF
        ld (ix + AREA_FLAGS), 0
        add ix, de
        djnz sound_init_area
        ld (ix - 1), AREA_LAST       ; AREA_FLAGS of the last area
sound_init_block:
        ld hl, PTR_TO_S_ON_0        ; no owners; SAVE_CTRL 0 matches no control byte
        ld b, SAVE_CTRL + 1 - PTR_TO_S_ON_0
sound_init_clear:
        ld (hl), 0
        inc hl
        djnz sound_init_clear
        jp turn_off_sound

; PLAY_IT: B = song number (1-based). Starts the song in its data area; its first item
; sounds from the next PLAY_SONGS on.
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
        push hl
        pop ix
        ; Inactive while it changes, in case the frame interrupt plays the areas meanwhile.
        ld (ix + AREA_SONG), 0xFF
        ld (ix + AREA_ITEM), e
        ld (ix + AREA_ITEM + 1), d
        ld (ix + AREA_LENGTH), 0
        ld (ix + AREA_SONG), b
        ret

; PLAY_SONGS: advances every active data area by one frame and gives out the channels.
; Called once per frame interrupt, before SOUND_MAN.
play_songs:
        ld hl, (PTR_LST_OF_SND_ADDRS)
        ld a, h
        or l
        ret z                       ; SOUND_INIT has not run
        ld hl, PTR_TO_S_ON_0
        ld b, 8
play_songs_free:
        ld (hl), 0
        inc hl
        djnz play_songs_free
        call first_area
        push hl
        pop ix
play_songs_area:
        ld a, (ix + AREA_SONG)
        inc a
        call nz, advance
        ld a, (ix + AREA_SONG)
        inc a
        call nz, claim
        bit 7, (ix + AREA_FLAGS)
        ret nz
        ld de, AREA_SIZE
        add ix, de
        jr play_songs_area

; SOUND_MAN: writes the state of the areas that own the channels to the sound chip; a channel
; without an owner is silenced. Called once per frame interrupt, after PLAY_SONGS.
sound_man:
        ld hl, (PTR_TO_S_ON_0)
        ld a, h
        or l
        ld a, 0xFF                  ; noise at full attenuation
        jr z, sound_man_noise_out
        push hl
        pop ix
        ld a, (ix + AREA_ATTEN)
        or 0xF0
        ld b, a
        inc a
        jr z, sound_man_noise_level ; silent: its control does not matter
        ld a, (ix + AREA_FREQ + 1)
        and 7
        or 0xE0
        ld hl, SAVE_CTRL
        cp (hl)
        jr z, sound_man_noise_level ; each write restarts the noise: only when it changes
        ld (hl), a
        out (PSG_PORT), a
sound_man_noise_level:
        ld a, b
sound_man_noise_out:
        out (PSG_PORT), a
        ld hl, PTR_TO_S_ON_1
        ld c, 0x80                  ; latch of tone 1's period; +0x20 per tone
sound_man_tone:
        ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        push hl
        ld a, d
        or e
        ld a, 0x0F
        jr z, sound_man_level
        push de
        pop ix
        ld a, (ix + AREA_FREQ)
        ld e, a
        and 0x0F
        or c
        out (PSG_PORT), a           ; period bits 3-0
        ld a, (ix + AREA_FREQ + 1)
        and 3
        ld d, a
        ld a, e
        rr d                        ; period bits 9-4
        rra
        rr d
        rra
        rra
        rra
        and 0x3F
        out (PSG_PORT), a
        ld a, (ix + AREA_ATTEN)
        and 0x0F
sound_man_level:
        or c
        or 0x10
        out (PSG_PORT), a
        pop hl
        ld a, c
        add a, 0x20
        ld c, a
        cp 0xE0
        jr nz, sound_man_tone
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

; HL = a note item -> HL = its first sweep byte (just after its length), C = its sweeps
; (bit 0 frequency, bit 1 volume). B and DE are kept.
item_sweeps:
        ld a, (hl)
        and 3
        ld c, a
        ld a, (hl)
        inc hl
        inc hl
        inc hl
        and 0xC0
        jr nz, item_sweeps_after    ; a tone note: period, attenuation, length
        res 0, c
        bit 1, c
        ret nz                      ; a swept noise note: control, length
item_sweeps_after:
        inc hl                      ; a simple noise note: skipped byte, control, length
        ret

; Gives the channel of area IX's item to it unless a lower-numbered area has it already.
claim:
        ld l, (ix + AREA_ITEM)
        ld h, (ix + AREA_ITEM + 1)
        ld a, (hl)
        rlca
        rlca
        and 3
        add a, a
        add a, PTR_TO_S_ON_0 & 0xFF
        ld l, a
        ld h, PTR_TO_S_ON_0 >> 8
        ld a, (hl)
        inc hl
        or (hl)
        ret nz
        push ix
        pop de
        ld (hl), d
        dec hl
        ld (hl), e
        ret

; Advances area IX (active) by one frame: the sweeps, the item's frames, the next item.
advance:
        ld a, (ix + AREA_LENGTH)
        or a
        jp z, load_item             ; just started
        ld a, (ix + AREA_ATTEN)
        and 0xF0
        jr z, advance_frequency     ; no volume steps left
        push ix
        pop hl
        ld de, AREA_VSWEEP
        add hl, de
        call declsn
        jr nz, advance_frequency
        call msntolsn
        ld l, (ix + AREA_ITEM)
        ld h, (ix + AREA_ITEM + 1)
        call item_sweeps
        bit 0, c
        jr z, advance_volume
        inc hl
        inc hl
advance_volume:
        ld a, (hl)                  ; (signed step << 4) | number of steps
        rrca
        rrca
        rrca
        rrca
        add a, (ix + AREA_ATTEN)
        and 0x0F
        ld b, a
        ld a, (ix + AREA_ATTEN)
        and 0xF0
        sub 0x10                    ; one step fewer
        or b
        ld (ix + AREA_ATTEN), a
advance_frequency:
        ld a, (ix + AREA_FSWEEP)
        or a
        jr z, advance_length
        push ix
        pop hl
        ld de, AREA_FSWEEP
        add hl, de
        call declsn
        ret nz
        call msntolsn
        dec (ix + AREA_LENGTH)
        jr z, next_item
        ld l, (ix + AREA_ITEM)
        ld h, (ix + AREA_ITEM + 1)
        call item_sweeps
        inc hl
        ld a, (hl)                  ; signed period step
        push ix
        pop hl
        ld de, AREA_FREQ
        add hl, de
        call add816
        ld a, (ix + AREA_FREQ + 1)
        and 3
        ld (ix + AREA_FREQ + 1), a
        ret
advance_length:
        dec (ix + AREA_LENGTH)
        ret nz
next_item:
        ld l, (ix + AREA_ITEM)
        ld h, (ix + AREA_ITEM + 1)
        bit ITEM_REST, (hl)
        inc hl
        jr nz, next_item_store      ; a rest is one byte
        dec hl
        call item_sweeps
        bit 0, c
        jr z, next_item_volume
        inc hl
        inc hl
next_item_volume:
        bit 1, c
        jr z, next_item_store
        inc hl
        inc hl
next_item_store:
        ld (ix + AREA_ITEM), l
        ld (ix + AREA_ITEM + 1), h
; Loads the item at area IX's item address; end and repeat take effect at once.
load_item:
        ld b, 2                     ; a song that only repeats cannot hold up the frame
load_item_at:
        ld l, (ix + AREA_ITEM)
        ld h, (ix + AREA_ITEM + 1)
        ld a, (hl)
        bit ITEM_REST, a
        jr nz, load_rest
        bit ITEM_END, a
        jr nz, load_end
        call item_sweeps
        push hl
        dec hl
        ld a, (hl)
        ld (ix + AREA_LENGTH), a
        dec hl
        ld a, (hl)                  ; (attenuation << 4) | period bits 9-8 or noise control
        and 0x0F
        ld (ix + AREA_FREQ + 1), a
        xor (hl)
        rrca
        rrca
        rrca
        rrca
        ld e, a                     ; attenuation
        dec hl
        ld a, (hl)
        ld (ix + AREA_FREQ), a      ; period bits 7-0 (unused for noise)
        pop hl
        xor a
        ld (ix + AREA_FSWEEP), a
        bit 0, c
        jr z, load_volume
        ld a, (hl)
        ld (ix + AREA_FSWEEP), a
        inc hl
        inc hl
load_volume:
        bit 1, c
        jr z, load_attenuation
        ld a, (hl)                  ; number of steps to the high nibble
        add a, a
        add a, a
        add a, a
        add a, a
        or e
        ld e, a
        inc hl
        ld a, (hl)
        ld (ix + AREA_VSWEEP), a
load_attenuation:
        ld (ix + AREA_ATTEN), e
        ret
load_rest:
        and 0x1F
        ld (ix + AREA_LENGTH), a
        ld (ix + AREA_ATTEN), 0x0F
        ld (ix + AREA_FSWEEP), 0
        ret
load_end:
        bit ITEM_REPEAT, a
        jr z, load_stop
        ld a, (ix + AREA_SONG)
        and 0x3F
        call song_entry
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld (ix + AREA_ITEM), a
        ld (ix + AREA_ITEM + 1), h
        djnz load_item_at
        ret
load_stop:
        ld (ix + AREA_SONG), 0xFF
        ret
