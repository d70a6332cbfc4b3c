/*
 * Builds the button glyph strips from ASCII art. Each character selects a palette entry through
 * kPaletteKeys. glyphStrip lays the art into the left cell of an indexed image twice as wide, then
 * derives the greyed right cell from it. exitGlyph, helpGlyph and aboutGlyph only supply art; all
 * three share the palette and the ground index.
 */
#include "Pictures.h"

#include <QList>
#include <array>
#include <stdexcept>
#include <string_view>

namespace velistra::pictures {

namespace {

// The sixteen colours of the classic display palette; a glyph's ground
// (olive, index 3) is what the button leaves transparent.
constexpr std::array<QRgb, 16> kPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
    qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};
// The key at position i names palette entry i, so '.' at position 3 is the olive ground and 'w' at
// position 15 is white.
constexpr std::string_view kPaletteKeys = "kmG.nptgsrlybfaw";
constexpr int kGround = 3;
constexpr int kGrey = 7;
constexpr int kWhite = 15;

int paletteIndex(char key)
{
    // A character missing from the key string throws an error that names it, instead of falling
    // back to some colour.
    const auto at = kPaletteKeys.find(key);
    if (at == std::string_view::npos)
        throw std::invalid_argument(std::string("unknown colour key in glyph art: ") + key);
    return int(at);
}

// A pixel belongs to the disabled outline when it is dark.
bool isDark(int index)
{
    // Ground is excluded explicitly because olive's qGray is 108, which would otherwise count as
    // dark.
    return index != kGround && qGray(kPalette[size_t(index)]) < 128;
}

// First cell from the art; second cell the greyed look: dark pixels grey
// with a white edge below and right of them, everything else ground.
QImage glyphStrip(const QList<std::string_view> &art)
{
    // The cell side comes from the row count: 18 rows give an 18 x 18 cell and a 36 x 18 strip,
    // and each row must then have 18 characters.
    const int cell = int(art.size());
    QImage strip(2 * cell, cell, QImage::Format_Indexed8);
    strip.setColorTable(QList<QRgb>(kPalette.begin(), kPalette.end()));
    // Filling with ground first leaves the disabled cell transparent wherever neither grey nor
    // white is drawn.
    strip.fill(kGround);
    for (int y = 0; y < cell; ++y) {
        if (int(art[y].size()) != cell)
            throw std::invalid_argument("glyph art must be square");
        for (int x = 0; x < cell; ++x)
            strip.setPixel(x, y, uint(paletteIndex(art[y][size_t(x)])));
    }
    // White edges go in first, one pixel below and right of each dark pixel. A dark pixel in the
    // last row or column gets none, so nothing spills out of the cell. The grey pass runs second,
    // so grey wins where an edge lands on another dark pixel.
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
            if (isDark(int(strip.pixelIndex(x, y))) && x + 1 < cell && y + 1 < cell)
                strip.setPixel(cell + x + 1, y + 1, kWhite);
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
            if (isDark(int(strip.pixelIndex(x, y))))
                strip.setPixel(cell + x, y, kGrey);
    return strip;
}

} // namespace

QImage exitGlyph()
{
    return glyphStrip({
        "..................",
        ".kkkkkkkk.........",
        ".kmmmmmmk.........",
        ".kmrrrrmk...G.....",
        ".kmrmmrmk..GlG....",
        ".kmrmmrmk..GllG...",
        ".kmrmmrmk..GlllG..",
        ".kmrrGGGGGGGllllG.",
        ".kmmGllllllllllllG",
        ".kmmGllllllllllllG",
        ".kmrrGGGGGGGllllG.",
        ".kmrmmrmk..GlllG..",
        ".kmrmmrmk..GllG...",
        ".kmrmmrmk..GlG....",
        ".kmrrrrmk...G.....",
        ".kmmmmmmk.........",
        ".kmmmmmmk.........",
        "..................",
    });
}

QImage helpGlyph()
{
    return glyphStrip({
        "................",
        "....nnnnnnnn....",
        "...nnbbbbbbnn...",
        "..nnbbwwwwbbnn..",
        ".nnbbwwbbwwbbnn.",
        ".nbbbwwbbwwbbbn.",
        ".nbbbbbbbwwbbbn.",
        ".nbbbbbbwwbbbbn.",
        ".nbbbbbwwbbbbbn.",
        ".nbbbbbwwbbbbbn.",
        ".nbbbbbbbbbbbbn.",
        ".nnbbbbwwbbbbnn.",
        "..nnbbbwwbbbnn..",
        "...nnbbbbbbnn...",
        "....nnnnnnnn....",
        "................",
    });
}

QImage aboutGlyph()
{
    return glyphStrip({
        "................",
        "....nnnnnnnn....",
        "...nnbbbbbbnn...",
        "..nnbbbwwbbbnn..",
        ".nnbbbbwwbbbbnn.",
        ".nbbbbbbbbbbbbn.",
        ".nbbbbwwwbbbbbn.",
        ".nbbbbbwwbbbbbn.",
        ".nbbbbbwwbbbbbn.",
        ".nbbbbbwwbbbbbn.",
        ".nbbbbbwwbbbbbn.",
        ".nnbbbwwwwbbbnn.",
        "..nnbbbbbbbbnn..",
        "...nnbbbbbbnn...",
        "....nnnnnnnn....",
        "................",
    });
}

} // namespace velistra::pictures
