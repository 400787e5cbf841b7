// The material table: everything the evaluation derives from the piece counts
// alone, computed once per configuration and cached by the material key.

#include "eval/material.h"

#include <cstdlib>
#include <cstring>

#include "base/io.h"
#include "eval/eval.h"

// Turns the piece counts of a position into a material entry: ending code, draw flags, scale
// factors, side flags, phase and a weighted balance for opening and endgame. material_compute
// takes both colours' counts from the board and passes them to small helpers that never look at
// squares. material_lookup calls it on a miss and sets key_check itself afterwards. The table is
// thread-local, so a thread must run material_init before its first lookup, while the weight is
// shared by all threads.
thread_local MaterialEntry* material_table = nullptr;
thread_local int material_table_mask = 0;
int material_weight = 256;

// The weight is applied when an entry is computed, so entries already in a table keep the weight
// they were computed with.
void material_read_options() { material_weight = option_weight(eval_options.material); }

void material_init() {
    // Masking replaces a modulo, so the table size must stay a power of two: 256 gives mask 255,
    // the low eight bits of the key.
    material_table_mask = MATERIAL_TABLE_SIZE - 1;
    size_t bytes = sizeof(MaterialEntry) * MATERIAL_TABLE_SIZE;
    material_table = static_cast<MaterialEntry*>(my_malloc(bytes));
    // Zeroed slots have key_check 0, which material_lookup never accepts as a hit.
    memset(material_table, 0, bytes);
}

