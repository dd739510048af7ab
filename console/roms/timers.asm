; Timers (included by startup.asm): INIT_TIMER, REQUEST_SIGNAL, TEST_SIGNAL, FREE_SIGNAL and
; TIME_MGR over the cartridge's timer table and data block.
;
; TIME_MGR counts the frames in TIMER_FRAME (one byte, round and round). The timer table holds
; one 3-byte entry per signal; the signal number is the entry's index, and TIMER_COUNT is the
; number of entries used since INIT_TIMER, free or not. Byte 0 is the mode:
;   0x80 in use        the entry holds a timer
;   0x40 repeating     restarts by itself each time its length has passed
;   0x20 long          repeating with a length over 255: 4 data bytes hold the length (word)
;                      and the entry's address (word)
;   0x10 done          the length has passed (a repeating timer: and no TEST_SIGNAL saw it)
;   0x08 laps          byte 2 counts laps (a one-shot still counting, a long repeating timer)
;   0x04 reported      a one-shot that TEST_SIGNAL has reported done
; Byte 1, the due byte: the low byte of the frame the length ends in, plus one. Byte 2 by kind:
;   laps               how many more times the due byte comes round before the length ends,
;                      complemented (0xFF: the next time is the end)
;   repeating, short   the length
;   reported one-shot  the number of the report (TEST_SIG_NUM counts them), so that the
;                      oldest is known
; TEST_SIGNAL reports a length that ends in its frame itself and starts a repeating timer's
; next length; TIME_MGR only compares each due byte with the new frame and handles what is due
; in it: a lap, or an end that no TEST_SIGNAL saw in its frame (it marks the timer done and
; starts a repeating one's next length exactly as TEST_SIGNAL would have).
;
; A request takes the first free entry (never used since INIT_TIMER, or freed by FREE_SIGNAL);
; without one, the one-shot reported done the longest ago, since the program is through with
; it; without one, a new entry while the table has room; once it has none, the first done
; one-shot, tested or not. Programs ask for a new one-shot on every tick and never free the
; old one, in a table sized for the signals they hold (os7lib's examples: two entries, the
; data block right after them), and do not always test the old one first. The table's room
; is known when the data block follows it: the entries that fit between the two (TIMER_ROOM,
; set by INIT_TIMER); else it is taken to be unbounded. A done one-shot the program has not
; tested keeps its entry and its signal while there is room. So the table takes 3 bytes per
; signal in use at one time (a 16-byte table: 5 signals). The data block is handed out 4
; bytes at a time from NEXT_TIMER_DATA_BYTE to long repeating timers only; freeing one moves
; the last data bytes handed out into its place, so the block takes 4 bytes per long
; repeating timer in use at one time.
;
; TIME_MGR runs in the frame interrupt, between any two instructions of the other services,
; at most once during one of their calls. They write an entry's mode byte in one
; instruction; an entry is made while its due byte is the frame just gone (not due for 256
; frames); and what they decide from the frame, the due byte and the laps holds only if the
; frame did not change while they read them (else they read again), or when what they write
; is what TIME_MGR writes in the same case.

T_IN_USE        equ 0x80
T_REPEAT        equ 0x40
T_LONG          equ 0x20
T_DONE          equ 0x10
T_LAPS          equ 0x08
T_REPORTED      equ 0x04
T_IN_USE_BIT    equ 7
T_REPEAT_BIT    equ 6
T_LONG_BIT      equ 5
T_DONE_BIT      equ 4
T_LAPS_BIT      equ 3
T_REPORTED_BIT  equ 2

; INIT_TIMER: HL = timer table, DE = timer data block. Leaves no entry used, and the table's
; room in TIMER_ROOM: (DE - HL) / 3 entries, at least 1, when the block follows the table,
; else 0xFF.
init_timer:
        xor a
        ld (TIMER_COUNT), a         ; first: TIME_MGR walks no entry from here on
        ld (TIMER_TABLE_BASE), hl
        ld (NEXT_TIMER_DATA_BYTE), de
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
; such entry (or INIT_TIMER has not run: no entry is used). Changes DE.
timer_entry:
        ld hl, TIMER_COUNT
        cp (hl)
        ccf
        ret c
        ld l, a
        ld h, 0
        ld d, h
        ld e, l
        add hl, hl
        add hl, de
        ld de, (TIMER_TABLE_BASE)
        add hl, de
        ret

; REQUEST_SIGNAL: HL = length in frames, A = 0 one-shot, non-zero repeating.
; Returns A = the signal number (0xFF when INIT_TIMER has not run, or when all 255 signals
; are in use). While it looks, D is the reported one-shot found with the oldest report (0xFF
; none) and E how many reports ago that was; the length waits on the stack.
request_signal:
        ld b, a
        ld a, (TIMER_TABLE_BASE + 1)
        or a
        ld a, 0xFF
        ret z
        push hl
        ld hl, (TIMER_TABLE_BASE)
        ld c, 0
        ld de, 0xFF00
request_find:
        ld a, (TIMER_COUNT)
        cp c
        jr z, request_none_free
        ld a, (hl)
        bit T_IN_USE_BIT, a
        jr z, request_fill          ; a free entry
        bit T_REPORTED_BIT, a
        call nz, request_reported
        inc hl
        inc hl
        inc hl
        inc c
        jr request_find
; HL = the entry after the last used, C = its signal.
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
request_none_reported:
        ld a, (TIMER_ROOM)
        cp c
        jr z, request_full
        jr nc, request_fill         ; a new entry while there is room for it
request_full:
        push hl
        push bc
        ld hl, (TIMER_TABLE_BASE)
        ld c, 0
request_done_find:
        ld a, (hl)
        and T_IN_USE | T_REPEAT | T_DONE | T_LAPS
        cp T_IN_USE | T_DONE
        jr z, request_done_found
        cp T_IN_USE | T_LAPS
        jr nz, request_done_next
        push bc
        call timer_ends_now         ; done in this frame, not yet marked
        pop bc
        jr z, request_done_found
request_done_next:
        inc hl
        inc hl
        inc hl
        inc c
        ld a, (TIMER_COUNT)
        cp c
        jr nz, request_done_find
        pop bc
        pop hl
        jr request_fill             ; none done: a new entry all the same
request_done_found:
        pop de
        pop de
        jr request_fill

; The reported one-shot HL of signal C becomes D when its report is the oldest so far.
request_reported:
        push hl
        inc hl
        inc hl
        ld a, (TEST_SIG_NUM)
        sub (hl)
        pop hl
        cp e
        ret c
        ld e, a
        ld d, c
        ret

; Fills the entry HL of signal C (free, a done one-shot, or the one after the last used)
; with a timer of kind B (0 one-shot) and the length on the stack; a length of 0 counts as 1.
; Returns A = C.
request_fill:
        ld a, c
        inc a
        jr nz, request_fill_signal
        pop hl
        dec a                       ; no signal number left
        ret
request_fill_signal:
        pop de
        ld a, d
        or e
        jr nz, request_length
        inc e
request_length:
        push hl
        ld a, (TIMER_FRAME)
        inc hl
        ld (hl), a                  ; not due for 256 frames while the entry is made
        inc hl
        ld a, b
        or a
        ld b, T_IN_USE | T_LAPS
        jr z, request_laps
        ld a, d
        or a
        ld b, T_IN_USE | T_REPEAT
        ld a, e
        jr z, request_mode
        push bc                     ; a long repeating timer: its data bytes
        ld bc, (NEXT_TIMER_DATA_BYTE)
        ld a, e
        ld (bc), a
        inc bc
        ld a, d
        ld (bc), a
        inc bc
        dec hl
        dec hl
        ld a, l
        ld (bc), a
        inc bc
        ld a, h
        ld (bc), a
        inc bc
        ld (NEXT_TIMER_DATA_BYTE), bc
        inc hl
        inc hl
        pop bc
        ld b, T_IN_USE | T_REPEAT | T_LONG | T_LAPS
request_laps:
        ld a, d
        cpl
; HL = byte 2, A = its value, B = the mode, E = the length's low byte.
request_mode:
        ld (hl), a
        ld d, a
        pop hl
        ld (hl), b
        ld a, (TIMER_COUNT)
        cp c
        jr nz, request_arm_from
        inc a
        ld (TIMER_COUNT), a         ; a new entry: TIME_MGR walks it from here on
request_arm_from:
        inc hl
; The length counts from this frame; if the frame interrupt came meanwhile (it may have
; counted a lap), from the next.
request_arm:
        ld a, (TIMER_FRAME)
        ld b, a
        inc a
        add a, e
        ld (hl), a
        inc hl
        ld (hl), d
        dec hl
        ld a, (TIMER_FRAME)
        cp b
        jr nz, request_arm
        ld a, c
        ret

; HL = an entry that counts laps. Returns Z when its length ends in this frame (no lap left
; and due in the next frame), B = this frame, HL kept. The frame is read again after the
; entry's bytes: the answer holds for the frame in B.
timer_ends_now:
        ld a, (TIMER_FRAME)
        ld b, a
        inc hl
        inc hl
        ld a, (hl)
        inc a
        dec hl
        ld c, a
        ld a, b
        inc a
        sub (hl)
        dec hl
        or c
        ld c, a
        ld a, (TIMER_FRAME)
        cp b
        jr nz, timer_ends_now
        ld a, c
        or a
        ret

; TEST_SIGNAL: A = signal. Returns A = 1 and NZ once its length has passed, else A = 0 and
; Z. A repeating signal then counts as not done until its length has passed again; a
; one-shot stays done until it is freed or its entry is taken by a new request, and its
; first report is numbered.
test_signal:
        call timer_entry
        jr c, test_signal_no
        ld a, (hl)
        add a, a                    ; carry: in use; sign: repeating
        jr nc, test_signal_no
        jp m, test_signal_repeating
        and T_DONE * 2
        jr nz, test_signal_done
        call timer_ends_now
        jr z, test_signal_ends
        bit T_DONE_BIT, (hl)        ; marked by the frame interrupt meanwhile
        jr z, test_signal_no
        jr test_signal_done
test_signal_ends:
        ld (hl), T_IN_USE | T_DONE
test_signal_done:
        inc hl
        ld a, (TIMER_FRAME)
        ld (hl), a                  ; not due for 256 frames: TIME_MGR passes it by
        dec hl
        bit T_REPORTED_BIT, (hl)
        jr nz, test_signal_yes
        inc hl
        inc hl
        ld a, (TEST_SIG_NUM)
        ld (hl), a
        inc a
        ld (TEST_SIG_NUM), a
        dec hl
        dec hl
        set T_REPORTED_BIT, (hl)
        jr test_signal_yes
test_signal_repeating:
        and T_LONG * 2
        jr nz, test_signal_long
        ld a, (TIMER_FRAME)
        inc a
        inc hl
        cp (hl)
        jr nz, test_signal_flag_back
        inc hl
        add a, (hl)
        dec hl
        ld (hl), a                  ; due one length on, as TIME_MGR would make it
; HL = byte 1 of a repeating timer whose length ends in this frame.
test_signal_again:
        dec hl
        res T_DONE_BIT, (hl)
test_signal_yes:
        ld a, 1
        or a
        ret
test_signal_flag_back:
        dec hl
; HL = a repeating timer whose length does not end in this frame: TIME_MGR does not mark it
; done before the next.
test_signal_flag:
        bit T_DONE_BIT, (hl)
        jr z, test_signal_no
        res T_DONE_BIT, (hl)
        jr test_signal_yes
test_signal_no:
        xor a
        ret
test_signal_long:
        call timer_ends_now
        jr nz, test_signal_flag
        call timer_period
        inc hl
        ld a, e
        or a
        jr z, test_signal_whole
        add a, b
        inc a
        ld (hl), a                  ; the due byte first: not due in the next frame any more
        inc hl
        ld a, d
        cpl
        ld (hl), a
        dec hl
        jr test_signal_again
; A length of whole 256 frames keeps its due byte, so the laps count the next frame's. If the
; frame interrupt has come, it took that lap or found the end untested: one lap less.
test_signal_whole:
        inc hl
        ld a, d
        cpl
        ld (hl), a
        ld a, (TIMER_FRAME)
        cp b
        jr z, test_signal_whole_set
        ld a, d
        cpl
        inc a
        ld (hl), a
test_signal_whole_set:
        dec hl
        jr test_signal_again

; HL = a long timer's entry. Returns DE = its data bytes, looked for from the newest down by
; the entry's address that they hold; carry set when none does. Keeps BC and HL.
timer_data:
        push bc
        ld a, (TIMER_COUNT)
        ld b, a
        ld de, (NEXT_TIMER_DATA_BYTE)
timer_data_find:
        dec de
        ld a, (de)
        dec de
        cp h
        jr nz, timer_data_next
        ld a, (de)
        cp l
        jr z, timer_data_found
timer_data_next:
        dec de
        dec de
        djnz timer_data_find
        pop bc
        scf
        ret
timer_data_found:
        dec de
        dec de
        pop bc
        ret

; HL = a long repeating timer's entry. Returns DE = its length (256 if its data bytes are
; lost). Keeps BC and HL.
timer_period:
        call timer_data
        ex de, hl
        jr c, timer_period_lost
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ex de, hl
        ret
