// A stand-in plug-in for the start-up tests, built in variants: one that accepts the
// handshake, one that refuses it, one without "ZAHandshake" and one without "QBGetMouse".
// It records what it receives in ZATestRecord, which the tests read through dlsym.
#include <cstdint>

struct ZATestRecord {
    uint32_t handshake_version;
    char handshake_text[16];
    void *init_cfg;
    uint32_t crcs[4];
    int crc_calls;
};

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT ZATestRecord za_test_record;
ZATestRecord za_test_record;

#ifndef ZA_NO_HANDSHAKE
EXPORT uint8_t ZAHandshake(uint32_t version, const char *text) {
    za_test_record.handshake_version = version;
    for (int i = 0; i < 15 && text && text[i]; i++)
        za_test_record.handshake_text[i] = text[i];
    return ZA_ACCEPT;
}
#endif

EXPORT void QBInit(void *cfg) { za_test_record.init_cfg = cfg; }
EXPORT void QBExecute(void) {}
EXPORT void QBTerm(void) {}
EXPORT void QBSetProxyType(uint32_t) {}
EXPORT void QBSetVideoDimensions(uint32_t, uint32_t) {}
EXPORT void QBSetVideoDisplayDimensions(uint32_t, uint32_t) {}
EXPORT void QBSetFrameRate(uint32_t) {}
EXPORT void QBSetFreezePath(const char *) {}
EXPORT void QBHeadsUpAlert(const char *, const char *) {}
EXPORT const char *QBGetOutputPath(int32_t, const char *) { return "/plug-in/out"; }
EXPORT void QBAssert(const char *, const char *, int32_t) {}
EXPORT void QBDisplayPlacard(const char *) {}
EXPORT void QBSetPathFileType(const char *, uint32_t) {}
EXPORT void QBSetHardwareEnvironCRCs(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    za_test_record.crcs[0] = a;
    za_test_record.crcs[1] = b;
    za_test_record.crcs[2] = c;
    za_test_record.crcs[3] = d;
    za_test_record.crc_calls++;
}
#ifndef ZA_NO_MOUSE
EXPORT uint8_t QBGetMouse(int32_t *, int32_t *, uint8_t *) { return 1; }
#endif
