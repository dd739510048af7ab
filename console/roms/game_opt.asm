; GAME_OPT (included by startup.asm): the standard game-option screen.

game_opt:
        ret
