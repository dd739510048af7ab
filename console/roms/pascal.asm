; Entries for Pascal callers (included by startup.asm): each loads its register service's
; inputs from PARAM_AREA (bytes as bytes, words little-endian, in the order of the inputs)
; and runs that service.

activatep:
putobjp:
init_tablep:
get_vramp:
put_vramp:
init_spr_orderp:
wr_spr_nm_tblp:
init_timerp:
free_signalp:
request_signalp:
test_signalp:
write_registerp:
write_vramp:
read_vramp:
init_writerp:
sound_initp:
play_itp:
        ret
