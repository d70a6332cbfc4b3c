#pragma once

#include "platform/db/FieldType.h"

#include <QString>
#include <QVariant>

namespace velistra::db {

// One input parameter of a query, bound to its placeholder by position.
struct Parameter
{
    QString name;
    bool nullable = true;
    FieldType dataType = FieldType::Unknown;
    int size = 0;
    QVariant value; // a null QVariant binds NULL, which equals nothing
};

} // namespace velistra::db
