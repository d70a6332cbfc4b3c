/*
 * Builds the base exception, keeping its message both as the what() text and as a QString.
 */
#include "platform/core/Exception.h"

namespace velistra {

Exception::Exception(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

QString messageOf(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch order choose the most specific type first.
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace velistra
