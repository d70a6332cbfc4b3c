#pragma once

namespace velistra::ui {

// Maps the Windows font names the layouts use onto installed faces:
// "宋体" and "MS Sans Serif" to AR PL UMing CN, "楷体_GB2312" to AR PL UKai CN
// (in which a Chinese character is exactly as wide as two blanks).
void installFontSubstitutions();

} // namespace velistra::ui
