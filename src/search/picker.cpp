// The move picker hands a node its moves one at a time, best guess first,
// generating them stage by stage so that an early cut-off saves the rest:
// table move, winning and equal captures, killers, quiet moves by history,
// losing captures; in check all legal evasions at once. It also keeps the
// killer and history tables that order the moves during one search.

#include "search/picker.h"

#include <cstdlib>
#include <cstring>

#include "board/legal.h"
#include "board/see.h"
#include "board/tables.h"
#include "search/correction.h"
#include "search/prune.h"

int stage_table[256];
thread_local Move killers[HEIGHT_MAX][2];
thread_local uint16_t history[HISTORY_SIZE_ENTRIES];
thread_local uint16_t history_hit[HISTORY_SIZE_ENTRIES];
thread_local uint16_t history_total[HISTORY_SIZE_ENTRIES];
thread_local int16_t quiet_history[HISTORY_SIZE_ENTRIES];
thread_local int16_t continuation_history[PIECE_TO_SIZE][PIECE_TO_SIZE];
thread_local int16_t capture_history[PIECE_TO_SIZE][VICTIM_KINDS];
thread_local Move counter_moves[PIECE_TO_SIZE];
thread_local int ply_piece_to[HEIGHT_MAX];

constexpr int ORDER_TRANS = 32766;
constexpr int ORDER_QUIET_BASE = -24000;
constexpr int ORDER_GOOD_CAPTURE = 4000;
constexpr int ORDER_BAD_CAPTURE = -28000;
constexpr int HISTORY_LIMIT_VALUE = 16384;
constexpr int PROMOTION_KIND_QUEEN = 3;

static void killers_clear() {
    for (int h = 0; h < HEIGHT_MAX; h++) killers[h][0] = killers[h][1] = NO_MOVE;
}

void ordering_clear() {
    killers_clear();
    for (int i = 0; i < HISTORY_SIZE_ENTRIES; i++) {
        history[i] = 0;
        history_hit[i] = 1;
        history_total[i] = 1;
    }
    std::memset(quiet_history, 0, sizeof quiet_history);
    std::memset(continuation_history, 0, sizeof continuation_history);
    std::memset(capture_history, 0, sizeof capture_history);
    for (Move& move : counter_moves) move = NO_MOVE;
    for (int& entry : ply_piece_to) entry = -1;
    correction_clear();
}

void ordering_age() {
    killers_clear();
    for (int i = 0; i < HISTORY_SIZE_ENTRIES; i++) {
        history[i] = static_cast<uint16_t>(history[i] / 2);
        history_hit[i] = static_cast<uint16_t>((history_hit[i] + 1) / 2);
        history_total[i] = static_cast<uint16_t>((history_total[i] + 1) / 2);
    }
}

void ordering_reset() {
    ordering_clear();
    for (int i = 0; i < 256; i++) stage_table[i] = STAGE_NONE;
    // Each program runs from its start index up to its STAGE_END.
    static constexpr int programs[15] = {
        STAGE_EVASIONS,    STAGE_END,  // PROGRAM_EVASIONS
        STAGE_TRANS,       STAGE_CAPTURES,     STAGE_KILLERS,
        STAGE_QUIET,       STAGE_BAD_CAPTURES, STAGE_END,  // PROGRAM_MAIN
        STAGE_QS_EVASIONS, STAGE_END,                      // PROGRAM_QS_EVASIONS
        STAGE_QS_CAPTURES, STAGE_QS_CHECKS,    STAGE_END,  // PROGRAM_QS_CHECKS
        STAGE_QS_CAPTURES, STAGE_END,                      // PROGRAM_QS_CAPTURES
    };
    static_assert(programs[PROGRAM_EVASIONS] == STAGE_EVASIONS && programs[PROGRAM_MAIN] == STAGE_TRANS &&
                      programs[PROGRAM_QS_EVASIONS] == STAGE_QS_EVASIONS &&
                      programs[PROGRAM_QS_CHECKS] == STAGE_QS_CAPTURES &&
                      programs[PROGRAM_QS_CAPTURES] == STAGE_QS_CAPTURES,
                  "program starts match the stage table");
    for (int i = 0; i < 15; i++) stage_table[i] = programs[i];
}

// ---------------------------------------------------------------------------
// Ordering values

bool move_is_underpromotion(Move move) {
    return move_is_promotion(move) && move_promotion_kind(move) != PROMOTION_KIND_QUEEN;
}

int capture_order_value(Move move, const Board* board) {
    int value = capture_mvv_lva(move, board);
    return capture_is_good(move, board) ? value + ORDER_GOOD_CAPTURE : value + ORDER_BAD_CAPTURE;
}

