#include "StoreSession.h"

#include "data/DM.h"
#include "platform/core/Exception.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/AdoQuery.h"
#include "platform/db/DatabaseRuntime.h"

#include <QDir>

#include <cstdio>
#include <exception>

using velistra::db::AdoQuery;

namespace robustness {

const char searchedMark[] = "searched";

namespace {

using velistra::messageOf;

void report(std::exception_ptr error)
{
    QString message = messageOf(error);
    message.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("error: %s\n", message.toUtf8().constData());
    std::fflush(stdout);
}

// A search as the main window runs it, then a walk through the rows found
// (each move re-runs the detail query) and a read of every value shown.
void search(AdoQuery *query, AdoQuery *detail, const QString &filter)
{
    try {
        query->setFilter(filter);
        query->setFiltered(true);
        const int count = query->recordCount();
        std::printf("rows %s %d\n", qPrintable(query->objectName()), count);
        // The field counts are taken once per query: fieldNames() builds a
        // list each time, which under a sanitizer cost more than the reads.
        for (int row = 0; row < count && row < 8; ++row) {
            query->setCurrentRow(row);
            const int shownFields = int(detail->fieldNames().size());
            for (int shown = 0; shown < detail->rowCount(); ++shown) {
                for (int field = 0; field < shownFields; ++field)
                    detail->value(shown, field);
            }
        }
        const int fields = int(query->fieldNames().size());
        for (int row = 0; row < count; ++row) {
            for (int field = 0; field < fields; ++field)
                query->value(row, field);
        }
    } catch (...) {
        report(std::current_exception());
    }
}

} // namespace

int openStoreAndSearch(const QString &folder, bool searching)
{
    if (!QDir::setCurrent(folder)) {
        std::fprintf(stderr, "open-store: cannot enter %s\n", qPrintable(folder));
        return 2;
    }
    try {
        velistra::db::DatabaseRuntime runtime;
        TDataModule1 module(nullptr, report);
        if (searching) {
            search(module.adoqryBLFY, module.adoqryLJQG, QStringLiteral("PY LIKE 'L*'"));
            search(module.adoqryBLFY, module.adoqryLJQG, QStringLiteral("NAME LIKE '流*'"));
            search(module.adoqryBLFY, module.adoqryLJQG, QStringLiteral("EName LIKE '*A*'"));
            search(module.adoqryLJQG2, module.adoqryBLFY2, QStringLiteral("SID LIKE '1*'"));
            search(module.adoqryLJQG2, module.adoqryBLFY2, QStringLiteral("Name LIKE '*'"));
            // Proof that the searches above ran to their end.
            std::printf("%s\n", searchedMark);
        }
    } catch (...) {
        // The store itself could not be made: the program would end here.
        report(std::current_exception());
        return 3;
    }
    std::fflush(stdout);
    return 0;
}

} // namespace robustness
