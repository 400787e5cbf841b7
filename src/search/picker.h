// The move picker: moves of a node one at a time, best guess first, generated
// in stages; and the killer and history tables that order them.
#pragma once

#include <cstdint>

#include "board/legal.h"
#include "board/movegen.h"
#include "board/see.h"
#include "board/tables.h"
#include "search/settings.h"

constexpr int HEIGHT_MAX = 256;
constexpr int HISTORY_SIZE_ENTRIES = 12 * 64 * 64;
constexpr int HISTORY_RATIO_ONE = 16384;

// Stage kinds.
enum StageKind {
    STAGE_NONE = 0,
    STAGE_EVASIONS = 1,
    STAGE_TRANS = 2,
    STAGE_CAPTURES = 3,
    STAGE_BAD_CAPTURES = 4,
    STAGE_KILLERS = 5,
    STAGE_QUIET = 6,
    STAGE_QS_EVASIONS = 7,
    STAGE_QS_CAPTURES = 8,
    STAGE_QS_CHECKS = 9,
    STAGE_END = 10,
};

// Program starts in the stage table.
constexpr int PROGRAM_EVASIONS = 0;
constexpr int PROGRAM_MAIN = 2;
constexpr int PROGRAM_QS_EVASIONS = 8;
constexpr int PROGRAM_QS_CHECKS = 10;
constexpr int PROGRAM_QS_CAPTURES = 13;

extern int stage_table[256];
extern thread_local Move killers[HEIGHT_MAX][2];
extern thread_local uint16_t history[HISTORY_SIZE_ENTRIES];
extern thread_local uint16_t history_hit[HISTORY_SIZE_ENTRIES];
extern thread_local uint16_t history_total[HISTORY_SIZE_ENTRIES];

// The ordering statistics of the search since the design (move_ordering):
// each entry moves towards +ORDER_STAT_MAX when its move cuts off and towards
// -ORDER_STAT_MAX when it is searched before the one that does, by a bonus
// that shrinks as the entry nears the end it moves to ("gravity"), so that
// an entry never leaves the range and recent results weigh more.
constexpr int ORDER_STAT_MAX = 16384;
constexpr int PIECE_TO_SIZE = 12 * 64;
constexpr int VICTIM_KINDS = 7;  // 0: no victim (a promotion), then the kinds of piece_kind plus one
// Quiet moves by piece, origin and destination (the history index).
extern thread_local int16_t quiet_history[HISTORY_SIZE_ENTRIES];
// Quiet moves by the piece and destination of the move one or two plies
// before, then their own piece and destination.
extern thread_local int16_t continuation_history[PIECE_TO_SIZE][PIECE_TO_SIZE];
// Captures and promotions by piece, destination and victim.
extern thread_local int16_t capture_history[PIECE_TO_SIZE][VICTIM_KINDS];
// The quiet move that last cut off in reply to a move, by its piece and destination.
extern thread_local Move counter_moves[PIECE_TO_SIZE];
// The piece and destination of the move made at each height of the current
// line (-1 for a null move), as piece_to_of gives them.
extern thread_local int ply_piece_to[HEIGHT_MAX];

// The piece and destination of a move on the board before it is played.
inline int piece_to_of(const Board* board, Move move) {
    return piece_index[board->squares[move_from(move)]] * 64 + move_to_index(move);
}
inline int victim_kind_of(const Board* board, Move move) {
    if (move_is_en_passant(move)) return 1;
    return piece_kind[board->squares[move_to(move)]] + 1;
}

// How the moves of the current list are served.
enum ServeMode {
    MODE_NONE = 0,
    MODE_EVASIONS = 1,
    MODE_TRANS = 3,
    MODE_CAPTURES = 4,
    MODE_BAD_CAPTURES = 5,
    MODE_KILLERS = 6,
    MODE_QUIET = 7,
};

struct MovePicker {
    int trans_move;
    int killer[5];  // killers of the height, of two plies before, and the counter move
    int stage_index;
    int mode;
    int position;
    Move ratio_move;  // the move last served by the quiet stage, NO_MOVE after any other
    // Set by the caller after picker_init: the quiet stage serves its moves
    // without the legality test, which the caller then makes itself where
    // it needs it (see picker_legality_deferred).
    bool defer_quiet_legality;
    bool only_futility_spared;  // see picker_keep_only_futility_spared
    // The continuation histories of the moves one and two plies before, or
    // none (move_ordering off, no such move, a null move).
    const int16_t* continuation[2];
    Board* board;
    MoveList list;
    MoveList bad_list;
};

