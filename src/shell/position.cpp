// The "position" command and move text in both directions.

#include "shell/position.h"

#include <cstring>

#include "base/io.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "shell/debug.h"

Square square_from_string(const char* text) {
    if (text[0] < 'a' || text[0] > 'h') return NO_SQUARE;
    if (text[1] < '1' || text[1] > '8') return NO_SQUARE;
    if (text[2] != '\0') return NO_SQUARE;
    return 16 * (text[1] - '1' + 4) + (text[0] - 'a' + 4);
}

bool move_is_ok(int move) { return move >= 1 && move <= 65535 && move != NULL_MOVE; }

bool move_to_string(int move, char* text, int size) {
    if (size < 6) return false;
    if (move == NULL_MOVE) {
        strcpy(text, "null");
        return true;
    }
    Move m = static_cast<Move>(move);
    Square from = move_from(m), to = move_to(m);
    // Chess960 castling is written as the king taking its own rook; the rook
    // of each right is the same for the whole game.
    if (board_chess960 && move_is_castle(m)) {
        Square rook = position_board.castle_rule[castle_right_of(move_to_index(m))].rook_from;
        if (rook != NO_SQUARE) to = rook;
    }
    text[0] = static_cast<char>(square_file(from) + 'a' - 4);
    text[1] = static_cast<char>(square_row(from) + '1' - 4);
    text[2] = static_cast<char>(square_file(to) + 'a' - 4);
    text[3] = static_cast<char>(square_row(to) + '1' - 4);
    int length = 4;
    if (move_is_promotion(m)) text[length++] = piece_letters[piece_index[move_promote(m)] | 1];
    text[length] = '\0';
    return true;
}

void line_to_string(const Move* line, char* text, int size) {
    int length = 0;
    text[0] = '\0';
    for (int i = 0; line[i] != NO_MOVE; i++) {
        // A move needs a blank and up to five characters: stop cleanly before
        // one that would not fit.
        if (length + (i > 0 ? 1 : 0) + 6 > size) break;
        if (i > 0) text[length++] = ' ';
        move_to_string(line[i], text + length, size - length);
        length += static_cast<int>(strlen(text + length));
    }
    text[length] = '\0';
}

Move move_from_string(const char* text) {
    // Every character is looked at only after the ones before it were not the
    // end of the text, so a short text is never read past its terminator.
    for (int i = 0; i < 4; i++)
        if (text[i] == '\0') return NO_MOVE;
    if (text[4] != '\0' && text[5] != '\0') return NO_MOVE;

    const char from_text[3] = {text[0], text[1], '\0'};
    const char to_text[3] = {text[2], text[3], '\0'};
    Square from = square_from_string(from_text);
    Square to = square_from_string(to_text);
    if (from == NO_SQUARE || to == NO_SQUARE) return NO_MOVE;

    int move = (square_index[from] << 6) | square_index[to];
    switch (text[4]) {
        case '\0':
            break;
        case 'n':
            move += MOVE_PROMOTE_KNIGHT;
            break;
        case 'b':
            move += MOVE_PROMOTE_BISHOP;
            break;
        case 'r':
            move += MOVE_PROMOTE_ROOK;
            break;
        case 'q':
            move += MOVE_PROMOTE_QUEEN;
            break;
        default:
            return NO_MOVE;
    }

    // The text does not say which moves are special; the piece on the
    // origin square and the board's state do.
    Piece piece = position_board.squares[from];
    if (piece_is_pawn(piece)) {
        if (to == position_board.en_passant) move += MOVE_EN_PASSANT;
    } else if (piece_is_king(piece)) {
        // The king taking its own rook is castling with that rook (the only
        // form in Chess960, and understood in classical chess too); a king
        // move of two columns is classical castling.
        for (const CastleRule& rule : position_board.castle_rule) {
            if (text[4] == '\0' && rule.king_from == from && rule.rook_from == to &&
                position_board.squares[to] == piece - FLAG_KING + FLAG_STRAIGHT) {
                return static_cast<Move>(move_make(from, rule.king_to) | MOVE_CASTLE);
            }
        }
        if (to - from == 2 || to - from == -2) move += MOVE_CASTLE;
    }
    return static_cast<Move>(move);
}

// True when the move is one of the legal moves of the board. A move that is
// malformed (NO_MOVE) or not legal here would corrupt the board if played.
static bool move_is_legal_here(Move move, const Board* board) {
    if (move == NO_MOVE) return false;
    MoveList list;
    movegen_legal(board, &list);
    for (int i = 0; i < list.size; i++)
        if (list.move[i] == move) return true;
    return false;
}

void parse_position(char* line) {
    char* fen = strstr(line, "fen ");
    char* moves = strstr(line, "moves ");

    const char* fen_text = START_FEN;
    if (fen != nullptr) {
        fen_text = fen + 4;
        if (moves != nullptr && moves > fen) {
            // Cut off the move list; "fen moves ..." leaves an empty FEN text.
            moves[-1] = '\0';
            if (fen_text > moves - 1) fen_text = moves - 1;
        }
    }
    // A text the board cannot take leaves the position as it was: read into a
    // scratch board and keep it only when it is good.
    static Board scratch;
    char message[64];
    if (!board_read_fen(&scratch, fen_text, message, sizeof message)) {
        send("info string %s", message);
        return;
    }
    position_board = scratch;
    debug_position_set(fen_text);  // the move number, for "d" and "eval"
    if (moves == nullptr) return;

    const char* p = moves + 6;
    while (true) {
        while (*p == ' ') p++;
        if (*p == '\0') break;

        // Four characters, and a fifth for a promotion letter, never past a
        // blank or the end of the line.
        char text[6];
        int length = 0;
        while (length < 4 && p[length] != '\0' && p[length] != ' ') {
            text[length] = p[length];
            length++;
        }
        if (length == 4 && p[4] != '\0' && p[4] != ' ') {
            text[4] = p[4];
            length++;
        }
        text[length] = '\0';
        p += length;

        Move move = move_from_string(text);
        if (!move_is_legal_here(move, &position_board)) {
            // Keep the position reached so far and ignore the rest of the list.
            send("info string illegal move %s", text);
            return;
        }
        // Only the last keys can still take part in a repetition; dropping the
        // older ones keeps any game within the key history.
        if (position_board.key_history_size >= HISTORY_LIMIT) board_trim_history(&position_board);
        UndoRecord undo;
        board_make_move(&position_board, &undo, move);
        debug_move_played(&position_board);  // the move number, for "d" and "eval"
    }
}
