// Plays the engine against itself through pipes at a fast time control and
// referees every game.
//
//   soak ENGINE [--games N] [--seed S] [--pgn FILE] [--engine2 PATH]
//        [--max-plies P] [--time-scale K] [--option NAME=VALUE]... [--endings]
//        [--verbose]
//
// Two engine processes play N games (default 10), each pair of games from the
// same random opening of four plies with colours swapped; with --endings,
// from the same random ending of three to five men instead (the kings and one
// to three others, White to move), the positions that Syzygy tables of up to
// four men are probed in all the time (with --option SyzygyPath=DIR). The time control
// changes from game pair to game pair:
//   1 s + 10 ms a move                    (wtime/btime with winc/binc)
//   2 s + 20 ms a move with movestogo 20  (the time is given again every 20 moves)
//   1.5 s for 15 moves, no increment      (movestogo 15)
//   3 s for the game, no increment
// With --time-scale K every time and increment is K times as long (1 to 100;
// for builds whose engines run several times slower, such as the sanitizers').
// The referee checks every best move (and the ponder move after it) against the
// legal moves of the engine's own generator, runs both clocks (a side whose
// clock falls below zero loses on time), treats a missing answer as a hang
// (clock plus five seconds) and ends games by checkmate, stalemate, threefold
// repetition, the fifty-move rule, insufficient material or, after P plies
// (default 400), by adjudication as a draw. The games are written as PGN.
// Each --option is sent to both engines as "setoption" after "uci". Every
// third pair of games the first engine plays with "UCI_LimitStrength" (at a
// random "UCI_Elo") and "UCI_ShowWDL" on.
//
// Exit status 0 when every game ended by the rules; 1 when any engine played an
// illegal move, lost on time, hung or ended; the engines are restarted after a
// failure and the run goes on.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "shell/loop.h"
#include "shell/position.h"
#include "support/board_text.h"
#include "support/engine_process.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TimeControl {
    int base_ms;          // time at the start, and again every moves_to_go moves
    int increment_ms;     // added after each move
    int moves_to_go;      // 0: the whole game
    bool send_increment;  // "winc"/"binc" are sent
};

const TimeControl TIME_CONTROLS[] = {
    {1000, 10, 0, true},
    {2000, 20, 20, true},
    {1500, 0, 15, false},
    {3000, 0, 0, false},
};

// The PGN TimeControl tag: "1+0.01", "20/2+0.02", "15/1.5", "3".
std::string time_control_name(const TimeControl& tc) {
    char text[64];
    std::string name = tc.moves_to_go > 0 ? std::to_string(tc.moves_to_go) + "/" : "";
    snprintf(text, sizeof text, "%g", tc.base_ms / 1000.0);
    name += text;
    if (tc.increment_ms > 0) {
        snprintf(text, sizeof text, "+%g", tc.increment_ms / 1000.0);
        name += text;
    }
    return name;
}

constexpr int HANG_MARGIN_MS = 5000;

void play(Board* board, Move move) {
    if (board->key_history_size >= HISTORY_LIMIT) board_trim_history(board);
    UndoRecord undo;
    board_make_move(board, &undo, move);
}

// Standard algebraic notation of a legal move, with check and mate marks.
std::string san(const Board* board, Move move) {
    Square from = move_from(move), to = move_to(move);
    Piece piece = board->squares[from];
    int kind = piece_kind[piece];
    std::string text;
    if (move_is_castle(move)) {
        text = square_file(to) > square_file(from) ? "O-O" : "O-O-O";
    } else {
        bool capture = board->squares[to] != EMPTY || move_is_en_passant(move);
        if (kind == KIND_PAWN) {
            if (capture) text += static_cast<char>('a' + square_file(from) - 4);
        } else {
            text += "PNBRQK"[kind];
            // Name the origin's file, rank or both when another man of the
            // same kind can go to the same square.
            MoveList list;
            movegen_legal(board, &list);
            bool ambiguous = false, same_file = false, same_row = false;
            for (int i = 0; i < list.size; i++) {
                Move other = list.move[i];
                Square other_from = move_from(other);
                if (other == move || move_to(other) != to || board->squares[other_from] != piece) continue;
                ambiguous = true;
                if (square_file(other_from) == square_file(from)) same_file = true;
                if (square_row(other_from) == square_row(from)) same_row = true;
            }
            if (ambiguous) {
                if (!same_file)
                    text += static_cast<char>('a' + square_file(from) - 4);
                else if (!same_row)
                    text += static_cast<char>('1' + square_row(from) - 4);
                else
                    text += square_text(from);
            }
        }
        if (capture) text += 'x';
        text += square_text(to);
        if (move_is_promotion(move)) {
            text += '=';
            text += "NBRQ"[move_promotion_kind(move)];
        }
    }
    Board after = *board;
    play(&after, move);
    if (board_in_check(&after)) {
        MoveList replies;
        movegen_legal(&after, &replies);
        text += replies.size == 0 ? '#' : '+';
    }
    return text;
}

