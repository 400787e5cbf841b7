// The static evaluation: material, piece-square sums, pawn structure, piece
// activity, king safety, passed pawns, endgame rules and patterns.
#pragma once

struct Board;

extern int activity_weight;
extern int king_safety_weight;
extern int passer_weight;
extern bool lazy_eval_enabled;
extern int lazy_eval_margin;
extern int king_safety_margin;
extern bool king_safety_variant;
extern bool lone_king_rule;  // the lone-king rule of recog.h; off with the classic settings

// The evaluation's options as the shell passes them down, converted from
// their text but otherwise unchecked: the readers below cut them to range.
// The shell keeps the record equal to its option table.
struct EvalOptions {
    int material;              // "Material"
    int piece_activity;        // "Piece Activity"
    int king_safety;           // "King Safety"
    int pawn_structure;        // "Pawn Structure"
    int passed_pawns;          // "Passed Pawns"
    bool lazy_eval;            // "Vorn Lazy Eval"
    int lazy_eval_margin;      // "Vorn Lazy Eval Margin"
    bool king_safety_variant;  // "Vorn King Safety"
    int king_safety_margin;    // "Vorn King Safety Margin"
    bool classic;              // "Classic Search": the design's evaluation, no later rule
    bool use_nnue;             // "Use NNUE": the learned evaluation (off under "Classic Search")
    bool limit_strength;       // "UCI_LimitStrength": the hand-written evaluation, whatever "Use NNUE" says
};

extern EvalOptions eval_options;

// Converts a percentage option into a weight in 256ths: (p * 256 + 50) / 100.
int option_weight(int percent);

int eval_position(const Board* board, int alpha, int beta);
void eval_read_options();
// A search thread other than the main one: its score cache emptied (and
// used under the same condition as the main thread's) at each search start,
// and given back when the thread ends.
void eval_thread_start();
void eval_thread_end();

// How an evaluation ended.
enum EvalExit {
    EVAL_EXIT_FULL = 0,   // every term was added
    EVAL_EXIT_NO_WINNER,  // both scale factors 0: drawn at once
    EVAL_EXIT_LAZY,       // the cheap score lay far outside the window
    EVAL_EXIT_LONE_KING,  // the lone-king rule replaced every term
};

// The terms of one evaluation, each as an opening and an endgame half from
// white's point of view, with the blend and the scale factors. Terms that the
// evaluation did not reach stay 0.
struct EvalTrace {
    int material[2];
    int piece_square[2];
    int pawns[2];
    int patterns[2];
    int tempo[2];
    int pieces[2];
    int king[2];
    int passers[2];
    int total[2];
    int phase;
    int material_scale[2];  // the material table's factors, by colour
    int scale[2];           // the factors applied, by colour
    int blended;            // the blend of the two totals, white's point of view
    int exit;               // EvalExit
    int score;              // the result, side to move's point of view
};

// eval_position that also fills a trace of its terms.
int eval_trace(const Board* board, int alpha, int beta, EvalTrace* trace);