timer_period_lost:
        ex de, hl
        ld de, 0x0100
        ret

; FREE_SIGNAL: A = signal. The entry becomes free; a long timer's data bytes go back to the
; block: the last ones handed out move into their place, their entry's address with them.
free_signal:
        call timer_entry
        ret c
        ld a, (hl)
        ld (hl), 0                  ; free at once: TIME_MGR passes it by
        and T_LONG
        ret z
        call timer_data
        ret c
        ld hl, (NEXT_TIMER_DATA_BYTE)
        ld bc, -4
        add hl, bc
        ld a, l
        cp e
        jr nz, free_signal_move
        ld a, h
        cp d
        jr z, free_signal_freed
free_signal_move:
        ; The freed place holds no entry's address while it is written: the address's high
        ; byte is 0 until the last write.
        inc de
        inc de
        inc de
        xor a
        ld (de), a
        dec de
        dec de
        dec de
        ldi
        ldi
        ldi
        ld a, (hl)
        ld (de), a
        dec hl
        dec hl
        dec hl
free_signal_freed:
        ld (NEXT_TIMER_DATA_BYTE), hl
        ret

; TIME_MGR: counts the frame; called once per NMI. Looks further only at the entries whose due
; byte is the new frame (timer_due), walking the table two entries a step (an odd number of
; entries starts on the second of a step).
time_mgr:
        ld hl, TIMER_FRAME
        inc (hl)
        ld a, (TIMER_COUNT)
        or a
        ret z
        rra
        ld b, a
        ld a, (hl)
        ld hl, (TIMER_TABLE_BASE)
        inc hl
        ld de, 3
        jr c, time_mgr_odd
