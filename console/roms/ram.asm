; RAM variables of the start-up ROM (included by startup.asm). Cartridges read and write
; several of them directly, so every address is fixed. The ROM owns 0x73B9-0x73FF and the
; sound block 0x7020-0x702A and uses no other RAM; everything a service keeps between calls
; lives inside these variables.

; Sound block.
PTR_LST_OF_SND_ADDRS    equ 0x7020  ; sound table given to SOUND_INIT (word)
PTR_TO_S_ON_0           equ 0x7022  ; data area now owning the noise channel (word, 0 none)
PTR_TO_S_ON_1           equ 0x7024  ; ... tone 1
PTR_TO_S_ON_2           equ 0x7026  ; ... tone 2
PTR_TO_S_ON_3           equ 0x7028  ; ... tone 3
SAVE_CTRL               equ 0x702A  ; last noise control byte
SOUND_BLOCK             equ 0x7020
SOUND_BLOCK_SIZE        equ 0x000B

; The ROM's own block.
STACK                   equ 0x73B9  ; initial SP; the stack grows down from here (below it)
TIMER_FRAME             equ 0x73B9  ; frames counted by TIME_MGR (byte, wraps)
PARAM_AREA              equ 0x73BA  ; parameters of the Pascal entries (6 bytes)
TIMER_LENGTH            equ 0x73C0  ; timer scratch (word)
TIMER_COUNT             equ 0x73C0  ; its first byte: timer entries used since INIT_TIMER
TEST_SIG_NUM            equ 0x73C2  ; timer scratch (byte)
VDP_MODE_WORD           equ 0x73C3  ; copies of R0 and R1
VDP_STATUS_BYTE         equ 0x73C5  ; last status read
DEFER_WRITES            equ 0x73C6  ; non-zero: PUTOBJ queues its writes for WRITER
MUX_SPRITES             equ 0x73C7  ; non-zero: sprite attribute writes through the order table
RAND_NUM                equ 0x73C8  ; RAND_GEN state (word)
QUEUE_SIZE              equ 0x73CA  ; write queue: size in entries
QUEUE_HEAD              equ 0x73CB  ; index of the next entry to fill
QUEUE_TAIL              equ 0x73CC  ; index of the next entry to perform
HEAD_ADDRESS            equ 0x73CD  ; address of the next entry to fill (word)
TAIL_ADDRESS            equ 0x73CF  ; address of the next entry to perform (word)
BUFFER                  equ 0x73D1  ; queue address given to INIT_WRITER (word)
TIMER_TABLE_BASE        equ 0x73D3  ; timer table given to INIT_TIMER (word)
NEXT_TIMER_DATA_BYTE    equ 0x73D5  ; next free byte of the timer data block (word)
DBNCE_BUFF              equ 0x73D7  ; debounce state, 20 bytes
SPIN_SW0_CT             equ 0x73EB  ; spinner count of controller 1
SPIN_SW1_CT             equ 0x73EC  ; spinner count of controller 2
PUTOBJ_GIVING           equ 0x73ED  ; non-zero while PUTOBJ gives the frame interrupt back
S0_C0                   equ 0x73EE  ; controller 1, joystick side (1 = pressed)
S0_C1                   equ 0x73EF  ; controller 2, joystick side
S1_C0                   equ 0x73F0  ; controller 1, keypad side
S1_C1                   equ 0x73F1  ; controller 2, keypad side
VRAM_ADDR_TABLE         equ 0x73F2  ; VRAM addresses of the five tables, by table code (words)
SOUND_AREAS             equ 0x73FC  ; number of sound data areas given to SOUND_INIT (0 none)
TIMER_ROOM              equ 0x73FD  ; timer entries that fit before the data block (0xFF: no bound)
SAVED_COUNT             equ 0x73FE  ; count copy of PUT_VRAM and GET_VRAM (word)
ROM_RAM_SIZE            equ 0x7400 - STACK

VDP_R0_COPY             equ VDP_MODE_WORD
VDP_R1_COPY             equ VDP_MODE_WORD + 1

; Table codes of INIT_TABLE, GET_VRAM, PUT_VRAM and the pattern transforms.
TABLE_SPRITE_ATTRIBUTES equ 0
TABLE_SPRITE_GENERATORS equ 1
TABLE_NAMES             equ 2
TABLE_PATTERNS          equ 3
TABLE_COLOURS           equ 4

; Cartridge header pointers the services follow.
CART_SPRITE_TABLE       equ 0x8002  ; the game's sprite table in RAM
CART_SPRITE_ORDER       equ 0x8004  ; the sprite-order table
CART_WORK_BUFFER        equ 0x8006  ; a work buffer
CART_CONTROLLER_MAP     equ 0x8008  ; the controller map
