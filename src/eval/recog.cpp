// Fixed chess knowledge beside the numeric evaluation: exact draws with few
// men, scale-factor rules for endings that are drawn or nearly so, and fixed
// penalties for trapped or blocked bishops and shut-in rooks.
//
// The ending tests work on normalised lists (see ending_squares): the pawn side
// plays as white up the board with its pawn on files a-d. PK is the pawn side's
// king, P its pawn, OK the other side's king; promo is P's promotion square and
// the path runs from the square in front of P up to promo.

#include "eval/recog.h"

#include <cstdlib>
#include <initializer_list>

#include "board/attack.h"
#include "board/tables.h"
#include "eval/kbnk.h"
#include "eval/material.h"
#include "eval/pawn.h"

namespace {

// Normalised coordinates: file 0 (a) .. 7 (h), rank 1 .. 8.
inline int file_of(Square sq) { return square_file(sq) - 4; }
inline int rank_of(Square sq) { return square_row(sq) - 3; }
inline int colour_of_square(Square sq) { return (square_file(sq) + square_row(sq)) & 1; }
constexpr Square square_at(int file, int rank) { return square_make(rank + 3, file + 4); }
// A square by its name, "a1" .. "h8".
constexpr Square sq(const char* name) { return square_at(name[0] - 'a', name[1] - '0'); }

constexpr Square A7 = sq("a7"), B7 = sq("b7"), C7 = sq("c7"), D7 = sq("d7"), E7 = sq("e7");
constexpr Square G7 = sq("g7"), H7 = sq("h7");

inline Square promo_of(Square pawn) { return square_at(file_of(pawn), 8); }

// Whether a bishop on `bishop` stands on `target` or reaches it along a diagonal
// on which the king `king` does not stand between them; other men are ignored.
bool bishop_reaches(Square bishop, Square target, Square king) {
    if (bishop == target) return true;
    if (!(delta_mask(target - bishop) & FLAG_DIAGONAL)) return false;
    int step = delta_step(target - bishop);
    for (Square sq = bishop + step; sq != target; sq += step)
        if (sq == king) return false;
    return true;
}

// Whether a bishop controls a square of the pawn's path.
bool bishop_guards_path(Square bishop, Square pawn, Square king) {
    for (Square sq = pawn + 16;; sq += 16) {
        if (bishop_reaches(bishop, sq, king)) return true;
        if (rank_of(sq) == 8) return false;
    }
}

// Whether a knight stands on or attacks a square of the pawn's path; with a
// rook pawn the promotion square itself does not count.
bool knight_guards_path(Square knight, Square pawn) {
    Square last = file_of(pawn) == 0 ? promo_of(pawn) - 16 : promo_of(pawn);
    for (Square sq = pawn + 16; rank_of(sq) <= rank_of(last); sq += 16) {
        if (knight == sq || (delta_mask(sq - knight) & FLAG_KNIGHT)) return true;
    }
    return false;
}

// Whether pk lies directly beyond c7 on the line from the queen through c7.
bool beyond_c7(Square queen, Square pk) {
    int step = delta_line_step(C7 - queen);
    return step != 0 && C7 + step == pk;
}

// Rook pawn: the defender holds the corner, or the pawn side's king is boxed in
// on the a-file.
bool kpk_rook_pawn(Square w, Square p, Square b) {
    if (file_of(p) != 0) return false;
    if (square_distance(b, A8) <= 1) return true;
    int pawn_rank = rank_of(p) == 2 ? 3 : rank_of(p);
    return file_of(w) == 0 && file_of(b) == 2 && rank_of(b) > pawn_rank;
}

// The pawn side of an ending code and whether the ending has a test here.
int pawn_colour_of(int code) {
    switch (code) {
        case ENDING_KPK:
        case ENDING_KBPK:
        case ENDING_KNPK:
        case ENDING_KRPKR:
        case ENDING_KBPKB:
        case ENDING_KPKQ:
        case ENDING_KPKR:
        case ENDING_KPKB:
        case ENDING_KPKN:
            return WHITE;
        default:
            return BLACK;
    }
}

// The lone king's distance from the centre, files and ranks added: 0 on d4,
// e4, d5 and e5, 3 in the middle of an edge, 6 in a corner.
int centre_distance(Square square) {
    int file = file_of(square), rank = rank_of(square) - 1;
    int file_part = file < 4 ? 3 - file : file - 4;
    int rank_part = rank < 4 ? 3 - rank : rank - 4;
    return file_part + rank_part;
}

// Files and ranks from a square to the nearer corner of the given square
// colour (a1 and h8 share one, a8 and h1 the other): 0 in such a corner, 7 on
// the long diagonal between the other two corners, which are 7 away.
int corner_distance(Square square, int corner_colour) {
    int file = file_of(square), rank = rank_of(square) - 1;
    if (corner_colour == colour_of_square(sq("a1"))) {
        int to_a1 = file + rank, to_h8 = 14 - file - rank;
        return to_a1 < to_h8 ? to_a1 : to_h8;
    }
    int to_a8 = file + 7 - rank, to_h1 = 7 - file + rank;
    return to_a8 < to_h1 ? to_a8 : to_h1;
}

// Steps in files and ranks: the king's (the four straight directions, then
// the four diagonal ones, which the rays follow too) and the knight's.
constexpr int KING_STEPS[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};

// The squares a king and a knight step to from each square (64-square
// sets, bit rank * 8 + file).
struct StepSets {
    uint64_t king[64];
    uint64_t knight[64];
};
constexpr StepSets make_step_sets() {
    StepSets sets{};
    for (int index = 0; index < 64; index++) {
        int file = index % 8, rank = index / 8;
        for (int k = 0; k < 8; k++) {
            int f = file + KING_STEPS[k][0], r = rank + KING_STEPS[k][1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) sets.king[index] |= uint64_t(1) << (r * 8 + f);
            f = file + KNIGHT_STEPS[k][0], r = rank + KNIGHT_STEPS[k][1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) sets.knight[index] |= uint64_t(1) << (r * 8 + f);
        }
    }
    return sets;
}
constexpr StepSets step_sets = make_step_sets();

inline int index_64(Square sq) { return (rank_of(sq) - 1) * 8 + file_of(sq); }

// The squares (64-square sets, bit rank * 8 + file) attacked by the stronger
// side's men, rays passing through the lone king's square: the king may not
// step back along a line it stands on. A man's own square counts when
// another man defends it, so that the lone king may take it only where it
// does not.
uint64_t strong_side_attacks(const Board* board, int strong, Square lone_king) {
    uint64_t blockers = (board->occupied[WHITE] | board->occupied[BLACK]) & ~square_bit(lone_king);
    uint64_t attacked = 0;
    for (const int* from = board->piece_list[strong]; *from != NO_SQUARE; from++) {
        int piece = board->squares[*from];
        if (piece & FLAG_KING) {
            attacked |= step_sets.king[index_64(*from)];
        } else if (piece & FLAG_KNIGHT) {
            attacked |= step_sets.knight[index_64(*from)];
        } else {
            int file = file_of(*from), rank = rank_of(*from) - 1;
            for (int direction = 0; direction < 8; direction++) {
                bool diagonal = direction >= 4;
                if (!(piece & (diagonal ? FLAG_DIAGONAL : FLAG_STRAIGHT))) continue;
                int f = file + KING_STEPS[direction][0], r = rank + KING_STEPS[direction][1];
                for (; f >= 0 && f < 8 && r >= 0 && r < 8;
                     f += KING_STEPS[direction][0], r += KING_STEPS[direction][1]) {
                    attacked |= uint64_t(1) << (r * 8 + f);
                    if (blockers & (uint64_t(1) << (r * 8 + f))) break;
                }
            }
        }
    }
    constexpr uint64_t NOT_A = ~0x0101010101010101ull, NOT_H = ~0x8080808080808080ull;
    for (const int* from = board->pawn_list[strong]; *from != NO_SQUARE; from++) {
        uint64_t pawn = square_bit(*from);
        uint64_t ahead = strong == WHITE ? pawn << 8 : pawn >> 8;
        attacked |= ((ahead << 1) & NOT_A) | ((ahead >> 1) & NOT_H);
    }
    return attacked;
}

// The squares next to the lone king that it may step to, given the squares
// the stronger side attacks (the lone king's side has no other man).
int lone_king_mobility(Square lone_king, uint64_t attacked) {
    return __builtin_popcountll(step_sets.king[index_64(lone_king)] & ~attacked);
}

// The distance of the stronger side's nearest knight to the lone king.
int knight_distance(const Board* board, int strong, Square lone_king) {
    int nearest = 7;
    int knight = WHITE_KNIGHT + strong;
    for (const int* sq = board->piece_list[strong] + 1; *sq != NO_SQUARE; sq++)
        if (board->squares[*sq] == knight && square_distance(*sq, lone_king) < nearest)
            nearest = square_distance(*sq, lone_king);
    return nearest;
}

// The weights of the drive, per step: the lone king towards the edge or a
// corner, and the kings towards each other. The kings' weight is the
// smaller, so that bringing the king never pays for letting the lone king
// back to the centre. With a bishop and a knight the lone king's distance
// from the right corner counts most by far (a step of it weighs about as
// much as all the other terms together), so that on the edge it is worse
// off the nearer it stands to that corner, and the squares it may step to and the
// knight's distance from it count too: the mate comes after the lone king
// has fled to the other corner, and driving it out along the edge takes a
// manoeuvre longer than the search sees, whose steps these terms reward.
// On the long diagonal of the other colour the corner distance is the same
// from the centre to the far corners, so there the distance from the
// centre (40 a step with a bishop and a knight) is what drives the king
// out of the middle, where it otherwise stays longest.
constexpr int EDGE_STEP = 20;
constexpr int KBN_EDGE_STEP = 40;
constexpr int KBN_CORNER_STEP = 200;
constexpr int KINGS_STEP = 10;
constexpr int KBN_MOBILITY_STEP = 10;
constexpr int KBN_KNIGHT_STEP = 5;
// With the table of the bishop-and-knight mate, per ply of the distance.
constexpr int KBNK_STEP = 20;

}  // namespace

