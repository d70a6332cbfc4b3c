/*
 * Builds the data module's components from a JSON resource. Each stored component is made by its
 * class name, its properties are applied, its links to other components are noted, and whether it
 * should be open is noted too; it is then bound to the module field of the same name. Links are
 * resolved only after every component exists, and components open only after that, in creation
 * order. Malformed settings throw and stop loading, while a failure to open goes to the reporter
 * and loading carries on. The destructor closes and deletes the components in reverse order.
 */
#include "data/DM.h"

#include "platform/core/Exception.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/AdoQuery.h"
#include "platform/db/DataSource.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

TDataModule1 *DataModule1 = nullptr;

namespace {

using velistra::EResNotFound;
using velistra::Exception;
using namespace velistra::db;

const QString settingsResource = QStringLiteral(":/DataModule1.json");

// Every check on the settings ends here. The throw leaves load, and therefore the constructor, at
// once, without any later component being built or opened.
[[noreturn]] void corrupt(const QString &why)
{
    throw Exception(QStringLiteral("Error reading DataModule1: %1.").arg(why));
}

// A missing resource raises EResNotFound rather than the generic error. A parse error reports Qt's
// message and the byte offset, and the top level must be a JSON object.
QJsonObject readSettings()
{
    QFile file(settingsResource);
    if (!file.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource DataModule1 not found"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        corrupt(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        corrupt(QStringLiteral("the settings are not an object"));
    return document.object();
}

// A missing key fails here as well as a wrong type, because it yields an undefined value. The
// error names the object by its own "name" entry.
QString stringOf(const QJsonObject &settings, const QString &key)
{
    const QJsonValue value = settings.value(key);
    if (!value.isString())
        corrupt(QStringLiteral("property %1 of %2 is not a text").arg(key, settings.value(QLatin1String("name")).toString()));
    return value.toString();
}

bool boolOf(const QJsonObject &settings, const QString &key)
{
    const QJsonValue value = settings.value(key);
    if (!value.isBool())
        corrupt(QStringLiteral("property %1 of %2 is not true or false").arg(key, settings.value(QLatin1String("name")).toString()));
    return value.toBool();
}

QJsonArray arrayOf(const QJsonObject &settings, const QString &key)
{
    const QJsonValue value = settings.value(key);
    if (!value.isArray())
        corrupt(QStringLiteral("property %1 of %2 is not a list").arg(key, settings.value(QLatin1String("name")).toString()));
    return value.toArray();
}

// A key the builder does not know is rejected rather than ignored, so a misspelt property stops
// loading.
[[noreturn]] void unknownProperty(const QJsonObject &settings, const QString &key)
{
    corrupt(QStringLiteral("property %1 of %2 does not exist").arg(key, settings.value(QLatin1String("name")).toString()));
}

// Null and undefined become an invalid QVariant, and every number becomes a double. Arrays and
// objects end in corrupt.
QVariant variantOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QVariant();
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return value.toDouble();
    case QJsonValue::Bool: return value.toBool();
    default: corrupt(QStringLiteral("a parameter value is neither text, number nor null"));
    }
}

// Keys are applied in QJsonObject's iteration order. Each parameter is appended even when it has
// no Name key.
QList<Parameter> parametersOf(const QJsonArray &stored)
{
    QList<Parameter> parameters;
    for (const QJsonValue &entry : stored) {
        if (!entry.isObject())
            corrupt(QStringLiteral("a parameter is not an object"));
        const QJsonObject settings = entry.toObject();
        Parameter parameter;
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("Name")) {
                parameter.name = stringOf(settings, key);
            } else if (key == QLatin1String("Attributes")) {
                // An Attributes key resets nullable before the list is read, so an empty list
                // makes the parameter non-nullable. paNullable is the only attribute accepted, and
                // a non-text entry fails as an unknown attribute.
                parameter.nullable = false;
                for (const QJsonValue &attribute : arrayOf(settings, key)) {
                    if (attribute.toString() == QLatin1String("paNullable"))
                        parameter.nullable = true;
                    else
                        corrupt(QStringLiteral("unknown parameter attribute %1").arg(attribute.toString()));
                }
            } else if (key == QLatin1String("DataType")) {
                bool ok = false;
                parameter.dataType = fieldTypeFromName(stringOf(settings, key), &ok);
                if (!ok)
                    corrupt(QStringLiteral("unknown data type %1").arg(stringOf(settings, key)));
            } else if (key == QLatin1String("Size")) {
                // Size is not type-checked: a value that is not a number gives 0.
                parameter.size = it.value().toInt();
            } else if (key == QLatin1String("Value")) {
                parameter.value = variantOf(it.value());
            } else {
                corrupt(QStringLiteral("parameter property %1 does not exist").arg(key));
            }
        }
        parameters.append(parameter);
    }
    return parameters;
}

QStringList linesOf(const QJsonArray &stored)
{
    QStringList lines;
    for (const QJsonValue &line : stored) {
        if (!line.isString())
            corrupt(QStringLiteral("an SQL line is not a text"));
        lines.append(line.toString());
    }
    return lines;
}

