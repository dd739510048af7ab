; The sound engine (included by startup.asm): SOUND_INIT, PLAY_IT, PLAY_SONGS and SOUND_MAN.
; Songs are lists of note items; each plays in a 10-byte data area of the cartridge's RAM
; and owns its channel through PTR_TO_S_ON_0..3 in the sound block.

; SOUND_INIT: B = number of sound data areas, HL = sound table.
sound_init:
        ret

; PLAY_IT: B = song number (1-based).
play_it:
        ret

; PLAY_SONGS: advances every active data area by one frame; called once per NMI.
play_songs:
        ret

; SOUND_MAN: writes the areas' current notes to the sound chip; called once per NMI.
sound_man:
        ret
