; Timers (included by startup.asm): INIT_TIMER, REQUEST_SIGNAL, TEST_SIGNAL, FREE_SIGNAL and
; TIME_MGR over the cartridge's timer table and data block.
;
; The timer table holds one 3-byte entry per signal; the signal number is the entry's index.
; Byte 0 is the mode:
;   0x80 in use        the entry holds a timer
;   0x40 repeating     restarts by itself each time its length has passed
;   0x20 long          repeating with a length over 255: bytes 1-2 point to 4 data bytes
;   0x10 done          the length has passed (a repeating timer: since the last TEST_SIGNAL)
;   0x08 last entry    no entry follows; set on the last entry ever used, free or not
;   0x04 reported      a one-shot that TEST_SIGNAL has reported done
; Bytes 1-2 by kind:
;   one-shot           the frames left, 16 bits; once reported, byte 1 is the number of the
;                      report (TEST_SIG_NUM counts them), so that the oldest is known
;   repeating, short   byte 1 the frames left, byte 2 the length
;   repeating, long    the address of its data bytes: the frames left, then the length (words)
; A request takes the first free entry (never used since INIT_TIMER, or freed by FREE_SIGNAL);
; without one, the one-shot reported done the longest ago, since the program is through with
; it; without one, a new entry while the table has room; once it has none, the first done
; one-shot, tested or not. Programs ask for a new one-shot on every tick and never free the
; old one, in a table sized for the signals they hold (os7lib's examples: two entries, the
; data block right after them), and do not always test the old one first. The table's room
; is known when the data block follows it: the entries that fit between the two (TIMER_ROOM,
; set by INIT_TIMER); else it is taken to be unbounded. A done one-shot the program has not
; tested keeps its entry and its signal while there is room. So the table takes 3 bytes per
; signal in use at one time (a 16-byte table:
; 5 signals). The data block is handed out 4 bytes at a
; time from NEXT_TIMER_DATA_BYTE to long repeating timers only; freeing one moves the last
; data bytes handed out into its place, so the block takes 4 bytes per long repeating timer
; in use at one time.
;
; TIME_MGR runs in the frame interrupt, between any two instructions of the other services.
; They therefore write an entry's mode byte last, in one instruction, and take an entry out
; of use before they change its bytes.

T_IN_USE        equ 0x80
T_REPEAT        equ 0x40
T_LONG          equ 0x20
T_DONE          equ 0x10
T_LAST          equ 0x08
T_REPORTED      equ 0x04
T_IN_USE_BIT    equ 7
T_REPEAT_BIT    equ 6
T_LONG_BIT      equ 5
T_DONE_BIT      equ 4
T_LAST_BIT      equ 3
T_REPORTED_BIT  equ 2

; INIT_TIMER: HL = timer table, DE = timer data block. Leaves one free, last entry, and the
; table's room in TIMER_ROOM: (DE - HL) / 3 entries, at least 1, when the block follows the
; table, else 0xFF.
init_timer:
        ld (TIMER_TABLE_BASE), hl
        ld (NEXT_TIMER_DATA_BYTE), de
        ld (hl), T_LAST
        ex de, hl
        or a
        sbc hl, de
        ld a, 0xFF
        jr c, init_timer_room
        ld de, 3
        xor a
init_timer_count:
        sbc hl, de                  ; carry is clear here
        jr c, init_timer_counted
        inc a
        jr nz, init_timer_count
        dec a                       ; 255 and more
init_timer_counted:
        or a
        jr nz, init_timer_room
        inc a
init_timer_room:
        ld (TIMER_ROOM), a
        ret

; Finds the entry of signal A. Returns HL = the entry, or carry set when the table has no
; such entry (or INIT_TIMER has not run: the table pointer is still 0).
timer_entry:
        ld c, a
        ld hl, (TIMER_TABLE_BASE)
        ld a, h
        or a
        scf
        ret z
timer_entry_loop:
        ld a, c
        or a
        ret z
        bit T_LAST_BIT, (hl)
        scf
        ret nz
        inc hl
        inc hl
        inc hl
        dec c
        jr timer_entry_loop

; REQUEST_SIGNAL: HL = length in frames, A = 0 one-shot, non-zero repeating.
; Returns A = the signal number (0xFF when INIT_TIMER has not run).
; While it looks, D is the reported one-shot found with the oldest report (0xFF none) and E
; how many reports ago that was.
request_signal:
        ld (TIMER_LENGTH), hl
        ld b, a
        ld hl, (TIMER_TABLE_BASE)
        ld a, h
        or a
        ld a, 0xFF
        ret z
        ld c, 0
        ld de, 0xFF00
request_find:
        ld a, (hl)
        bit T_IN_USE_BIT, a
        jr z, request_fill          ; a free entry, reused with its last-entry flag
        bit T_REPORTED_BIT, a
        call nz, request_reported
        bit T_LAST_BIT, (hl)
        jr nz, request_none_free
        inc hl
        inc hl
        inc hl
        inc c
        jr request_find
