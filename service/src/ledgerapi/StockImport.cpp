/*
 * Imports stocks and daily closing prices from CSV text, both for the first-start seed and for the
 * command-line import. forEachLine splits the text into numbered lines of trimmed fields, skipping
 * blank lines and a header, and hands each line to a row parser that either records a refusal in
 * the report or collects a row. The collected rows are written only after every line has been
 * read, in one db.write. runImportCommand reads the file, opens and migrates the database, and
 * maps the summary to an exit status.
 */
#include "ApiError.h"
#include "Database.h"
#include "JsonBody.h"
#include "Settings.h"
#include "ledger/money.h"
#include "ledger/stock_code.h"
#include "ledger/time.h"
#include "ledgerapi/LedgerCommon.h"
#include "ledgerapi/LedgerRoutes.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace brindlow::service::ledgerapi {

std::string_view embeddedSeedStocks(); // generated from service/data/stocks.csv

namespace {

// One CSV line split at commas; fields may be quoted with "" for a literal quote.
std::vector<std::string> csvFields(std::string_view line)
{
    // Starts with one empty field, so an empty line yields one field and "a," yields two. For
    // "a""b",c the quote opens a quoted run, "" adds a literal quote, the next quote closes the
    // run and the comma starts a new field, giving a"b and c.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // Trimming runs after unquoting, so spaces just inside the quotes are removed too.
    for (auto &field : fields)
        field = trimmed(field);
    return fields;
}

template<class F> void forEachLine(std::string_view csv, F &&f)
{
    std::size_t pos = 0;
    // Counts every physical line, including blank and header lines, so reported line numbers match
    // the file.
    int number = 0;
    // A byte-order mark from a spreadsheet export is not part of the first field.
    if (csv.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    while (pos < csv.size()) {
        std::size_t end = csv.find('\n', pos);
        if (end == std::string_view::npos)
            end = csv.size();
        std::string_view line = csv.substr(pos, end - pos);
        // Accepts CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // When no newline is left, end equals the size, so pos moves past the end and the loop
        // stops.
        pos = end + 1;
        ++number;
        if (trimmed(line).empty())
            continue;
        const auto fields = csvFields(line);
        // Only the first physical line can be a header; after a blank first line, a header line
        // reaches the row parser like any other line.
        if (number == 1 && !fields.empty() && fields[0] == "code")
            continue;
        f(number, fields);
    }
}

const char *marketName(ledger::Exchange exchange)
{
    return ledger::exchangeSuffix(exchange);
}

// Returns void, so the parsers' "return refuse(...)" both records the refusal and ends the
// handling of that line.
void refuse(std::string &report, ImportSummary &summary, int line, const std::string &why)
{
    report += "line " + std::to_string(line) + ": " + why + "\n";
    ++summary.skipped;
}

// With overwrite, an existing code gets the new symbol, name and market, and keeps its stored
// industry when the line has none, since the NULL industry falls back through COALESCE. Without
// overwrite, existing rows stay untouched.
ImportSummary upsertStocks(Database &db, std::string_view csv, std::string &report, bool overwrite)
{
    ImportSummary summary;
    struct Row
    {
        std::string code, symbol, name, market, industry;
        bool hasIndustry = false;
    };
    std::vector<Row> rows;
    forEachLine(csv, [&](int line, const std::vector<std::string> &fields) {
        if (fields.size() < 2 || fields[1].empty())
            return refuse(report, summary, line, "expected code,name[,industry]");
        const ledger::CodeParse parsed = ledger::normalizeStockCode(fields[0]);
        if (!parsed.value)
            return refuse(report, summary, line, "not a stock code: " + fields[0]);
        if (!isValidUtf8(fields[1]) || utf8Length(fields[1]) > kMaxStockNameChars)
            return refuse(report, summary, line, "the name is not UTF-8 text of at most 32 characters");
        Row row;
        row.code = parsed.value->code;
        row.market = marketName(parsed.value->exchange);
        // The symbol is the exchange suffix followed by the normalised code.
        row.symbol = row.market + row.code;
        row.name = fields[1];
        // An empty third field counts as no industry and is bound as NULL.
        row.hasIndustry = fields.size() > 2 && !fields[2].empty();
        if (row.hasIndustry)
            row.industry = fields[2];
        rows.push_back(std::move(row));
    });
    // Refused lines do not stop the others; every collected row is written in a single
    // transaction.
    db.write([&](soci::session &sql) {
        for (const Row &row : rows) {
            soci::indicator industryInd = row.hasIndustry ? soci::i_ok : soci::i_null;
            if (overwrite) {
                sql << "INSERT INTO stocks (code, symbol, name, market, industry) VALUES (:c, :s, :n, :m, :i) "
                       "ON CONFLICT (code) DO UPDATE SET symbol = excluded.symbol, name = excluded.name, "
                       "market = excluded.market, industry = COALESCE(excluded.industry, stocks.industry)",
                    soci::use(row.code), soci::use(row.symbol), soci::use(row.name), soci::use(row.market),
                    soci::use(row.industry, industryInd);
            } else {
                sql << "INSERT INTO stocks (code, symbol, name, market, industry) VALUES (:c, :s, :n, :m, :i) "
                       "ON CONFLICT (code) DO NOTHING",
                    soci::use(row.code), soci::use(row.symbol), soci::use(row.name), soci::use(row.market),
                    soci::use(row.industry, industryInd);
            }
            // Counts each row sent, including those that DO NOTHING leaves unchanged.
            ++summary.imported;
        }
    });
    return summary;
}

} // namespace

// The report is discarded; rows of the shipped list that already exist are left as they are.
void seedStocks(Database &db)
{
    std::string report;
    upsertStocks(db, embeddedSeedStocks(), report, false);
}

ImportSummary importStocksCsv(Database &db, std::string_view csv, std::string &report)
{
    return upsertStocks(db, csv, report, true);
}

ImportSummary importPricesCsv(Database &db, std::string_view csv, std::string &report)
{
    ImportSummary summary;
    struct Row
    {
        std::string code;
        int dateKey = 0;
        long long close = 0;
        long long prevClose = 0;
    };
    std::vector<Row> rows;
    forEachLine(csv, [&](int line, const std::vector<std::string> &fields) {
        if (fields.size() < 3)
            return refuse(report, summary, line, "expected code,date,close[,prev_close]");
        const ledger::CodeParse parsed = ledger::normalizeStockCode(fields[0]);
        if (!parsed.value)
            return refuse(report, summary, line, "not a stock code: " + fields[0]);
        // Accepts both spellings of a date; an 8-digit key such as 20240105 goes through
        // dayFromDateKey, which refuses impossible days.
        std::optional<ledger::Day> day = parseDay(fields[1]);
        if (!day && fields[1].size() == 8 && fields[1].find_first_not_of("0123456789") == std::string::npos)
            day = ledger::dayFromDateKey(std::stoi(fields[1]));
        if (!day)
            return refuse(report, summary, line, "not a date (yyyy-MM-dd or yyyymmdd): " + fields[1]);
        const auto close = ledger::parseYuan(fields[2]);
        if (!close || *close <= 0)
            return refuse(report, summary, line, "not a positive price in yuan: " + fields[2]);
        // A missing or empty previous close is stored as 0.
        std::optional<ledger::Money> prevClose = ledger::Money(0);
        if (fields.size() > 3 && !fields[3].empty())
            prevClose = ledger::parseYuan(fields[3]);
        // fields[3] exists whenever parsing failed, since prevClose only becomes empty after
        // parsing that field.
        if (!prevClose || *prevClose < 0)
            return refuse(report, summary, line, "not a price in yuan: " + fields[3]);
        rows.push_back(Row{parsed.value->code, ledger::dateKey(*day), *close, *prevClose});
    });
    db.write([&](soci::session &sql) {
        for (const Row &row : rows) {
            // A second price for the same code and day replaces both close and prev_close.
            sql << "INSERT INTO daily_prices (code, date_key, close, prev_close) VALUES (:c, :d, :close, :prev) "
                   "ON CONFLICT (code, date_key) DO UPDATE SET close = excluded.close, prev_close = "
                   "excluded.prev_close",
                soci::use(row.code), soci::use(row.dateKey), soci::use(row.close), soci::use(row.prevClose);
            ++summary.imported;
        }
        // Processes that keep prices in memory read them again.
        sql << "UPDATE price_state SET version = version + 1 WHERE id = 1";
    });
    return summary;
}

// Exit status 1 when the file cannot be read or any step throws, 3 when some lines were refused,
// and 0 otherwise.
int runImportCommand(const std::string &command, const std::string &file, const Settings &settings)
{
    // Read in binary so the bytes reach forEachLine unchanged; it strips the CR of each line
    // itself.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "brindlow-server: cannot read " << file << "\n";
        return 1;
    }
    std::ostringstream content;
    content << in.rdbuf();
    const std::string dataDir = settings.dataDir.empty() ? defaultDataDir() : settings.dataDir;
    // Without a configured URL, the database is a file in the data directory.
    const std::string url = settings.databaseUrl.empty() ? dataDir + "/brindlow.db" : settings.databaseUrl;
    try {
        // The directory is created only for that default file.
        if (settings.databaseUrl.empty())
            std::filesystem::create_directories(dataDir);
        Database db(url, 1);
        db.migrate();
        std::string report;
        ImportSummary summary;
        if (command == "import-stocks") {
            // The shipped stocks are seeded first, and the file's rows then overwrite any of them.
            seedStocks(db);
            summary = importStocksCsv(db, content.str(), report);
        } else {
            summary = importPricesCsv(db, content.str(), report);
        }
        std::cerr << report;
        std::cout << command << ": " << summary.imported << " imported, " << summary.skipped << " skipped\n";
        return summary.skipped == 0 ? 0 : 3;
    } catch (const std::exception &e) {
        std::cerr << "brindlow-server: " << e.what() << "\n";
        return 1;
    }
}

} // namespace brindlow::service::ledgerapi
