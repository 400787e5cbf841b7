// The distance-to-mate table of a king, a bishop and a knight against a bare
// king: built by retrograde analysis, ply by ply from the mates, over sets of
// lone-king squares (one 64-bit set per placing of the three men), so that a
// whole build is a few hundred million set operations.

#include "eval/kbnk.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "board/attack.h"
#include "board/tables.h"

const uint8_t* kbnk_live = nullptr;

namespace {

// The table holds the bishop on the dark squares only (a1's colour); a
// position with a light-squared bishop is read mirrored left to right. A
// placing of the three men ("combo") is king * 2048 + bishop / 2 * 64 +
// knight; within it the lone king's square, and above it the side to move
// (0: the stronger side).
constexpr int COMBOS = 64 * 32 * 64;
constexpr size_t TABLE_SIZE = size_t(2) * COMBOS * 64;

constexpr uint64_t NOT_FILE_A = 0xFEFEFEFEFEFEFEFEull;
constexpr uint64_t NOT_FILE_H = 0x7F7F7F7F7F7F7F7Full;

uint64_t bit(int index) { return uint64_t(1) << index; }

// The squares next to at least one square of the set.
uint64_t neighbours(uint64_t set) {
    uint64_t sideways = ((set << 1) & NOT_FILE_A) | ((set >> 1) & NOT_FILE_H);
    uint64_t row = set | sideways;
    return sideways | (row << 8) | (row >> 8);
}

// The dark square of the pair (2k, 2k + 1): the one whose file and rank add
// up to an even number.
int dark_square(int half) { return 2 * half + ((half >> 2) & 1); }

int combo_of(int king, int bishop, int knight) { return (king * 32 + (bishop >> 1)) * 64 + knight; }

// The squares a bishop on `from` attacks, the men of `occupied` blocking:
// along each diagonal ray, the ray up to and with its first man.
uint64_t bishop_attacks(int from, uint64_t occupied) {
    uint64_t attacks = 0;
    for (int i = 0; bishop_steps[i] != 0; i++) {
        const int ray = ray_number(bishop_steps[i]);
        uint64_t reach = ray_masks.mask[ray][from];
        const Square first = ray_first_man(square_from_index[from], bishop_steps[i], occupied);
        if (first != NO_SQUARE) reach &= ~ray_masks.mask[ray][square_index[first]];
        attacks |= reach;
    }
    return attacks;
}

void record(uint8_t* table, int side, int combo, uint64_t squares, int plies) {
    uint8_t* row = table + ((size_t(side) * COMBOS + combo) << 6);
    for (; squares != 0; squares &= squares - 1) row[__builtin_ctzll(squares)] = static_cast<uint8_t>(plies);
}

}  // namespace

