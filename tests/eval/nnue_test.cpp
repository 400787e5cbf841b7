// The learned evaluation: the integer forward pass against the trainer's
// fixture, the incremental accumulators against a full recomputation over
// perft trees (castling, en passant, promotions, the null move), the
// checks of network files, and the options around them.

#include "eval/nnue/nnue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "common/fixtures.h"
#include "eval/eval.h"
#include "eval/nnue/accumulator.h"
#include "search/search.h"
#include "shell/cli.h"
#include "shell/option.h"
#include "support/board_text.h"

namespace {

const std::string DATA_DIR = VORN_TEST_NNUE_DIR;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FixtureLine {
    std::string fen;
    int value;
};

std::vector<FixtureLine> read_fixture(const std::string& path) {
    std::ifstream in(path);
    std::vector<FixtureLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        const size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) continue;
        lines.push_back({line.substr(0, semicolon), std::stoi(line.substr(semicolon + 1))});
    }
    return lines;
}

// Puts the network of the file in use (the test fails when it cannot).
void use_network(const std::string& path) {
    std::string message;
    ASSERT_TRUE(nnue_use_file(path.c_str(), &message)) << message;
}

std::vector<int16_t> fresh_sums(const Board& board) {
    const Network* net = nnue_network();
    std::vector<int16_t> sums(2 * static_cast<size_t>(net->hidden));
    nnue_refresh(net, &board, sums.data());
    return sums;
}

// The thread's stack at this node equals the sums computed from the board.
::testing::AssertionResult stack_matches(const Board& board) {
    const int16_t* sums = nnue_stack_sums(&board);
    if (sums == nullptr) return ::testing::AssertionFailure() << "no stack entry for the position";
    const std::vector<int16_t> fresh = fresh_sums(board);
    for (size_t j = 0; j < fresh.size(); j++)
        if (sums[j] != fresh[j])
            return ::testing::AssertionFailure()
                   << "sum " << j << ": stack " << sums[j] << ", fresh " << fresh[j];
    return ::testing::AssertionSuccess();
}

// A "setoption" line as the command loop applies it.
void set_option(const std::string& line) {
    run_setoption(line);
    eval_read_options();
}

// Walks the tree below the board. With every_node, the stack is compared at
// every node on the way down (each entry then comes from its parent); else
// only at the leaves (each leaf catches up over every move from the root).
// At every node not in check, the null move is made and compared too.
uint64_t walk(Board* board, int depth, bool every_node, int* failures) {
    if (every_node || depth == 0) {
        if (!stack_matches(*board) && ++*failures <= 3) ADD_FAILURE() << fen_of(*board);
    }
    if (depth == 0) return 1;
    if (every_node && !board_in_check(board)) {
        NullUndo null_undo;
        board_make_null(board, &null_undo);
        if (!stack_matches(*board) && ++*failures <= 3) ADD_FAILURE() << "after a null move";
        board_unmake_null(board, &null_undo);
    }
    MoveList list;
    movegen_legal(board, &list);
    uint64_t nodes = 0;
    for (int i = 0; i < list.size; i++) {
        UndoRecord undo;
        board_make_move(board, &undo, list.move[i]);
        nodes += walk(board, depth - 1, every_node, failures);
        board_unmake_move(board, &undo, list.move[i]);
    }
    return nodes;
}

class NnueTest : public ::testing::Test {
   protected:
    void SetUp() override { test_engine_init(); }
    void TearDown() override {
        std::string message;
        nnue_use_file("", &message);
        set_option("setoption name Classic Search value false");
        set_option("setoption name UCI_LimitStrength value false");
        set_option("setoption name Use NNUE value " + std::string(option_find("Use NNUE")->default_value));
        nnue_search_root(&position_board);
    }
    // The thread's stack set up on the board, as a search root does.
    void start_stack(const Board& board) {
        nnue_enabled = true;
        nnue_search_root(&board);
        ASSERT_NE(nnue_stack, nullptr);
    }
};

}  // namespace

// The engine's integer output equals the trainer's quantised forward pass
// for every position of both fixtures (clipped and squared clipped ReLU),
// computed from the board and through the stack.
TEST_F(NnueTest, OutputEqualsTheTrainersForwardPass) {
    for (const char* name : {"fixture0", "fixture1"}) {
        use_network(DATA_DIR + "/" + name + ".nnue");
        const std::vector<FixtureLine> lines = read_fixture(DATA_DIR + "/" + name + ".txt");
        ASSERT_GE(lines.size(), 20u) << name;
        for (const FixtureLine& line : lines) {
            const Board board = board_of(line.fen);
            const Network* net = nnue_network();
            const std::vector<int16_t> sums = fresh_sums(board);
            const int us = board.side_to_move;
            EXPECT_EQ(nnue_output(net, sums.data() + us * net->hidden, sums.data() + (us ^ 1) * net->hidden),
                      line.value)
                << name << ": " << line.fen;
            start_stack(board);
            EXPECT_EQ(nnue_evaluate(&board), line.value) << name << ": " << line.fen;
        }
    }
}

