// The mate with a bishop and a knight: the distance to mate of every position
// of a king, a bishop and a knight against a bare king, found by retrograde
// analysis. The drive terms of the lone-king rule alone leave a search of a
// tenth of a second short of the long manoeuvre that brings a lone king out
// of the corner of the wrong colour; with the distances the evaluation
// points every move of the mate, from any start.
//
// The table takes 16 MiB and about a third of a second to build, so it is
// built once, when a search starts from a position that may come to this
// ending. A search on the clock has it built by a thread of its own beside
// it and uses it only once it was finished before a search began; a search
// to a depth or a node count (or without limit) waits for it, so that its
// result never depends on the timing of the build.
#pragma once

#include <cstdint>

#include "board/board.h"

// A distance in plies to the lone king's mate; the lone king's side is to
// move when it is even. KBNK_DRAW for a drawn position (the lone king takes
// a man that has no guard, or is stalemated) or an illegal one.
constexpr int KBNK_DRAW = 255;
// The longest distance of any position of the ending: the lone king to move,
// mated on the stronger side's 33rd move.
constexpr int KBNK_LONGEST = 66;

// The table that this search reads, or nullptr. Set between searches only,
// by the thread that starts them (before it starts the helpers).
extern const uint8_t* kbnk_live;

// Whether a search from this position may come to the ending: a side has a
// bishop and a knight, and at most six men are left.
bool kbnk_may_come_to_ending(const Board* board);

// A new table, built in the calling thread.
const uint8_t* kbnk_build();
// Makes a table the finished one, unless another was first (then that one
// is kept and this one freed); returns the finished table. Any thread.
const uint8_t* kbnk_publish(const uint8_t* table);
// The finished table, or nullptr. Any thread.
const uint8_t* kbnk_finished();
// True for the one caller that may start a build beside the searches.
bool kbnk_claim_build();
// The finished table, built now in the calling thread when there is none.
const uint8_t* kbnk_build_now();

// The distance of the position to mate: the side of colour `strong` has its
// king, one bishop and one knight, the other side its bare king.
int kbnk_probe(const uint8_t* table, const Board* board, int strong);

// The distance from a table, by 64-square indices (a1 = 0, h8 = 63): the
// stronger side's king, bishop and knight, the lone king, and whether the
// stronger side is to move.
int kbnk_distance(const uint8_t* table, int king, int bishop, int knight, int lone_king, bool strong_to_move);
