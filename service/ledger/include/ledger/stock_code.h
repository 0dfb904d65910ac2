#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ledger {

enum class Exchange { Shanghai, Shenzhen, Beijing };

enum class Board {
    MainBoard, // SH 600/601/603/605, SZ 000-003
    ChiNext, // SZ 300/301/302
    Star, // SH 688/689
    Beijing, // BJ 920, older 43/83/87/88
    BShare, // SH 900, SZ 200
    Fund, // SH 5xxxxx, SZ 15/16
    Bond, // SH 11x and 204 (repo), SZ 12x and 131 (repo)
};

struct StockCode
{
    std::string code; // six digits
    Exchange exchange = Exchange::Shanghai;
    Board board = Board::MainBoard;
};

struct CodeParse
{
    std::optional<StockCode> value;
    std::string message; // why the text was refused, in Chinese; empty on success
};

// The exchange and board of a six-digit code by its range; nothing for an unknown range.
std::optional<StockCode> classifyStockCode(std::string_view sixDigits);

// Accepts the spellings brokers and data sources use (600519, SH600519, sh600519, 600519.SH,
// sh.600519, 600519.SS, 600519.XSHG, 000001.XSHE, 430047.BJ, and bare numbers that lost their
// leading zeros in a spreadsheet) and gives the six-digit code with its exchange and board.
// A prefix or suffix naming another exchange than the code's range is refused: SH000001 is an
// index, not the Shenzhen stock 000001.
CodeParse normalizeStockCode(std::string_view text);

const char *exchangeSuffix(Exchange e); // "SH", "SZ", "BJ"
const char *boardName(Board b); // Chinese name, for messages

} // namespace ledger