namespace {

// The piece counts of one colour.
struct SideCounts {
    int pawns, knights, bishops, rooks, queens;
    // Kings are not counted, so a total of 0 means a bare king.
    int total() const { return pawns + knights + bishops + rooks + queens; }
    int units() const { return knights + bishops + 2 * rooks + 4 * queens; }
    int minors() const { return knights + bishops; }
};

// Adding the colour to white's index works because black's index of each kind directly follows
// white's.
SideCounts side_counts(const Board* board, int colour) {
    const int* count = board->count_by_index;
    return {count[INDEX_WHITE_PAWN + colour], count[INDEX_WHITE_KNIGHT + colour],
            count[INDEX_WHITE_BISHOP + colour], count[INDEX_WHITE_ROOK + colour],
            count[INDEX_WHITE_QUEEN + colour]};
}

// The totals are compared first, so each test need only name the men present: with one man a side,
// a white rook and a black pawn can only be KRKP. Two men against two, or three on either side,
// give ENDING_NONE.
int ending_code(const SideCounts& w, const SideCounts& b) {
    int wt = w.total(), bt = b.total();
    if (wt == 0) {
        if (bt == 0) return ENDING_KK;
        if (bt == 1) {
            if (b.bishops == 1) return ENDING_KKB;
            if (b.knights == 1) return ENDING_KKN;
            if (b.pawns == 1) return ENDING_KKP;
        } else if (bt == 2) {
            if (b.bishops == 1 && b.pawns == 1) return ENDING_KKBP;
            if (b.knights == 1 && b.pawns == 1) return ENDING_KKNP;
        }
    } else if (wt == 1) {
        if (bt == 0) {
            if (w.bishops == 1) return ENDING_KBK;
            if (w.knights == 1) return ENDING_KNK;
            if (w.pawns == 1) return ENDING_KPK;
        } else if (bt == 1) {
            if (w.queens == 1 && b.queens == 1) return ENDING_KQKQ;
            if (w.queens == 1 && b.pawns == 1) return ENDING_KQKP;
            if (w.pawns == 1 && b.queens == 1) return ENDING_KPKQ;
            if (w.rooks == 1 && b.rooks == 1) return ENDING_KRKR;
            if (w.rooks == 1 && b.pawns == 1) return ENDING_KRKP;
            if (w.pawns == 1 && b.rooks == 1) return ENDING_KPKR;
            if (w.bishops == 1 && b.bishops == 1) return ENDING_KBKB;
            if (w.bishops == 1 && b.pawns == 1) return ENDING_KBKP;
            if (w.pawns == 1 && b.bishops == 1) return ENDING_KPKB;
            if (w.knights == 1 && b.knights == 1) return ENDING_KNKN;
            if (w.knights == 1 && b.pawns == 1) return ENDING_KNKP;
            if (w.pawns == 1 && b.knights == 1) return ENDING_KPKN;
        } else if (bt == 2) {
            if (w.rooks == 1 && b.rooks == 1 && b.pawns == 1) return ENDING_KRKRP;
            if (w.bishops == 1 && b.bishops == 1 && b.pawns == 1) return ENDING_KBKBP;
        }
    } else if (wt == 2) {
        if (bt == 0) {
            if (w.bishops == 1 && w.pawns == 1) return ENDING_KBPK;
            if (w.knights == 1 && w.pawns == 1) return ENDING_KNPK;
        } else if (bt == 1) {
            if (w.rooks == 1 && w.pawns == 1 && b.rooks == 1) return ENDING_KRPKR;
            if (w.bishops == 1 && w.pawns == 1 && b.bishops == 1) return ENDING_KBPKB;
        }
    }
    return ENDING_NONE;
}

int draw_flags_of(const SideCounts& w, const SideCounts& b, int code) {
    int flags = 0;
    bool heavy_or_pawns = w.queens + b.queens + w.rooks + b.rooks + w.pawns + b.pawns > 0;
    // KBKB is named apart because its two minor pieces exceed the limit of one.
    if (!heavy_or_pawns && (w.minors() + b.minors() <= 1 || code == ENDING_KBKB)) flags |= DRAW_RECOGNISABLE;
    if (code == ENDING_KPK || code == ENDING_KKP || code == ENDING_KBPK || code == ENDING_KKBP)
        flags |= DRAW_RECOGNISABLE;
    // Counts cannot tell the colours of the bishops' squares, so the flag marks only a candidate.
    // KBKB gets both flags, as its pawn difference is 0.
    if (w.queens + w.rooks + w.knights == 0 && b.queens + b.rooks + b.knights == 0 && w.bishops == 1 &&
        b.bishops == 1 && abs(w.pawns - b.pawns) <= 2)
        flags |= DRAW_OPPOSITE_BISHOPS;
    return flags;
}

// The factor, in sixteenths, by which a lead of `us` counts: a side that cannot
// force mate with its material, or can hardly do so, gets less credit.
int scale_of(const SideCounts& us, const SideCounts& them) {
    int us_units = us.units(), them_units = them.units();
    if (us.pawns == 0) {
        if (us_units == 1) return 0;
        // Two knights count for a sixteenth only against a side with pawns and no pieces,
        // otherwise for nothing.
        if (us_units == 2 && us.knights == 2) return (them_units == 0 && them.pawns >= 1) ? 1 : 0;
        // Must precede the next test, which would also match (2 - 1 = 1 unit ahead) and return 2
        // instead of 8.
        if (us_units == 2 && us.bishops == 2 && them_units == 1 && them.knights == 1) return 8;
        // A rook against a bishop is 2 - 1 = 1 unit ahead and gets 2; against a bare king it is 2
        // ahead and keeps the full 16.
        if (us_units - them_units <= 1 && us.rooks + 2 * us.queens <= 2) return 2;
        return 16;
    }
    if (us.pawns == 1) {
        // The lone pawn can be given up for one of the defender's pieces.
        int d;
        // d is the worth in units of the cheapest piece the defender can give for the pawn, so
        // minors are tested before rooks.
        if (them.minors() > 0)
            d = 1;
        else if (them.rooks > 0)
            d = 2;
        else
            return 16;
        if (us_units == 1) return 4;
        if (us_units == 2 && us.knights == 2) return 4;
        // Compares the units left after that exchange. Rook and pawn against rook and bishop: 2 -
        // (3 - 1) = 0, so 8. Against a rook alone: 2 - (2 - 2) = 2, so 16.
        if (us_units - (them_units - d) <= 1 && us.rooks + 2 * us.queens <= 2) return 8;
        return 16;
    }
    return 16;
}

// The flags describe `us`, but some also depend on the opponent: SIDE_KING_DANGER is set for the
// side facing the queen, not the side owning it. Flags can combine: a bishop and two pawns against
// a rook get both pawn-and-bishop flags.
int side_flags_of(const SideCounts& us, const SideCounts& them) {
    int flags = 0;
    int total = us.total();
    bool them_has_piece = them.total() > them.pawns;
    if (total == us.pawns + us.bishops && us.pawns >= 1) flags |= SIDE_PAWNS_BISHOPS;
    if (total == us.pawns + us.bishops && us.bishops <= 1 && us.pawns >= 1 && them_has_piece)
        flags |= SIDE_PAWNS_ONE_BISHOP;
    if (total == 2 && us.knights == 1 && us.pawns == 1 && them_has_piece) flags |= SIDE_KNIGHT_PAWN;
    if (them.queens >= 1 && them.queens + them.rooks + them.bishops + them.knights >= 2)
        flags |= SIDE_KING_DANGER;
    return flags;
}

// Uses the same piece values as the balance in material_compute, but without the weight or the
// bishop pair.
int piece_material_of(const SideCounts& s) { return 325 * s.minors() + 500 * s.rooks + 975 * s.queens; }

// The weighted half is kept in 16 bits; a weight far above the default could
// push an extreme material surplus past that range, so it saturates instead of
// wrapping round to the other side's favour.
int16_t weighted_half(int value) {
    // Division truncates toward zero, so swapping the colours exactly negates the result: at
    // weight 128, 325 gives 162 and -325 gives -162.
    int weighted = value * material_weight / 256;
    if (weighted > 32767) weighted = 32767;
    if (weighted < -32767) weighted = -32767;
    return static_cast<int16_t>(weighted);
}

}  // namespace