inline int history_index(Piece piece_index_value, int from_index, int to_index) {
    return (piece_index_value * 64 + from_index) * 64 + to_index;
}
// The history index of a move on the board before it is played.
inline int history_index_of(const Board* board, Move move) {
    return history_index(piece_index[board->squares[move_from(move)]], move_from_index(move),
                         move_to_index(move));
}

// At every search start: killers and history cleared, stage table rebuilt.
void ordering_reset();
// This thread's killers and history cleared (the stage table is shared).
void ordering_clear();
// Between two searches of a game: the killers cleared, the history values
// and counts halved, so that what the last search learnt orders the next
// one's first iterations and fades as the game moves on.
void ordering_age();
// The first list of a picker in check: every legal evasion, ordered by move_order_value.
void picker_init_evasions(MovePicker* picker, const AttackSet* attacks, int height);

// In check the list is at once every legal evasion, ordered by
// move_order_value; otherwise the first list is built by the first call of
// picker_next. Inline, as every full-width node starts a picker.
inline void picker_init(MovePicker* picker, Board* board, const AttackSet* attacks, int height,
                        int trans_move) {
    picker->trans_move = trans_move;
    picker->killer[0] = killers[height][0];
    picker->killer[1] = killers[height][1];
    picker->killer[2] = height > 2 ? killers[height - 2][0] : NO_MOVE;
    picker->killer[3] = height > 2 ? killers[height - 2][1] : NO_MOVE;
    picker->killer[4] = NO_MOVE;
    picker->continuation[0] = picker->continuation[1] = nullptr;
    if (search_settings.move_ordering) {
        int before = height >= 1 ? ply_piece_to[height - 1] : -1;
        if (before >= 0) {
            picker->continuation[0] = continuation_history[before];
            Move counter = counter_moves[before];
            bool known = false;
            for (int i = 0; i < 4; i++) known |= picker->killer[i] == counter;
            if (!known) picker->killer[4] = counter;
        }
        int two_before = height >= 2 ? ply_piece_to[height - 2] : -1;
        if (two_before >= 0) picker->continuation[1] = continuation_history[two_before];
    }
    picker->position = 0;
    picker->ratio_move = NO_MOVE;
    picker->defer_quiet_legality = false;
    picker->only_futility_spared = false;
    picker->board = board;
    picker->bad_list.size = 0;
    if (attacks->count != 0) {
        picker_init_evasions(picker, attacks, height);
    } else {
        picker->list.size = 0;
        picker->mode = MODE_NONE;
        picker->stage_index = PROGRAM_MAIN;
    }
}

// Whether the move last served has not been tested for legality: a move of
// the quiet stage when the caller has asked for the test to be deferred.
inline bool picker_legality_deferred(const MovePicker* picker) {
    return picker->defer_quiet_legality && picker->ratio_move != NO_MOVE;
}

// How often the move last served has been good, HISTORY_RATIO_ONE meaning
// always: its history hits per try for a move of the quiet stage, and
// HISTORY_RATIO_ONE for the moves of every other stage. Worked out only when
// asked, before the move is played, as most moves never need it.
inline int picker_history_ratio(const MovePicker* picker) {
    if (picker->ratio_move == NO_MOVE) return HISTORY_RATIO_ONE;
    int index = history_index_of(picker->board, picker->ratio_move);
    return history_hit[index] * HISTORY_RATIO_ONE / history_total[index];
}

// The sum of the quiet move's quiet history and its two continuation
// histories (move_ordering), from -3 to 3 times ORDER_STAT_MAX.
inline int picker_quiet_stat(const MovePicker* picker, Move move) {
    const Board* board = picker->board;
    int value = quiet_history[history_index_of(board, move)];
    int piece_to = piece_to_of(board, move);
    if (picker->continuation[0] != nullptr) value += picker->continuation[0][piece_to];
    if (picker->continuation[1] != nullptr) value += picker->continuation[1][piece_to];
    return value;
}

inline bool picker_is_killer(const MovePicker* picker, Move move) {
    return move == picker->killer[0] || move == picker->killer[1] || move == picker->killer[2] ||
           move == picker->killer[3] || move == picker->killer[4];
}

// For the caller once every move that futility pruning would prune changes
// nothing at the node, for good: from then on the picker serves no quiet move
// that futility pruning would prune, neither from the rest of the quiet stage
// nor from a quiet stage still to come. The moves kept keep their order.
void picker_keep_only_futility_spared(MovePicker* picker);

// The general case of picker_next: every mode, and the step to the next stage.
Move picker_next_staged(MovePicker* picker);