// What the settings say, kept until every component exists.
struct Reference
{
    // Name of the component this one points at, looked up in resolveReferences.
    QString target;
    // Casts the target and, if its class fits, stores it in the referring component; returns false
    // on a class mismatch.
    std::function<bool(QObject *)> resolve;
};

// Whether the component should be opened once loading is done, from Connected or Active. It is
// always false for data sources.
struct StoredState
{
    QObject *component = nullptr;
    bool open = false;
};

class ComponentBuilder
{
public:
    explicit ComponentBuilder(QObject *owner)
        : m_owner(owner)
    {
    }

    QObject *build(const QJsonObject &settings)
    {
        const QString name = stringOf(settings, QStringLiteral("name"));
        const QString className = stringOf(settings, QStringLiteral("class"));
        // Names must be unique because m_byName resolves references by name. A second entry with
        // the same name would otherwise hide the first.
        if (m_byName.contains(name))
            corrupt(QStringLiteral("a component named %1 already exists").arg(name));
        QObject *component = nullptr;
        if (className == QLatin1String("TADOConnection"))
            component = buildConnection(settings);
        else if (className == QLatin1String("TADOQuery"))
            component = buildQuery(settings);
        else if (className == QLatin1String("TDataSource"))
            component = buildDataSource(settings);
        else
            corrupt(QStringLiteral("class %1 not found").arg(className));
        // The object name is set after the class-specific build, and load later uses it to find
        // the module field.
        component->setObjectName(name);
        m_byName.insert(name, component);
        return component;
    }

    // Runs only after every component is built, so a query may name a connection stored after it.
    // An unknown name and a wrong class give the same error.
    void resolveReferences()
    {
        for (const Reference &reference : std::as_const(m_references)) {
            QObject *target = m_byName.value(reference.target);
            if (!target || !reference.resolve(target))
                corrupt(QStringLiteral("the component %1 cannot be found").arg(reference.target));
        }
    }

    const QList<StoredState> &states() const { return m_states; }

private:
    // Target is named explicitly at each call, and the lambda keeps the component and the
    // member-function pointer. A wrong class is detected only when the reference is resolved.
    template <class Target, class Component, class Setter>
    void refer(Component *component, const QString &target, Setter setter)
    {
        m_references.append({target, [component, setter](QObject *object) {
                                 auto *typed = qobject_cast<Target *>(object);
                                 if (!typed)
                                     return false;
                                 (component->*setter)(typed);
                                 return true;
                             }});
    }

    QObject *buildConnection(const QJsonObject &settings)
    {
        auto *connection = new AdoConnection(m_owner);
        StoredState state{connection, false};
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("name") || key == QLatin1String("class")) {
                continue;
            } else if (key == QLatin1String("ConnectionString")) {
                connection->setConnectionString(stringOf(settings, key));
            } else if (key == QLatin1String("LoginPrompt")) {
                connection->setLoginPrompt(boolOf(settings, key));
            } else if (key == QLatin1String("Mode")) {
                bool ok = false;
                connection->setMode(AdoConnection::connectModeFromName(stringOf(settings, key), &ok));
                if (!ok)
                    corrupt(QStringLiteral("unknown connection mode %1").arg(stringOf(settings, key)));
            } else if (key == QLatin1String("Provider")) {
                connection->setProvider(stringOf(settings, key));
            } else if (key == QLatin1String("Connected")) {
                // The flag is only stored here, so no connection opens while other settings or
                // references are still missing.
                state.open = boolOf(settings, key);
            } else {
                unknownProperty(settings, key);
            }
        }
        m_states.append(state);
        return connection;
    }

    QObject *buildQuery(const QJsonObject &settings)
    {
        auto *query = new AdoQuery(m_owner);
        StoredState state{query, false};
        // The SQL text makes the parameters; the stored ones then replace them.
        if (settings.contains(QLatin1String("SQL")))
            query->setSql(linesOf(arrayOf(settings, QStringLiteral("SQL"))));
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("name") || key == QLatin1String("class") || key == QLatin1String("SQL")) {
                continue;
            } else if (key == QLatin1String("Connection")) {
                // Only the name is noted here; the connection is set in resolveReferences.
                refer<AdoConnection>(query, stringOf(settings, key), &AdoQuery::setConnection);
            } else if (key == QLatin1String("DataSource")) {
                refer<DataSource>(query, stringOf(settings, key), &AdoQuery::setDataSource);
            } else if (key == QLatin1String("CursorType")) {
                bool ok = false;
                query->setCursorType(AdoQuery::cursorTypeFromName(stringOf(settings, key), &ok));
                if (!ok)
                    corrupt(QStringLiteral("unknown cursor type %1").arg(stringOf(settings, key)));
            } else if (key == QLatin1String("Filter")) {
                query->setFilter(stringOf(settings, key));
            } else if (key == QLatin1String("Filtered")) {
                query->setFiltered(boolOf(settings, key));
            } else if (key == QLatin1String("Parameters")) {
                query->setParameters(parametersOf(arrayOf(settings, key)));
            } else if (key == QLatin1String("Active")) {
                state.open = boolOf(settings, key);
            } else {
                unknownProperty(settings, key);
            }
        }
        m_states.append(state);
        return query;
    }

    QObject *buildDataSource(const QJsonObject &settings)
    {
        auto *source = new DataSource(m_owner);
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("name") || key == QLatin1String("class"))
                continue;
            else if (key == QLatin1String("DataSet"))
                refer<DataSet>(source, stringOf(settings, key), &DataSource::setDataSet);
            else
                unknownProperty(settings, key);
        }
        // Data sources never open, but they are still listed, so states() follows creation order.
        m_states.append({source, false});
        return source;
    }

    QObject *m_owner;
    QHash<QString, QObject *> m_byName;
    QList<Reference> m_references;
    QList<StoredState> m_states;
};

