// The limited strength driven through pipes as a GUI drives it: the engine
// answers "isready", "stop" and "ponderhit" as always, follows the clock,
// plays only legal moves, and takes any "UCI_Elo" text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "common/uci_engine.h"

namespace {

const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";

std::string best_move_text(const std::vector<std::string>& lines) {
    if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0) return "";
    const std::string& line = lines.back();
    return line.substr(9, line.find(' ', 9) - 9);
}

bool contains_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

struct LimitedEngine : UciEngine {
    explicit LimitedEngine(const char* elo) {
        book_off();
        send("setoption name UCI_LimitStrength value true");
        send(std::string("setoption name UCI_Elo value ") + elo);
        ready();
    }
};

}  // namespace

// "go infinite" and "go ponder" end at the node cap, but the best move is
// held back until "stop" or "ponderhit"; "isready" is answered meanwhile.
TEST(StrengthProcess, HeldSearchesAnswerIsreadyAndGiveTheMoveOnStopOrPonderhit) {
    struct Case {
        const char* go;
        const char* release;
    };
    const Case cases[] = {
        {"go infinite", "stop"},
        {"go ponder wtime 60000 btime 60000", "ponderhit"},
        {"go ponder wtime 60000 btime 60000", "stop"},
    };
    for (const Case& c : cases) {
        LimitedEngine engine("1350");
        engine.send(std::string("position fen ") + MIDDLEGAME);
        engine.send(c.go);
        engine.send("isready");
        const std::vector<std::string> before = engine.until("readyok");
        EXPECT_FALSE(contains_prefix(before, "bestmove")) << c.go;
        engine.send(c.release);
        const std::string move = best_move_text(engine.until("bestmove "));
        const Board board = board_of(MIDDLEGAME);
        EXPECT_NE(legal_move(board, move.c_str()), NO_MOVE) << c.go << " / " << c.release << ": " << move;
    }
}

// A game from the start position at the lowest and the highest level on a
// short clock, the engine playing both sides: every move is legal, and a
// clock with nothing left is answered too.
TEST(StrengthProcess, PlaysLegalMovesOnTheClock) {
    for (const char* elo : {"1350", "2000"}) {
        LimitedEngine engine(elo);
        Board board = board_of(START_FEN);
        std::string moves;
        for (int ply = 0; ply < 24; ply++) {
            engine.send("position startpos" + (moves.empty() ? "" : " moves" + moves));
            engine.send(ply == 12 ? "go wtime 0 btime 0" : "go wtime 2000 btime 2000 winc 20 binc 20");
            const std::string text = best_move_text(engine.until("bestmove "));
            const Move move = legal_move(board, text.c_str());
            ASSERT_NE(move, NO_MOVE) << "level " << elo << ", ply " << ply << ": " << text;
            UndoRecord undo;
            board_make_move(&board, &undo, move);
            moves += " " + text;
            MoveList list;
            movegen_legal(&board, &list);
            if (list.size == 0) break;
        }
    }
}

// A rating outside the range or no number at all plays as the nearest end
// (or as atoi reads it), never fails.
TEST(StrengthProcess, AnyRatingTextStillGivesALegalMove) {
    for (const char* elo : {"99999", "-5", "0", "abc", "", "2147483648"}) {
        LimitedEngine engine(elo);
        engine.send(std::string("position fen ") + MIDDLEGAME);
        engine.send("go movetime 200");
        const std::string move = best_move_text(engine.until("bestmove "));
        EXPECT_NE(legal_move(board_of(MIDDLEGAME), move.c_str()), NO_MOVE) << '"' << elo << '"';
    }
}