namespace {

// A network file of random weights in the given ranges.
std::vector<uint8_t> random_network(int hidden, int activation, int weight_span, int output_span,
                                    uint64_t seed) {
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto next = [&seed](int span) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((seed >> 33) % static_cast<uint64_t>(2 * span + 1)) - span;
    };
    for (const char* c = "VORNNNUE"; *c != '\0'; c++) out.push_back(static_cast<uint8_t>(*c));
    for (uint32_t v :
         {1u, 768u, static_cast<uint32_t>(hidden), static_cast<uint32_t>(activation), 255u, 64u, 400u})
        put(v, 4);
    for (int i = 0; i < 768 * hidden; i++) put(static_cast<uint16_t>(next(weight_span)), 2);
    for (int i = 0; i < hidden; i++) put(static_cast<uint16_t>(next(weight_span) + 100), 2);
    for (int i = 0; i < 2 * hidden; i++) put(static_cast<uint16_t>(next(output_span)), 2);
    put(static_cast<uint32_t>(next(5000)), 4);
    put(nnue_checksum(out.data(), out.size()), 4);
    return out;
}

// The output as the file format defines it, term by term in int64 with the
// int32 sum of the format.
int reference_output(const Network& net, const int16_t* us, const int16_t* them) {
    int64_t sum = 0;
    for (int half = 0; half < 2; half++) {
        const int16_t* sums = half == 0 ? us : them;
        for (int j = 0; j < net.hidden; j++) {
            const int64_t a = std::min<int64_t>(std::max<int64_t>(sums[j], 0), net.qa);
            const int64_t w = net.output_weights[half * net.hidden + j];
            sum += net.activation == 0 ? a * w : a * w * a;
        }
    }
    const int64_t sum32 = static_cast<int32_t>(static_cast<uint32_t>(sum));
    const int64_t before = net.activation == 0 ? sum32 + net.output_bias : sum32 / net.qa + net.output_bias;
    return static_cast<int>(before * net.scale / (static_cast<int64_t>(net.qa) * net.qb));
}

}  // namespace

// Hidden sizes that leave a remainder after the vector lanes, both
// activations, and output weights whose products with QA do not fit 16 bits
// (the squared activation then takes its wide path): the output equals the
// format's definition at every fixture position.
TEST_F(NnueTest, OutputFollowsTheFormatForOddSizesAndLargeWeights) {
    const std::vector<FixtureLine> lines = read_fixture(DATA_DIR + "/fixture0.txt");
    for (int hidden : {1, 20, 40, 100}) {
        for (int activation : {0, 1}) {
            for (int output_span : {127, 2000}) {
                const std::vector<uint8_t> bytes = random_network(
                    hidden, activation, 60, output_span, static_cast<uint64_t>(hidden * 7 + activation));
                Network net;
                std::string error;
                ASSERT_TRUE(nnue_parse(bytes.data(), bytes.size(), &net, &error)) << error;
                EXPECT_EQ(net.narrow_product, output_span == 127);
                for (const FixtureLine& line : lines) {
                    const Board board = board_of(line.fen);
                    std::vector<int16_t> sums(2 * static_cast<size_t>(hidden));
                    nnue_refresh(&net, &board, sums.data());
                    const int16_t* us = sums.data() + board.side_to_move * hidden;
                    const int16_t* them = sums.data() + (board.side_to_move ^ 1) * hidden;
                    EXPECT_EQ(nnue_output(&net, us, them), reference_output(net, us, them))
                        << "H " << hidden << ", activation " << activation << ", span " << output_span << ": "
                        << line.fen;
                }
                nnue_free(&net);
            }
        }
    }
}

// The incremental sums equal a recomputation at every node of perft trees
// whose roots castle both ways, take en passant, promote (with and without
// capture) and pass; once computed from each parent, once caught up from
// the root at the leaves only.
TEST_F(NnueTest, IncrementalSumsEqualRecomputationOverPerftTrees) {
    use_network(DATA_DIR + "/fixture1.nnue");
    const struct {
        const char* fen;
        int depth;
    } roots[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
    };
    for (bool every_node : {true, false}) {
        for (const auto& root : roots) {
            Board board = board_of(root.fen);
            start_stack(board);
            int failures = 0;
            EXPECT_GT(walk(&board, root.depth, every_node, &failures), 0u);
            EXPECT_EQ(failures, 0) << root.fen << (every_node ? " (every node)" : " (leaves)");
        }
    }
}

