// The FEN reader. It reads one character at a time and never looks past the
// terminating zero: a text cut short is an error at the position where it ends,
// unless only the optional half-move and full-move fields are missing.

#include <cstdio>
#include <cstring>

#include "base/io.h"
#include "board/board.h"
#include "board/tables.h"

// Half-move clocks are kept up to this value; longer digit strings saturate.
constexpr int HALFMOVE_MAX = 1000000;

// Where the text went wrong, recorded by bad_fen; the readers below then
// return FEN_ERROR up to board_read_fen, which turns it into the message.
constexpr int FEN_ERROR = -1;
static thread_local int bad_fen_pos = 0;

static int bad_fen(int pos) {
    bad_fen_pos = pos;
    return FEN_ERROR;
}

static int letter_index(char c) {
    if (c == '\0') return -1;
    const char* found = strchr(piece_letters, c);
    return found == nullptr ? -1 : static_cast<int>(found - piece_letters);
}

static int read_placement(Board* board, const char* fen) {
    int pos = 0;
    for (int row = 11; row >= 4; row--) {
        int column = 4;
        while (column <= 11) {
            char c = fen[pos];
            if (c >= '1' && c <= '8') {
                for (int n = c - '0'; n > 0; n--) {
                    if (column > 11) return bad_fen(pos);
                    board->squares[square_make(row, column)] = EMPTY;
                    column++;
                }
            } else {
                int index = letter_index(c);
                if (index < 0) return bad_fen(pos);
                board->squares[square_make(row, column)] = piece_from_index[index];
                column++;
            }
            pos++;
        }
        if (row > 4) {
            if (fen[pos] != '/') return bad_fen(pos);
            pos++;
        }
    }
    return pos;
}

// A castling letter counts only with its king and rook on their initial squares.
static bool castling_men_in_place(const Board* board, int flag) {
    switch (flag) {
        case CASTLE_WHITE_SHORT:
            return board->squares[E1] == WHITE_KING && board->squares[H1] == WHITE_ROOK;
        case CASTLE_WHITE_LONG:
            return board->squares[E1] == WHITE_KING && board->squares[A1] == WHITE_ROOK;
        case CASTLE_BLACK_SHORT:
            return board->squares[E8] == BLACK_KING && board->squares[H8] == BLACK_ROOK;
        default:
            return board->squares[E8] == BLACK_KING && board->squares[A8] == BLACK_ROOK;
    }
}

static int read_classical_castling(Board* board, const char* fen, int pos) {
    static constexpr char LETTERS[4] = {'K', 'Q', 'k', 'q'};
    static constexpr Square KINGS[4] = {E1, E1, E8, E8};
    static constexpr Square ROOKS[4] = {H1, A1, H8, A8};
    for (int i = 0; i < 4; i++) {
        if (fen[pos] != LETTERS[i]) continue;
        if (castling_men_in_place(board, 1 << i)) board_add_castling(board, i, KINGS[i], ROOKS[i]);
        pos++;
    }
    return pos;
}

// One Chess960 castling letter: K/Q (k/q) name the outermost rook on that side
// of the king, a file letter (upper case for white) names the rook's file. A
// right whose king is not on its back rank or whose rook is missing is dropped.
static void add_chess960_right(Board* board, char c) {
    int colour = c >= 'a' ? BLACK : WHITE;
    char letter = static_cast<char>(colour == BLACK ? c - 'a' + 'A' : c);
    Square base = colour == WHITE ? A1 : A8;
    Piece king_code = colour == WHITE ? WHITE_KING : BLACK_KING;
    Piece rook_code = colour == WHITE ? WHITE_ROOK : BLACK_ROOK;
    Square king = NO_SQUARE;
    for (Square sq = base; sq < base + 8; sq++)
        if (board->squares[sq] == king_code) king = sq;
    if (king == NO_SQUARE) return;

    Square rook = NO_SQUARE;
    if (letter == 'K') {
        for (Square sq = base + 7; sq > king && rook == NO_SQUARE; sq--)
            if (board->squares[sq] == rook_code) rook = sq;
    } else if (letter == 'Q') {
        for (Square sq = base; sq < king && rook == NO_SQUARE; sq++)
            if (board->squares[sq] == rook_code) rook = sq;
    } else {
        Square sq = base + (letter - 'A');
        if (sq != king && board->squares[sq] == rook_code) rook = sq;
    }
    if (rook == NO_SQUARE) return;
    int right = 2 * colour + (rook < king ? 1 : 0);
    if (board->castling & (1 << right)) return;  // a second letter for one side
    board_add_castling(board, right, king, rook);
}

