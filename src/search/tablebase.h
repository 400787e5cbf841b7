// Syzygy endgame tablebases through the Fathom library: loading the tables of
// the "SyzygyPath" folders, ranking the root moves by distance to zero, and
// the win/draw/loss probe of the node search. The tables are read-only once
// loaded; tb_probe_node may be called from any search thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/movegen.h"

// A tablebase win scores SCORE_TB_WIN minus the height of the node it was
// found at, so that shorter ways into a won table are preferred; every such
// score is above SCORE_TB_WIN_BOUND and below the mate range (both constants
// are with the other scores in board/types.h).
static_assert(SCORE_TB_WIN < SCORE_MATE_BOUND, "tablebase wins stay below the mate range");

// The most men a node probe accepts: the smaller of the largest table loaded
// and "SyzygyProbeLimit"; 0 when no table is loaded, which is the one test
// the node search makes when tablebases are not in use.
extern int tb_cardinality;
// The least depth of a probed node ("SyzygyProbeDepth").
extern int tb_probe_depth;
// Successful probes of the current search (root ranking and node probes).
extern std::atomic<uint64_t> tb_hits;

// Whether this build can read tables at all (not on the Windows build).
bool tb_available();
// Table files are checked by probing them in a process of its own, which a
// damaged file may crash. The engine names itself as the program for that
// process, which it starts as "PROGRAM --syzygy-check ..." and which runs
// tb_check_main; without a program (tests, tools) a forked copy of the
// calling process checks them, which is safe only while it has no other
// threads.
extern const char* const TB_CHECK_COMMAND;
void tb_set_check_program(const char* program);
int tb_check_main(int argc, char** argv);
// Loads the tables of the folders in path (separated by ':', ';' on Windows;
// empty or "<empty>" unloads them) and sends "info string" lines with the
// number found, the largest number of men, and every file that was skipped.
void tb_set_path(const char* path);
// The largest number of men covered by the loaded tables (0: none).
int tb_largest();
// The number of tables (win/draw/loss files) loaded.
int tb_table_count();

// At the start of a search: takes the options, clears the hit counter, and
// when the position is covered by the tables (and has no castling rights)
// keeps in moves only the root moves that keep the best tablebase result.
void tb_search_start(const Board* board, MoveList* moves, int probe_depth, bool rule50, int probe_limit);
// The score to report for a root line of the given search score: the
// tablebase result when the root was ranked by the tables and the search
// found no mate, the search score otherwise.
int tb_root_report_value(const Board* root, int value);
// Text to add to an info line: " tbhits N" while tables are loaded, else "".
const char* tb_hits_text();

// The win/draw/loss probe of a node (no castling rights, half-move clock 0,
// no more men than tb_cardinality). True when the tables know the position:
// *score is its value at the given height and *bound tells what it is in the
// table's terms (1 upper bound, 2 lower bound, 3 exact).
bool tb_probe_node(const Board* board, int height, int* score, int* bound);

// The win/draw/loss result from the side to move's view, as the library
// gives it: 0 loss, 1 loss saved by the 50-move rule, 2 draw, 3 win spoilt
// by the 50-move rule, 4 win; -1 when the tables do not know the position.
// Any half-move clock; for tests and tools.
int tb_probe_wdl_result(const Board* board);