void material_compute(const Board* board, MaterialEntry* entry) {
    SideCounts w = side_counts(board, WHITE);
    SideCounts b = side_counts(board, BLACK);

    int code = ending_code(w, b);
    entry->ending = static_cast<uint8_t>(code);
    entry->draw_flags = static_cast<uint8_t>(draw_flags_of(w, b, code));

    int white_scale = scale_of(w, b);
    int black_scale = scale_of(b, w);
    // scale_of would give both sides 2 here, since neither is a unit ahead; these two endings are
    // set to no credit at all.
    if (code == ENDING_KQKQ || code == ENDING_KRKR) white_scale = black_scale = 0;
    entry->scale[WHITE] = static_cast<uint8_t>(white_scale);
    entry->scale[BLACK] = static_cast<uint8_t>(black_scale);

    entry->side_flags[WHITE] = static_cast<uint8_t>(side_flags_of(w, b));
    entry->side_flags[BLACK] = static_cast<uint8_t>(side_flags_of(b, w));

    // The full set makes 8 for the minors, 8 for the rooks and 8 for the queens, together 24, so
    // units starts at 0 and grows as pieces leave. Promotions can push it below 0, hence the
    // clamp.
    int units = 24 - (w.minors() + b.minors()) - 2 * (w.rooks + b.rooks) - 4 * (w.queens + b.queens);
    if (units < 0) units = 0;
    // Adding 12, half the divisor, rounds to nearest: with one rook left, units is 22 and (5632 +
    // 12) / 24 gives 235.
    entry->phase = static_cast<int16_t>((units * 256 + 12) / 24);

    entry->piece_material[WHITE] = piece_material_of(w);
    entry->piece_material[BLACK] = piece_material_of(b);

    int pieces = 325 * (w.minors() - b.minors()) + 500 * (w.rooks - b.rooks) + 975 * (w.queens - b.queens);
    // Only the pawn value differs between the halves: a pawn up is 70 in the opening and 90 in the
    // endgame.
    int opening = 70 * (w.pawns - b.pawns) + pieces;
    int endgame = 90 * (w.pawns - b.pawns) + pieces;
    // The bishop pair; the colours of the bishops' squares are not examined.
    if (w.bishops >= 2) {
        opening += 50;
        endgame += 50;
    }
    if (b.bishops >= 2) {
        opening -= 50;
        endgame -= 50;
    }
    // Weighted last, so the weight scales the bishop pair too.
    entry->opening = weighted_half(opening);
    entry->endgame = weighted_half(endgame);
}