static bool is_chess960_letter(char c) {
    return c == 'K' || c == 'Q' || c == 'k' || c == 'q' || (c >= 'A' && c <= 'H') || (c >= 'a' && c <= 'h');
}

static int read_castling(Board* board, const char* fen, int pos) {
    board->castling = 0;
    if (fen[pos] == '-') {
        pos++;
    } else if (board_chess960) {
        for (; is_chess960_letter(fen[pos]); pos++) add_chess960_right(board, fen[pos]);
    } else {
        pos = read_classical_castling(board, fen, pos);
    }
    if (fen[pos] != ' ') return bad_fen(pos);
    return pos + 1;
}

static int read_en_passant(Board* board, const char* fen, int pos) {
    board->en_passant = NO_SQUARE;
    if (fen[pos] == '-') return pos + 1;

    if (fen[pos] < 'a' || fen[pos] > 'h') return bad_fen(pos);
    int column = fen[pos] - 'a' + 4;
    pos++;
    int me = board->side_to_move;
    if (fen[pos] != (me == WHITE ? '6' : '3')) return bad_fen(pos);
    int row = fen[pos] - '1' + 4;
    pos++;

    // Keep the square only when an en-passant capture is possible at all.
    Square sq = square_make(row, column);
    Square pawn = sq ^ 16;
    Piece mine = pawn_of_colour[me];
    if (board->squares[sq] == EMPTY && board->squares[pawn] == pawn_of_colour[me ^ 1] &&
        (board->squares[pawn - 1] == mine || board->squares[pawn + 1] == mine)) {
        board->en_passant = sq;
    }
    return pos;
}

bool board_read_fen(Board* board, const char* fen, char* message, int size) {
    board_reset(board);
    message[0] = '\0';

    int pos = read_placement(board, fen);
    if (pos != FEN_ERROR && fen[pos] != ' ') pos = bad_fen(pos);
    if (pos != FEN_ERROR) {
        pos++;
        if (fen[pos] == 'w') {
            board->side_to_move = WHITE;
        } else if (fen[pos] == 'b') {
            board->side_to_move = BLACK;
        } else {
            pos = bad_fen(pos);
        }
    }
    if (pos != FEN_ERROR) {
        pos++;
        if (fen[pos] != ' ') pos = bad_fen(pos);
    }
    if (pos != FEN_ERROR) pos = read_castling(board, fen, pos + 1);
    if (pos != FEN_ERROR) pos = read_en_passant(board, fen, pos);
    if (pos == FEN_ERROR) {
        snprintf(message, static_cast<size_t>(size), "board_from_fen(): bad FEN (pos=%d)", bad_fen_pos);
        return false;
    }

    // Optional half-move clock; the full-move number and anything else is ignored.
    board->halfmove_clock = 0;
    if (fen[pos] == ' ' && fen[pos + 1] >= '0' && fen[pos + 1] <= '9') {
        int clock = 0;
        for (pos++; fen[pos] >= '0' && fen[pos] <= '9'; pos++) {
            clock = clock * 10 + (fen[pos] - '0');
            if (clock > HALFMOVE_MAX) clock = HALFMOVE_MAX;
        }
        board->halfmove_clock = clock;
    }

    if (!board_init_list(board)) {
        snprintf(message, static_cast<size_t>(size), "board_init_list(): illegal position");
        return false;
    }
    return true;
}

void board_from_fen(Board* board, const char* fen) {
    char message[64];
    if (!board_read_fen(board, fen, message, sizeof message)) my_fatal("%s\n", message);
}