// A long line made without evaluations is computed from the board at its
// end, and the positions on the way back catch up from the nearest computed
// entry; beyond the stack's capacity the evaluation comes from the board,
// and the stack is usable again once the moves are taken back.
TEST_F(NnueTest, LongLinesAndAFullStackStayExact) {
    use_network(DATA_DIR + "/fixture0.nnue");
    Board board = board_of(START_FEN);
    start_stack(board);
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<UndoRecord> undo(700);
    std::vector<Move> moves(700);
    const int expected = nnue_evaluate(&board);
    for (int ply = 0; ply < 700; ply++) {
        moves[ply] = legal_move(board, shuffle[ply % 4]);
        board_make_move(&board, &undo[ply], moves[ply]);
        if (ply == 20) {
            EXPECT_TRUE(stack_matches(board));
        }
    }
    // 700 moves: the top is beyond the capacity, so no stack entry is used.
    EXPECT_EQ(nnue_stack_sums(&board), nullptr);
    EXPECT_EQ(nnue_evaluate(&board), expected);  // the start position again
    for (int ply = 699; ply >= 0; ply--) {
        board_unmake_move(&board, &undo[ply], moves[ply]);
        // ply moves are on the stack now; its capacity is 512 entries.
        if (ply >= 512) {
            EXPECT_EQ(nnue_stack_sums(&board), nullptr) << ply;
        } else if (ply % 50 == 0 || ply > 500 || ply < 30) {
            EXPECT_TRUE(stack_matches(board)) << "after taking back to ply " << ply;
        }
    }
    EXPECT_EQ(nnue_evaluate(&board), expected);
}

// A position that is not the stack's top (another board, or a stack set up
// under another network) is evaluated from its own men.
TEST_F(NnueTest, StaleStackIsNotUsed) {
    use_network(DATA_DIR + "/fixture0.nnue");
    const Board start = board_of(START_FEN);
    start_stack(start);
    const Board other = board_of("8/8/8/4k3/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(nnue_stack_sums(&other), nullptr);
    const int under_first = nnue_evaluate(&start);
    use_network(DATA_DIR + "/fixture1.nnue");
    EXPECT_EQ(nnue_stack_sums(&start), nullptr);
    const std::vector<int16_t> sums = fresh_sums(start);
    const Network* net = nnue_network();
    EXPECT_EQ(nnue_evaluate(&start), nnue_output(net, sums.data(), sums.data() + net->hidden));
    EXPECT_NE(nnue_evaluate(&start), under_first);
}

// Every way a file can be wrong is refused with its reason, and the network
// in use stays.
TEST_F(NnueTest, InvalidFilesAreRefusedAndTheNetworkStays) {
    const std::vector<uint8_t> good = read_bytes(DATA_DIR + "/fixture0.nnue");
    ASSERT_GT(good.size(), 100u);
    Network net;
    std::string error;
    ASSERT_TRUE(nnue_parse(good.data(), good.size(), &net, &error)) << error;
    EXPECT_EQ(net.hidden, 32);

    auto with_checksum = [](std::vector<uint8_t> bytes) {
        const uint32_t sum = nnue_checksum(bytes.data(), bytes.size() - 4);
        for (int i = 0; i < 4; i++) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(sum >> (8 * i));
        return bytes;
    };
    auto set_u32 = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return with_checksum(bytes);
    };
    std::vector<uint8_t> short_file(good.begin(), good.begin() + 20);
    std::vector<uint8_t> cut(good.begin(), good.end() - 10);
    std::vector<uint8_t> longer = good;
    longer.insert(longer.end() - 4, {0, 0});
    std::vector<uint8_t> magic = good;
    magic[0] = 'W';
    std::vector<uint8_t> flipped = good;
    flipped[1000] ^= 1;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "too short"},
        {"a header only", short_file, "too short"},
        {"cut short", with_checksum(cut), "bytes, not the"},
        {"two bytes too many", with_checksum(longer), "bytes, not the"},
        {"another magic", with_checksum(magic), "not a network file"},
        {"version 2", set_u32(8, 2), "version 2"},
        {"769 inputs", set_u32(12, 769), "769 inputs"},
        {"hidden size 0", set_u32(16, 0), "out of range"},
        {"hidden size 4097", set_u32(16, 4097), "out of range"},
        {"another hidden size", set_u32(16, 64), "bytes, not the"},
        {"activation 2", set_u32(20, 2), "unknown activation"},
        {"QA 0", set_u32(24, 0), "quantisation"},
        {"a changed weight", flipped, "bad checksum"},
    };
    for (const auto& c : cases) {
        Network parsed;
        std::string reason;
        EXPECT_FALSE(nnue_parse(c.bytes.data(), c.bytes.size(), &parsed, &reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_EQ(parsed.hidden, 0) << c.what;
    }
    nnue_free(&net);

    use_network(DATA_DIR + "/fixture1.nnue");
    std::string message;
    EXPECT_FALSE(nnue_use_file((DATA_DIR + "/no-such-file.nnue").c_str(), &message));
    EXPECT_NE(message.find("refused"), std::string::npos) << message;
    EXPECT_EQ(nnue_network_name(), DATA_DIR + "/fixture1.nnue");
    EXPECT_EQ(nnue_network()->activation, 1);
}

// "Use NNUE" chooses the network, "Classic Search" overrides it, and after a
// search with the network the benches of the hand-written evaluation (the
// classic settings) and of the network (the defaults) are what they were.
TEST_F(NnueTest, OptionsChooseTheEvaluationAndOffLeavesNoTrace) {
    const uint64_t before = bench_run(4, false, 1, true);
    const uint64_t default_before = bench_run(3, false);
    const Board board = board_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    set_option("setoption name Use NNUE value true");
    EXPECT_TRUE(nnue_enabled);
    EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), nnue_evaluate(&board));
    set_option("setoption name Classic Search value true");
    EXPECT_FALSE(nnue_enabled);
    set_option("setoption name Classic Search value false");
    EXPECT_TRUE(nnue_enabled);
    EXPECT_EQ(bench_run(3, false), default_before);  // the defaults of the bench: the network on
    EXPECT_TRUE(nnue_enabled);
    // A search with the network, and then the option off again.
    board_from_fen(&position_board, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    search_detached = true;
    search_clear();
    search_limits.depth_is_limited = true;
    search_limits.depth_limit = 6;
    search();
    EXPECT_NE(search_best[0].move, NO_MOVE);
    set_option("setoption name Use NNUE value false");
    EXPECT_FALSE(nnue_enabled);
    EXPECT_EQ(bench_run(4, false, 1, true), before);
    EXPECT_EQ(bench_run(3, false), default_before);
}

