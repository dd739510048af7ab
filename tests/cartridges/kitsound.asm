; Test cartridge: plays the start-up ROM's sound engine as the game kits' music players do.
; It writes sound data areas itself in their public layout, then jumps to 0x0295 (which must
; give the channels to the areas as they now stand and return to the caller).
;
; Each frame interrupt only sets a flag; the main loop then waits about 3,300 cycles (so that
; its work falls wholly inside the next frame), runs PLAY_SONGS, counts the frame in STEP,
; does the kit's work of that step (between PLAY_SONGS and SOUND_MAN, as the kits do), runs
; SOUND_MAN and copies STEP to STEP_DONE. Steps, from 1:
;   start  SOUND_INIT (3 areas at 0x7100), PLAY_IT 2 (music in area 1: tone 1, period 0x0C0,
;          attenuation 5, 40 frames), jump to 0x0295
;   5      loads a note into area 0 itself: tone 1, period 0x155, attenuation 2, 6 frames,
;          then the song's end; jump to 0x0295 (the note sounds in this step, over the music)
;   14     loads a volume-swept note into area 2: tone 2, period 0x0AA, attenuation 4,
;          8 frames, +1 every 2 frames, 3 steps (first after 2 frames); jump to 0x0295
;   26     loads area 0 again: tone 1, period 0x155, attenuation 2, 30 frames; 0x0295
;   28     stops area 0 as the kits do (+0 = 0xFF, +4 = 0xF0); 0x0295 (the music is heard
;          again in this step)
;   34     stops area 1; 0x0295 (tone 1 silent from this step on)
        org 0x8000
        defb 0x55, 0xAA
        defw 0, 0, 0, 0
        defw start
        defs 0x8021 - $, 0xC9
        jp nmi
        defs 0x8024 - $, 0xC9

SOUND_INIT      equ 0x1FEE
PLAY_IT         equ 0x1FF1
PLAY_SONGS      equ 0x1F61
SOUND_MAN       equ 0x1FF4
OWNERS          equ 0x0295
AREA0           equ 0x7100
AREA1           equ AREA0 + 10
AREA2           equ AREA0 + 20
STEP            equ RESULTS
STEP_DONE       equ RESULTS + 1
NMI_FLAG        equ RESULTS + 2

start:
        ld (START_SP), sp
        xor a
        ld (STEP), a
        ld (STEP_DONE), a
        ld (NMI_FLAG), a
        ld hl, sound_table
        ld b, 3
        call SOUND_INIT
        ld b, 2
        call PLAY_IT
        call owners
        ld bc, 0x01A0               ; 16 KB, frame interrupt on
        call vdp_register
        in a, (VDP_CTRL)
        ld a, DONE
        ld (DONE_FLAG), a
main_loop:
        ld a, (NMI_FLAG)
        or a
        jr z, main_loop
        xor a
        ld (NMI_FLAG), a
        ld b, 0
main_delay:
        djnz main_delay
        call PLAY_SONGS
        ld a, (STEP)
        inc a
        ld (STEP), a
        call kit_step
        call SOUND_MAN
        ld a, (STEP)
        ld (STEP_DONE), a
        jr main_loop

nmi:
        push af
        ld a, 1
        ld (NMI_FLAG), a
        in a, (VDP_CTRL)
        pop af
        retn

; A = step: the kit's work of that step, ending as the kits' players end.
kit_step:
        ld hl, area_sfx_short
        ld de, AREA0
        cp 5
        jr z, kit_load
        ld hl, area_swept
        ld de, AREA2
        cp 14
        jr z, kit_load
        ld hl, area_sfx_long
        ld de, AREA0
        cp 26
        jr z, kit_load
        ld hl, AREA0
        cp 28
        jr z, kit_stop
        ld hl, AREA1
        cp 34
        jr z, kit_stop
        ret
; Copies an item as a kit loads it: +0 the channel with the song, +1 the next item, +3 on
; the item's bytes after its first, the sweep pairs it lacks cleared.
kit_load:
        ld bc, 10
        ldir
        jp OWNERS
kit_stop:
        ld (hl), 0xFF
        inc hl
        inc hl
        inc hl
        inc hl
        ld (hl), 0xF0
owners:
        jp OWNERS

sound_table:
        defw sfx_song, AREA0
        defw music_song, AREA1
        defw swept_song, AREA2

sfx_song:
        defb 0x40, 0x55, 0x21, 6
sfx_end:
        defb 0x50
music_song:
        defb 0x40, 0xC0, 0x50, 40
        defb 0x50
swept_song:
        defb 0x82, 0xAA, 0x40, 8, 0x13, 0x22
swept_end:
        defb 0x90

; The areas as the kit writes them.
area_sfx_short:
        defb 0x40 | 1
        defw sfx_end
        defb 0x55, 0x21, 6, 0, 0, 0, 0
area_sfx_long:
        defb 0x40 | 1
        defw sfx_end
        defb 0x55, 0x21, 30, 0, 0, 0, 0
area_swept:
        defb 0x80 | 3
        defw swept_end
        defb 0xAA, 0x40, 8, 0, 0, 0x13, 0x22

include "cart_common.asm"
