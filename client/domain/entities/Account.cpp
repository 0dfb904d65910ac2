/*
 * Gives the display label for an account type code; unknown codes get an empty string.
 */
#include "domain/entities/Account.h"

QString Account::accountTypeName(int accountType)
{
    switch (accountType) {
    case 1: return QStringLiteral("沪深京A股");
    case 2: return QStringLiteral("沪深京B股");
    default: return QString();
    }
}
