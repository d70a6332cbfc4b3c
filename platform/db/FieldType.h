#pragma once

#include <QString>

namespace velistra::db {

// Data types of fields and parameters, named as the stored settings name them.
enum class FieldType {
    Unknown,    // ftUnknown
    FixedChar,  // ftFixedChar
    WideString, // ftWideString: a text column of the database
    Memo,       // ftMemo: long text
    Integer,    // ftInteger
    Float,      // ftFloat
};

// "ftFixedChar" -> FieldType::FixedChar; Unknown, with *ok false, for a
// name that is not one of ours.
FieldType fieldTypeFromName(const QString &name, bool *ok = nullptr);
QString fieldTypeName(FieldType type);

// Information about one field of a result set.
struct FieldInfo
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0; // declared size in characters for text fields, else 0
};

} // namespace velistra::db
