#pragma once

#include "platform/db/ErrorReporter.h"

#include <QList>
#include <QObject>

namespace velistra::db {
class AdoConnection;
class AdoQuery;
class DataSource;
} // namespace velistra::db

// The terminology store: one connection to ADR.mdb, four queries over the
// reaction and system-organ tables and four data sources. Everything it
// does follows from the stored settings of its components (":/DataModule1.json").
class TDataModule1 : public QObject
{
    Q_OBJECT

public:
    // Builds the components from their stored settings and opens them as
    // the settings say. A component that fails to open is reported through
    // the reporter (the default reporter when none is given) and creation
    // goes on. Settings that cannot be read raise an exception.
    explicit TDataModule1(QObject *owner = nullptr, velistra::db::ErrorReporter reporter = {});
    ~TDataModule1() override;

    velistra::db::AdoConnection *ADOConnection = nullptr;
    velistra::db::DataSource *dsBLFY = nullptr;
    velistra::db::DataSource *dsLJQG = nullptr;
    velistra::db::AdoQuery *adoqryLJQG2 = nullptr;
    velistra::db::AdoQuery *adoqryBLFY = nullptr;
    velistra::db::AdoQuery *adoqryLJQG = nullptr;
    velistra::db::AdoQuery *adoqryBLFY2 = nullptr;
    velistra::db::DataSource *dsLJQG2 = nullptr;
    velistra::db::DataSource *dsBLFY2 = nullptr;

private:
    void load(const velistra::db::ErrorReporter &reporter);

    QList<QObject *> m_components; // in the order of creation
};

// The one instance, set by whoever creates it.
extern TDataModule1 *DataModule1;