bool bishop_on_colour(const Board* board, int colour, Square sq) {
    int bishop = WHITE_BISHOP + colour;
    for (const int* list = board->piece_list[colour] + 1; *list != NO_SQUARE; list++)
        if (board->squares[*list] == bishop && colour_of_square(*list) == colour_of_square(sq)) return true;
    return false;
}

void ending_squares(const Board* board, int pawn_colour, int list[ENDING_LIST_SIZE]) {
    // XOR with 0x0F mirrors the files (column 4 <-> 11), with 0xF0 the rows.
    int flip = 0;
    if (board->pawn_list_size[pawn_colour] > 0 && square_file(board->pawn_list[pawn_colour][0]) >= 8)
        flip ^= 0x0F;
    if (pawn_colour == BLACK) flip ^= 0xF0;
    int n = 0;
    for (int colour : {pawn_colour, pawn_colour ^ 1}) {
        for (const int* sq = board->piece_list[colour]; *sq != NO_SQUARE; sq++) list[n++] = *sq ^ flip;
        for (const int* sq = board->pawn_list[colour]; *sq != NO_SQUARE; sq++) list[n++] = *sq ^ flip;
    }
    list[n] = NO_SQUARE;
}

// List: PK, P, OK.
bool draw_kpk(const int* list, bool pawn_side_to_move) {
    Square w = list[0], p = list[1], b = list[2];
    bool w_behind = w == p - 17 || w == p - 15;  // diagonally behind the pawn
    bool w_beside = w == p - 1 || w == p + 1;
    if (b == p + 16) {
        if (rank_of(p) <= 6) return true;
        // The pawn side to move with its king behind the pawn can only stalemate
        // or give the pawn up; with the defender to move it must leave the corner.
        if (pawn_side_to_move ? !w_behind : w_behind) return kpk_rook_pawn(w, p, b);
        return true;
    }
    if (b == p + 32) {
        if (rank_of(p) <= 5 || !pawn_side_to_move) return true;
        return w_beside ? kpk_rook_pawn(w, p, b) : true;
    }
    if (w_beside) {
        if (b == w + 32 && pawn_side_to_move) return true;
    } else if (w == p + 15 || w == p + 16 || w == p + 17) {
        if (rank_of(p) <= 4 && b == w + 32 && pawn_side_to_move) return true;
    }
    return kpk_rook_pawn(w, p, b);
}

