#include "support/board_text.h"

#include "board/makemove.h"

Square square_of(const char* name) {
    if (name == nullptr || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8') return NO_SQUARE;
    return square_make(name[1] - '1' + 4, name[0] - 'a' + 4);
}

std::string square_text(Square square) {
    std::string text;
    text += static_cast<char>('a' + square_file(square) - 4);
    text += static_cast<char>('1' + square_row(square) - 4);
    return text;
}

std::string move_text(Move move) {
    if (move == NO_MOVE) return "0000";
    if (move == NULL_MOVE) return "null";
    std::string text = square_text(move_from(move)) + square_text(move_to(move));
    if (move_is_promotion(move)) text += "nbrq"[move_promotion_kind(move)];
    return text;
}

std::vector<std::string> move_texts(const MoveList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.size; i++) texts.push_back(move_text(list.move[i]));
    return texts;
}

Move find_in_list(const MoveList& list, const std::string& text) {
    for (int i = 0; i < list.size; i++)
        if (move_text(list.move[i]) == text) return list.move[i];
    return NO_MOVE;
}

Move find_legal(const Board& board, const std::string& text) {
    MoveList list;
    movegen_legal(&board, &list);
    return find_in_list(list, text);
}

bool play_text(Board* board, const std::string& text) {
    Move move = find_legal(*board, text);
    if (move == NO_MOVE) return false;
    UndoRecord undo;
    board_make_move(board, &undo, move);
    return true;
}
