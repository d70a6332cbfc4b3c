#pragma once

#include <QImage>

namespace velistra::pictures {

// Ground of the splash window, 768 x 512: a dark blue-grey photograph-like
// backdrop with a light panel for the preface and a dark band for the enter
// button.
QImage splashPicture();

// The about box's picture, 93 x 196: medical instruments on a soft ground.
QImage aboutPicture();

// Button glyph strips: an enabled and a disabled cell side by side, indexed
// with 16 colours; olive (128, 128, 0) is the transparent ground.
QImage exitGlyph();  // 36 x 18: a door with an arrow leading out
QImage helpGlyph();  // 32 x 16: a question mark in a circle
QImage aboutGlyph(); // 32 x 16: an "i" in a circle

// The program icon at `size` x `size` pixels: an open book with a capsule.
QImage programIcon(int size);

} // namespace velistra::pictures