// List: PK, bishop, P, OK.
bool draw_kbpk(const int* list) {
    Square bishop = list[1], p = list[2], ok = list[3];
    Square corner = A8;
    return file_of(p) == 0 && square_distance(ok, corner) <= 1 &&
           colour_of_square(bishop) != colour_of_square(corner);
}

// List: PK, P, OK, queen.
bool draw_kqkp(const int* list, bool queen_side_to_move) {
    Square pk = list[0], p = list[1], ok = list[2], queen = list[3];
    int d;
    if (p == A7) {
        Square corner = A8;
        if (pk == B7 || pk == B8) {
            d = queen_side_to_move ? 4 : 3;
        } else if (pk == corner || pk == C7 || pk == C8) {
            if (pk != corner && queen == corner) return false;
            if (queen_side_to_move && file_of(queen) != 1) return false;
            d = 4;
        } else {
            return false;
        }
        return square_distance(ok, corner) > d;
    }
    if (p == C7) {
        Square c8 = C8;
        if (pk == c8) {
            d = queen_side_to_move ? 5 : 4;
        } else if (pk == B7 || pk == B8) {
            d = beyond_c7(queen, pk) ? 4 : 3;
            if (!queen_side_to_move) d--;
        } else if (pk == D7 || pk == D8) {
            d = beyond_c7(queen, pk) ? 5 : 4;
            if (!queen_side_to_move) d--;
        } else if (pk == A7 || pk == A8) {
            if (queen == c8) return false;
            if (queen_side_to_move && file_of(queen) != 1) return false;
            d = 3;
        } else if (pk == E7 || pk == E8) {
            if (queen == c8) return false;
            if (queen_side_to_move && file_of(queen) != 3) return false;
            d = 4;
        } else {
            return false;
        }
        return square_distance(ok, c8) > d;
    }
    return false;
}

