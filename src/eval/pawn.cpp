// Pawn structure: doubled, isolated, backward and candidate pawns, the files of
// the passed pawns and a few facts for later terms, cached by the pawn key.

#include "eval/pawn.h"

#include <cstring>

#include "base/io.h"
#include "board/attack.h"
#include "eval/eval.h"

thread_local PawnEntry* pawn_table = nullptr;
thread_local int pawn_table_mask = 0;
int pawn_structure_weight = 256;
int rank_bonus[9];

void pawn_read_options() { pawn_structure_weight = option_weight(eval_options.pawn_structure); }

void pawn_init() {
    pawn_read_options();
    static constexpr int BONUS[9] = {0, 0, 0, 0, 26, 77, 154, 256, 0};
    memcpy(rank_bonus, BONUS, sizeof(rank_bonus));
    pawn_table = nullptr;
    pawn_table_mask = 0;
}

void pawn_table_init() {
    pawn_table_mask = PAWN_TABLE_SIZE - 1;
    size_t bytes = sizeof(PawnEntry) * PAWN_TABLE_SIZE;
    pawn_table = static_cast<PawnEntry*>(my_malloc(bytes));
    memset(pawn_table, 0, bytes);
}

namespace {

// The pawn rows of both colours on one column, seen from `us`: bit r - 1 for
// relative rank r. Columns 3 and 12 (beside the a- and h-files) hold no pawns.
inline int own_rows(const Board* board, int us, int column) { return board->pawn_rows[us][column]; }
inline int enemy_rows(const Board* board, int us, int column) {
    return rowset_mirror[board->pawn_rows[us ^ 1][column]];
}

struct PawnSums {
    int opening;
    int endgame;
};

// Scores one pawn of `us` on square sq into the sums and adds its file to
// *passed when it is passed.
template <int Us>
inline void score_pawn(const Board* board, Square sq, PawnSums* sums, int* passed_files) {
    constexpr int us = Us;
    int f = square_file(sq);
    int row = square_row(sq) ^ (Us == WHITE ? 0 : 15);  // relative row, 5 (rank 2) .. 10 (rank 7)
    int rank = row - 3;

    int own_here = own_rows(board, us, f);
    int own_left = own_rows(board, us, f - 1), own_right = own_rows(board, us, f + 1);
    int enemy_left = enemy_rows(board, us, f - 1), enemy_right = enemy_rows(board, us, f + 1);
    int own_adjacent = own_left | own_right;
    int enemy_adjacent = enemy_left | enemy_right;
    int both_here = own_here | enemy_rows(board, us, f);

    bool doubled = (own_here & rows_below[row]) != 0;
    bool isolated = own_adjacent == 0;
    bool open = (both_here & rows_above[row]) == 0;
    bool passed = open && (enemy_adjacent & rows_above[row]) == 0;

    bool backward = false;
    if (!isolated && (own_adjacent & rows_up_to[row]) == 0) {
        // A neighbour one step ahead can still come to its support, unless the
        // advance is stopped or the square is contested.
        if (own_adjacent & row_next[row]) {
            backward = (enemy_adjacent & rows_next_two[row]) != 0 || (both_here & row_next[row]) != 0;
        } else if (rank == 2 && (own_adjacent & row_bit[row + 2])) {
            backward = (enemy_adjacent & rows_next_three[row]) != 0 || (both_here & rows_next_two[row]) != 0;
        } else {
            backward = true;
        }
    }

    bool candidate = false;
    if (open && !passed) {
        int helpers = rowset_count[own_left & rows_up_to[row]] + rowset_count[own_right & rows_up_to[row]];
        int sentries =
            rowset_count[enemy_left & rows_above[row]] + rowset_count[enemy_right & rows_above[row]];
        int defenders = ((own_left & row_bit[row - 1]) != 0) + ((own_right & row_bit[row - 1]) != 0);
        int attackers = ((enemy_left & row_bit[row + 1]) != 0) + ((enemy_right & row_bit[row + 1]) != 0);
        candidate = helpers >= sentries && defenders >= attackers;
    }

    if (doubled) {
        sums->opening -= 10;
        sums->endgame -= 20;
    }
    if (isolated) {
        sums->opening -= open ? 20 : 10;
        sums->endgame -= 20;
    } else if (backward) {
        sums->opening -= open ? 16 : 8;
        sums->endgame -= 10;
    }
    if (candidate) {
        sums->opening += 5 + (50 * rank_bonus[rank] + 128) / 256;
        sums->endgame += 10 + (100 * rank_bonus[rank] + 128) / 256;
    }
    *passed_files |= static_cast<int>(passed) << (f - 4);
}

// The files of a set of squares, bit 0 the a-file: its eight ranks or-ed
// together, at once rather than pawn by pawn.
inline int files_of(uint64_t set) {
    set |= set >> 32;
    set |= set >> 16;
    set |= set >> 8;
    return static_cast<int>(set & 0xFF);
}

// The square of the front pawn of a formation on one file that no enemy pawn
// beside it can meet, else 0.
int single_file_front_of(const Board* board, int us, int files) {
    if (files == 0 || (files & (files - 1)) != 0) return 0;
    int column = 4;
    while (!(files & (1 << (column - 4)))) column++;
    int own = own_rows(board, us, column);
    int rearmost = rowset_lowest[own];
    int enemy_beside = enemy_rows(board, us, column - 1) | enemy_rows(board, us, column + 1);
    if (enemy_beside & rows_above[rearmost]) return 0;
    return square_make(rowset_highest[own] ^ row_flip[us], column);
}

}  // namespace

void pawn_compute(const Board* board, PawnEntry* entry) {
    PawnSums sums[2] = {{0, 0}, {0, 0}};
    int passed[2] = {0, 0};

    for (const int* list = board->pawn_list[WHITE]; *list != NO_SQUARE; list++)
        score_pawn<WHITE>(board, *list, &sums[WHITE], &passed[WHITE]);
    for (const int* list = board->pawn_list[BLACK]; *list != NO_SQUARE; list++)
        score_pawn<BLACK>(board, *list, &sums[BLACK], &passed[BLACK]);

    entry->opening =
        static_cast<int16_t>((sums[WHITE].opening - sums[BLACK].opening) * pawn_structure_weight / 256);
    entry->endgame =
        static_cast<int16_t>((sums[WHITE].endgame - sums[BLACK].endgame) * pawn_structure_weight / 256);
    entry->passed_files[WHITE] = static_cast<uint8_t>(passed[WHITE]);
    entry->passed_files[BLACK] = static_cast<uint8_t>(passed[BLACK]);
    // The second ranks as sets, rank 2 in bits 8..15 and rank 7 in bits 48..55,
    // instead of a test of every pawn's rank.
    entry->pawn_on_second[WHITE] = (board->pawn_set[WHITE] & 0x000000000000FF00ull) != 0;
    entry->pawn_on_second[BLACK] = (board->pawn_set[BLACK] & 0x00FF000000000000ull) != 0;
    for (int us = WHITE; us <= BLACK; us++) {
        int files = files_of(board->pawn_set[us]);
        entry->single_file_front[us] = static_cast<uint8_t>(single_file_front_of(board, us, files));
    }
}
