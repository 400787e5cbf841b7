// Making and taking back moves: perft totals, a checking walk that compares
// every node with the record rebuilt from its squares, and the special cases
// of captures, castling, promotion, en passant and the null move.

#include "board/makemove.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board_helpers.h"
#include "common/fixtures.h"

namespace {

using namespace board_test;

// Plays moves on boards read from FEN text, takes them back and judges the record after each step.
// Moves come from movegen_legal or, by their text, from find_legal and play. Each board_make_move
// fills an UndoRecord, and board_unmake_move must get that same record and move, latest move
// first. board_fault is the shared judge, with an empty string for no fault, while
// expect_same_record and a byte comparison check what a take-back leaves. Both fixtures run
// test_engine_init once per suite, before a board is built.
class MakeMoveTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

// Leaf count with every move played and taken back, the last ply included.
uint64_t full_perft(Board* board, int depth) {
    // The position itself is the leaf. At depth 1 the count therefore grows by one per legal move
    // whatever the make does, and a last-ply fault shows only through the board it leaves behind
    // for later moves.
    if (depth == 0) return 1;
    MoveList list;
    movegen_legal(board, &list);
    uint64_t nodes = 0;
    for (int i = 0; i < list.size; i++) {
        // Each move at each ply has its own record, so the deeper calls cannot overwrite what this
        // take-back still needs.
        UndoRecord undo;
        board_make_move(board, &undo, list.move[i]);
        nodes += full_perft(board, depth - 1);
        board_unmake_move(board, &undo, list.move[i]);
    }
    return nodes;
}

class PerftTest : public ::testing::TestWithParam<PerftCase> {
   protected:
    static void SetUpTestSuite() { test_engine_init(); }
};

TEST_P(PerftTest, LeafCountMatchesReference) {
    const PerftCase& c = GetParam();
    Board board = board_of(c.fen);
    EXPECT_EQ(full_perft(&board, c.depth), c.nodes);
    // The engine's own count, which does not play the last ply.
    EXPECT_EQ(perft(&board, c.depth), c.nodes);
    // Both counts have run on this one board by now, so damage left by a take-back in either of
    // them can show here.
    EXPECT_EQ(board_fault(board), "");
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftTest, ::testing::ValuesIn(perft_cases()),
                         [](const ::testing::TestParamInfo<PerftCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them distinct, so a new PerftCase name must keep to
                             // that.
                             return std::string(info.param.name);
                         });

// At every node of the tree the record agrees with its squares, the key
// history has grown by exactly the keys of the positions played through, and
// each take-back restores every field byte for byte.
struct CheckingWalk {
    // Keys of the positions left behind between the root and the current node, oldest first: one
    // push before each make, one pop after its take-back.
    std::vector<uint64_t> path_keys;
    // History entries the board held before the walk, set by the caller. A FEN can start with
    // some: the halfmove clock test below begins with 7.
    int base_history = 0;
    long nodes = 0;
    // Empty while all is well. The first fault found fills it and ends the walk at every level.
    std::string failure;