// No sequence of legal moves can mate: bare kings, one minor piece, or
// bishops only, all on squares of one colour.
bool insufficient_material(const Board* board) {
    int minors = 0, knights = 0, bishop_colours = 0;
    for (int index = 0; index < 64; index++) {
        Square sq = square_from_index[index];
        Piece piece = board->squares[sq];
        if (piece == EMPTY) continue;
        int kind = piece_kind[piece];
        if (kind == KIND_PAWN || kind == KIND_ROOK || kind == KIND_QUEEN) return false;
        if (kind == KIND_KNIGHT) knights++, minors++;
        if (kind == KIND_BISHOP) minors++, bishop_colours |= 1 << ((square_file(sq) + square_row(sq)) & 1);
    }
    if (minors <= 1) return true;
    return knights == 0 && bishop_colours != 3;
}

struct Player {
    EngineProcess process;
    bool running = false;
};

struct Failure {
    int game;
    std::string text;
};

struct Stats {
    int games = 0, white_wins = 0, black_wins = 0, draws = 0;
    long long moves = 0, think_ms = 0;
    long long least_left_ms = 1LL << 40;  // the smallest clock left after a move
    std::vector<Failure> failures;
};

std::vector<std::string> engine_options;  // "setoption" lines for both engines

// A random legal position of the kings and one to three other men, White to
// move, in which White has a move and mate is still possible.
std::string random_ending(std::mt19937_64& rng) {
    auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    while (true) {
        char squares[64];
        for (char& c : squares) c = '.';
        int men = 2 + 1 + below(3);
        bool ok = true;
        for (int i = 0; i < men && ok; i++) {
            char man = i == 0 ? 'K' : i == 1 ? 'k' : "QRBNPP"[below(6)];
            if (i >= 2 && below(2) == 1) man = static_cast<char>(man - 'A' + 'a');
            int sq = below(64);
            ok = squares[sq] == '.' && !((man == 'P' || man == 'p') && (sq < 8 || sq >= 56));
            if (ok) squares[sq] = man;
        }
        if (!ok) continue;
        const std::string placement = placement_of(squares);
        // The board refuses a position whose side that has just moved (Black)
        // is in check.
        const std::string fen = placement + " w - - 0 1";
        Board board;
        char message[128];
        if (!board_read_fen(&board, fen.c_str(), message, sizeof message)) continue;
        MoveList legal;
        movegen_legal(&board, &legal);
        if (legal.size > 0 && !insufficient_material(&board)) return fen;
    }
}

bool start_player(Player* player, const char* binary, std::string* error) {
    engine_binary = binary;
    player->process = EngineProcess{};
    if (!engine_start(&player->process)) {
        *error = "cannot start " + std::string(binary);
        return false;
    }
    player->running = true;
    engine_send(&player->process, "uci");
    bool found = false;
    engine_read_until(&player->process, "uciok", 10000, &found);
    if (!found) {
        *error = "no \"uciok\" from " + std::string(binary);
        return false;
    }
    for (const std::string& line : engine_options) engine_send(&player->process, line);
    return true;
}

void stop_player(Player* player) {
    if (!player->running) return;
    engine_send(&player->process, "quit");
    engine_close_input(&player->process);
    if (engine_wait(&player->process, 2000) == -1) engine_stop(&player->process);
    engine_stop(&player->process);
    player->running = false;
}

// Why an engine stopped answering: its exit status and standard error.
std::string exit_report(Player* player) {
    engine_close_input(&player->process);
    int status = engine_wait(&player->process, 2000);
    std::string report;
    if (status == -1)
        report = "still running";
    else if (status >= 128)
        report = "killed by signal " + std::to_string(status - 128);
    else
        report = "exit status " + std::to_string(status);
    const std::string& err = player->process.err_text;
    if (!err.empty()) report += ", standard error:\n" + err.substr(0, 4000);
    player->running = false;
    return report;
}

bool wait_ready(Player* player) {
    engine_send(&player->process, "isready");
    bool found = false;
    engine_read_until(&player->process, "readyok", 10000, &found);
    return found;
}