template <class T>
std::function<bool(QObject *)> fieldSetter(T *&field)
{
    // The lambda holds a reference to the module's pointer member, so it is only valid while the
    // module exists; load uses it only during its own run.
    return [&field](QObject *component) {
        auto *typed = qobject_cast<T *>(component);
        if (!typed)
            return false;
        field = typed;
        return true;
    };
}

} // namespace

TDataModule1::TDataModule1(QObject *owner, ErrorReporter reporter)
    : QObject(owner)
{
    // A null reporter falls back to defaultErrorReporter.
    load(reporter ? reporter : defaultErrorReporter());
}

TDataModule1::~TDataModule1()
{
    // Last created first; a query closes before the connection goes.
    for (auto it = m_components.crbegin(); it != m_components.crend(); ++it) {
        // Walking backwards means a query is closed and deleted before the connection it uses,
        // provided it was created after that connection.
        if (auto *query = qobject_cast<AdoQuery *>(*it))
            query->close();
        else if (auto *connection = qobject_cast<AdoConnection *>(*it))
            connection->close();
        delete *it;
    }
}

void TDataModule1::load(const ErrorReporter &reporter)
{
    const QJsonObject module = readSettings();
    const QString name = stringOf(module, QStringLiteral("name"));
    // The stored class must match this object's meta-object class name, so settings meant for
    // another module are refused.
    if (stringOf(module, QStringLiteral("class")) != QLatin1String(metaObject()->className()))
        corrupt(QStringLiteral("the settings are not those of %1").arg(QLatin1String(metaObject()->className())));
    setObjectName(name);

    // The nine components the module exposes. Each built component must match one of these names
    // and the class of its field.
    const QHash<QString, std::function<bool(QObject *)>> fields{
        {QStringLiteral("ADOConnection"), fieldSetter(ADOConnection)},
        {QStringLiteral("dsBLFY"), fieldSetter(dsBLFY)},
        {QStringLiteral("dsLJQG"), fieldSetter(dsLJQG)},
        {QStringLiteral("adoqryLJQG2"), fieldSetter(adoqryLJQG2)},
        {QStringLiteral("adoqryBLFY"), fieldSetter(adoqryBLFY)},
        {QStringLiteral("adoqryLJQG"), fieldSetter(adoqryLJQG)},
        {QStringLiteral("adoqryBLFY2"), fieldSetter(adoqryBLFY2)},
        {QStringLiteral("dsLJQG2"), fieldSetter(dsLJQG2)},
        {QStringLiteral("dsBLFY2"), fieldSetter(dsBLFY2)},
    };

    // Settings first: nothing opens while they are applied.
    ComponentBuilder builder(this);
    for (const QJsonValue &entry : arrayOf(module, QStringLiteral("components"))) {
        if (!entry.isObject())
            corrupt(QStringLiteral("a component is not an object"));
        QObject *component = builder.build(entry.toObject());
        m_components.append(component);
        // A stored component that is not one of the fields stops loading, even if nothing refers
        // to it.
        const auto field = fields.find(component->objectName());
        if (field == fields.end())
            corrupt(QStringLiteral("%1 is not a field of %2").arg(component->objectName(), name));
        if (!field.value()(component))
            corrupt(QStringLiteral("the component %1 has the wrong class").arg(component->objectName()));
    }
    // A duplicate name has already been refused in build, so this check only finds fields that no
    // stored component filled.
    if (!ADOConnection || !dsBLFY || !dsLJQG || !adoqryLJQG2 || !adoqryBLFY || !adoqryLJQG || !adoqryBLFY2
        || !dsLJQG2 || !dsBLFY2)
        corrupt(QStringLiteral("a component of %1 is missing").arg(name));
    // References are resolved after fields are bound, but before anything opens.
    builder.resolveReferences();

    // Then each component takes up its stored state, in the order of creation.
    for (const StoredState &state : builder.states()) {
        if (!state.open)
            continue;
        // Each opening failure is caught on its own, so the components after it still try to open.
        // Callers see failures only through the reporter.
        try {
            if (auto *connection = qobject_cast<AdoConnection *>(state.component))
                connection->open();
            else if (auto *query = qobject_cast<AdoQuery *>(state.component))
                query->open();
        } catch (...) {
            reporter(std::current_exception());
        }
    }
}