// The next legal move (see defer_quiet_legality), or NO_MOVE when the node
// has none left (and again on every later call). The board must be as given
// to picker_init. The quiet moves served untested are most of the moves of
// the search, and need nothing but the test against the moves served before
// them: they are taken here without a call.
inline Move picker_next(MovePicker* picker) {
    if (picker->mode == MODE_QUIET && picker->defer_quiet_legality) {
        while (picker->position < picker->list.size) {
            Move move = picker->list.move[picker->position++];
            if (move == picker->trans_move || picker_is_killer(picker, move)) continue;
            picker->ratio_move = move;
            return move;
        }
    }
    return picker_next_staged(picker);
}

int move_order_value(Move move, const Board* board, int height, int trans_move);
void movelist_score(MoveList* list, const Board* board, int height, int trans_move);
// Stable insertion sort, highest value first.
void movelist_sort(MoveList* list);

// Below every ordering value: ends the scans of the insertion sorts.
constexpr int16_t SORT_SENTINEL = -32768;

// The step of the insertion sorts: the move at i, below its successor, goes
// into the sorted tail behind it, after the moves of a higher value (the
// strict comparison keeps equal values in their order). The tail ends in
// SORT_SENTINEL, which stops the scan.
inline void movelist_insert_from(Move* moves, int16_t* values, int i, Move move, int16_t value) {
    int j = i;
    do {
        moves[j] = moves[j + 1];
        values[j] = values[j + 1];
        j++;
    } while (values[j + 1] > value);
    moves[j] = move;
    values[j] = value;
}

// Values each move of a list of at least one move with value_of and sorts
// the list as movelist_sort does, in the same single pass from the back:
// a move is valued as it is inserted into the sorted tail, so that the list
// is walked once rather than once to value it and once to sort it.
template <typename ValueOf>
inline void movelist_value_and_sort(MoveList* list, ValueOf value_of) {
    const int size = list->size;
    Move* moves = list->move;
    int16_t* values = list->value;
    if (size == MOVELIST_SIZE) {
        // No room for the sentinel: the general sort.
        for (int i = 0; i < size; i++) values[i] = static_cast<int16_t>(value_of(moves[i]));
        movelist_sort(list);
        return;
    }
    values[size] = SORT_SENTINEL;
    values[size - 1] = static_cast<int16_t>(value_of(moves[size - 1]));
    for (int i = size - 2; i >= 0; i--) {
        Move move = moves[i];
        int16_t value = static_cast<int16_t>(value_of(move));
        if (values[i + 1] <= value) {
            values[i] = value;
            continue;
        }
        movelist_insert_from(moves, values, i, move, value);
    }
}

inline int capture_mvv_lva(Move move, const Board* board) {
    if (move_is_en_passant(move)) return 5;
    int victim = board->squares[move_to(move)];
    if (victim != EMPTY) return 6 * piece_kind[victim] - piece_kind[board->squares[move_from(move)]] + 5;
    return piece_kind[move_promote(move)] - 5;
}
int capture_order_value(Move move, const Board* board);
bool move_is_underpromotion(Move move);

// Quiet in the sense of the ordering tables: no capture, no promotion, no en
// passant; castling counts as quiet.
inline bool move_is_quiet(Move move, const Board* board) { return !move_changes_material(move, board); }

// A capture or promotion that does not lose material: en passant, captures of
// a man at least as valuable as the capturer, capturing queen promotions, and
// anything else whose exchange does not lose material; never an
// under-promotion. The picker orders the good ones first, the quiescence
// search searches only these. Asked in the quiescence search's hottest loop,
// so always expanded in place.
inline __attribute__((always_inline)) bool capture_is_good(Move move, const Board* board) {
    if (move_is_en_passant(move)) return true;
    Piece victim = board->squares[move_to(move)];
    if (move_is_promotion(move)) {
        if (move_promotion_kind(move) != 3) return false;
        if (victim != EMPTY) return true;
    } else if (piece_value[victim] >= piece_value[board->squares[move_from(move)]]) {
        return true;
    }
    return see_move_nonnegative(board, move);
}
// For a node's best move: killers of the height and history by depth x depth.
// Does nothing unless the move is quiet (no capture, promotion or en passant).
void history_record_best(const Board* board, Move move, int depth, int height);
// For a node that failed high with a quiet best move: the quiet moves among
// the earlier ones (searched before best, best itself not included) count one
// more try, best one more try and one more hit. Does nothing unless best is quiet.
void history_record_cutoff(const Board* board, const Move* earlier, int earlier_count, Move best);
// For a node of the height that failed high with best at the depth (move_ordering):
// best gets the bonus in its history (quiet, continuation, or capture), the
// moves searched before it the malus in theirs, and a quiet best becomes the
// counter move of the move before.
void ordering_record_cutoff(const Board* board, int height, int depth, Move best, const Move* earlier,
                            int earlier_count);