    void run(Board* board, int depth) {
        if (!failure.empty()) return;
        nodes++;
        std::string fault = board_fault(*board);
        if (!fault.empty()) {
            failure = fault;
            return;
        }
        // The size is compared before the entries are read. With 7 entries at the root and two
        // moves played it must be 9.
        if (board->key_history_size != base_history + static_cast<int>(path_keys.size())) {
            failure = "key_history_size does not follow the moves played";
            return;
        }
        for (size_t i = 0; i < path_keys.size(); i++) {
            if (board->key_history[base_history + i] != path_keys[i]) {
                failure = "key history does not hold the keys of the positions played";
                return;
            }
        }
        // The checks stand above this return so that the leaves are checked as well.
        if (depth == 0) return;

        MoveList list;
        movegen_legal(board, &list);
        unsigned char before[BOARD_STATE_BYTES];
        // One snapshot serves the whole list, because each take-back must return to this state
        // before the next move is played.
        memcpy(before, board, BOARD_STATE_BYTES);
        for (int i = 0; i < list.size && failure.empty(); i++) {
            Move m = list.move[i];
            UndoRecord undo;
            // Pushed before the make, since the history receives the key of the position being
            // left, not of the one reached.
            path_keys.push_back(board->position_key);
            board_make_move(board, &undo, m);
            run(board, depth - 1);
            board_unmake_move(board, &undo, m);
            path_keys.pop_back();
            // Skipped when the subtree has already failed, so that the first and deepest fault is
            // not overwritten.
            if (failure.empty() && memcmp(before, board, BOARD_STATE_BYTES) != 0)
                failure = "take-back of " + move_text(m) + " did not restore the board";
            // Each level puts its own move in front as the calls return, so the message reads as
            // the line from the root down to the fault.
            if (!failure.empty()) failure = move_text(m) + " " + failure;
        }
    }
};

// Field-by-field comparison, used to name the field when a restore fails.
void expect_same_record(const Board& a, const Board& b) {
    // All 256 entries are compared, not just those of the 64 board squares. ASSERT stops at the
    // first mismatch, but returns from this function only; the calling test goes on.
    for (int sq = 0; sq < 256; sq++) {
        ASSERT_EQ(a.squares[sq], b.squares[sq]) << "squares[" << sq << "]";
        ASSERT_EQ(a.list_slot[sq], b.list_slot[sq]) << "list_slot[" << sq << "]";
    }
    for (int c = 0; c < 2; c++) {
        // The lists are compared over their full length rather than up to their size, so a
        // leftover entry behind the end counts as a difference too.
        for (int i = 0; i < 32; i++)
            EXPECT_EQ(a.piece_list[c][i], b.piece_list[c][i]) << "piece_list " << c << " " << i;
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(a.pawn_list[c][i], b.pawn_list[c][i]) << "pawn_list " << c << " " << i;
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(a.pawn_rows[c][i], b.pawn_rows[c][i]) << "pawn_rows " << c << " " << i;
        EXPECT_EQ(a.piece_list_size[c], b.piece_list_size[c]);
        EXPECT_EQ(a.pawn_list_size[c], b.pawn_list_size[c]);
        EXPECT_EQ(a.occupied[c], b.occupied[c]) << "occupied " << c;
        EXPECT_EQ(a.pawn_set[c], b.pawn_set[c]) << "pawn_set " << c;
    }
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(a.count_by_index[i], b.count_by_index[i]) << "count_by_index " << i;
    EXPECT_EQ(a.total_count, b.total_count);
    EXPECT_EQ(a.side_to_move, b.side_to_move);
    EXPECT_EQ(a.castling, b.castling);
    EXPECT_EQ(a.en_passant, b.en_passant);
    EXPECT_EQ(a.halfmove_clock, b.halfmove_clock);
    EXPECT_EQ(a.key_history_size, b.key_history_size);
    EXPECT_EQ(a.recapture_square, b.recapture_square);
    EXPECT_EQ(a.pst_opening, b.pst_opening);
    EXPECT_EQ(a.pst_endgame, b.pst_endgame);
    EXPECT_EQ(a.position_key, b.position_key);
    EXPECT_EQ(a.pawn_key, b.pawn_key);
    EXPECT_EQ(a.material_key, b.material_key);
    // Bounded by both sizes, as a difference in size has already been reported above.
    for (int i = 0; i < a.key_history_size && i < b.key_history_size; i++)
        EXPECT_EQ(a.key_history[i], b.key_history[i]) << "key_history " << i;
}

TEST_F(MakeMoveTest, CheckingWalkKeepsEveryFieldInStep) {
    // The piece-square sums are only tested when the tables hold values.
    bool tables_built = false;
    // One nonzero entry is enough. If all were zero, the updated and the rebuilt sums would both
    // be zero and a wrong update would go unseen.
    for (int i = 0; i < 12 && !tables_built; i++)
        for (int s = 0; s < 64; s++)
            if (pst_table[i][s][0] != 0 || pst_table[i][s][1] != 0) tables_built = true;
    EXPECT_TRUE(tables_built);

    for (const PerftCase& c : perft_cases()) {
        SCOPED_TRACE(c.name);
        Board board = board_of(c.fen);
        CheckingWalk walk;
        // Must be read before the walk starts, as every history check counts from it.
        walk.base_history = board.key_history_size;
        walk.run(&board, c.make_walk_depth);
        EXPECT_EQ(walk.failure, "");
        // Keeps the test from passing on a walk that hardly visited anything.
        EXPECT_GT(walk.nodes, 1000);
    }
}

TEST_F(MakeMoveTest, EverySpecialMoveIsRestoredFieldByField) {
    // Captures, en passant, both castlings of both colours, all promotions
    // with and without capture.
    struct Case {
        const char* fen;
        const char* moves[8];
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1", "a1a8", "h1h8", "e1f1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8", "a8a1", "h8h1", "e8d7"}},
        {"1r2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1",
         {"a7a8q", "a7a8n", "a7a8r", "a7a8b", "a7b8q", "a7b8n", "c7b8r", "c7c8b"}},
        {"4k3/8/8/8/8/8/p1p5/1R2K3 b - - 0 1", {"a2a1q", "a2b1n", "c2b1q", "c2c1r"}},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"e5d6", "e5e6"}},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", {"d4e3"}},
    };
    for (const Case& c : cases) {
        // One board serves all moves of a case, so each move also depends on the take-back before
        // it.
        Board board = board_of(c.fen);
        for (const char* text : c.moves) {
            // Unfilled slots of the array are null pointers and end the list early; a case with
            // all eight moves ends with the array.
            if (text == nullptr) break;
            SCOPED_TRACE(std::string(c.fen) + " " + text);
            Move m = find_legal(board, text);
            ASSERT_NE(m, NO_MOVE);
            Board before = board;
            UndoRecord undo;
            board_make_move(&board, &undo, m);
            EXPECT_EQ(board_fault(board), "");
            board_unmake_move(&board, &undo, m);
            expect_same_record(board, before);
        }
    }
}