request_none_free:
        inc d
        jr z, request_none_reported
        dec d
        ld c, d
        ld e, d
        ld d, 0
        ld hl, (TIMER_TABLE_BASE)
        add hl, de
        add hl, de
        add hl, de
        jr request_fill
; HL = the last entry, C = its signal. A new entry while there is room for it.
request_none_reported:
        ld a, (TIMER_ROOM)
        dec a
        cp c
        jr z, request_full
        jr nc, request_append
request_full:
        push hl
        push bc
        ld hl, (TIMER_TABLE_BASE)
        ld c, 0
request_done_find:
        ld a, (hl)
        and T_IN_USE | T_REPEAT | T_DONE
        cp T_IN_USE | T_DONE
        jr z, request_done_found
        bit T_LAST_BIT, (hl)
        jr nz, request_done_none
        inc hl
        inc hl
        inc hl
        inc c
        jr request_done_find
request_done_found:
        pop de
        pop de
        jr request_fill
request_done_none:
        pop bc
        pop hl
request_append:
        push hl                     ; the last entry so far
        inc hl
        inc hl
        inc hl
        inc c
        ld (hl), T_LAST
        call request_fill
        pop hl
        res T_LAST_BIT, (hl)        ; the new entry becomes reachable only now
        ret

; The reported one-shot HL of signal C becomes D when its report is the oldest so far.
request_reported:
        push hl
        inc hl
        ld a, (TEST_SIG_NUM)
        sub (hl)
        pop hl
        cp e
        ret c
        ld e, a
        ld d, c
        ret

; Fills the free entry HL of signal C with a timer of mode B (0 one-shot) and the length in
; TIMER_LENGTH, keeping the entry's last-entry flag. Returns A = C.
request_fill:
        ld a, (hl)
        and T_LAST
        ld e, a
        push hl
        inc hl
        ld a, b
        or a
        jr nz, request_repeating
        ld a, (TIMER_LENGTH)
        ld (hl), a
        inc hl
        ld a, (TIMER_LENGTH + 1)
        ld (hl), a
        ld a, T_IN_USE
        jr request_mode
request_repeating:
        ld a, (TIMER_LENGTH + 1)
        or a
        jr nz, request_long
        ld a, (TIMER_LENGTH)
        ld (hl), a
        inc hl
        ld (hl), a
        ld a, T_IN_USE | T_REPEAT
        jr request_mode
request_long:
        push de
        ld de, (NEXT_TIMER_DATA_BYTE)
        ld (hl), e
        inc hl
        ld (hl), d
        ex de, hl
        ld de, (TIMER_LENGTH)
        ld (hl), e                  ; frames left
        inc hl
        ld (hl), d
        inc hl
        ld (hl), e                  ; length
        inc hl
        ld (hl), d
        inc hl
        ld (NEXT_TIMER_DATA_BYTE), hl
        pop de
        ld a, T_IN_USE | T_REPEAT | T_LONG
request_mode:
        or e
        pop hl
        ld (hl), a
        ld a, c
        ret

; TEST_SIGNAL: A = signal. Returns A = 1 and NZ once its length has passed, else A = 0 and
; Z. A repeating signal then counts as not done until its length has passed again; a
; one-shot stays done until it is freed or its entry is taken by a new request, and its
; first report is numbered.
test_signal:
        call timer_entry
        jr c, test_signal_no
        ld a, (hl)
        and T_IN_USE | T_DONE
        cp T_IN_USE | T_DONE
        jr nz, test_signal_no
        bit T_REPEAT_BIT, (hl)
        jr nz, test_signal_repeating
        bit T_REPORTED_BIT, (hl)
        jr nz, test_signal_yes
        ld a, (TEST_SIG_NUM)
        inc hl
        ld (hl), a
        dec hl
        inc a
        ld (TEST_SIG_NUM), a
        set T_REPORTED_BIT, (hl)
        jr test_signal_yes
test_signal_repeating:
        res T_DONE_BIT, (hl)
test_signal_yes:
        ld a, 1
        or a
        ret
test_signal_no:
        xor a
        ret

; FREE_SIGNAL: A = signal. The entry becomes free; a long timer's data bytes go back to the
; block.
free_signal:
        call timer_entry
        ret c
        ld a, (hl)
        and T_IN_USE | T_REPEAT | T_LONG
        cp T_IN_USE | T_REPEAT | T_LONG
        jr nz, free_signal_mark
        res T_IN_USE_BIT, (hl)
        push hl
        inc hl
        ld c, (hl)
        inc hl
        ld b, (hl)                  ; BC = its data bytes
        ld hl, (NEXT_TIMER_DATA_BYTE)
        ld de, -4
        add hl, de
        ld (NEXT_TIMER_DATA_BYTE), hl
        ex de, hl                   ; DE = the last data bytes handed out
        ld a, e
        cp c
        jr nz, free_signal_move
        ld a, d
        cp b
        jr z, free_signal_freed
