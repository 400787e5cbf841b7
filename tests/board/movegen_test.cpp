// Move generation order and content, the stage generators against the full
// generator, quiet checks and move_gives_check against playing the moves, and
// the legality tests.

#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board_helpers.h"
#include "common/fixtures.h"

namespace {

using namespace board_test;
using Texts = std::vector<std::string>;

class MovegenTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

Texts legal_texts(const char* fen) {
    Board board = board_of(fen);
    MoveList list;
    movegen_legal(&board, &list);
    return move_texts(list);
}

std::vector<Move> moves_of(const MoveList& list) {
    return std::vector<Move>(list.move, list.move + list.size);
}

bool is_capture_or_promotion(const Board& board, Move m) {
    return move_is_promotion(m) || board.squares[move_to(m)] != EMPTY;
}

TEST_F(MovegenTest, StartPositionOrder) {
    const Texts expected = {
        "b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4",
        "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4",
    };
    EXPECT_EQ(legal_texts(START_FEN), expected);
}

TEST_F(MovegenTest, PiecesInListOrderSlidersNearToFar) {
    // King, queen, rook in list order; each piece's steps in list order; each
    // ray near to far, ending with the capture of the enemy man that closes it.
    const Texts expected = {
        "a1b1", "a1a2", "a1b2",                                                          // king
        "c3b2", "c3c2", "c3c1", "c3d2", "c3e1", "c3b3", "c3a3", "c3d3", "c3e3", "c3f3",  // queen
        "c3g3", "c3h3", "c3b4", "c3c4", "c3c5", "c3c6", "c3c7", "c3c8", "c3d4", "c3e5", "c3f6", "c3g7",
        "c3h8", "h1g1", "h1f1", "h1e1", "h1d1", "h1c1", "h1b1", "h1h2", "h1h3", "h1h4", "h1h5",  // rook
        "h1h6", "h1h7", "h1h8",
    };
    Board board = board_of("2r3k1/8/8/8/1n6/2Q5/8/K6R w - - 0 1");
    MoveList list;
    list.size = 0;
    movegen_moves(&board, &list);
    EXPECT_EQ(move_texts(list), expected);
}

TEST_F(MovegenTest, PawnMovesAndPromotionOrder) {
    // A pawn capturing onto the last rank: queen, knight, rook, bishop for
    // each target, left capture first, then the push.
    Board board = board_of("r1r1k3/1P6/8/8/8/8/8/7K w - - 0 1");
    MoveList list;
    list.size = 0;
    movegen_moves(&board, &list);
    Texts got = move_texts(list);
    const Texts pawn_part = {
        "b7a8q", "b7a8n", "b7a8r", "b7a8b", "b7c8q", "b7c8n",
        "b7c8r", "b7c8b", "b7b8q", "b7b8n", "b7b8r", "b7b8b",
    };
    ASSERT_GE(got.size(), pawn_part.size());
    EXPECT_EQ(Texts(got.end() - pawn_part.size(), got.end()), pawn_part);

    // The capture generator lists the same promotions in the same order.
    list.size = 0;
    movegen_captures(&board, &list);
    EXPECT_EQ(move_texts(list), pawn_part);

    // Black pawns capture towards from - 17 first, then from - 15.
    Board black = board_of("4k3/8/8/8/8/8/3p4/2N1N2K b - - 0 1");
    list.size = 0;
    movegen_captures(&black, &list);
    EXPECT_EQ(move_texts(list), (Texts{"d2c1q", "d2c1n", "d2c1r", "d2c1b", "d2e1q", "d2e1n", "d2e1r", "d2e1b",
                                       "d2d1q", "d2d1n", "d2d1r", "d2d1b"}));
}

TEST_F(MovegenTest, EnPassantOrder) {
    Board board = board_of("4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1");
    ASSERT_EQ(board.en_passant, sq("e3"));
    MoveList list;
    list.size = 0;
    movegen_en_passant(&board, &list);
    EXPECT_EQ(move_texts(list), (Texts{"f4e3", "d4e3"}));
    for (int i = 0; i < list.size; i++) EXPECT_TRUE(move_is_en_passant(list.move[i]));

    // The capture that would expose the king along the rank is not legal.
    Texts legal = legal_texts("8/8/8/8/k2pP2R/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(std::count(legal.begin(), legal.end(), "d4e3"), 0);
    EXPECT_EQ(std::count(legal.begin(), legal.end(), "d4d3"), 1);
}

TEST_F(MovegenTest, CastlingOrderAndPassedSquare) {
    struct Case {
        const char* fen;
        Texts castles;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", {"e1c1"}},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {"e1c1"}},          // f1 attacked
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", {"e1g1"}},          // d1 attacked
        {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},  // only g1 attacked: left to legality
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},  // b1 may be attacked
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", {}},
        {"r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", {"e1g1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        MoveList list;
        list.size = 0;
        movegen_castling(&board, &list);
        EXPECT_EQ(move_texts(list), c.castles);
        for (int i = 0; i < list.size; i++) EXPECT_TRUE(move_is_castle(list.move[i]));
    }
    // Castling onto an attacked square is generated and then refused.
    Texts legal = legal_texts("r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1");
    EXPECT_EQ(std::count(legal.begin(), legal.end(), "e1g1"), 0);
    EXPECT_EQ(std::count(legal.begin(), legal.end(), "e1c1"), 1);
}

TEST_F(MovegenTest, EvasionOrder) {
    // Bishop a5 checks along the diagonal: king steps first, then captures of
    // the checker by pawns and pieces, then blocks from the king outwards.
    const Texts expected = {
        "e1d1", "e1f1", "e1e2", "e1f2",  // d2 is on the checking line
        "a1a5", "c4a5",                  // rook, then knights in list order
        "b1d2", "c4d2",                  // block on d2
        "c2c3", "b1c3",                  // pawn push before pieces
        "b2b4",                          // double push onto b4
    };
    EXPECT_EQ(legal_texts("7k/8/8/b7/2N5/8/1PP5/RN2K3 w - - 0 1"), expected);

    // A pawn that checks after a double step: pawn captures, en passant, pieces.
    Board board = board_of("4k3/8/8/3pP3/2P1K3/8/8/8 w - d6 0 1");
    ASSERT_EQ(board.en_passant, sq("d6"));
    Texts got = legal_texts("4k3/8/8/3pP3/2P1K3/8/8/8 w - d6 0 1");
    auto pos = [&](const char* t) { return std::find(got.begin(), got.end(), t) - got.begin(); };
    ASSERT_LT(pos("c4d5"), static_cast<long>(got.size()));
    ASSERT_LT(pos("e5d6"), static_cast<long>(got.size()));
    EXPECT_LT(pos("e4d5"), pos("c4d5"));  // the king first
    EXPECT_LT(pos("c4d5"), pos("e5d6"));
}

TEST_F(MovegenTest, EvasionsOfDoubleCheckAndOfARankCheck) {
    // Double check by rook and knight: only king moves.
    Board board = board_of("4k3/8/8/8/8/3n4/8/r3K2R w - - 0 1");
    AttackSet attacks;
    board_find_checkers(&board, &attacks);
    ASSERT_EQ(attacks.count, 2);
    for (bool legal : {false, true}) {
        MoveList list;
        movegen_evasions(&board, &list, &attacks, legal, false);
        for (int i = 0; i < list.size; i++)
            EXPECT_EQ(move_from(list.move[i]), sq("e1")) << move_text(list.move[i]);
        Texts texts = move_texts(list);
        // The step away from the rook along the first rank is never listed.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "e1f1"), 0);
    }

    // Single rook check along the rank: the retreat along it is missing even
    // without the legality filter, while other king steps are pseudo-legal.
    Board rank = board_of("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    board_find_checkers(&rank, &attacks);
    ASSERT_EQ(attacks.count, 1);
    MoveList list;
    movegen_evasions(&rank, &list, &attacks, false, false);
    Texts texts = move_texts(list);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "e1f1"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "e1d1"), 1);  // pseudo-legal: attacked, not filtered
    movegen_evasions(&rank, &list, &attacks, true, false);
    EXPECT_EQ(move_texts(list), (Texts{"e1d2", "e1e2", "e1f2"}));
}

TEST_F(MovegenTest, CheckmateAndStalemate) {
    struct Case {
        const char* fen;
        bool mated;
        size_t legal;
    };
    const Case cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, 0},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, 0},  // stalemate: not in check
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true, 0},
        {"6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", true, 0},  // smothered
        {"7k/6Q1/8/6K1/8/8/8/8 b - - 0 1", false, 1},   // Kxg7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        EXPECT_EQ(board_is_checkmated(&board), c.mated);
        EXPECT_EQ(legal_texts(c.fen).size(), c.legal);
    }
}