const uint8_t* kbnk_build() {
    uint8_t* table = new uint8_t[TABLE_SIZE];
    memset(table, KBNK_DRAW, TABLE_SIZE);
    // Per combo: the squares the three men attack (the lone king blocks no
    // ray here: a square behind it on a bishop's ray is attacked once it
    // steps off), the lone king's legal squares with the lone king to move,
    // and the lone king's squares of the positions known lost (lone king to
    // move) and won (the stronger side to move) so far.
    std::vector<uint64_t> attacked(COMBOS), legal(COMBOS), lost(COMBOS), won(COMBOS);
    for (int combo = 0; combo < COMBOS; combo++) {
        int king = combo >> 11, bishop = dark_square((combo >> 6) & 31), knight = combo & 63;
        if (king == bishop || king == knight || bishop == knight) continue;
        uint64_t men = bit(king) | bit(bishop) | bit(knight);
        attacked[combo] = jump_masks.king[king] | jump_masks.knight[knight] | bishop_attacks(bishop, men);
        legal[combo] = ~men & ~jump_masks.king[king];
        // Mated: in check, and every square next to the lone king attacked
        // (a man it could take is guarded).
        lost[combo] = legal[combo] & attacked[combo] & ~neighbours(~attacked[combo]);
        record(table, 1, combo, lost[combo], 0);
    }

    for (int plies = 1, quiet_steps = 0; quiet_steps < 2; plies++) {
        bool found = false;
        for (int combo = 0; combo < COMBOS; combo++) {
            int king = combo >> 11, bishop = dark_square((combo >> 6) & 31), knight = combo & 63;
            uint64_t fresh;
            if (plies % 2 == 1) {
                // Most placings are settled long before the longest mate.
                if ((legal[combo] & ~attacked[combo] & ~won[combo]) == 0) continue;
                // The stronger side to move wins in `plies` when a move
                // reaches a position lost in fewer. Its moves are the
                // lone king's legal positions of the target combo.
                uint64_t men = bit(king) | bit(bishop) | bit(knight), reach = 0;
                for (uint64_t to = jump_masks.king[king] & ~men; to != 0; to &= to - 1)
                    reach |= lost[combo_of(__builtin_ctzll(to), bishop, knight)];
                for (uint64_t to = jump_masks.knight[knight] & ~men; to != 0; to &= to - 1)
                    reach |= lost[combo_of(king, bishop, __builtin_ctzll(to))];
                // A bishop's move needs the squares it passes free of the
                // lone king too.
                for (uint64_t to = bishop_attacks(bishop, men) & ~men; to != 0; to &= to - 1) {
                    int square = __builtin_ctzll(to);
                    reach |= lost[combo_of(king, square, knight)] &
                             ~squares_between(square_from_index[bishop], square_from_index[square]);
                }
                // The lone king may not stand in check with the
                // stronger side to move.
                fresh = reach & legal[combo] & ~attacked[combo] & ~won[combo];
                won[combo] |= fresh;
                record(table, 0, combo, fresh, plies);
            } else {
                if ((legal[combo] & ~lost[combo]) == 0) continue;
                // The lone king to move loses in `plies` when it has a
                // move and every move reaches a won position: no square
                // next to it is free of attack and not yet won (a man
                // it may take unguarded is such a square).
                uint64_t escape = ~attacked[combo] & ~won[combo];
                fresh = legal[combo] & ~lost[combo] & ~neighbours(escape) & neighbours(~attacked[combo]);
                lost[combo] |= fresh;
                record(table, 1, combo, fresh, plies);
            }
            found |= fresh != 0;
        }
        quiet_steps = found ? 0 : quiet_steps + 1;
    }
    return table;
}

namespace {

std::atomic<const uint8_t*> finished_table{nullptr};
std::atomic<bool> build_claimed{false};

}  // namespace

const uint8_t* kbnk_publish(const uint8_t* table) {
    const uint8_t* first = nullptr;
    if (finished_table.compare_exchange_strong(first, table, std::memory_order_acq_rel)) return table;
    delete[] table;
    return first;
}

const uint8_t* kbnk_finished() { return finished_table.load(std::memory_order_acquire); }

bool kbnk_claim_build() { return !build_claimed.exchange(true, std::memory_order_acq_rel); }

const uint8_t* kbnk_build_now() {
    const uint8_t* table = kbnk_finished();
    return table != nullptr ? table : kbnk_publish(kbnk_build());
}

bool kbnk_may_come_to_ending(const Board* board) {
    if (board->total_count > 6) return false;
    for (int colour = WHITE; colour <= BLACK; colour++)
        if (board->count_by_index[INDEX_WHITE_BISHOP + colour] > 0 &&
            board->count_by_index[INDEX_WHITE_KNIGHT + colour] > 0)
            return true;
    return false;
}

int kbnk_distance(const uint8_t* table, int king, int bishop, int knight, int lone_king,
                  bool strong_to_move) {
    // Mirroring the files turns a light-squared bishop into a dark-squared one.
    if (((bishop % 8 + bishop / 8) & 1) != 0) {
        king ^= 7;
        bishop ^= 7;
        knight ^= 7;
        lone_king ^= 7;
    }
    size_t side = strong_to_move ? 0 : 1;
    return table[((side * COMBOS + combo_of(king, bishop, knight)) << 6) + lone_king];
}

int kbnk_probe(const uint8_t* table, const Board* board, int strong) {
    int bishop = -1, knight = -1;
    for (const int* sq = board->piece_list[strong] + 1; *sq != NO_SQUARE; sq++) {
        int code = board->squares[*sq];
        if (code == WHITE_BISHOP + strong) bishop = square_index[*sq];
        if (code == WHITE_KNIGHT + strong) knight = square_index[*sq];
    }
    return kbnk_distance(table, square_index[board_king(board, strong)], bishop, knight,
                         square_index[board_king(board, strong ^ 1)], board->side_to_move == strong);
}