int move_order_value(Move move, const Board* board, int height, int trans_move) {
    if (move == trans_move) return ORDER_TRANS;
    if (!move_is_quiet(move, board)) return capture_order_value(move, board);
    if (move == killers[height][0]) return 4;
    if (move == killers[height][1]) return 2;
    if (height > 2) {
        if (move == killers[height - 2][0]) return 3;
        if (move == killers[height - 2][1]) return 1;
    }
    return history[history_index_of(board, move)] + ORDER_QUIET_BASE;
}

void movelist_score(MoveList* list, const Board* board, int height, int trans_move) {
    if (list->size < 2) return;
    for (int i = 0; i < list->size; i++)
        list->value[i] = static_cast<int16_t>(move_order_value(list->move[i], board, height, trans_move));
}

void movelist_sort(MoveList* list) {
    const int size = list->size;
    if (size == MOVELIST_SIZE) {
        // A full list has no room for the sentinel: the same sort with a bound.
        for (int i = size - 2; i >= 0; i--) {
            Move move = list->move[i];
            int16_t value = list->value[i];
            int j = i;
            for (; j + 1 < size && list->value[j + 1] > value; j++) {
                list->move[j] = list->move[j + 1];
                list->value[j] = list->value[j + 1];
            }
            list->move[j] = move;
            list->value[j] = value;
        }
        return;
    }
    // Insertion from the back into the sorted tail; the sentinel ends every
    // scan, and the strict comparison keeps equal values in their order. A
    // move not below its successor is in place already and is not touched.
    Move* moves = list->move;
    int16_t* values = list->value;
    values[size] = SORT_SENTINEL;
    for (int i = size - 2; i >= 0; i--) {
        int16_t value = values[i];
        if (values[i + 1] <= value) continue;
        movelist_insert_from(moves, values, i, moves[i], value);
    }
}

// ---------------------------------------------------------------------------
// Killer and history bookkeeping

static void history_halve_all() {
    for (int i = 0; i < HISTORY_SIZE_ENTRIES; i++) history[i] = static_cast<uint16_t>((history[i] + 1) / 2);
}

static inline void history_count_total(int index) {
    history_total[index]++;
    if (history_total[index] >= HISTORY_LIMIT_VALUE) {
        history_hit[index] = static_cast<uint16_t>((history_hit[index] + 1) / 2);
        history_total[index] = static_cast<uint16_t>((history_total[index] + 1) / 2);
    }
}

void history_record_best(const Board* board, Move move, int depth, int height) {
    if (move == NO_MOVE || !move_is_quiet(move, board)) return;
    if (killers[height][0] != move) {
        killers[height][1] = killers[height][0];
        killers[height][0] = move;
    }
    int index = history_index_of(board, move);
    int value = history[index] + depth * depth;
    history[index] = static_cast<uint16_t>(value);
    if (value >= HISTORY_LIMIT_VALUE) history_halve_all();
}

void history_record_cutoff(const Board* board, const Move* earlier, int earlier_count, Move best) {
    if (best == NO_MOVE || !move_is_quiet(best, board)) return;
    for (int i = 0; i < earlier_count; i++)
        if (move_is_quiet(earlier[i], board)) history_count_total(history_index_of(board, earlier[i]));
    int index = history_index_of(board, best);
    history_hit[index]++;
    history_count_total(index);
}

static inline void gravity_update(int16_t* entry, int bonus) {
    int value = *entry;
    value += bonus - value * std::abs(bonus) / ORDER_STAT_MAX;
    *entry = static_cast<int16_t>(value);
}

static inline void quiet_update(const Board* board, int height, Move move, int bonus) {
    gravity_update(&quiet_history[history_index_of(board, move)], bonus);
    int piece_to = piece_to_of(board, move);
    for (int back = 1; back <= 2 && back <= height; back++) {
        int before = ply_piece_to[height - back];
        if (before >= 0) gravity_update(&continuation_history[before][piece_to], bonus);
    }
}

static inline void capture_update(const Board* board, Move move, int bonus) {
    gravity_update(&capture_history[piece_to_of(board, move)][victim_kind_of(board, move)], bonus);
}

void ordering_record_cutoff(const Board* board, int height, int depth, Move best, const Move* earlier,
                            int earlier_count) {
    int bonus = 16 * depth * depth;
    if (bonus > 1600) bonus = 1600;
    bool best_quiet = move_is_quiet(best, board);
    if (best_quiet) {
        quiet_update(board, height, best, bonus);
        int before = height >= 1 ? ply_piece_to[height - 1] : -1;
        if (before >= 0) counter_moves[before] = best;
    } else {
        capture_update(board, best, bonus);
    }
    for (int i = 0; i < earlier_count; i++) {
        if (!move_is_quiet(earlier[i], board))
            capture_update(board, earlier[i], -bonus);
        else if (best_quiet)
            quiet_update(board, height, earlier[i], -bonus);
    }
}