time_mgr_pair:
        cp (hl)
        call z, timer_due
        add hl, de
time_mgr_second:
        cp (hl)
        call z, timer_due
        add hl, de
        djnz time_mgr_pair
        ret
time_mgr_odd:
        inc b
        jr time_mgr_second

; An entry due in this frame (A), HL = its byte 1; keeps A, B, DE and HL. A lap, or the end
; of a length in the last frame that no TEST_SIGNAL saw: the timer is marked done and a
; repeating one is due again one length on. A free entry or a done one-shot is left alone.
timer_due:
        dec hl
        bit T_LAPS_BIT, (hl)
        inc hl
        jr z, timer_due_short
        inc hl
        inc (hl)                    ; one lap less
        dec hl
        ret nz
        dec hl
        bit T_REPEAT_BIT, (hl)
        jr nz, timer_due_long
        ld (hl), T_IN_USE | T_DONE
        inc hl
        ret
timer_due_long:
        set T_DONE_BIT, (hl)
        push de
        call timer_period
        inc hl
        ld a, e
        add a, (hl)
        ld (hl), a
        ld a, e
        cp 1                        ; carry: whole 256 frames, this frame's lap among them
        ld a, d
        sbc a, 0
        cpl
        inc hl
        ld (hl), a
        dec hl
        pop de
        ld a, (TIMER_FRAME)
        ret
timer_due_short:
        dec hl
        bit T_REPEAT_BIT, (hl)
        jr z, timer_due_rest
        set T_DONE_BIT, (hl)
        inc hl
        inc hl
        add a, (hl)
        dec hl
        ld (hl), a
        ld a, (TIMER_FRAME)
        ret
timer_due_rest:
        inc hl
        ret