// Per-node checks of the stage generators over the perft trees.
struct StageWalk {
    long nodes = 0, quiet_checks = 0, special_checks = 0;
    std::string failure;

    void fail(const Board& board, const std::string& what) {
        if (!failure.empty()) return;
        failure = what + " (side " + std::to_string(board.side_to_move) + ", key " +
                  std::to_string(board.position_key) + ")";
    }

    void operator()(Board* board, int) {
        if (!failure.empty()) return;
        nodes++;
        AttackSet attacks;
        board_find_checkers(board, &attacks);
        bool in_check = attacks.count > 0;
        if (in_check != board_in_check(board)) fail(*board, "checkers disagree with the attack test");

        MoveList pseudo;
        pseudo_legal_moves(board, &pseudo);
        MoveList legal;
        movegen_legal(board, &legal);
        std::vector<Move> legal_moves = moves_of(legal);

        // The legal list is the pseudo-legal list filtered by playing each move.
        std::vector<Move> filtered;
        for (int i = 0; i < pseudo.size; i++) {
            Move m = pseudo.move[i];
            UndoRecord undo;
            int me = board->side_to_move;
            board_make_move(board, &undo, m);
            bool ok = !square_is_attacked(board, me ^ 1, board_king(board, me));
            board_unmake_move(board, &undo, m);
            if (ok) filtered.push_back(m);
        }
        if (filtered != legal_moves) fail(*board, "legal list differs from the filtered pseudo-legal list");

        // move_gives_check agrees with playing the move, on every pseudo-legal move.
        for (int i = 0; i < pseudo.size; i++) {
            Move m = pseudo.move[i];
            bool by_play = gives_check_by_play(board, m);
            if (move_gives_check(board, m) != by_play)
                fail(*board, "move_gives_check wrong for " + move_text(m));
            if (by_play && move_is_special(m)) special_checks++;
        }
        if (in_check) {
            // The stop option finds a move exactly when there is one.
            MoveList scratch;
            bool found = movegen_evasions(board, &scratch, &attacks, true, true);
            if (found != !legal_moves.empty() || scratch.size != 0) fail(*board, "evasion stop option");
            if (board_is_checkmated(board) != legal_moves.empty()) fail(*board, "board_is_checkmated");
            return;
        }

        // Stage generators: captures and quiet moves split movegen_moves in order.
        MoveList moves, captures, quiet;
        moves.size = captures.size = quiet.size = 0;
        movegen_moves(board, &moves);
        movegen_captures(board, &captures);
        movegen_quiet(board, &quiet);
        std::vector<Move> want_captures, want_quiet;
        for (int i = 0; i < moves.size; i++)
            (is_capture_or_promotion(*board, moves.move[i]) ? want_captures : want_quiet)
                .push_back(moves.move[i]);
        if (moves_of(captures) != want_captures)
            fail(*board, "captures are not the captures of movegen_moves");
        if (moves_of(quiet) != want_quiet)
            fail(*board, "quiet moves are not the quiet part of movegen_moves");

        // Legality test: agrees with playing the move.
        for (int i = 0; i < pseudo.size; i++) {
            Move m = pseudo.move[i];
            bool legal_by_list = std::find(legal_moves.begin(), legal_moves.end(), m) != legal_moves.end();
            if (move_is_legal(m, board) != legal_by_list)
                fail(*board, "move_is_legal wrong for " + move_text(m));
            bool material =
                move_is_promotion(m) || move_is_en_passant(m) || board->squares[move_to(m)] != EMPTY;
            if (move_changes_material(m, board) != material)
                fail(*board, "move_changes_material " + move_text(m));
        }

        // Quiet checks: every generated move is a quiet pseudo-legal move that
        // checks, none twice; every quiet checking move is generated (a king
        // stepping next to the other king is the only exception: it is never
        // legal and the generator leaves it out).
        MoveList checks;
        checks.size = 0;
        movegen_quiet_checks(board, &checks);
        std::vector<Move> generated = moves_of(checks);
        std::vector<Move> sorted = generated;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            fail(*board, "quiet check listed twice");
        for (Move m : generated) {
            if (std::find(want_quiet.begin(), want_quiet.end(), m) == want_quiet.end())
                fail(*board, "quiet check " + move_text(m) + " is not a quiet move");
            else if (!gives_check_by_play(board, m))
                fail(*board, "quiet check " + move_text(m) + " gives no check");
        }
        Square other_king = board_king(board, board->side_to_move ^ 1);
        for (Move m : want_quiet) {
            if (!gives_check_by_play(board, m)) continue;
            if (piece_is_king(board->squares[move_from(m)]) && square_distance(move_to(m), other_king) == 1)
                continue;
            quiet_checks++;
            if (std::find(generated.begin(), generated.end(), m) == generated.end())
                fail(*board, "quiet check " + move_text(m) + " not generated");
        }
    }
};

