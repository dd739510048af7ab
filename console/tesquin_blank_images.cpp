// console/tesquin_blank_images.cpp: stand-ins for the two built-in images while their
// sources are not built: both read as unprogrammed chips (all bytes 0xFF).
#include <cstdint>

#define FF16 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
#define FF256 FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16, FF16
#define FF4096 FF256, FF256, FF256, FF256, FF256, FF256, FF256, FF256, \
               FF256, FF256, FF256, FF256, FF256, FF256, FF256, FF256

extern const uint8_t tesquin_bios[8192];
extern const uint8_t tesquin_holiday_image[16896];

const uint8_t tesquin_bios[8192] = {FF4096, FF4096};
const uint8_t tesquin_holiday_image[16896] = {FF4096, FF4096, FF4096, FF4096, FF256, FF256};
