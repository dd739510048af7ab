; GAME_OPT (included by startup.asm): the game-option screen. Graphics I with the ROM's
; character set, the screen cleared, then the choices of keys 1-8 (skill 1-4 for one player,
; then for two). The program reads the keypad itself afterwards. The frame interrupt is off
; while the screen is drawn (a program's interrupt handler may write to the video chip too)
; and afterwards as the program had it in VDP_MODE_WORD.

game_opt:
        ld a, (VDP_R1_COPY)
        and 0x20
        push af
        call screen_setup
        ld hl, game_opt_lines
game_opt_line:
        ld a, (hl)
        inc hl
        ld d, a
        inc a
        jr z, game_opt_shown
        call print_rom_text
        jr game_opt_line
game_opt_shown:
        pop af
        or R1_DISPLAY
        ld c, a
        ld b, 1
        jp write_register

; Row, then the zero-terminated text centred on it; row 0xFF ends the list.
game_opt_lines:
        defb 3, "GAME OPTIONS", 0
        defb 6, "PRESS A KEY ON THE KEYPAD", 0
        defb 9, "ONE PLAYER", 0
        defb 11, "1 = SKILL 1   2 = SKILL 2", 0
        defb 12, "3 = SKILL 3   4 = SKILL 4", 0
        defb 15, "TWO PLAYERS", 0
        defb 17, "5 = SKILL 1   6 = SKILL 2", 0
        defb 18, "7 = SKILL 3   8 = SKILL 4", 0
        defb 0xFF