TEST_F(MakeMoveTest, CastlingFlagsFollowKingAndRookMoves) {
    struct Case {
        const char* move;
        int flags;
    };
    const Case cases[] = {
        {"h1g1", CASTLE_WHITE_LONG | CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG},
        {"a1b1", CASTLE_WHITE_SHORT | CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG},
        {"e1d1", CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG},
        {"e1g1", CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG},
        {"a1a8", CASTLE_WHITE_SHORT | CASTLE_BLACK_SHORT},  // rook leaves a1 and takes on a8
        {"h1h8", CASTLE_WHITE_LONG | CASTLE_BLACK_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        Board board = board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        Move m = find_legal(board, c.move);
        ASSERT_NE(m, NO_MOVE);
        UndoRecord undo;
        board_make_move(&board, &undo, m);
        EXPECT_EQ(board.castling, c.flags);
        // The dropped flags leave the key through one table entry.
        Board old_rights = board;
        old_rights.castling = 15;
        // Both keys describe the same squares and side, so XOR cancels everything but the castling
        // part. After e1g1 the flags are 12, and 15 ^ 12 = 3 selects the entry for both white
        // rights.
        EXPECT_EQ(board.position_key ^ key_of_position(&old_rights), castling_key_table[15 ^ c.flags]);
        EXPECT_EQ(castling_key_table[15 ^ c.flags], key_of_castling(15 ^ c.flags));
        EXPECT_EQ(board_fault(board), "");
    }
}

TEST_F(MakeMoveTest, CastlingMovesTheRook) {
    struct Case {
        const char* fen;
        const char* move;
        const char* rook_from;
        const char* rook_to;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "h1", "f1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "a1", "d1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "h8", "f8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "a8", "d8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        Board board = board_of(c.fen);
        Move m = find_legal(board, c.move);
        ASSERT_NE(m, NO_MOVE);
        EXPECT_TRUE(move_is_castle(m));
        // Read before the move, so the same check serves the rooks of both colours.
        Piece rook = board.squares[sq(c.rook_from)];
        UndoRecord undo;
        board_make_move(&board, &undo, m);
        EXPECT_EQ(board.squares[sq(c.rook_from)], EMPTY);
        EXPECT_EQ(board.squares[sq(c.rook_to)], rook);
        // Castling is neither a capture nor a pawn move, so the clock counts on from 0 and no
        // recapture square is set.
        EXPECT_EQ(board.halfmove_clock, 1);
        EXPECT_EQ(board.recapture_square, NO_SQUARE);
        EXPECT_EQ(board_fault(board), "");
    }
}

TEST_F(MakeMoveTest, PromotedPieceTakesItsPlaceInTheList) {
    // White: Ke1, Qd1, Ra1, Bc1, Nb1 and a pawn on g7 that promotes on h8.
    const char* fen = "4k2r/6P1/8/8/8/8/8/RNBQK3 w - - 0 1";
    struct Case {
        const char* move;
        std::vector<const char*> list;
    };
    // The list runs king, queens, rooks, bishops, knights, and a new piece goes behind those of
    // its own kind: a rook made on g8 follows a1 but precedes the bishop on c1.
    const Case cases[] = {
        {"g7g8q", {"e1", "d1", "g8", "a1", "c1", "b1"}}, {"g7h8q", {"e1", "d1", "h8", "a1", "c1", "b1"}},
        {"g7g8r", {"e1", "d1", "a1", "g8", "c1", "b1"}}, {"g7g8b", {"e1", "d1", "a1", "c1", "g8", "b1"}},
        {"g7g8n", {"e1", "d1", "a1", "c1", "b1", "g8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        Board board = board_of(fen);
        Move m = find_legal(board, c.move);
        ASSERT_NE(m, NO_MOVE);
        UndoRecord undo;
        board_make_move(&board, &undo, m);
        std::vector<std::string> got, want;
        for (int i = 0; i < board.piece_list_size[WHITE]; i++)
            got.push_back(square_text(board.piece_list[WHITE][i]));
        for (const char* s : c.list) want.push_back(s);
        EXPECT_EQ(got, want);
        EXPECT_EQ(board.pawn_list_size[WHITE], 0);
        // Skipping two characters leaves the destination, as in "g8q". It is expected for
        // promotions without a capture as well.
        EXPECT_EQ(board.recapture_square, sq(c.move + 2));
        EXPECT_EQ(board.halfmove_clock, 0);
        EXPECT_EQ(board_fault(board), "");
    }
}

TEST_F(MakeMoveTest, CaptureReturnsToItsListSlotOnTakeBack) {
    // Black's knights b8, g8 and bishops c8, f8: taking the bishop on c8
    // and taking it back keeps the list order.
    Board board = board_of("rnb1kbnr/1P6/8/8/8/8/8/4K3 w - - 0 1");
    Board before = board;
    Move m = find_legal(board, "b7c8q");
    ASSERT_NE(m, NO_MOVE);
    UndoRecord undo;
    board_make_move(&board, &undo, m);
    EXPECT_TRUE(undo.captured);
    EXPECT_EQ(undo.capture_square, sq("c8"));
    EXPECT_EQ(undo.capture_piece, BLACK_BISHOP);
    EXPECT_EQ(board.count_by_index[INDEX_BLACK_BISHOP], 1);
    board_unmake_move(&board, &undo, m);
    // The bishop does not stand last in Black's list, so putting it back at the end would change
    // piece_list and list_slot and fail here.
    expect_same_record(board, before);
}

TEST_F(MakeMoveTest, EnPassantSquareOnlyWhenACaptureIsPossible) {
    Board board = board_of(START_FEN);
    ASSERT_TRUE(play(&board, "e2e4"));
    EXPECT_EQ(board.en_passant, NO_SQUARE);
    // A literal rather than key_of_position, so an error shared by the update and the
    // recomputation would show too.
    EXPECT_EQ(board.position_key, 0x823C9B50FD114196ULL);
    ASSERT_TRUE(play(&board, "d7d5"));
    EXPECT_EQ(board.en_passant, NO_SQUARE);
    ASSERT_TRUE(play(&board, "e4e5"));
    ASSERT_TRUE(play(&board, "f7f5"));
    // The white pawn on e5 stands beside f5 and can capture, unlike after the two earlier double
    // pushes.
    EXPECT_EQ(board.en_passant, sq("f6"));
    EXPECT_EQ(board_fault(board), "");  // the key holds the file-f entry
    Board copy = board;
    copy.en_passant = NO_SQUARE;
    // The copy differs only in its en passant square, so XOR leaves that one entry: the files
    // start at 772 and f is file 5 counted from a = 0.
    EXPECT_EQ(board.position_key ^ key_of_position(&copy), RandomKeys[772 + 5]);

    // The capture removes the pawn behind the destination.
    Move m = find_legal(board, "e5f6");
    ASSERT_NE(m, NO_MOVE);
    EXPECT_TRUE(move_is_en_passant(m));
    UndoRecord undo;
    board_make_move(&board, &undo, m);
    EXPECT_EQ(board.squares[sq("f5")], EMPTY);
    EXPECT_EQ(board.squares[sq("f6")], WHITE_PAWN);
    EXPECT_EQ(board.recapture_square, sq("f6"));
    // The captured pawn stood on f5 while the capturing pawn lands on f6, so the record has to
    // keep a square of its own for the take-back.
    EXPECT_EQ(undo.capture_square, sq("f5"));
    EXPECT_EQ(board.en_passant, NO_SQUARE);
    EXPECT_EQ(board_fault(board), "");
}

TEST_F(MakeMoveTest, HalfmoveClockAndRecaptureSquare) {
    Board board = board_of("4k3/8/8/3p4/8/2N5/8/4K3 w - - 7 1");
    ASSERT_TRUE(play(&board, "c3e4"));
    EXPECT_EQ(board.halfmove_clock, 8);
    EXPECT_EQ(board.recapture_square, NO_SQUARE);
    ASSERT_TRUE(play(&board, "d5e4"));  // pawn capture
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.recapture_square, sq("e4"));
    ASSERT_TRUE(play(&board, "e1e2"));
    EXPECT_EQ(board.halfmove_clock, 1);
    EXPECT_EQ(board.recapture_square, NO_SQUARE);
    ASSERT_TRUE(play(&board, "e4e3"));  // pawn push
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.recapture_square, NO_SQUARE);
    // Seven entries from the starting clock and one for each move played. The capture and the pawn
    // push reset the clock but do not shorten the history.
    EXPECT_EQ(board.key_history_size, 7 + 4);
}

TEST_F(MakeMoveTest, NullMovePassesTheTurnAndDropsEnPassant) {
    Board board = board_of("4k3/8/8/3pP3/8/8/8/4K3 w - d6 5 1");
    ASSERT_EQ(board.en_passant, sq("d6"));
    Board before = board;

    NullUndo undo;
    board_make_null(&board, &undo);
    EXPECT_EQ(board.side_to_move, BLACK);
    EXPECT_EQ(board.en_passant, NO_SQUARE);
    EXPECT_EQ(board.halfmove_clock, 0);
    EXPECT_EQ(board.recapture_square, NO_SQUARE);
    // A null move enters the history like a real one: the key of the position left goes into the
    // slot at the old size.
    EXPECT_EQ(board.key_history_size, before.key_history_size + 1);
    EXPECT_EQ(board.key_history[before.key_history_size], before.position_key);
    EXPECT_EQ(board_fault(board), "");
    board_unmake_null(&board, &undo);
    // The clock of 5, the d6 square and the key must all come back, although the null move cleared
    // or changed them.
    expect_same_record(board, before);

    // Two null moves in a row from a position without en passant give the key back.
    Board quiet = board_of(START_FEN);
    NullUndo first, second;
    board_make_null(&quiet, &first);
    board_make_null(&quiet, &second);
    // The second pass undoes the first one's change of side in the key. Only key and side are
    // compared, since the history is now two entries longer than in a fresh board.
    EXPECT_EQ(quiet.position_key, board_of(START_FEN).position_key);
    EXPECT_EQ(quiet.side_to_move, WHITE);
}

}  // namespace