// ---------------------------------------------------------------------------
// Validity of moves that come from elsewhere (table move, killers)

static bool list_contains(const MoveList* list, Move move) {
    for (int i = 0; i < list->size; i++)
        if (list->move[i] == move) return true;
    return false;
}

// A special move is valid when the generator of its kind produces it here.
static bool special_move_is_valid(const Board* board, Move move) {
    MoveList list;
    list.size = 0;
    if (move_is_castle(move))
        movegen_castling(board, &list);
    else if (move_is_en_passant(move))
        movegen_en_passant(board, &list);
    else
        movegen_moves(board, &list);
    return list_contains(&list, move);
}

// Whether a piece other than a pawn on from can reach to over empty squares.
static inline bool piece_reaches(const Board* board, Piece piece, Square from, Square to) {
    return (piece & delta_mask(to - from)) != 0 && line_is_clear(board, from, to);
}

static inline bool pawn_on_second_rank(Square sq, int colour) {
    return (square_row(sq) ^ row_flip[colour]) == 5;
}

// A pawn advance by one square, or by two from its second rank over an empty square.
static inline bool pawn_push_is_valid(const Board* board, Square from, int delta, int me) {
    int step = pawn_step[me];
    if (delta == step) return true;
    return delta == 2 * step && pawn_on_second_rank(from, me) && board->squares[from + step] == EMPTY;
}

// The table move may come from another position that shares the key's index.
static bool trans_move_is_valid(const Board* board, Move move) {
    if (move_is_special(move)) return special_move_is_valid(board, move);
    const int me = board->side_to_move;
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = board->squares[from];
    Piece target = board->squares[to];
    if (!piece_is_colour(piece, me) || piece_is_colour(target, me)) return false;
    if (!piece_is_pawn(piece)) return piece_reaches(board, piece, from, to);
    if (square_on_end_row[to]) return false;
    int delta = to - from;
    if (target != EMPTY) return delta == pawn_step[me] + 1 || delta == pawn_step[me] - 1;
    return pawn_push_is_valid(board, from, delta, me);
}

// A killer was a quiet move at another node of the same height.
static bool killer_is_valid(const Board* board, Move move) {
    if (move_is_castle(move)) return special_move_is_valid(board, move);
    if (move_is_special(move)) return false;
    const int me = board->side_to_move;
    Square from = move_from(move);
    Square to = move_to(move);
    Piece piece = board->squares[from];
    if (!piece_is_colour(piece, me) || board->squares[to] != EMPTY) return false;
    if (!piece_is_pawn(piece)) return piece_reaches(board, piece, from, to);
    if (square_on_end_row[to]) return false;
    return pawn_push_is_valid(board, from, to - from, me);
}

// ---------------------------------------------------------------------------
// The picker

void picker_init_evasions(MovePicker* picker, const AttackSet* attacks, int height) {
    Board* board = picker->board;
    movegen_evasions(board, &picker->list, attacks, true, false);
    movelist_score(&picker->list, board, height, picker->trans_move);
    movelist_sort(&picker->list);
    picker->mode = MODE_EVASIONS;
    picker->stage_index = PROGRAM_EVASIONS + 1;
}

// Whether the move just taken from the list is to be served.
static bool picker_serve(MovePicker* picker, Move move) {
    Board* board = picker->board;
    switch (picker->mode) {
        case MODE_EVASIONS:
            return true;
        case MODE_TRANS:
            return trans_move_is_valid(board, move) && move_is_legal(move, board);
        case MODE_CAPTURES:
            if (move == picker->trans_move) return false;
            if (capture_is_good(move, board)) return move_is_legal(move, board);
            // Losing captures wait for their own stage, untested for now.
            movelist_add(&picker->bad_list, move);
            return false;
        case MODE_BAD_CAPTURES:
            return move_is_legal(move, board);
        case MODE_KILLERS:
            if (move == picker->trans_move) return false;
            return killer_is_valid(board, move) && move_is_legal(move, board);
        case MODE_QUIET: {
            if (move == picker->trans_move || picker_is_killer(picker, move)) return false;
            if (!picker->defer_quiet_legality && !move_is_legal(move, board)) return false;
            picker->ratio_move = move;
            return true;
        }
        default:
            return false;
    }
}

static void stage_captures(MovePicker* picker) {
    MoveList* list = &picker->list;
    const Board* board = picker->board;
    list->size = 0;
    movegen_captures(board, list);
    if (board->en_passant != NO_SQUARE) movegen_en_passant(board, list);
    if (list->size >= 2) {
        if (search_settings.move_ordering)
            // The victim and attacker first, the capture history within them.
            movelist_value_and_sort(list, [board](Move m) {
                return capture_mvv_lva(m, board) * 512 +
                       capture_history[piece_to_of(board, m)][victim_kind_of(board, m)] / 32;
            });
        else
            movelist_value_and_sort(list, [board](Move m) { return capture_mvv_lva(m, board); });
    }
    picker->bad_list.size = 0;
}

