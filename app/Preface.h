#pragma once

#include <QString>

namespace velistra::app {

// The preface of the Chinese edition that the splash window shows over its
// picture. Lines are broken by hand and end in CR LF; the closing lines are
// right-aligned with blanks for a font whose Chinese characters are two
// blanks wide.
QString splashPreface();

} // namespace velistra::app