free_signal_move:
        ; Find the timer that owns the last data bytes and move them to the freed place.
        ld hl, (TIMER_TABLE_BASE)
free_signal_owner:
        ld a, (hl)
        and T_IN_USE | T_REPEAT | T_LONG
        cp T_IN_USE | T_REPEAT | T_LONG
        jr nz, free_signal_next
        inc hl
        ld a, (hl)
        inc hl
        cp e
        jr nz, free_signal_not_owner
        ld a, (hl)
        cp d
        jr z, free_signal_found
free_signal_not_owner:
        dec hl
        dec hl
free_signal_next:
        bit T_LAST_BIT, (hl)
        jr nz, free_signal_freed
        inc hl
        inc hl
        inc hl
        jr free_signal_owner
free_signal_found:
        dec hl
        dec hl
        res T_IN_USE_BIT, (hl)      ; TIME_MGR leaves it alone while it moves
        push hl
        push bc
        ex de, hl
        ld d, b
        ld e, c
        ld bc, 4
        ldir
        pop bc
        pop hl
        inc hl
        ld (hl), c
        inc hl
        ld (hl), b
        dec hl
        dec hl
        set T_IN_USE_BIT, (hl)
free_signal_freed:
        pop hl
free_signal_mark:
        ld a, (hl)
        and T_LAST
        ld (hl), a
        ret

; TIME_MGR's step from byte 1 of an entry (HL) to the next entry, C = the entry's mode.
time_mgr_on     macro
        inc hl
        inc hl
        bit T_LAST_BIT, c
        jp z, time_mgr_entry
        ret
        endm

; TIME_MGR: counts every timer in use down by one frame; called once per NMI. A count of 1
; or 0 means the length has passed: the timer is marked done (its count is left as it is) and
; a repeating one starts its length again. A one-shot that is done stays done.
; C keeps the entry's mode byte for its last-entry flag; HL walks the table. A count whose low
; byte is 2 or more only needs that byte counted down, which is nearly every frame.
time_mgr:
        ld hl, (TIMER_TABLE_BASE)
        ld a, h
        or a
        ret z
time_mgr_entry:
        ld a, (hl)
        ld c, a
        add a, a                    ; carry: in use; sign: repeating
        jr nc, time_mgr_free
        inc hl
        jp m, time_mgr_repeating
        and T_DONE * 2
        jr nz, time_mgr_next
        ld a, (hl)
        cp 2
        jr c, time_mgr_low
        dec (hl)
; HL = byte 1 of the entry: on to the next one, unless this is the last. Each way through
; the entry ends with its own copy of this step.
time_mgr_next:
        time_mgr_on
time_mgr_free:
        inc hl
        time_mgr_on

; A one-shot whose low byte is 0 or 1: done unless its high byte is not 0.
time_mgr_low:
        inc hl
        ld a, (hl)
        or a
        jr z, time_mgr_done_high
        dec hl
        ld a, (hl)
        sub 1
        ld (hl), a
        jr nc, time_mgr_next
        inc hl
        dec (hl)
        dec hl
        jp time_mgr_next
time_mgr_done_high:
        dec hl
        jr time_mgr_done

time_mgr_repeating:
        and T_LONG * 2
        jr nz, time_mgr_long
        ld a, (hl)
        cp 2
        jr c, time_mgr_short_again
        dec (hl)
        time_mgr_on
time_mgr_short_again:
        inc hl
        ld a, (hl)
        dec hl
        ld (hl), a
time_mgr_done:
        dec hl
        set T_DONE_BIT, (hl)
        inc hl
        time_mgr_on

; Bytes 1-2 point to the frames left (word) and the length (word).
time_mgr_long:
        ld e, (hl)
        inc hl
        ld d, (hl)
        ld a, (de)
        cp 2
        jr c, time_mgr_long_low
        dec a
        ld (de), a
        inc hl
        bit T_LAST_BIT, c
        jp z, time_mgr_entry
        ret
time_mgr_long_low:
        dec hl
        inc de
        ld a, (de)
        or a
        jr z, time_mgr_long_again
        dec de
        ld a, (de)
        sub 1
        ld (de), a
        jr nc, time_mgr_next
        inc de
        ld a, (de)
        dec a
        ld (de), a
        jp time_mgr_next
time_mgr_long_again:                ; DE = the high byte of the frames left
        inc de
        ld a, (de)
        inc de
        ld b, a
        ld a, (de)                  ; the length's high byte
        dec de
        dec de
        ld (de), a
        dec de
        ld a, b
        ld (de), a
        jr time_mgr_done