struct GameRecord {
    std::string start_fen;  // the game's first position, White to move
    std::vector<std::string> san_moves;
    std::string result = "*";
    std::string termination;
};

// Plays one game; returns false when it ended by a fault (recorded in stats).
bool play_game(int game, Player* white, Player* black, const TimeControl& tc, const std::string& start_fen,
               const std::vector<Move>& opening, int max_plies, bool verbose, Stats* stats,
               GameRecord* record) {
    Board board;
    board_from_fen(&board, start_fen.c_str());
    const std::string position = start_fen == START_FEN ? "position startpos" : "position fen " + start_fen;
    std::string moves_text;
    std::vector<uint64_t> keys = {board.position_key};
    for (Move move : opening) {
        record->san_moves.push_back(san(&board, move));
        moves_text += " " + move_text(move);
        play(&board, move);
        keys.push_back(board.position_key);
    }

    Player* players[2] = {white, black};
    for (Player* p : players) {
        engine_send(&p->process, "ucinewgame");
        if (!wait_ready(p)) {
            stats->failures.push_back({game, "no \"readyok\" before the game: " + exit_report(p)});
            return false;
        }
    }

    long long clock_ms[2] = {tc.base_ms, tc.base_ms};
    int to_go[2] = {tc.moves_to_go, tc.moves_to_go};
    const char* colour_name[2] = {"white", "black"};

    while (true) {
        int me = board.side_to_move;
        MoveList legal;
        movegen_legal(&board, &legal);
        if (legal.size == 0) {
            if (board_in_check(&board)) {
                record->result = me == WHITE ? "0-1" : "1-0";
                record->termination = "checkmate";
            } else {
                record->result = "1/2-1/2";
                record->termination = "stalemate";
            }
            return true;
        }
        if (board.halfmove_clock >= 100) {
            record->result = "1/2-1/2";
            record->termination = "fifty-move rule";
            return true;
        }
        int repeats = 0;
        for (size_t i = keys.size(), back = 0; i-- > 0 && back <= static_cast<size_t>(board.halfmove_clock);
             back++)
            if (keys[i] == board.position_key) repeats++;
        if (repeats >= 3) {
            record->result = "1/2-1/2";
            record->termination = "threefold repetition";
            return true;
        }
        if (insufficient_material(&board)) {
            record->result = "1/2-1/2";
            record->termination = "insufficient material";
            return true;
        }
        if (static_cast<int>(record->san_moves.size()) >= max_plies) {
            record->result = "1/2-1/2";
            record->termination = "adjudicated after " + std::to_string(max_plies) + " plies";
            return true;
        }

        Player* player = players[me];
        std::string go =
            "go wtime " + std::to_string(clock_ms[WHITE]) + " btime " + std::to_string(clock_ms[BLACK]);
        if (tc.send_increment)
            go += " winc " + std::to_string(tc.increment_ms) + " binc " + std::to_string(tc.increment_ms);
        if (tc.moves_to_go > 0) go += " movestogo " + std::to_string(to_go[me]);
        engine_send(&player->process, position + (moves_text.empty() ? "" : " moves" + moves_text));
        Clock::time_point sent = Clock::now();
        engine_send(&player->process, go);

        bool found = false;
        int limit = static_cast<int>(clock_ms[me]) + HANG_MARGIN_MS;
        std::vector<std::string> lines = engine_read_until(&player->process, "bestmove", limit, &found);
        long long used = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        std::string where = "game " + std::to_string(game) + ", ply " +
                            std::to_string(record->san_moves.size() + 1) + " (" + colour_name[me] + ", " +
                            go + ")";
        if (!found) {
            bool alive = player->process.from_engine >= 0;
            stats->failures.push_back(
                {game, (alive ? "hang: no bestmove within " + std::to_string(limit) + " ms at "
                              : "engine ended at ") +
                           where + ": " + exit_report(player)});
            return false;
        }
        stats->moves++;
        stats->think_ms += used;
        clock_ms[me] -= used;
        if (clock_ms[me] < 0) {
            record->result = me == WHITE ? "0-1" : "1-0";
            record->termination = std::string(colour_name[me]) + " lost on time";
            stats->failures.push_back({game, "time loss: " + std::to_string(used) + " ms used at " + where});
            return false;
        }
        if (clock_ms[me] < stats->least_left_ms) stats->least_left_ms = clock_ms[me];

        // "bestmove MOVE [ponder MOVE]"
        const std::string& answer = lines.back();
        char best[64] = "", ponder_word[64] = "", ponder[64] = "";
        int fields = sscanf(answer.c_str(), "bestmove %63s %63s %63s", best, ponder_word, ponder);
        Move move = find_legal(board, best);
        if (move == NO_MOVE) {
            record->result = me == WHITE ? "0-1" : "1-0";
            record->termination = std::string(colour_name[me]) + " played an illegal move";
            stats->failures.push_back({game, "illegal move \"" + answer + "\" at " + where +
                                                 " in position startpos" +
                                                 (moves_text.empty() ? "" : " moves" + moves_text)});
            return false;
        }
        Board after = board;
        play(&after, move);
        if (fields >= 2) {
            MoveList replies;
            movegen_legal(&after, &replies);
            if (fields != 3 || strcmp(ponder_word, "ponder") != 0 ||
                (replies.size > 0 && find_legal(after, ponder) == NO_MOVE) || replies.size == 0) {
                stats->failures.push_back({game, "bad ponder move in \"" + answer + "\" at " + where});
                return false;
            }
        }
        if (verbose) printf("  %s %s (%lld ms, %lld ms left)\n", colour_name[me], best, used, clock_ms[me]);

        record->san_moves.push_back(san(&board, move));
        moves_text += " " + std::string(best);
        board = after;
        keys.push_back(board.position_key);

        clock_ms[me] += tc.increment_ms;
        if (tc.moves_to_go > 0 && --to_go[me] == 0) {
            to_go[me] = tc.moves_to_go;
            clock_ms[me] += tc.base_ms;
        }
    }
}

