/*
 * Checks normalizeStockCode in both directions. Accepted spellings map to one six-digit code with
 * its exchange and board: bare digits, exchange prefixes or suffixes in either case, a dot
 * separator, surrounding spaces, and numbers shorter than six digits. Refused inputs yield no
 * value and a message that contains a given fragment.
 */
#include "ledger/stock_code.h"

#include <gtest/gtest.h>

namespace ledger {
namespace {

TEST(StockCode, NormalisesEverySpelling)
{
    // One accepted spelling and the code, exchange and board it must normalise to.
    struct Case
    {
        const char *text;
        const char *code;
        Exchange exchange;
        Board board;
    };
    // Short numbers are left-padded with zeros, so "1" gives 000001 and "2594" gives 002594. Here
    // a prefix or suffix always agrees with the exchange the digits themselves belong to.
    const Case cases[] = {
        {"600519", "600519", Exchange::Shanghai, Board::MainBoard},
        {"SH600519", "600519", Exchange::Shanghai, Board::MainBoard},
        {"sh600519", "600519", Exchange::Shanghai, Board::MainBoard},
        {"600519.SH", "600519", Exchange::Shanghai, Board::MainBoard},
        {"sh.600519", "600519", Exchange::Shanghai, Board::MainBoard},
        {"600519.SS", "600519", Exchange::Shanghai, Board::MainBoard},
        {"600519.XSHG", "600519", Exchange::Shanghai, Board::MainBoard},
        {" 600519 ", "600519", Exchange::Shanghai, Board::MainBoard},
        {"000001.XSHE", "000001", Exchange::Shenzhen, Board::MainBoard},
        {"SZ000001", "000001", Exchange::Shenzhen, Board::MainBoard},
        {"1", "000001", Exchange::Shenzhen, Board::MainBoard}, // a spreadsheet ate the zeros
        {"2594", "002594", Exchange::Shenzhen, Board::MainBoard},
        {"300750", "300750", Exchange::Shenzhen, Board::ChiNext},
        {"301269.SZ", "301269", Exchange::Shenzhen, Board::ChiNext},
        {"688981", "688981", Exchange::Shanghai, Board::Star},
        {"689009.SH", "689009", Exchange::Shanghai, Board::Star},
        {"430047.BJ", "430047", Exchange::Beijing, Board::Beijing},
        {"bj.920819", "920819", Exchange::Beijing, Board::Beijing},
        {"833819", "833819", Exchange::Beijing, Board::Beijing},
        {"510300", "510300", Exchange::Shanghai, Board::Fund},
        {"159915.SZ", "159915", Exchange::Shenzhen, Board::Fund},
        {"113050", "113050", Exchange::Shanghai, Board::Bond},
        {"128136", "128136", Exchange::Shenzhen, Board::Bond},
        {"204001", "204001", Exchange::Shanghai, Board::Bond},
        {"900901", "900901", Exchange::Shanghai, Board::BShare},
        {"200002", "200002", Exchange::Shenzhen, Board::BShare},
    };
    for (const Case &c : cases) {
        // The result is checked through the optional value field; on failure the message is
        // streamed to show why.
        const CodeParse parsed = normalizeStockCode(c.text);
        ASSERT_TRUE(parsed.value) << c.text << ": " << parsed.message;
        EXPECT_EQ(parsed.value->code, c.code) << c.text;
        EXPECT_EQ(parsed.value->exchange, c.exchange) << c.text;
        EXPECT_EQ(parsed.value->board, c.board) << c.text;
        // A successful parse carries an empty message.
        EXPECT_TRUE(parsed.message.empty());
    }
}

TEST(StockCode, RefusesWhatItCannotPlace)
{
    // An input that must be refused and a fragment its message has to contain.
    struct Case
    {
        const char *text;
        const char *messagePart;
    };
    // The cases are an empty text, a prefix or suffix that contradicts the exchange of the digits,
    // a wrong digit count with or without a prefix, unknown letters or suffixes, an unplaceable
    // six-digit number and trailing text after a code.
    const Case cases[] = {
        {"", "请输入股票代码"},
        {"SH000001", "不属于上海市场"}, // the SSE composite index, not the Shenzhen stock
        {"SZ600519", "不属于深圳市场"},
        {"600519.BJ", "不属于北京市场"},
        {"1234567", "6位数字"},
        {"SH60051", "6位数字"},
        {"ABC", "无法识别"},
        {"XX600519", "无法识别"},
        {"600519.HK", "无法识别"},
        {"999999", "无法识别"},
        {"600519;DROP", "无法识别"},
    };
    for (const Case &c : cases) {
        const CodeParse parsed = normalizeStockCode(c.text);
        EXPECT_FALSE(parsed.value) << c.text;
        // Messages are matched by substring, so the fragment only needs to appear somewhere in the
        // text.
        EXPECT_NE(parsed.message.find(c.messagePart), std::string::npos) << c.text << ": " << parsed.message;
    }
}

} // namespace
} // namespace ledger