// List: PK, P, OK, rook.
bool draw_krkp(const int* list, bool rook_side_to_move) {
    Square pk = list[0], p = list[1], ok = list[2], rook = list[3];
    Square promo = promo_of(p);
    int distance = square_distance(pk, p);
    if (distance == 2) {
        if (abs(rank_of(pk) - rank_of(p)) > 1) return false;
        if (rook_side_to_move && file_of(rook) != (file_of(pk) + file_of(p)) / 2) return false;
    } else if (distance != 1) {
        return false;
    }
    int x = square_distance(p, promo) + square_distance(pk, promo);
    if (pk == promo) x++;
    if (pk == p + 16) {
        if (file_of(p) == 0) return false;
        x++;
    }
    if (file_of(rook) != file_of(p) && rank_of(rook) != 8) x--;
    if (!rook_side_to_move) x--;
    return square_distance(ok, promo) > x;
}

// List: PK, P, OK, bishop.
bool draw_kbkp(const int* list) { return bishop_guards_path(list[3], list[1], list[2]); }

// List: PK, P, OK, knight.
bool draw_knkp(const int* list) { return knight_guards_path(list[3], list[1]); }

// List: PK, knight, P, OK.
bool draw_knpk(const int* list) { return list[2] == A7 && square_distance(list[3], A8) <= 1; }

