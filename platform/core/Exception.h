#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace velistra {

// Base of every error the program raises on purpose. Carries a message
// for the user and a class name for the outermost handler's report.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message);

    QString message() const { return m_message; }
    virtual const char *className() const { return "Exception"; }

private:
    QString m_message;
};

// The user-facing text of any exception in flight: our own message, or what() of others.
QString messageOf(std::exception_ptr error);

// A silent exception: the default handler drops it without a word.
class EAbort : public Exception
{
public:
    using Exception::Exception;
    const char *className() const override { return "EAbort"; }
};

// Errors of the database layer (connection, provider, queries, filters).
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
    const char *className() const override { return "EDatabaseError"; }
};

// A stored layout or settings resource that cannot be found or read.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
    const char *className() const override { return "EResNotFound"; }
};

} // namespace velistra