TEST_F(MovegenTest, StageGeneratorsAndCheckTestsOverPerftTrees) {
    long quiet_checks = 0, special_checks = 0;
    for (const PerftCase& c : perft_cases()) {
        SCOPED_TRACE(c.name);
        Board board = board_of(c.fen);
        StageWalk walk;
        walk_tree(&board, c.stage_walk_depth, walk);
        EXPECT_EQ(walk.failure, "");
        quiet_checks += walk.quiet_checks;
        special_checks += walk.special_checks;
    }
    // The trees hold enough checks for the comparison to mean something.
    EXPECT_GT(quiet_checks, 1000);
    EXPECT_GT(special_checks, 10);
}

TEST_F(MovegenTest, QuietChecksOfEachKind) {
    // Knight, bishop and rook direct checks, a pawn push and double push onto
    // an attacking square, discovered checks by knight, pawn and king, and no
    // castling, capture or promotion even when they would check.
    struct Case {
        const char* fen;
        Texts present;
        Texts absent;
    };
    const Case cases[] = {
        {"4k3/8/8/8/2N5/8/8/4K3 w - - 0 1", {"c4d6"}, {"c4b6", "c4e5"}},
        {"4k3/8/8/8/8/8/8/3BK3 w - - 0 1", {"d1a4", "d1h5"}, {"d1c2", "d1e2", "d1b3"}},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"a1a8"}, {"a1a7", "a1b1"}},
        {"8/8/8/4k3/8/8/3P4/4K3 w - - 0 1", {"d2d4"}, {"d2d3"}},
        {"8/8/8/4k3/8/3P4/8/4K3 w - - 0 1", {"d3d4"}, {}},
        // Every knight move unmasks the rook; two of them check directly too.
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1",
         {"e4c3", "e4c5", "e4d2", "e4d6", "e4f2", "e4f6", "e4g3", "e4g5"},
         {}},
        {"4k3/8/8/8/8/4P3/8/4R1K1 w - - 0 1", {}, {"e3e4"}},  // the push stays on the file
        // The king unmasks its bishop by leaving the diagonal.
        {"7k/8/8/8/8/8/1K6/B7 w - - 0 1", {"b2a2", "b2b1", "b2c2", "b2b3", "b2a3", "b2c1"}, {"b2c3"}},
        // Castling and promotions are left out even when they check.
        {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", {}, {"e1c1"}},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", {}, {"b7b8q", "b7b8r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = board_of(c.fen);
        MoveList list;
        list.size = 0;
        movegen_quiet_checks(&board, &list);
        Texts got = move_texts(list);
        for (const std::string& t : c.present) EXPECT_EQ(std::count(got.begin(), got.end(), t), 1) << t;
        for (const std::string& t : c.absent) EXPECT_EQ(std::count(got.begin(), got.end(), t), 0) << t;
    }
}