// List: PK, rook, P, OK, defending rook.
bool draw_krpkr(const int* list) {
    Square pk = list[0], rook = list[1], p = list[2], ok = list[3], defender = list[4];
    Square promo = promo_of(p);
    if (ok == promo) return file_of(defender) > file_of(p);
    if (file_of(ok) == file_of(p) && rank_of(ok) > rank_of(p)) return true;
    if (rook == promo && rank_of(p) == 7 && (ok == G7 || ok == H7) && file_of(defender) == file_of(p)) {
        int distance = square_distance(pk, p);
        return rank_of(defender) <= 3 ? distance > 1 : distance > 2;
    }
    return false;
}

// List: PK, bishop, P, OK, defending bishop.
bool draw_kbpkb(const int* list) {
    Square bishop = list[1], p = list[2], ok = list[3], defender = list[4];
    if (colour_of_square(bishop) == colour_of_square(defender)) return false;
    return bishop_guards_path(defender, p, ok);
}

bool recog_draw_few(const Board* board) {
    MaterialEntry material;
    material_probe(board, &material);
    if (!(material.draw_flags & DRAW_RECOGNISABLE)) return false;

    int code = material.ending;
    if (code >= ENDING_KK && code <= ENDING_KKN) return true;
    if (code == ENDING_KBKB)
        return colour_of_square(board->piece_list[WHITE][1]) == colour_of_square(board->piece_list[BLACK][1]);
    if (code == ENDING_KPK || code == ENDING_KKP || code == ENDING_KBPK || code == ENDING_KKBP) {
        int pawn_colour = pawn_colour_of(code);
        int list[ENDING_LIST_SIZE];
        ending_squares(board, pawn_colour, list);
        if (code == ENDING_KPK || code == ENDING_KKP)
            return draw_kpk(list, board->side_to_move == pawn_colour);
        return draw_kbpk(list);
    }
    return false;
}

bool eval_lone_king(const Board* board, const MaterialEntry* material, int* score) {
    int lone;
    if (material->piece_material[WHITE] == 0 && board->pawn_list_size[WHITE] == 0)
        lone = WHITE;
    else if (material->piece_material[BLACK] == 0 && board->pawn_list_size[BLACK] == 0)
        lone = BLACK;
    else
        return false;
    int strong = lone ^ 1;
    const int* count = board->count_by_index;
    int queens = count[INDEX_WHITE_QUEEN + strong], rooks = count[INDEX_WHITE_ROOK + strong];
    int knights = count[INDEX_WHITE_KNIGHT + strong];
    bool bishop_colour[2] = {false, false};
    int bishop = WHITE_BISHOP + strong;
    for (const int* sq = board->piece_list[strong] + 1; *sq != NO_SQUARE; sq++)
        if (board->squares[*sq] == bishop) bishop_colour[colour_of_square(*sq)] = true;
    bool both_colours = bishop_colour[0] && bishop_colour[1];
    bool one_colour = bishop_colour[0] != bishop_colour[1];
    bool bishop_and_knight = knights > 0 && (bishop_colour[0] || bishop_colour[1]);
    if (queens == 0 && rooks == 0 && !both_colours && !bishop_and_knight) return false;

    Square lone_king = board_king(board, lone), king = board_king(board, strong);
    const bool drive_to_bishop_corner = queens == 0 && rooks == 0 && one_colour;
    // The lone king to move is stalemated when it is not in check and every
    // square next to it is attacked (a man it could take is defended).
    int mobility = 0;
    if (board->side_to_move == lone || drive_to_bishop_corner) {
        uint64_t attacked = strong_side_attacks(board, strong, lone_king);
        mobility = lone_king_mobility(lone_king, attacked);
        if (board->side_to_move == lone && mobility == 0 && !(attacked & square_bit(lone_king))) {
            *score = 0;
            return true;
        }
    }

    int value = SCORE_KNOWN_WIN + material->piece_material[strong] + 90 * board->pawn_list_size[strong];
    if (drive_to_bishop_corner && kbnk_live != nullptr && board->piece_list_size[strong] == 3 &&
        board->pawn_list_size[strong] == 0) {
        // The bishop and the knight alone: the distance to mate of the
        // table orders every position, and a lone king that takes a man or
        // is stalemated draws.
        int plies = kbnk_probe(kbnk_live, board, strong);
        if (plies == KBNK_DRAW) {
            *score = 0;
            return true;
        }
        value += KBNK_STEP * (KBNK_LONGEST + 1 - plies);
    } else if (drive_to_bishop_corner) {
        // A bishop and a knight mate only in a corner of the bishop's colour.
        int corner_colour = bishop_colour[0] ? 0 : 1;
        value += KBN_EDGE_STEP * centre_distance(lone_king) +
                 KBN_CORNER_STEP * (7 - corner_distance(lone_king, corner_colour)) +
                 KBN_MOBILITY_STEP * (8 - mobility) +
                 KBN_KNIGHT_STEP * (7 - knight_distance(board, strong, lone_king));
    } else {
        value += EDGE_STEP * centre_distance(lone_king);
    }
    value += KINGS_STEP * (7 - square_distance(king, lone_king));
    *score = strong == WHITE ? value : -value;
    return true;
}

