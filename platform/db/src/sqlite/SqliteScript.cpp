// sqlite3_complete's reading of a statement's end as a state machine over its tokens, run once
// from the statement's start rather than once for every ';' that might end it.
#include "SqliteScript.h"

#include "../engine/SqlText.h"

namespace Db::Engine {

namespace {

enum TToken { tkSemi, tkBlank, tkOther, tkExplain, tkCreate, tkTemp, tkTrigger, tkEnd };

// The states: 0 nothing yet, 1 a statement just ended, 2 within one, 3 after EXPLAIN, 4 after
// CREATE (TEMP), 5 within a trigger, 6 after a ';' in a trigger, 7 after its END.
constexpr unsigned char kNext[8][8] = {
    // ;  blank other explain create temp trigger end
    {1, 0, 2, 3, 4, 2, 2, 2},  // 0
    {1, 1, 2, 3, 4, 2, 2, 2},  // 1
    {1, 2, 2, 2, 2, 2, 2, 2},  // 2
    {1, 3, 3, 2, 4, 2, 2, 2},  // 3
    {1, 4, 2, 2, 2, 4, 5, 2},  // 4
    {6, 5, 5, 5, 5, 5, 5, 5},  // 5
    {6, 6, 5, 5, 5, 5, 5, 7},  // 6
    {1, 7, 5, 5, 5, 5, 5, 5},  // 7
};

bool IsWordByte(unsigned char C) noexcept {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' ||
         C == '$' || C >= 0x80;
}

// A byte that may begin a ';', a quoted text or name, or a comment.
constexpr TByteSet kMayEndOrQuote(";'\"`[-/");

TToken WordToken(std::string_view Word) noexcept {
  // Most words are none of these: their length and first letter tell at once.
  const char first = static_cast<char>(Word[0] | 0x20);
  switch (Word.size()) {
    case 3:
      if (first != 'e') return tkOther;
      break;
    case 4:
    case 9:
      if (first != 't') return tkOther;
      break;
    case 6:
      if (first != 'c') return tkOther;
      break;
    case 7:
      if (first != 't' && first != 'e') return tkOther;
      break;
    default:
      return tkOther;
  }
  if (SameWordNoCase(Word, "create")) return tkCreate;
  if (SameWordNoCase(Word, "trigger")) return tkTrigger;
  if (SameWordNoCase(Word, "temp") || SameWordNoCase(Word, "temporary")) return tkTemp;
  if (SameWordNoCase(Word, "end")) return tkEnd;
  if (SameWordNoCase(Word, "explain")) return tkExplain;
  return tkOther;
}

}  // namespace

std::size_t SqliteStatementEnd(std::string_view S, std::size_t From) noexcept {
  const std::size_t n = S.size();
  int state = 0;
  for (std::size_t i = From; i < n;) {
    // Within a statement (state 2) only a ';' changes the state: what no quote, comment or ';'
    // begins at is passed over at once.
    if (state == 2)
      while (i < n && !kMayEndOrQuote(S[i])) ++i;
    if (i == n) break;
    const unsigned char c = static_cast<unsigned char>(S[i]);
    const unsigned char next = i + 1 < n ? static_cast<unsigned char>(S[i + 1]) : 0;
    TToken token = tkOther;
    std::size_t end = i + 1;
    if (c == ';') {
      token = tkSemi;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      token = tkBlank;
    } else if (c == '/' && next == '*') {
      const std::size_t close = S.find("*/", i + 2);
      if (close == std::string_view::npos) return n;
      token = tkBlank;
      end = close + 2;
    } else if (c == '-' && next == '-') {
      const std::size_t close = S.find('\n', i + 2);
      if (close == std::string_view::npos) return n;
      token = tkBlank;
      end = close + 1;
    } else if (c == '[' || c == '\'' || c == '"' || c == '`') {
      // A doubled quote closes one text and opens the next: the same for where ';' counts.
      const std::size_t close = S.find(c == '[' ? ']' : static_cast<char>(c), i + 1);
      if (close == std::string_view::npos) return n;
      end = close + 1;
    } else if (IsWordByte(c)) {
      while (end < n && IsWordByte(static_cast<unsigned char>(S[end]))) ++end;
      token = WordToken(S.substr(i, end - i));
    }
    state = kNext[state][token];
    if (token == tkSemi && state == 1) return end;
    i = end;
  }
  return n;
}

}  // namespace Db::Engine
