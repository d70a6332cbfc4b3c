/*
 * Registers Qt font-family substitutions, so later lookups of three family names the layouts use
 * resolve to two installed faces.
 */
#include "platform/ui/FontSubstitutions.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace velistra::ui {

void installFontSubstitutions()
{
    const QString ming = QStringLiteral("AR PL UMing CN");
    const QString kai = QStringLiteral("AR PL UKai CN");
    QFont::insertSubstitutions(QStringLiteral("宋体"), {ming});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {ming});
    QFont::insertSubstitutions(QStringLiteral("楷体_GB2312"), {kai});
}

} // namespace velistra::ui
