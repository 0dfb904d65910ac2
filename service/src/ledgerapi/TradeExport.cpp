/*
 * Writes one account's trades into a new xlsx workbook with libxlsxwriter. Row 0 holds the account
 * name, row 1 the column headings, and from row 2 on each ExportRow fills one row in the order
 * given. Money values are converted to yuan and shown with a thousands separator and three
 * decimals. The return value is the result of closing the workbook.
 */
#include "ledgerapi/TradeExport.h"

#include "ledger/ledger.h"
#include "ledger/money.h"
#include "ledgerapi/LedgerCommon.h"

#include <xlsxwriter.h>

namespace brindlow::service::ledgerapi {

bool writeTradesXlsx(const std::string &path, const std::string &accountName, const std::vector<ExportRow> &rows)
{
    // A null workbook ends the export with false before any sheet or format exists.
    lxw_workbook *workbook = workbook_new(path.c_str());
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "交易记录");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(workbook);
    format_set_num_format(money, "#,##0.000");

    static const char *const headers[]
        = {"成交时间",     "股票代码", "股票名称",   "买卖方向",     "成交价格(元)", "成交数量",
           "成交金额(元)", "佣金(元)", "印花税(元)", "发生金额(元)", "备注"};
    worksheet_write_string(sheet, 0, 0, ("账户：" + accountName).c_str(), bold);
    // The header loop counts the headers array, but the data columns below are indexed by hand, so
    // a new heading needs a matching column in the row loop.
    for (lxw_col_t col = 0; col < sizeof headers / sizeof *headers; ++col)
        worksheet_write_string(sheet, 1, col, headers[col], bold);
    worksheet_set_column(sheet, 0, 0, 20, nullptr);
    worksheet_set_column(sheet, 1, 3, 10, nullptr);
    worksheet_set_column(sheet, 4, 9, 14, nullptr);
    worksheet_set_column(sheet, 10, 10, 30, nullptr);

    lxw_row_t r = 2;
    for (const ExportRow &row : rows) {
        const ledger::Trade &t = row.trade;
        worksheet_write_string(sheet, r, 0, shanghaiDateTimeText(t.tradeTime).c_str(), nullptr);
        worksheet_write_string(sheet, r, 1, t.stockCode.c_str(), nullptr);
        worksheet_write_string(sheet, r, 2, t.stockName.c_str(), nullptr);
        worksheet_write_string(sheet, r, 3, t.type == ledger::TradeType::Buy ? "买入" : "卖出", nullptr);
        worksheet_write_number(sheet, r, 4, ledger::toYuan(t.price), money);
        worksheet_write_number(sheet, r, 5, double(t.quantity), nullptr);
        worksheet_write_number(sheet, r, 6, ledger::toYuan(t.amount), money);
        worksheet_write_number(sheet, r, 7, ledger::toYuan(t.fee), money);
        worksheet_write_number(sheet, r, 8, ledger::toYuan(t.stampDuty), money);
        // This column keeps the sign of tradeCashFlow, whereas the JSON model in the routes shows
        // its absolute value.
        worksheet_write_number(sheet, r, 9, ledger::toYuan(ledger::tradeCashFlow(t)), money);
        // An empty remark leaves the cell blank rather than writing an empty string.
        if (!row.remark.empty())
            worksheet_write_string(sheet, r, 10, row.remark.c_str(), nullptr);
        ++r;
    }
    // workbook_close writes the file and frees the workbook with its sheet and formats, so none of
    // those pointers may be used afterwards.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

} // namespace brindlow::service::ledgerapi
