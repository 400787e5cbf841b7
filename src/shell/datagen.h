// "vorn datagen": self-play games at a fixed node budget per move, whose
// quiet positions are appended to a file of training records for the
// learned evaluation, each with the search score and the game's result.
#pragma once

#include <cstdint>

struct Board;

// One training record: 32 bytes, little-endian.
//   0  u64     occupied squares (bit s for square s, a1 = 0 .. h8 = 63)
//   8  u8[16]  the men of the occupied squares in ascending square order, two
//              per byte, the first in the low nibble; code = colour * 8 + kind
//   24 i16     the search score in centipawns from white's point of view,
//              clamped to +-32000 (mate scores are +-32000)
//   26 u8      the game's result: 0 black won, 1 draw, 2 white won
//   27 u8      the side to move: 0 white, 1 black
//   28 u32     the game's number, unique within the file
constexpr int DATAGEN_RECORD_BYTES = 32;
constexpr int DATAGEN_SCORE_LIMIT = 32000;

enum DatagenResult : uint8_t { RESULT_BLACK_WINS = 0, RESULT_DRAW = 1, RESULT_WHITE_WINS = 2 };

// Packs the board with a score (white's view, clamped here), the result and
// the game number into out.
void datagen_pack(const Board* board, int score_white, int result, uint32_t game_id,
                  uint8_t out[DATAGEN_RECORD_BYTES]);

// "vorn datagen [--threads N] [--positions N] [--nodes N] [--out FILE]
// [--seed N] [--openings EPD] [--random-plies K] [--syzygy DIR] [--nnue FILE]"; returns the
// exit status (1 with a message on standard error for bad arguments, an
// unreadable opening file or an unwritable output file).
int datagen_command(int argc, char** argv);