static void stage_killers(MovePicker* picker) {
    // The four are not compared with each other: a killer of both heights is offered twice.
    // Each is written at the next place and counted unless it is no move.
    MoveList* list = &picker->list;
    int size = 0;
    for (int i = 0; i < 5; i++) {
        list->move[size] = static_cast<Move>(picker->killer[i]);
        size += picker->killer[i] != NO_MOVE;
    }
    list->size = size;
}

// Keeps the moves from index first on that futility pruning spares, in order.
static void picker_drop_futile(MovePicker* picker, int first) {
    MoveList* list = &picker->list;
    int kept = first;
    // Every move is written at the next place and kept by counting it, so
    // that whether it is kept costs no branch.
    for (int i = first; i < list->size; i++) {
        Move move = list->move[i];
        list->move[kept] = move;
        kept += futility_spares(picker->board, move);
    }
    list->size = kept;
}

static void stage_quiet(MovePicker* picker) {
    MoveList* list = &picker->list;
    list->size = 0;
    movegen_quiet(picker->board, list);
    movegen_castling(picker->board, list);
    // The moves dropped would all be pruned, changing nothing.
    if (picker->only_futility_spared) picker_drop_futile(picker, 0);
    if (list->size < 2) return;
    if (search_settings.move_ordering) {
        // The quiet history and both continuation histories, in a quarter.
        movelist_value_and_sort(list, [picker](Move m) { return picker_quiet_stat(picker, m) / 4; });
        return;
    }
    // No value is below ORDER_QUIET_BASE, the value of a move without
    // history, so the stable sort puts all such moves last in generation
    // order: they are set apart at once, and only the others are sorted.
    const Board* board = picker->board;
    const int size = list->size;
    Move plain[MOVELIST_SIZE];
    int plain_count = 0;
    int kept = 0;
    for (int i = 0; i < size; i++) {
        Move move = list->move[i];
        int value = history[history_index_of(board, move)];
        if (value == 0) {
            plain[plain_count++] = move;
        } else {
            list->move[kept] = move;
            list->value[kept] = static_cast<int16_t>(value + ORDER_QUIET_BASE);
            kept++;
        }
    }
    list->size = kept;
    if (kept >= 2) movelist_sort(list);
    for (int i = 0; i < plain_count; i++) {
        list->move[kept + i] = plain[i];
        list->value[kept + i] = static_cast<int16_t>(ORDER_QUIET_BASE);
    }
    list->size = size;
}

void picker_keep_only_futility_spared(MovePicker* picker) {
    if (picker->only_futility_spared) return;
    picker->only_futility_spared = true;
    if (picker->mode == MODE_QUIET) picker_drop_futile(picker, picker->position);
}

static void stage_bad_captures(MovePicker* picker) {
    // In the order they were held back, not sorted again.
    MoveList* list = &picker->list;
    list->size = picker->bad_list.size;
    for (int i = 0; i < list->size; i++) list->move[i] = picker->bad_list.move[i];
}

// Builds the list of the next stage; false when the program is exhausted.
static bool picker_next_stage(MovePicker* picker) {
    int kind = stage_table[picker->stage_index];
    switch (kind) {
        case STAGE_TRANS:
            picker->list.size = 0;
            if (picker->trans_move != NO_MOVE)
                movelist_add(&picker->list, static_cast<Move>(picker->trans_move));
            picker->mode = MODE_TRANS;
            break;
        case STAGE_CAPTURES:
            stage_captures(picker);
            picker->mode = MODE_CAPTURES;
            break;
        case STAGE_KILLERS:
            stage_killers(picker);
            picker->mode = MODE_KILLERS;
            break;
        case STAGE_QUIET:
            stage_quiet(picker);
            picker->mode = MODE_QUIET;
            break;
        case STAGE_BAD_CAPTURES:
            stage_bad_captures(picker);
            picker->mode = MODE_BAD_CAPTURES;
            break;
        default:
            // The end of the program (or a stage the picker does not run): stay
            // on it, so that asking again keeps answering NO_MOVE.
            return false;
    }
    picker->stage_index++;
    picker->position = 0;
    return true;
}

Move picker_next_staged(MovePicker* picker) {
    picker->ratio_move = NO_MOVE;
    while (true) {
        while (picker->position < picker->list.size) {
            Move move = picker->list.move[picker->position++];
            if (picker_serve(picker, move)) return move;
        }
        if (!picker_next_stage(picker)) return NO_MOVE;
    }
}
