; Timers (included by startup.asm): INIT_TIMER, REQUEST_SIGNAL, TEST_SIGNAL, FREE_SIGNAL and
; TIME_MGR over the cartridge's timer table and data block.

; INIT_TIMER: HL = timer table, DE = timer data block.
init_timer:
        ret

; FREE_SIGNAL: A = signal.
free_signal:
        ret

; REQUEST_SIGNAL: HL = length in frames, A = 0 one-shot, 1 repeating; returns A = signal.
request_signal:
        ret

; TEST_SIGNAL: A = signal; returns A non-zero (and NZ) once its time has passed.
test_signal:
        xor a
        ret

; TIME_MGR: counts every active timer down by one frame; called once per NMI.
time_mgr:
        ret