TEST_F(MovegenTest, LegalityOfPinnedMenAndKingSteps) {
    struct Case {
        const char* fen;
        const char* move;
        bool legal;
    };
    const Case cases[] = {
        // Bishop d2 pinned by the bishop on b4 against the king on e1.
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2b4", true},   // takes the pinner
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2c3", true},   // along the pin
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2e3", false},  // off the line
        {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2c1", false},
        // A rook pinned along the file may move along it only.
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", false},
        // The king may not step along the line of the rook that attacks it there.
        {"3rk3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d1", false},
        {"3rk3/8/8/8/8/8/8/4K3 w - - 0 1", "e1f1", true},
        // En passant removing the last two men between king and rook on the rank.
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5d6", false},
        {"8/8/8/K2pP3/8/8/8/7k w - d6 0 1", "e5d6", true},
        {"7K/8/8/8/R2pP2k/8/8/8 b - e3 0 1", "d4e3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board board = board_of(c.fen);
        MoveList pseudo;
        movegen_all(&board, &pseudo);
        Move m = find_in_list(pseudo, c.move);
        ASSERT_NE(m, NO_MOVE);
        Board before = board;
        EXPECT_EQ(move_is_legal(m, &board), c.legal);
        EXPECT_EQ(board_fault(board), "");
        EXPECT_EQ(board.position_key, before.position_key);
        EXPECT_EQ(find_legal(board, c.move) != NO_MOVE, c.legal);
    }
}

TEST_F(MovegenTest, GivesCheckCases) {
    struct Case {
        const char* fen;
        const char* move;
        bool check;
    };
    const Case cases[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},  // castling: the rook lands on f1
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        {"8/1P3k2/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", false},
        {"3k4/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", true},
        {"8/1P6/2k5/8/8/8/8/4K3 w - - 0 1", "b7b8n", true},  // the new knight's jump
        {"8/1P6/2k5/8/8/8/8/4K3 w - - 0 1", "b7b8q", false},
        {"8/8/8/KpP4k/8/8/8/8 w - b6 0 1", "c5b6", false},
        {"1k6/8/8/1pP5/8/8/8/1R4K1 w - b6 0 1", "c5b6", false},  // the new pawn blocks the file
        {"8/8/k7/1pP5/8/8/4B3/6K1 w - b6 0 1", "c5b6",
         true},  // discovered through the captured pawn's square
        {"8/8/8/1pP5/8/k7/8/6K1 w - b6 0 1", "c5b6", false},
        {"8/k7/8/1pP5/8/8/8/6K1 w - b6 0 1", "c5b6", true},  // the capturing pawn checks
        // A bishop between its own queen and the king on the e-file.
        {"4k3/8/8/8/4B3/8/8/4Q1K1 w - - 0 1", "e4b7", true},
        {"4k3/8/8/8/4B3/8/8/4Q1K1 w - - 0 1", "e4h1", true},
        // A rook unmasking its queen or bishop by leaving the diagonal, and
        // checking directly along the last rank as well.
        {"7k/8/8/8/3R4/8/1Q6/6K1 w - - 0 1", "d4d1", true},
        {"7k/8/8/8/3R4/8/1Q6/6K1 w - - 0 1", "d4d8", true},
        {"7k/8/8/8/3R4/8/1B6/6K1 w - - 0 1", "d4a4", true},
        {"7k/8/5p2/8/3R4/8/1B6/6K1 w - - 0 1", "d4d1", false},  // the pawn on f6 still blocks
        {"7k/8/5p2/8/3R4/8/1B6/6K1 w - - 0 1", "d4d8", true},
        {"7k/8/5p2/8/3R4/8/1B6/6K1 w - - 0 1", "d4d7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board board = board_of(c.fen);
        Move m = find_legal(board, c.move);
        ASSERT_NE(m, NO_MOVE);
        Board before = board;
        EXPECT_EQ(move_gives_check(&board, m), c.check);
        EXPECT_EQ(gives_check_by_play(&board, m), c.check);
        EXPECT_EQ(memcmp(&before, &board, BOARD_STATE_BYTES), 0);
    }
}

TEST_F(MovegenTest, ChangesMaterial) {
    Board board = board_of("r3k3/1P6/8/3pP3/8/8/8/R3K2R w KQq d6 0 1");
    struct Case {
        const char* move;
        bool changes;
    };
    const Case cases[] = {
        {"b7b8q", true}, {"b7b8n", true}, {"b7a8q", true}, {"e5d6", true},  {"a1a8", true},
        {"e1g1", false}, {"e1c1", false}, {"e5e6", false}, {"h1h5", false},
    };
    for (const Case& c : cases) {
        Move m = find_legal(board, c.move);
        ASSERT_NE(m, NO_MOVE) << c.move;
        EXPECT_EQ(move_changes_material(m, &board), c.changes) << c.move;
    }
}

}  // namespace