void eval_endgame_rules(const Board* board, const MaterialEntry* material, const PawnEntry* pawns,
                        int scale[2]) {
    for (int c = WHITE; c <= BLACK; c++) {
        int flags = material->side_flags[c];
        if (flags == 0 || flags == SIDE_KING_DANGER) continue;
        Square front = pawns->single_file_front[c];
        Square enemy_king = board_king(board, c ^ 1);
        if ((flags & SIDE_PAWNS_BISHOPS) && front != NO_SQUARE &&
            (square_file(front) == 4 || square_file(front) == 11)) {
            // The wrong bishop for a rook pawn: it never controls the corner.
            Square corner = promotion_row[c] | square_file(front);
            if (square_distance(enemy_king, corner) <= 1 && !bishop_on_colour(board, c, corner)) scale[c] = 0;
        }
        if ((flags & SIDE_PAWNS_ONE_BISHOP) && front != NO_SQUARE &&
            square_file(enemy_king) == square_file(front) &&
            relative_rank(enemy_king, c) > relative_rank(front, c) && !bishop_on_colour(board, c, enemy_king))
            scale[c] = 1;
        if (flags & SIDE_KNIGHT_PAWN) {
            Square pawn = board->pawn_list[c][0];
            if (square_file(enemy_king) == square_file(pawn) &&
                relative_rank(enemy_king, c) > relative_rank(pawn, c) && relative_rank(pawn, c) <= 6)
                scale[c] = 1;
        }
    }

    int code = material->ending;
    if (!ending_has_draw_test(code)) return;
    int pawn_colour = pawn_colour_of(code);
    bool pawn_side_to_move = board->side_to_move == pawn_colour;
    int list[ENDING_LIST_SIZE];
    ending_squares(board, pawn_colour, list);
    bool drawn = false;
    switch (code) {
        case ENDING_KQKP:
        case ENDING_KPKQ:
            drawn = draw_kqkp(list, !pawn_side_to_move);
            break;
        case ENDING_KRKP:
        case ENDING_KPKR:
            drawn = draw_krkp(list, !pawn_side_to_move);
            break;
        case ENDING_KBKP:
        case ENDING_KPKB:
            drawn = draw_kbkp(list);
            break;
        case ENDING_KNKP:
        case ENDING_KPKN:
            drawn = draw_knkp(list);
            break;
        case ENDING_KNPK:
        case ENDING_KKNP:
            drawn = draw_knpk(list);
            break;
        case ENDING_KRPKR:
        case ENDING_KRKRP:
            drawn = draw_krpkr(list);
            break;
        case ENDING_KBPKB:
        case ENDING_KBKBP:
            drawn = draw_kbpkb(list);
            break;
        default:
            break;
    }
    if (drawn) scale[WHITE] = scale[BLACK] = 1;
}

void eval_patterns(const Board* board, int& opening, int& endgame) {
    PatternSums sums = pattern_sums(board);
    opening += sums.both + sums.open_only;
    endgame += sums.both;
}