void write_pgn(FILE* file, int game, const TimeControl& tc, const GameRecord& record, const char* white,
               const char* black) {
    char date[16];
    time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y.%m.%d", localtime(&now));
    fprintf(file, "[Event \"Vorn soak\"]\n[Site \"?\"]\n[Date \"%s\"]\n[Round \"%d\"]\n", date, game);
    fprintf(file, "[White \"%s\"]\n[Black \"%s\"]\n[Result \"%s\"]\n", white, black, record.result.c_str());
    if (record.start_fen != START_FEN)
        fprintf(file, "[SetUp \"1\"]\n[FEN \"%s\"]\n", record.start_fen.c_str());
    fprintf(file, "[TimeControl \"%s\"]\n[Termination \"%s\"]\n[PlyCount \"%zu\"]\n\n",
            time_control_name(tc).c_str(), record.termination.c_str(), record.san_moves.size());
    std::string line;
    for (size_t i = 0; i < record.san_moves.size(); i++) {
        std::string word = (i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "") + record.san_moves[i];
        if (!line.empty() && line.size() + 1 + word.size() > 79) {
            fprintf(file, "%s\n", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    std::string tail = "{" + record.termination + "} " + record.result;
    if (!line.empty() && line.size() + 1 + tail.size() > 79) {
        fprintf(file, "%s\n", line.c_str());
        line.clear();
    }
    line += (line.empty() ? "" : " ") + tail;
    fprintf(file, "%s\n\n", line.c_str());
    fflush(file);
}

void usage() {
    fprintf(stderr,
            "usage: soak ENGINE [--games N] [--seed S] [--pgn FILE] [--engine2 PATH] [--max-plies P]\n"
            "            [--time-scale K] [--option NAME=VALUE]... [--endings] [--verbose]\n");
    exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    const char* binaries[2] = {argv[1], argv[1]};
    int games = 10, max_plies = 400, time_scale = 1;
    uint64_t seed = 1;
    const char* pgn_path = nullptr;
    bool verbose = false, endings = false;
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--verbose" || arg == "--endings") {
            (arg == "--verbose" ? verbose : endings) = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        const char* value = argv[++i];
        if (arg == "--games")
            games = atoi(value);
        else if (arg == "--seed")
            seed = strtoull(value, nullptr, 10);
        else if (arg == "--pgn")
            pgn_path = value;
        else if (arg == "--engine2")
            binaries[1] = value;
        else if (arg == "--max-plies")
            max_plies = atoi(value);
        else if (arg == "--time-scale" && atoi(value) >= 1 && atoi(value) <= 100)
            time_scale = atoi(value);
        else if (arg == "--option" && strchr(value, '=') != nullptr)
            engine_options.push_back("setoption name " + std::string(value, strchr(value, '=')) + " value " +
                                     (strchr(value, '=') + 1));
        else
            usage();
    }

    // The referee uses the engine's own board and move generator.
    engine_startup(false);

    FILE* pgn = nullptr;
    if (pgn_path != nullptr && (pgn = fopen(pgn_path, "w")) == nullptr) {
        fprintf(stderr, "soak: cannot write %s\n", pgn_path);
        return 2;
    }

    Stats stats;
    Player players[2];
    std::mt19937_64 rng(seed);
    std::vector<Move> opening;
    std::string start_fen = START_FEN;
    Clock::time_point start = Clock::now();
    for (int game = 1; game <= games; game++) {
        int pair = (game - 1) / 2;
        TimeControl tc = TIME_CONTROLS[pair % (sizeof TIME_CONTROLS / sizeof TIME_CONTROLS[0])];
        tc.base_ms *= time_scale;
        tc.increment_ms *= time_scale;
        if ((game - 1) % 2 == 0 && endings) {
            // A new random ending for each pair of games.
            opening.clear();
            start_fen = random_ending(rng);
        } else if ((game - 1) % 2 == 0) {
            // A new random opening of four plies for each pair of games.
            opening.clear();
            Board board;
            board_from_fen(&board, START_FEN);
            for (int ply = 0; ply < 4; ply++) {
                MoveList list;
                movegen_legal(&board, &list);
                Move move = list.move[std::uniform_int_distribution<int>(0, list.size - 1)(rng)];
                opening.push_back(move);
                play(&board, move);
            }
        }
        for (int p = 0; p < 2; p++) {
            if (players[p].running) continue;
            std::string error;
            if (!start_player(&players[p], binaries[p], &error)) {
                stats.failures.push_back({game, error});
                stop_player(&players[p]);
            }
        }
        if (!players[0].running || !players[1].running) break;

        // Every third pair of games the first engine plays at a limited
        // strength, at a random rating of the range and a few beyond it,
        // and shows the chances of its scores; the other pairs at full strength.
        const bool limited = pair % 3 == 2;
        engine_send(&players[0].process,
                    std::string("setoption name UCI_LimitStrength value ") + (limited ? "true" : "false"));
        engine_send(&players[0].process,
                    std::string("setoption name UCI_ShowWDL value ") + (limited ? "true" : "false"));
        if (limited && (game - 1) % 2 == 0)
            engine_send(&players[0].process,
                        "setoption name UCI_Elo value " +
                            std::to_string(std::uniform_int_distribution<int>(1300, 2050)(rng)));

        // The first engine plays white in odd games.
        int w = (game - 1) % 2 == 0 ? 0 : 1;
        GameRecord record;
        record.start_fen = start_fen;
        bool clean = play_game(game, &players[w], &players[1 - w], tc, start_fen, opening, max_plies, verbose,
                               &stats, &record);
        stats.games++;
        if (record.result == "1-0") stats.white_wins++;
        if (record.result == "0-1") stats.black_wins++;
        if (record.result == "1/2-1/2") stats.draws++;
        char white_name[32], black_name[32];
        snprintf(white_name, sizeof white_name, "Vorn %d", w + 1);
        snprintf(black_name, sizeof black_name, "Vorn %d", 2 - w);
        if (record.termination.empty()) record.termination = "fault";
        if (pgn != nullptr) write_pgn(pgn, game, tc, record, white_name, black_name);
        printf("game %d (%s): %s, %s, %zu plies\n", game, time_control_name(tc).c_str(),
               record.result.c_str(), record.termination.c_str(), record.san_moves.size());
        fflush(stdout);
        if (!clean) {
            printf("  FAULT: %s\n", stats.failures.back().text.c_str());
            // Fresh processes for the next game.
            for (Player& p : players) {
                engine_stop(&p.process);
                p.running = false;
            }
        }
    }
    for (Player& p : players) stop_player(&p);
    if (pgn != nullptr) fclose(pgn);

    double seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() / 1000.0;
    printf("soak: %d games in %.1f s: +%d -%d =%d (white/black/draw), %lld moves, %.1f ms a move on average",
           stats.games, seconds, stats.white_wins, stats.black_wins, stats.draws, stats.moves,
           stats.moves > 0 ? static_cast<double>(stats.think_ms) / static_cast<double>(stats.moves) : 0.0);
    if (stats.moves > 0) printf(", least clock left %lld ms", stats.least_left_ms);
    printf(", %zu faults\n", stats.failures.size());
    for (const Failure& f : stats.failures) printf("  game %d: %s\n", f.game, f.text.c_str());
    return stats.failures.empty() ? 0 : 1;
}
