// Real game frames for the scaler tests and the scaler benchmark: the console runs free
// cartridges from the outside test material and hands back its 256 x 192 pictures.
#pragma once
#include <string>
#include <vector>

#include "scalers/blitter.h"

struct GameFrames {
    std::string cartridge;               // file name, for messages
    std::vector<std::vector<Pixel555>> frames; // consecutive frames, 256 x 192 each
};

constexpr int GAME_WIDTH = 256, GAME_HEIGHT = 192;

// For each cartridge of the set: `count` consecutive frames after `warmUp` frames from
// power-on (and `stride` frames apart when stride > 1). Cartridges that are missing or
// refused are left out; the result is empty when the material is not there.
std::vector<GameFrames> game_frames(int warmUp, int count, int stride = 1);
