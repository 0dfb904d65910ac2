# Writes a C++ source holding the seed stock list. Called at build time with -DINPUT=... -DOUTPUT=...
file(READ ${INPUT} _csv)
set(_out "// Generated from service/data/stocks.csv; do not edit.\n#include <string_view>\n\n")
string(APPEND _out "namespace brindlow::service::ledgerapi {\n\n")
string(APPEND _out "std::string_view embeddedSeedStocks()\n{\n    return R\"brindlow_csv(${_csv})brindlow_csv\";\n}\n\n")
string(APPEND _out "} // namespace brindlow::service::ledgerapi\n")
file(WRITE ${OUTPUT}.tmp "${_out}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