// With the network in use, a bare king against mating material is scored by
// the lone-king rule, as in the hand-written evaluation; the classic settings
// leave the rule out with the network. Other positions, a bare king against
// material that cannot force mate among them, take the network's score.
TEST_F(NnueTest, BareKingAgainstMatingMaterialTakesTheLoneKingRule) {
    set_option("setoption name Use NNUE value true");
    ASSERT_TRUE(nnue_enabled);
    for (const char* fen : {"8/8/8/2k5/8/8/8/KBN5 b - - 0 1", "8/8/8/4k3/8/8/8/3QK3 w - - 0 1",
                            "8/8/8/4k3/8/2p5/8/3rK3 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        const Board board = board_of(fen);
        EvalTrace trace;
        const int rule = eval_trace(&board, -SCORE_MATE, SCORE_MATE, &trace);
        EXPECT_EQ(trace.exit, EVAL_EXIT_LONE_KING);
        EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), rule);
    }
    for (const char* fen : {"8/8/8/4k3/8/8/8/3NKN2 w - - 0 1", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
                            "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"}) {
        SCOPED_TRACE(fen);
        const Board board = board_of(fen);
        EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), nnue_evaluate(&board));
    }
}

// A limited strength evaluates with the hand-written evaluation, with which
// its levels were fitted, even with "Use NNUE" on; without the limit the
// network is back.
TEST_F(NnueTest, LimitedStrengthKeepsTheHandWrittenEvaluation) {
    const Board board = board_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    EvalTrace trace;
    const int hand_written = eval_trace(&board, -SCORE_MATE, SCORE_MATE, &trace);
    set_option("setoption name Use NNUE value true");
    set_option("setoption name UCI_LimitStrength value true");
    EXPECT_FALSE(nnue_enabled);
    EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), hand_written);
    // A search root keeps no accumulator then.
    nnue_search_root(&board);
    EXPECT_EQ(nnue_stack_sums(&board), nullptr);
    set_option("setoption name UCI_LimitStrength value false");
    EXPECT_TRUE(nnue_enabled);
    EXPECT_EQ(eval_position(&board, -SCORE_MATE, SCORE_MATE), nnue_evaluate(&board));
}
